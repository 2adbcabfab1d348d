// The electric stepped-sine sweep on a JACK loopback (a private `jackd -d dummy`, which runs in
// real time) against the time the sweep is prescribed to take; and the xruns of the same sweep
// at a 64-frame period. Goals: at most 5 % over the prescribed time; no xrun.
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
constexpr double kGoalPercent = 5.0;
constexpr int kBaselineMs = 5000; // xrun baselines of the short period

double msBetween(std::int64_t fromNs, std::int64_t toNs) {
    return static_cast<double>(toNs - fromNs) / 1e6;
}

// Times of one play/record run on the host's side, steady clock in ns.
struct RunTimes {
    std::int64_t activated = 0;  // setActive(true) called
    std::int64_t firstBlock = 0; // the first block reached the engine
    std::int64_t stopCalled = 0; // setActive(false) called
    std::int64_t stopped = 0;    // setActive(false) returned
    std::int64_t stopIntervalMs = 0;
    std::int64_t shown = 0; // the point's frequency shown (its analysis is done); 0: none
    std::size_t xruns = 0;  // the host's count for the run
};

// The JACK host as the engine sees it, with every run timed. Main thread, except the block
// callback, which only stores the time of a run's first block.
class TimedHost final : public audio::device::CallbackHost {
public:
    explicit TimedHost(audio::device::jack::JackHost& host) : m_host(host) {}

    // The engine whose stop interval each run is given.
    void watch(const audio::PlayRecordEngine* engine) { m_engine = engine; }
    std::vector<RunTimes>& runs() { return m_runs; }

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
        m_host.setBlockCallback([this, callback = std::move(callback)](
                                    const float* const* in, float* const* out, std::size_t n) {
            if (m_firstBlock.load(std::memory_order_relaxed) == 0) {
                m_firstBlock.store(audio::nowNanoseconds(), std::memory_order_relaxed);
            }
            callback(in, out, n);
        });
    }
    bool setActive(bool active) override {
        if (active) {
            RunTimes run;
            run.activated = audio::nowNanoseconds();
            run.stopIntervalMs = m_engine != nullptr ? m_engine->runDuration() : 0;
            m_firstBlock = 0;
            m_open = true;
            m_runs.push_back(run);
            return m_host.setActive(true);
        }
        const std::int64_t called = audio::nowNanoseconds();
        const bool result = m_host.setActive(false);
        if (m_open) {
            m_open = false;
            RunTimes& run = m_runs.back();
            run.stopCalled = called;
            run.stopped = audio::nowNanoseconds();
            run.firstBlock = m_firstBlock.load();
            run.xruns = m_host.xruns();
        }
        return result;
    }
    bool isActive() const override { return m_host.isActive(); }
    void setEventHandler(std::function<void(audio::device::HostEvent)> handler) override {
        m_host.setEventHandler(std::move(handler));
    }
    std::string runProblem() const override { return m_host.runProblem(); }
    void clearRunProblem() override { m_host.clearRunProblem(); }

private:
    audio::device::jack::JackHost& m_host;
    const audio::PlayRecordEngine* m_engine = nullptr;
    std::vector<RunTimes> m_runs;
    std::atomic<std::int64_t> m_firstBlock{0};
    bool m_open = false;
};

