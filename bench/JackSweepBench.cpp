// The electric stepped-sine sweep on a JACK loopback (a private `jackd -d dummy`, which runs in
// real time) against the time its signals take, at periods of 1024 and 256 frames; and the xruns
// of the same sweep at a 64-frame period. Goals: at most 1.1 times the signal time; no xrun.
//
// A plain program, not a google-benchmark one: each part runs once, for as long as its signals
// take. `--benchmark_filter=REGEX` (what `./z5 bench FILTER` passes) selects the parts by name.
// The exit code is 0 whenever the figures could be measured, PASS or FAIL, so that `./z5 bench`
// goes on to the next program.

#include "audio/InterfaceSelection.h"
#include "audio/device/Mixer.h"
#include "audio/device/SteadyClock.h"
#include "audio/device/bench/VirtualBench.h"
#include "audio/device/jack/JackHost.h"
#include "core/ChartPort.h"
#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/Modes.h"
#include "procedures/AudioChain.h"
#include "procedures/FrequencyResponse.h"
#include "support/FakeUi.h"
#include "support/PrivateJackServer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <jack/jack.h>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace z5;

constexpr std::uint32_t kRate = 48000;             // Hz
constexpr int kSweepPeriod = 1024;                 // frames: no short-buffer warning
constexpr int kMediumPeriod = 256;                 // frames: a common low-latency setting
constexpr int kShortPeriod = 64;                   // frames
constexpr std::uint32_t kPointsPerDecade = 30;     // P
constexpr std::uint32_t kReferenceDurationHz = 50; // the 1 kHz reference's duration rule
constexpr double kGoalRatio = 1.10;                // wall time over signal time
constexpr int kBaselineMs = 5000;                  // xrun baselines of the short period

double msBetween(std::int64_t fromNs, std::int64_t toNs) {
    return static_cast<double>(toNs - fromNs) / 1e6;
}

// The JACK host as the engine sees it, counting the times the engine switches it on and the
// xruns it reported while on. Main thread.
class CountingHost final : public audio::device::CallbackHost {
public:
    explicit CountingHost(audio::device::jack::JackHost& host) : m_host(host) {}

    std::size_t activations() const { return m_activations; }
    // Every xrun the host reported while on.
    std::size_t allXruns() const { return m_xruns + (m_open ? m_host.xruns() : 0); }
    std::size_t xruns() const override { return m_host.xruns(); }

    std::vector<std::string> drivers() override { return m_host.drivers(); }
    bool selectDriver(std::size_t index) override { return m_host.selectDriver(index); }
    int selectedDriver() const override { return m_host.selectedDriver(); }
    std::size_t bufferFrames() const override { return m_host.bufferFrames(); }
    double sampleRate() const override { return m_host.sampleRate(); }
    bool setSampleRate(double rate) override { return m_host.setSampleRate(rate); }
    bool canSampleRate(double rate) const override { return m_host.canSampleRate(rate); }
    std::size_t inputChannels() const override { return m_host.inputChannels(); }
    std::size_t outputChannels() const override { return m_host.outputChannels(); }
    std::string inputChannelName(std::size_t c) const override {
        return m_host.inputChannelName(c);
    }
    std::string outputChannelName(std::size_t c) const override {
        return m_host.outputChannelName(c);
    }
    void setBlockCallback(audio::device::BlockCallback callback) override {
        m_host.setBlockCallback(std::move(callback));
    }
    bool setActive(bool active) override {
        if (active && !m_open) {
            ++m_activations;
            m_open = true;
        } else if (!active && m_open) {
            m_open = false;
            const bool result = m_host.setActive(false);
            m_xruns += m_host.xruns();
            return result;
        }
        return m_host.setActive(active);
    }
    bool isActive() const override { return m_host.isActive(); }
    void setEventHandler(std::function<void(audio::device::HostEvent)> handler) override {
        m_host.setEventHandler(std::move(handler));
    }
    std::string runProblem() const override { return m_host.runProblem(); }
    void clearRunProblem() override { m_host.clearRunProblem(); }

private:
    audio::device::jack::JackHost& m_host;
    std::size_t m_activations = 0;
    std::size_t m_xruns = 0; // of the activations that ended
    bool m_open = false;
};

// Counts the server's xruns from its start to its end, beyond the host's per-run count. A
// client without a process callback is told of xruns once active but takes no part in the
// graph, so it does not change what it counts.
class XrunWatch {
public:
    XrunWatch() {
        jack_status_t status{};
        m_client = jack_client_open("z5xrunwatch", JackNoStartServer, &status);
        if (m_client != nullptr) {
            jack_set_xrun_callback(m_client, &XrunWatch::onXrun, this);
            jack_activate(m_client);
        }
    }
    ~XrunWatch() {
        if (m_client != nullptr) {
            jack_deactivate(m_client);
            jack_client_close(m_client);
        }
    }
    XrunWatch(const XrunWatch&) = delete;
    XrunWatch& operator=(const XrunWatch&) = delete;

