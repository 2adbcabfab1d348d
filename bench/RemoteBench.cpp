// The remote server over the loopback, one connection per request as clients use it: "VER?"
// requests per second, and one "MEAS" of a 32768-point channel. Goals: at least 5000 VER?/s
// and a 32768-point MEAS in at most 20 ms. The server runs in this thread's event loop as in
// the program; the client is a plain blocking socket on another thread.
#include "remote/RemoteServer.h"

#include <QCoreApplication>
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace z5::remote;

struct ChannelState : RemoteState {
    std::vector<float> x;
    std::vector<float> y;
    ChannelState() {
        for (int i = 0; i < 32768; ++i) {
            x.push_back(10.0f + 0.61f * static_cast<float>(i));
            y.push_back(-60.0f + 0.001f * static_cast<float>(i));
        }
    }
    std::array<float, 12> thieleSmall() const override { return {}; }
    bool busy() const override { return false; }
    std::string version() const override { return "1.0.0"; }
    std::string modeIndex() const override { return "09"; }
    std::string fminText() const override { return "20"; }
    std::string fmaxText() const override { return "20000"; }
    int channel() const override { return 1; }
    bool responseKeyLit() const override { return true; }
    bool impedanceKeyLit() const override { return false; }
    std::array<std::pair<float, float>, 7> presets() const override { return {}; }
    ChartDetails chartDetails() const override { return {}; }
    RunOutcome lastRemoteRun() const override { return {}; }
    std::span<const float> channelX(int c) const override {
        return c == 1 ? std::span<const float>(x) : std::span<const float>();
    }
    std::span<const float> channelY(int c) const override {
        return c == 1 ? std::span<const float>(y) : std::span<const float>();
    }
};

std::string talk(quint16 port, const std::string& line) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
        char buffer[65536];
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
            reply.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return reply;
}

// `request` sent once per iteration from a client thread while this thread serves.
void serveRequests(benchmark::State& state, const std::string& request) {
    ChannelState channel;
    RemoteServer server({[&](const RemoteLine& line) { return queryReply(line, channel, '.'); },
                         [](const RemoteLine&) {}});
    server.listen(1, "", 0);
    const quint16 port = server.port();
    // One client thread for the whole run, handed each request through two flags: the
    // thread start is not what is measured.
    std::atomic<bool> go = false;
    std::atomic<bool> done = false;
    std::atomic<bool> stop = false;
    std::size_t bytes = 0;
    std::thread client([&] {
        while (!stop) {
            if (go.exchange(false)) {
                bytes += talk(port, request).size();
                done = true;
            }
        }
    });
    for (auto _ : state) {
        done = false;
        go = true;
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
    }
    stop = true;
    client.join();
    state.counters["requests/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["reply_bytes"] = static_cast<double>(bytes) / state.iterations();
}

void BM_RemoteVersion(benchmark::State& state) {
    serveRequests(state, "VER?\n");
}

void BM_RemoteMeas32768(benchmark::State& state) {
    serveRequests(state, "MEAS;1\n");
}

BENCHMARK(BM_RemoteVersion)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RemoteMeas32768)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