// The UI, quiet, marking when a sweep point's frequency is shown: its analysis has ended.
class MarkingUi final : public test::FakeUi {
public:
    explicit MarkingUi(TimedHost& host) : m_host(host) {}
    void showNumericValue(const std::string& value, const std::string& unit) override {
        if (!m_host.runs().empty()) {
            m_host.runs().back().shown = audio::nowNanoseconds();
        }
        FakeUi::showNumericValue(value, unit);
    }

private:
    TimedHost& m_host;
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

// What the sweep is prescribed to take on a callback host: per play/record run the stop
// interval the run is given, i.e. the step's signal duration by the duration rule (for f/2 at
// a grid point f, for 50 Hz at the 1 kHz reference) plus the four host blocks by which the
// recording lags the output. Not counted: the wait for the host's first block (the stop
// interval starts there), the engine noticing the end of a run, generating the signal, the
// analysis and the display.
struct Prescribed {
    double signalMs = 0.0;
    double lagMs = 0.0;
    // The same runs on a host whose blocks keep their own clock: a run starts at a block and
    // the next one at the first block after its stop, so each stop interval takes the whole
    // periods up to the block after it. What no engine on such a host can beat.
    double wholePeriodsMs = 0.0;
    double total() const { return signalMs + lagMs; }
};

Prescribed prescribedTime(const core::TDatentyp& curve, const std::string& driverName,
                          std::size_t bufferFrames, double hostRate) {
    Prescribed p;
    auto addRun = [&](std::uint32_t durationHz) {
        const std::uint32_t ms = audio::SetDauer_msToFrequencyRecPlay(
            durationHz, kRate, audio::DevicePath::CallbackHost, driverName);
        const std::uint32_t interval = audio::ASIOSetStopTimer_ms(ms, bufferFrames, hostRate);
        p.signalMs += ms;
        p.lagMs += interval - ms;
        const double period = static_cast<double>(bufferFrames) * 1000.0 / hostRate;
        p.wholePeriodsMs += period * (std::floor(interval / period) + 1.0);
    };
    addRun(kReferenceDurationHz);
    for (std::uint32_t k = 0; k < curve.eintraege; ++k) {
        addRun(static_cast<std::uint32_t>(curve.xx[k]) / 2);
    }
    return p;
}

struct SweepResult {
    bool ran = false; // the server came up and the host opened
    bool measured = false;
    std::uint32_t points = 0;
    double wallMs = 0.0;
    Prescribed prescribed;
    std::vector<RunTimes> runs;
    std::size_t xrunsInRuns = 0; // the host's counts, summed over the runs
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
        TimedHost host(jack);

        core::Instrument in;
        in.inidata.ActiveAudioInterface.byDriver_type = 0; // the callback host
        in.inidata.KALDATA[1].wavvalue = 20000;
        in.panel.TrackBarlae = 0;
        in.panel.TrackBarnae = static_cast<int>(pointsPerDecade);
        in.panel.cbAmpleEinheit = 2;       // dB
        audio::bench::VirtualBench unused; // the stream path is not measured here
        audio::device::NullMixer mixer;
        MarkingUi ui(host); // answers dialogs at once (the short-buffer warning) and never waits
        core::NoChart chart;
        core::DiscardLog log;
        procedures::AudioChain audio(in, unused.exclusiveDevices(), host, mixer);
        audio.attachUi(&ui);
        audio.asioInitStart();
        audio.applySampleRate(static_cast<int>(kRate), 50);
        host.watch(&audio.engine());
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
        result.runs = host.runs();
        for (const RunTimes& run : result.runs) {
            result.xrunsInRuns += run.xruns;
        }
        result.dialogs = ui.messages.size();
        if (!ui.messages.empty()) {
            result.firstDialog = ui.messages.front().text;
        }
    }
    return result;
}

// Where the wall time of a sweep went, summed over its runs, ms.
struct Breakdown {
    double startMs = 0.0;    // activation to the first block
    double intervalMs = 0.0; // the stop intervals
    double lateEndMs = 0.0;  // first block + interval to the stop
    double stopMs = 0.0;     // switching the host inactive
    double analysisMs = 0.0; // stop to the point's frequency shown
    double restMs = 0.0;     // the rest: branch, display, next signal's generation
    double maxStartMs = 0.0;
    double maxLateEndMs = 0.0;
};

Breakdown breakdownOf(const SweepResult& r) {
    Breakdown b;
    for (const RunTimes& run : r.runs) {
        const double start = run.firstBlock != 0 ? msBetween(run.activated, run.firstBlock) : 0.0;
        const double late = run.firstBlock != 0 ? msBetween(run.firstBlock, run.stopCalled) -
                                                      static_cast<double>(run.stopIntervalMs)
                                                : 0.0;
        b.startMs += start;
        b.intervalMs += static_cast<double>(run.stopIntervalMs);
        b.lateEndMs += late;
        b.stopMs += msBetween(run.stopCalled, run.stopped);
        if (run.shown != 0) {
            b.analysisMs += msBetween(run.stopped, run.shown);
        }
        b.maxStartMs = std::max(b.maxStartMs, start);
        b.maxLateEndMs = std::max(b.maxLateEndMs, late);
    }
    b.restMs = r.wallMs - b.startMs - b.intervalMs - b.lateEndMs - b.stopMs - b.analysisMs;
    return b;
}

