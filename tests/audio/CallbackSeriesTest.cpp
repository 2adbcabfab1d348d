// Runs in a series on a callback host that keeps running: each tone follows the one before it
// at once, yet every recording is the one a single run of the tone makes.

#include "audio/PlayRecordEngine.h"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

using namespace z5::audio;

namespace {

constexpr std::size_t kBlock = 1024;
constexpr double kRate = 48000.0;
constexpr std::int16_t kLevel = 10000; // digits
constexpr double kFullScale = 32767.0; // digits of +-1.0

// A cable on a callback host whose blocks run one at a time when the program pumps its events:
// a block's inputs are the outputs of the block before (a JACK client connected to itself).
// Every output block is kept; at block `xrunAt` (counted from the first) the driver reports an
// xrun.
class CableHost final : public device::CallbackHost {
public:
    std::vector<std::string> drivers() override { return {"cable"}; }
    bool selectDriver(std::size_t index) override { return index == 0; }
    int selectedDriver() const override { return 0; }
    std::size_t bufferFrames() const override { return kBlock; }
    double sampleRate() const override { return kRate; }
    bool setSampleRate(double rate) override { return rate == kRate; }
    bool canSampleRate(double rate) const override { return rate == kRate; }
    std::size_t inputChannels() const override { return 2; }
    std::size_t outputChannels() const override { return 2; }
    std::string inputChannelName(std::size_t) const override { return "in"; }
    std::string outputChannelName(std::size_t) const override { return "out"; }
    void setBlockCallback(device::BlockCallback callback) override {
        m_callback = std::move(callback);
    }
    bool setActive(bool active) override {
        if (active && !m_active) {
            m_xruns = 0; // counted per activation, as a driver does
        }
        m_active = active;
        return true;
    }
    bool isActive() const override { return m_active; }
    void setEventHandler(std::function<void(device::HostEvent)>) override {}
    std::size_t xruns() const override { return m_xruns; }

    void step() {
        if (!m_active || !m_callback) {
            return;
        }
        std::vector<float> out1(kBlock), out2(kBlock);
        const float* in[2] = {m_last[0].data(), m_last[1].data()};
        float* out[2] = {out1.data(), out2.data()};
        m_callback(in, out, kBlock);
        m_last = {out1, out2};
        played.insert(played.end(), out1.begin(), out1.end());
        if (++m_blocks == xrunAt) {
            ++m_xruns;
        }
    }

