#pragma once

#include <QCoreApplication>
#include <arpa/inet.h>
#include <chrono>
#include <future>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

// A remote-control client for tests: plain blocking sockets on a client thread while the
// test's thread serves the Qt events the server works from.
namespace z5::test {

// One connection from a client: sends `data`, reads until the server closes. "<refused>" when
// no connection could be made.
inline std::string talk(quint16 port, const std::string& data, const char* host = "127.0.0.1",
                        bool sendNothing = false) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, host, &address.sin_addr);
    timeval timeout{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return "<refused>";
    }
    if (!sendNothing) {
        std::size_t sent = 0;
        while (sent < data.size()) {
            const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                break; // the server closed on us
            }
            sent += static_cast<std::size_t>(n);
        }
    }
    std::string reply;
    char buffer[4096];
    while (true) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            break;
        }
        reply.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return reply;
}

// Runs `work` on a client thread while this thread serves events.
template <typename Work> auto whileServing(Work work) {
    auto result = std::async(std::launch::async, work);
    while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
        QCoreApplication::processEvents();
    }
    return result.get();
}

} // namespace z5::test