void printBreakdown(const SweepResult& r) {
    const Breakdown b = breakdownOf(r);
    const double runs = static_cast<double>(std::max<std::size_t>(r.runs.size(), 1));
    std::printf("  where the time goes (%zu runs; sum, per run):\n", r.runs.size());
    auto line = [&](const char* what, double ms) {
        std::printf("    %-52s %9.1f ms %7.2f ms\n", what, ms, ms / runs);
    };
    line("stop intervals (prescribed)", b.intervalMs);
    line("activation to the host's first block", b.startMs);
    line("end of the stop interval to the stop", b.lateEndMs);
    line("switching the host inactive", b.stopMs);
    line("analysis of the recording", b.analysisMs);
    line("rest: point's branch, display, next signal", b.restMs);
    std::printf("    longest wait for a first block %.1f ms, longest late end %.1f ms\n",
                b.maxStartMs, b.maxLateEndMs);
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

// Part 1: wall time of the 20 Hz .. 20 kHz sweep against its prescribed time. A run starts
// and ends on the server's period boundaries, so a long period adds up to one period per run.
bool sweepTime(int period) {
    std::printf("BM_JackLoopbackSweep: electric stepped sine 20 Hz .. 20 kHz, P = %u, JACK "
                "loopback, %u Hz, period %d frames\n",
                kPointsPerDecade, kRate, period);
    const SweepResult r = electricSweepOnJack(period, kPointsPerDecade, 0);
    if (!r.ran) {
        std::printf("  no figures: the JACK server or the host did not start\n");
        return false;
    }
    const double prescribed = r.prescribed.total();
    const double overhead = prescribed > 0.0 ? 100.0 * (r.wallMs / prescribed - 1.0) : 0.0;
    std::printf("  sweep %s, %u points + the 1 kHz reference, %zu play/record runs\n",
                r.measured ? "completed" : "FAILED", r.points, r.runs.size());
    std::printf("  wall time                       %9.1f ms\n", r.wallMs);
    std::printf("  prescribed time                 %9.1f ms (signals %.0f + recording lag %.0f)\n",
                prescribed, r.prescribed.signalMs, r.prescribed.lagMs);
    const bool pass = r.measured && overhead <= kGoalPercent;
    std::printf("  overhead                        %9.2f %%  goal <= %.0f %%: %s\n", overhead,
                kGoalPercent, pass ? "PASS" : "FAIL");
    std::printf("  for comparison: prescribed in whole host periods %.1f ms, overhead %.2f %%\n",
                r.prescribed.wholePeriodsMs,
                100.0 * (r.wallMs / r.prescribed.wholePeriodsMs - 1.0));
    printXruns(r);
    printBreakdown(r);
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
    const double prescribed = r.prescribed.total();
    std::printf("  sweep %s, %u points + the 1 kHz reference, %zu dialog(s)%s%s\n",
                r.measured ? "completed" : "FAILED", r.points, r.dialogs,
                r.dialogs > 0 ? ", first: " : "", r.firstDialog.c_str());
    std::printf("  wall time %.1f ms, prescribed %.1f ms, overhead %.2f %% (%.2f %% over whole "
                "host periods)\n",
                r.wallMs, prescribed,
                prescribed > 0.0 ? 100.0 * (r.wallMs / prescribed - 1.0) : 0.0,
                100.0 * (r.wallMs / r.prescribed.wholePeriodsMs - 1.0));
    printXruns(r);
    const bool pass = r.measured && r.watched && r.xrunsSweep == 0 && r.xrunsInRuns == 0;
    std::printf("  goal: no xrun: %s\n", pass ? "PASS" : "FAIL");
    printBreakdown(r);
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
