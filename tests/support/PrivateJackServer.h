#pragma once

#include "support/ScopedEnv.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <jack/jack.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace z5::test {

// A JACK server of its own for one test: `jackd -d dummy` (no sound card, no real-time
// scheduling) under a unique name, made the default server of this process while it lives.
// The dummy driver runs in real time, so a test on it takes as long as its signals.
class PrivateJackServer {
public:
    // `startNow` false: the name is this process's default server from here on, but the
    // server runs only from start() (a program that starts before its server).
    explicit PrivateJackServer(int periodFrames = 256, int rate = 48000, bool startNow = true)
        : m_name("z5t" + std::to_string(::getpid()) + "_" + std::to_string(++s_count)),
          m_period(std::to_string(periodFrames)), m_rate(std::to_string(rate)) {
        m_env.set("JACK_NO_AUDIO_RESERVATION", "1");
        m_env.set("JACK_DEFAULT_SERVER", m_name);
        if (startNow) {
            start();
        }
    }
    // Starts the server (again, after kill()); true when clients reach it.
    bool start() {
        if (m_pid > 0) {
            return m_up;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            // The child: quiet, then the server.
            const int devNull = ::open("/dev/null", O_WRONLY);
            if (devNull >= 0) {
                ::dup2(devNull, 1);
                ::dup2(devNull, 2);
            }
            ::execlp("jackd", "jackd", "--no-realtime", "-n", m_name.c_str(), "-d", "dummy", "-r",
                     m_rate.c_str(), "-p", m_period.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        m_up = waitUntilReachable();
        return m_up;
    }
    // Stops the server process for `duration` and lets it go on (a stall: its clients miss
    // their periods, as under a machine's load).
    void pause(std::chrono::milliseconds duration) {
        if (m_pid <= 0) {
            return;
        }
        ::kill(m_pid, SIGSTOP);
        std::this_thread::sleep_for(duration);
        ::kill(m_pid, SIGCONT);
    }
    ~PrivateJackServer() { kill(); }
    PrivateJackServer(const PrivateJackServer&) = delete;
    PrivateJackServer& operator=(const PrivateJackServer&) = delete;

    bool isUp() const { return m_up; }
    const std::string& name() const { return m_name; }

    // Shuts the server down (SIGTERM, as when a user stops it) and reaps it; a server that does
    // not end within 5 s is killed. A server that is killed outright leaves its entries in
    // /dev/shm behind, and a few of those make jackd refuse to start ("Too many servers").
    void kill() {
        if (m_pid <= 0) {
            return;
        }
        ::kill(m_pid, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                m_up = false;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        m_up = false;
    }

private:
    bool waitUntilReachable() const {
        if (m_pid < 0) {
            return false;
        }
        for (int i = 0; i < 100; ++i) {
            jack_status_t status{};
            jack_client_t* probe = jack_client_open(
                "z5probe", static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status,
                m_name.c_str());
            if (probe != nullptr) {
                jack_client_close(probe);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    inline static int s_count = 0;
    ScopedEnv m_env;
    std::string m_name;
    std::string m_period;
    std::string m_rate;
    pid_t m_pid = -1;
    bool m_up = false;
};

} // namespace z5::test