    bool isOpen() const { return m_client != nullptr; }
    std::size_t count() const { return m_xruns.load(); }

private:
    static int onXrun(void* arg) {
        static_cast<XrunWatch*>(arg)->m_xruns.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    jack_client_t* m_client = nullptr;
    std::atomic<std::size_t> m_xruns{0};
};

// What the sweep's signals take on a callback host. The signal time: the steps' durations by the
// duration rule (for f/2 at a grid point f, for 50 Hz at the 1 kHz reference). Each run also
// records four host blocks behind its signal's start (the lag) and plays a tone of 5/6 of its
// duration and the lag. The reference is a single run: its stop interval in whole host periods.
// The sweep's points follow each other: each tone in whole host periods, back to back, the
// least a sweep whose runs play today's tones can take.
struct Prescribed {
    double signalMs = 0.0;
    double lagMs = 0.0;
    double backToBackMs = 0.0;
};

Prescribed prescribedTime(const core::TDatentyp& curve, const std::string& driverName,
                          std::size_t bufferFrames, double hostRate) {
    Prescribed p;
    const double period = static_cast<double>(bufferFrames) * 1000.0 / hostRate;
    auto addRun = [&](std::uint32_t durationHz, bool single) {
        const std::uint32_t ms = audio::SetDauer_msToFrequencyRecPlay(
            durationHz, kRate, audio::DevicePath::CallbackHost, driverName);
        const std::uint32_t interval = audio::ASIOSetStopTimer_ms(ms, bufferFrames, hostRate);
        p.signalMs += ms;
        p.lagMs += interval - ms;
        const double toneMs = std::floor(kRate * interval / 1200.0) * 1000.0 / kRate;
        p.backToBackMs +=
            single ? period * std::ceil(interval / period) : period * std::ceil(toneMs / period);
    };
    addRun(kReferenceDurationHz, true);
    for (std::uint32_t k = 0; k < curve.eintraege; ++k) {
        addRun(static_cast<std::uint32_t>(curve.xx[k]) / 2, false);
    }
    return p;
}

struct SweepResult {
    bool ran = false; // the server came up and the host opened
    bool measured = false;
    std::uint32_t points = 0;
    double wallMs = 0.0;
    Prescribed prescribed;
    std::size_t activations = 0; // of the host
    std::size_t xrunsInRuns = 0; // the host's counts, summed over its activations
    bool watched = false;        // the counts below were taken
    std::size_t xrunsSweep = 0;  // every xrun of the server during the sweep
    // Baselines of the same length each, before the sweep: the server with no client in its
    // graph, then with the host's client open and silent.
    double baselineMs = 0.0;
    std::size_t xrunsServerAlone = 0;
    std::size_t xrunsHostIdle = 0;
    std::size_t dialogs = 0;
    std::string firstDialog;
};

SweepResult electricSweepOnJack(int periodFrames, std::uint32_t pointsPerDecade, int baselineMs) {
    SweepResult result;
    test::PrivateJackServer server(periodFrames, static_cast<int>(kRate));
    if (!server.isUp()) {
        return result;
    }
    XrunWatch watch;
    result.watched = watch.isOpen();
    result.baselineMs = baselineMs;
    std::this_thread::sleep_for(std::chrono::milliseconds(baselineMs));
    result.xrunsServerAlone = watch.count();
    {
        audio::device::jack::JackHost jack({"z5bench", true});
        if (!jack.selectDriver(0)) {
            return result;
        }
        result.ran = true;
        std::size_t before = watch.count();
        std::this_thread::sleep_for(std::chrono::milliseconds(baselineMs));
        result.xrunsHostIdle = watch.count() - before;
        CountingHost host(jack);

        core::Instrument in;
        in.inidata.ActiveAudioInterface.byDriver_type = 0; // the callback host
        in.inidata.KALDATA[1].wavvalue = 20000;
        in.panel.TrackBarlae = 0;
        in.panel.TrackBarnae = static_cast<int>(pointsPerDecade);
        in.panel.cbAmpleEinheit = 2;       // dB
        audio::bench::VirtualBench unused; // the stream path is not measured here
        audio::device::NullMixer mixer;
        test::FakeUi ui; // answers dialogs at once (the short-buffer warning) and never waits
        core::NoChart chart;
        core::DiscardLog log;
        procedures::AudioChain audio(in, unused.exclusiveDevices(), host, mixer);
        audio.attachUi(&ui);
        audio.asioInitStart();
        audio.applySampleRate(static_cast<int>(kRate), 50);
        procedures::FrequencyResponse responses({in, ui, chart, log, audio});
        in.mode.Index = std::to_string(core::kModeAMPLE); // the electric tab

        before = watch.count();
        const std::int64_t start = audio::nowNanoseconds();
        result.measured = responses.electric().MessenAmple(1);
        result.wallMs = msBetween(start, audio::nowNanoseconds());
        result.xrunsSweep = watch.count() - before;

        const core::TDatentyp& curve = *in.messdata(1, 1);
        result.points = curve.eintraege;
        result.prescribed =
            prescribedTime(curve, audio.asioDriverName(), jack.bufferFrames(), jack.sampleRate());
        result.activations = host.activations();
        result.xrunsInRuns = host.allXruns();
        result.dialogs = ui.messages.size();
        if (!ui.messages.empty()) {
            result.firstDialog = ui.messages.front().text;
        }
    }
    return result;
}

void printXruns(const SweepResult& r) {
    if (!r.watched) {
        std::printf(
            "  xruns during the runs (host)    %zu (no watch client: nothing else counted)\n",
            r.xrunsInRuns);
        return;
    }
    auto perSecond = [](std::size_t n, double ms) {
        return ms > 0.0 ? static_cast<double>(n) * 1000.0 / ms : 0.0;
    };
    std::printf(
        "  xruns during the sweep          %zu (%.1f/s; %zu inside the runs, host's count)\n",
        r.xrunsSweep, perSecond(r.xrunsSweep, r.wallMs), r.xrunsInRuns);
    if (r.baselineMs > 0.0) {
        std::printf("  baseline, %.0f s each: server with no client in its graph %zu (%.1f/s), "
                    "host open and silent %zu (%.1f/s)\n",
                    r.baselineMs / 1000.0, r.xrunsServerAlone,
                    perSecond(r.xrunsServerAlone, r.baselineMs), r.xrunsHostIdle,
                    perSecond(r.xrunsHostIdle, r.baselineMs));
    }
}

bool selected(const std::vector<std::regex>& filters, const std::string& name) {
    if (filters.empty()) {
        return true;
    }
    for (const std::regex& f : filters) {
        if (std::regex_search(name, f)) {
            return true;
        }
    }
    return false;
}

void printTimes(const SweepResult& r) {
    const Prescribed& p = r.prescribed;
    std::printf("  wall time                       %9.1f ms\n", r.wallMs);
    std::printf("  signal time                     %9.1f ms (the steps' durations)\n", p.signalMs);
    std::printf("  wall / signal                   %9.3f\n", r.wallMs / p.signalMs);
    std::printf("  for comparison: signals + recording lag %.1f ms (%.3f); the tones back to "
                "back in whole host periods %.1f ms (%.3f)\n",
                p.signalMs + p.lagMs, r.wallMs / (p.signalMs + p.lagMs), p.backToBackMs,
                r.wallMs / p.backToBackMs);
}

// Part 1: wall time of the 20 Hz .. 20 kHz sweep against its signal time.
bool sweepTime(int period) {
    std::printf("BM_JackLoopbackSweep: electric stepped sine 20 Hz .. 20 kHz, P = %u, JACK "
                "loopback, %u Hz, period %d frames\n",
                kPointsPerDecade, kRate, period);
    const SweepResult r = electricSweepOnJack(period, kPointsPerDecade, 0);
    if (!r.ran) {
        std::printf("  no figures: the JACK server or the host did not start\n");
        return false;
    }
    std::printf("  sweep %s, %u points + the 1 kHz reference, host switched on %zu times\n",
                r.measured ? "completed" : "FAILED", r.points, r.activations);
    printTimes(r);
    const bool pass = r.measured && r.wallMs <= kGoalRatio * r.prescribed.signalMs;
    std::printf("  goal wall <= %.2f x signal: %s\n", kGoalRatio, pass ? "PASS" : "FAIL");
    printXruns(r);
    return pass;
}

// Part 2: the same sweep at a 64-frame period (the host's short-buffer warning is answered by
// the quiet UI), counting xruns.
bool shortPeriodXruns() {
    std::printf("BM_JackShortPeriodXruns: the same sweep at a period of %d frames, %u Hz, "
                "dummy server without real-time scheduling\n",
                kShortPeriod, kRate);
    const SweepResult r = electricSweepOnJack(kShortPeriod, kPointsPerDecade, kBaselineMs);
    if (!r.ran) {
        std::printf("  no figures: the JACK server or the host did not start\n");
        return false;
    }
    std::printf("  sweep %s, %u points + the 1 kHz reference, %zu dialog(s)%s%s\n",
                r.measured ? "completed" : "FAILED", r.points, r.dialogs,
                r.dialogs > 0 ? ", first: " : "", r.firstDialog.c_str());
    printTimes(r);
    printXruns(r);
    const bool pass = r.measured && r.watched && r.xrunsSweep == 0 && r.xrunsInRuns == 0;
    std::printf("  goal: no xrun: %s\n", pass ? "PASS" : "FAIL");
    return pass;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::regex> filters;
    const std::string option = "--benchmark_filter=";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind(option, 0) == 0 && arg.size() > option.size()) {
            filters.emplace_back(arg.substr(option.size()));
        }
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // libjack reports the probes made while a server starts up; the figures say what failed.
    jack_set_error_function([](const char*) {});
    jack_set_info_function([](const char*) {});
    if (selected(filters, "BM_JackLoopbackSweep")) {
        sweepTime(kSweepPeriod);
        sweepTime(kMediumPeriod);
    }
    if (selected(filters, "BM_JackShortPeriodXruns")) {
        shortPeriodXruns();
    }
    return 0;
}