    std::vector<float> played; // output 1, every block since the start
    std::size_t xrunAt = 0;

private:
    device::BlockCallback m_callback;
    bool m_active = false;
    std::array<std::vector<float>, 2> m_last{std::vector<float>(kBlock),
                                             std::vector<float>(kBlock)};
    std::size_t m_blocks = 0;
    std::size_t m_xruns = 0;
};

class PumpingProgram final : public EngineHost {
public:
    explicit PumpingProgram(CableHost& host) : m_host(host) {}
    void processEvents() override { m_host.step(); }
    void log(const std::string& text) override { logs.push_back(text); }
    std::vector<std::string> logs;

private:
    CableHost& m_host;
};

struct SeriesRig {
    SeriesRig() {
        generator.devicePath = DevicePath::CallbackHost;
        generator.by24bitWASAPI = 16;
        host.selectDriver(0);
        engine.ASIOInitStart();
        engine.SetSampleRateRec(static_cast<std::uint32_t>(kRate), 500);
    }
    static SignalRequest tone(std::uint32_t f) {
        return PlayRecordEngine::signalRequest(0, 0, kLevel, kLevel, f, 0, 0);
    }
    std::vector<double> run(std::uint32_t f, std::uint32_t ms) {
        engine.SetDurationRecPlay(ms);
        EXPECT_TRUE(engine.run(tone(f)).ok) << f << " Hz";
        std::vector<double> recording(engine.GetRealFrameSizeRec(false));
        for (std::size_t i = 0; i < recording.size(); ++i) {
            recording[i] = engine.recordedDigits(i, 0);
        }
        return recording;
    }
    bool logged(const std::string& part) const {
        for (const std::string& line : program.logs) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    CableHost host;
    PumpingProgram program{host};
    SignalGenerator generator{7};
    PlayRecordEngine engine{generator, nullptr, &host, program};
};

// The tone a run of `ms` plays: 5/6 of the run's time, which adds the recording's lag of four
// blocks (85 ms, rounded) to the duration. Frames.
double toneFrames(std::uint32_t ms) {
    const double lagMs = std::nearbyint(4.0 * kBlock * 1000.0 / kRate);
    return std::floor(kRate * (ms + lagMs) / 1200.0);
}

// Output sample n of a tone of `f` Hz (a whole number of samples per period throughout).
double played(std::uint32_t f, double n) {
    return kLevel * std::sin(2.0 * std::numbers::pi * f * n / kRate);
}

// A recording of the tone of `f` Hz played for `ms`: four blocks after the tone's first sample,
// so through the cable the tone three blocks in, sample by sample, until the tone ends (at a
// zero crossing within its last 1.5 periods), and nothing after it. The recording reaches the
// tone's end.
void expectToneRecording(const std::vector<double>& recording, std::uint32_t f, std::uint32_t ms) {
    SCOPED_TRACE(std::to_string(f) + " Hz, " + std::to_string(ms) + " ms");
    const double shift = 3.0 * kBlock;
    const double end = toneFrames(ms) - shift; // in the recording
    const double lastPeriods = 1.5 * kRate / f;
    ASSERT_GE(static_cast<double>(recording.size()), end);
    for (std::size_t s = 0; s < recording.size(); ++s) {
        const double x = static_cast<double>(s);
        if (x < end - lastPeriods) {
            ASSERT_NEAR(recording[s], played(f, x + shift), 0.02) << "sample " << s;
        } else if (x >= end) {
            ASSERT_EQ(recording[s], 0.0) << "sample " << s << " after the tone";
        }
    }
    // Amplitude at f by the DFT over the whole periods of the steady tone.
    const auto n =
        static_cast<std::size_t>(std::floor((end - lastPeriods) * f / kRate) * kRate / f);
    std::complex<double> sum = 0.0;
    for (std::size_t s = 0; s < n; ++s) {
        sum += recording[s] * std::polar(1.0, -2.0 * std::numbers::pi * f * s / kRate);
    }
    EXPECT_NEAR(2.0 * std::abs(sum) / static_cast<double>(n), kLevel, 0.05);
}

struct Point {
    std::uint32_t f;
    std::uint32_t ms;
};

// A sweep's points as the sweep plays them: the next one queued before the current one is
// asked for.
std::vector<std::vector<double>> series(SeriesRig& rig, const std::vector<Point>& points) {
    std::vector<std::vector<double>> recordings;
    rig.engine.beginSeries();
    rig.engine.queueRun(SeriesRig::tone(points[0].f), points[0].ms);
    for (std::size_t k = 0; k < points.size(); ++k) {
        if (k + 1 < points.size()) {
            rig.engine.queueRun(SeriesRig::tone(points[k + 1].f), points[k + 1].ms);
        }
        recordings.push_back(rig.run(points[k].f, points[k].ms));
    }
    rig.engine.endSeries();
    return recordings;
}

TEST(CallbackSeries, EachToneFollowsTheOneBeforeAndIsRecordedAsASingleRunRecordsIt) {
    const std::vector<Point> points{{400, 400}, {1000, 200}, {2400, 150}};
    SeriesRig single;
    std::vector<std::vector<double>> singles;
    for (const Point& p : points) {
        singles.push_back(single.run(p.f, p.ms));
    }

    SeriesRig rig;
    const auto recordings = series(rig, points);
    ASSERT_EQ(recordings.size(), points.size());
    std::size_t start = 0; // block of the tone's first sample
    for (std::size_t k = 0; k < points.size(); ++k) {
        const Point& p = points[k];
        expectToneRecording(singles[k], p.f, p.ms);
        expectToneRecording(recordings[k], p.f, p.ms);
        ASSERT_LE(recordings[k].size(), singles[k].size());
        for (std::size_t s = 0; s < recordings[k].size(); ++s) {
            ASSERT_EQ(recordings[k][s], singles[k][s]) << p.f << " Hz, sample " << s;
        }
        // On the outputs: the tone from its block on, silence from its end to the next block.
        const double frames = toneFrames(p.ms);
        for (std::size_t n = 0; n < 2000; ++n) {
            ASSERT_NEAR(rig.host.played[start * kBlock + n] * kFullScale,
                        played(p.f, static_cast<double>(n)), 0.01)
                << p.f << " Hz, output sample " << n;
        }
        const auto blocks = static_cast<std::size_t>(std::ceil(frames / kBlock));
        for (auto n = static_cast<std::size_t>(frames); n < blocks * kBlock; ++n) {
            ASSERT_EQ(rig.host.played[start * kBlock + n], 0.0f) << p.f << " Hz, sample " << n;
        }
        start += blocks;
    }
    EXPECT_TRUE(rig.program.logs.empty());
}

// A point measured again with a longer tone (a reading that had not settled) while the next
// point's tone already plays: that tone plays to its end and keeps its own recording, and the
// longer tone follows it; nothing of one gets into the other's recording. A run queued but
// never asked for is dropped without a trace, and so are those queued when the series ends.
TEST(CallbackSeries, APointPlayedAgainWhileTheNextOnePlaysGetsARecordingOfItsOwn) {
    SeriesRig rig;
    rig.engine.beginSeries();
    rig.engine.queueRun(SeriesRig::tone(600), 150);
    rig.engine.queueRun(SeriesRig::tone(1500), 150);
    expectToneRecording(rig.run(600, 150), 600, 150);
    expectToneRecording(rig.run(600, 300), 600, 300);
    expectToneRecording(rig.run(1500, 150), 1500, 150);

    rig.engine.queueRun(SeriesRig::tone(3000), 150);
    rig.engine.queueRun(SeriesRig::tone(4800), 150);
    for (int b = 0; b < 6; ++b) {
        rig.host.step(); // the 3 kHz tone has started
    }
    expectToneRecording(rig.run(4800, 150), 4800, 150);
    rig.engine.queueRun(SeriesRig::tone(1000), 150);
    rig.engine.endSeries();
    EXPECT_FALSE(rig.host.isActive()) << "the run queued last is dropped with the series";
    expectToneRecording(rig.run(1200, 150), 1200, 150); // a single run again
}

// An xrun in the middle of the second point's recording: that point is measured again, and
// every recording is whole.
TEST(CallbackSeries, AnXrunPlaysThePointItCrossedAgain) {
    SeriesRig rig;
    const std::vector<Point> points{{400, 400}, {1000, 400}, {2400, 400}};
    const auto first = static_cast<std::size_t>(std::ceil(toneFrames(400) / kBlock));
    rig.host.xrunAt = first + 10; // the second tone began at block `first`
    const auto recordings = series(rig, points);
    for (std::size_t k = 0; k < points.size(); ++k) {
        expectToneRecording(recordings[k], points[k].f, points[k].ms);
    }
    EXPECT_TRUE(rig.logged("stalled (1 xrun) during the recording, try 1 of 3"));
}

} // namespace
