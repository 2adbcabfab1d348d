/*
 * Runs PlayRecordEngine against a VirtualBench, a simulated measurement setup, and checks the
 * recorded data against the bench's own response. Rig combines a SignalGenerator, the bench's
 * exclusive-stream devices and callback host, and a FakeEngineHost that collects messages. A run
 * sets the generator's bit depth and device path, then the play and record sample rates, then
 * calls WavePlayRec; GetRecData then reads samples by byte offset. The tests cover the stream path
 * and, through HostRig, the callback path with its four-block lag, as well as refusals of
 * unsupported formats, cards and short blocks.
 */
#include "audio/PlayRecordEngine.h"

#include "audio/device/bench/BenchModel.h"
#include "audio/device/bench/VirtualBench.h"
#include "support/FakeEngineHost.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>

using namespace z5::audio;
using namespace z5::audio::bench;

namespace {

constexpr std::uint32_t kRate = 48000;

// Adapter fixed in the Z position (positionFollowsMode off), with 470 ohms for Rv and a load whose
// only nonzero value is 10. The ratio tests expect the divider 10 / (470 + 10).
BenchSetup resistorInZ() {
    BenchSetup setup;
    setup.position = AdapterPosition::Z;
    setup.positionFollowsMode = false;
    setup.Rv = 470.0;
    setup.load.kind = LoadKind::Rlc;
    setup.load.rlc = {false, 10.0, 0.0, 0.0};
    setup.converter.bits = 24;
    return setup;
}

// A session of the engine on the bench; messages are collected, waits do not sleep.
struct Rig {
    // The bench, generator and program are declared before engine, so they exist when the body
    // creates the engine with pointers to the bench's devices.
    explicit Rig(const BenchSetup& setup) : bench(setup) {
        engine = std::make_unique<PlayRecordEngine>(generator, &bench.exclusiveDevices(),
                                                    &bench.callbackHost(), program);
    }
    // A stream-path run of `ms` milliseconds at `bits`.
    int streamTone(int bits, std::uint32_t ms, std::uint32_t latencyMs, int level = 10000) {
        generator.by24bitWASAPI = static_cast<std::uint8_t>(bits);
        generator.devicePath = z5::audio::DevicePath::Streams;
        generator.SetSampleRatePlay(kRate, ms);
        engine->SetSampleRateRec(kRate, ms);
        // Returns 0 when the run completes and -1 when a format is refused, as
        // RefusedFormatsSayWhy shows.
        return engine->WavePlayRec(0, 0, static_cast<std::int16_t>(level),
                                   static_cast<std::int16_t>(level), 1000, 0, latencyMs, 1);
    }
    // Reads frame i at byte offset i times the frame size: 4 bytes at 16 bits and 6 at 24 bits.
    // left selects input 1, which carries the output, and false selects input 2, which is across
    // the load.
    std::vector<double> channel(bool left, std::size_t frames) const {
        std::vector<double> samples;
        const std::size_t size = generator.by24bitWASAPI <= 16 ? 4 : 6;
        for (std::size_t i = 0; i < frames; ++i) {
            samples.push_back(engine->GetRecData(static_cast<std::uint32_t>(i * size), left));
        }
        return samples;
    }

    VirtualBench bench;
    SignalGenerator generator{7};
    z5::test::FakeEngineHost program;
    // References into program, so tests read its messages and counter directly.
    std::vector<std::string>& messages = program.messages;
    int& waveOutOn = program.waveOutOnCount;
    std::unique_ptr<PlayRecordEngine> engine;
};

// RMS over [from, to); from must be below to, or the division is by zero.
double rms(const std::vector<double>& x, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) {
        sum += x[i] * x[i];
    }
    return std::sqrt(sum / static_cast<double>(to - from));
}

TEST(PlayRecordEngineStreams, ToneThroughAResistorMatchesTheBenchsTruth) {
    for (const int bits : {16, 24}) {
        SCOPED_TRACE(bits);
        Rig rig(resistorInZ());
        ASSERT_EQ(rig.streamTone(bits, 200, 50), 0);
        EXPECT_TRUE(rig.messages.empty());
        EXPECT_EQ(rig.waveOutOn, 1);
        // 200 ms at 48 kHz is 9600 frames. The query is repeated to show that asking does not
        // change the value.
        EXPECT_EQ(rig.engine->GetRealFrameSizeRec(false), 9600u);
        EXPECT_EQ(rig.engine->GetRealFrameSizeRec(false), 9600u);
        EXPECT_EQ(rig.engine->GetRealFrameSizeRec(true), 8832u) << "92 % on the stream path";

        const std::size_t size = bits == 16 ? 4 : 6;
        // Byte offset of frame 8832, the first past the usable part.
        const auto cut = static_cast<std::uint32_t>(8832 * size);
        EXPECT_EQ(rig.engine->GetRecData(cut, true), 0) << "nothing at the cut";

        const auto left = rig.channel(true, 8832);
        const auto right = rig.channel(false, 8832);
        // Starting at frame 480 (10 ms) leaves out the onset.
        const double ratio = rms(right, 480, 8000) / rms(left, 480, 8000);
        const double truth = std::abs(benchResponse(resistorInZ(), 1, 2, 1000.0)) /
                             std::abs(benchResponse(resistorInZ(), 1, 1, 1000.0));
        EXPECT_NEAR(truth, 10.0 / 480.0, 1e-9);
        EXPECT_NEAR(ratio, truth, truth * 0.01) << "input 2 across the load, 1 % for 2 digits";
        // A sine of peak 10000 has an RMS of 10000 / sqrt 2, about 7071.
        EXPECT_NEAR(rms(left, 480, 8000), 10000 / std::sqrt(2.0), 10) << "input 1: the output";
    }
}

TEST(PlayRecordEngineStreams, RecordingStartsOneLatencyAfterPlayback) {
    Rig rig(resistorInZ());
    ASSERT_EQ(rig.streamTone(16, 200, 50), 0);
    const auto left = rig.channel(true, 6000);
    // 50 ms at 48 kHz is 2400 frames. Recorded frame i must equal played sample i + 2400, rounded
    // to an integer, hence the tolerance of 1.5 digits.
    const std::size_t latencyFrames = 50 * kRate / 1000;
    for (std::size_t i = 0; i < 6000; i += 97) {
        const double played =
            std::nearbyint(10000.0 * std::sin(2 * std::numbers::pi * 1000.0 *
                                              static_cast<double>(i + latencyFrames) / kRate));
        EXPECT_NEAR(left[i], played, 1.5) << "frame " << i;
    }
}

TEST(PlayRecordEngineStreams, LatencyIsDroppedInWholeFramesWhateverTheRate) {
    struct Case {
        std::uint32_t rate;
        int bits;
        std::uint32_t latencyMs; // none of them a whole number of frames
    };
    const Case cases[] = {
        {44100, 16, 45}, // 1984.5 frames
        {44100, 24, 37}, // 1631.7
        {176400, 16, 37},
        {176400, 24, 37}, // 6526.8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.rate << " Hz, " << c.bits << " bit, " << c.latencyMs << " ms");
        BenchSetup setup = resistorInZ();
        // The converter runs at the case's rate and takes 24 bits, so both depths are accepted.
        setup.converter.sampleRate = static_cast<int>(c.rate);
        setup.converter.bits = 24;
        Rig rig(setup);
        rig.generator.by24bitWASAPI = static_cast<std::uint8_t>(c.bits);
        rig.generator.devicePath = z5::audio::DevicePath::Streams;
        rig.generator.SetSampleRatePlay(c.rate, 100);
        rig.engine->SetSampleRateRec(c.rate, 100);
        ASSERT_EQ(rig.engine->WavePlayRec(0, 0, 10000, 10000, 1000, 0, c.latencyMs, 1), 0);
        // The expected drop is the latency rounded to the nearest whole frame. nearbyint under the
        // default rounding mode sends the tie 1984.5 to 1984.
        const auto dropped =
            static_cast<std::size_t>(std::nearbyint(c.latencyMs * c.rate / 1000.0));
        const auto left = rig.channel(true, 2000);
        const auto right = rig.channel(false, 2000);
        for (std::size_t i = 0; i < 2000; i += 37) {
            const double played =
                std::nearbyint(10000.0 * std::sin(2 * std::numbers::pi * 1000.0 *
                                                  static_cast<double>(i + dropped) / c.rate));
            // A 24-bit sample read as its upper two bytes is cut, not rounded: one digit more.
            const double tolerance = c.bits == 16 ? 1.5 : 2.5;
            EXPECT_NEAR(left[i], played, tolerance) << "input 1, frame " << i;
            EXPECT_NEAR(right[i], played * 10.0 / 480.0, tolerance) << "input 2 across the load";
        }
    }
}

TEST(PlayRecordEngineStreams, NoiseRunRecordsNoise) {
    Rig rig(resistorInZ());
    rig.generator.by24bitWASAPI = 16;
    rig.generator.devicePath = z5::audio::DevicePath::Streams;
    rig.generator.SetSampleRatePlay(kRate, 300);
    rig.engine->SetSampleRateRec(kRate, 300);
    ASSERT_EQ(rig.engine->WavePlayRec(1, 0, 8000, 8000, 0, 2500, 50, 1), 0);
    // Reads every usable frame of input 1.
    const auto left = rig.channel(true, rig.engine->GetRealFrameSizeRec(true));
    // Noise between the fade-in (2500 samples) and the fade-out (the last 10000 of 14400):
    // about 120 digits RMS.
    EXPECT_GT(rms(left, 2700, 4300), 20.0);
}

TEST(PlayRecordEngineStreams, RefusedFormatsSayWhy) {
    BenchSetup setup = resistorInZ();
    setup.converter.bits = 16; // the bench takes no 24-bit streams now
    Rig rig(setup);
    // A 24-bit stream is refused with -1 and exactly one message.
    EXPECT_EQ(rig.streamTone(24, 100, 50), -1);
    ASSERT_EQ(rig.messages.size(), 1u);
    EXPECT_EQ(rig.messages[0], "Rec. format/sample rate not supported. Use another samplerate.");

    // A fresh rig checks that 22050 Hz is refused on the stream path with the same message.
    Rig odd(resistorInZ());
    odd.generator.SetSampleRatePlay(22050, 100);
    odd.generator.by24bitWASAPI = 16;
    odd.generator.devicePath = z5::audio::DevicePath::Streams;
    odd.engine->SetSampleRateRec(22050, 100);
    EXPECT_EQ(odd.engine->WavePlayRec(0, 0, 1000, 1000, 1000, 0, 50, 1), -1);
    EXPECT_EQ(odd.messages.at(0), "Rec. format/sample rate not supported. Use another samplerate.");
}

// A card that mixes in integer PCM: the engine cannot open it exclusively.
class PcmMixingCard final : public device::ExclusiveDevices {
    class Capture final : public device::CaptureStream {
    public:
        // Reports an extensible mix format whose subformat is not float. The test expects the
        // engine to refuse this with the IEEE Float message.
        device::StreamFormat mixFormat() override {
            device::StreamFormat format;
            format.tag = device::kFormatExtensible;
            format.subFormatFloat = false;
            return format;
        }
        bool isFormatSupportedExclusive(const device::StreamFormat&) override { return true; }
        device::StreamResult initialize(const device::StreamFormat&, std::int64_t) override {
            return device::StreamResult::Ok;
        }
        std::uint32_t bufferFrames() override { return 0; }
        std::int64_t streamLatency100ns() override { return 0; }
        device::StreamResult start() override { return device::StreamResult::Ok; }
        device::StreamResult stop() override { return device::StreamResult::Ok; }
        std::uint32_t nextPacketFrames() override { return 0; }
        device::StreamResult readPacket(device::CapturePacket&) override {
            return device::StreamResult::Failed;
        }
        void releasePacket() override {}
    };

public:
    std::vector<device::Endpoint> activeEndpoints(device::DataFlow) override {
        return {{"pcm", "PCM card"}};
    }
    // openRender returns null; openCapture returns the capture stream above.
    std::unique_ptr<device::RenderStream> openRender(std::size_t) override { return nullptr; }
    std::unique_ptr<device::CaptureStream> openCapture(std::size_t) override {
        return std::make_unique<Capture>();
    }
};

TEST(PlayRecordEngineStreams, ACardThatDoesNotMixInFloatIsRefused) {
    PcmMixingCard card;
    SignalGenerator generator{1};
    z5::test::FakeEngineHost program;
    // No callback host is passed, only the card.
    PlayRecordEngine engine(generator, &card, nullptr, program);
    engine.SetSampleRateRec(kRate, 100);
    EXPECT_EQ(engine.WavePlayRec(0, 0, 1000, 1000, 1000, 0, 50, 1), -1);
    EXPECT_EQ(program.messages,
              std::vector<std::string>{"Audio interface do not support IEEE Float mode."});
}

TEST(PlayRecordEngine, StepDurationIsApplied) {
    Rig rig(resistorInZ());
    rig.generator.devicePath = z5::audio::DevicePath::Streams;
    rig.engine->SetSampleRateRec(kRate, 50);
    // The call returns 200, and the run lasts 200 ms: 2,000,000 in 100 ns units on the stream
    // path. The generator's play duration is set to match.
    EXPECT_EQ(rig.engine->SetDauer_msToFrequencyRecPlay(20, ""), 200u);
    EXPECT_EQ(rig.engine->runDuration(), 2'000'000) << "100 ns units on the stream path";
    EXPECT_EQ(rig.generator.PlayDauer_ms, 200);
}

TEST(PlayRecordEngine, DurationForAnFftOfNPoints) {
    Rig rig(resistorInZ());
    rig.engine->SetSampleRateRec(kRate, 100);
    // 65536 points at 48 kHz last 1365.33 ms, and times 1.1 that is 1501.9, returned as 1501, so
    // the result is truncated. 4800 points are 100 ms, giving 110.
    EXPECT_EQ(rig.engine->GetRec_Dauerms_toFFTN(65536), 1501) << "1365.33 ms x 1.1";
    EXPECT_EQ(rig.engine->GetRec_Dauerms_toFFTN(4800), 110);
}

// The callback path on the bench host (1024-frame blocks).
struct HostRig : Rig {
    // Switches the generator to the callback path at 16 bits, then selects the bench host's first
    // driver and starts it before any run.
    explicit HostRig(const BenchSetup& setup) : Rig(setup) {
        generator.devicePath = z5::audio::DevicePath::CallbackHost;
        generator.by24bitWASAPI = 16;
        bench.callbackHost().selectDriver(0);
        engine->ASIOInitStart();
    }
    int tone(std::uint32_t ms) {
        generator.SetSampleRatePlay(kRate, ms);
        engine->SetSampleRateRec(kRate, ms);
        return engine->WavePlayRec(0, 0, 10000, 10000, 1000, 0, 50, 0);
    }
};

TEST(PlayRecordEngineHost, StopTimeCoversTheFourBlockLag) {
    HostRig rig(resistorInZ());
    rig.engine->SetSampleRateRec(kRate, 200);
    // 4 x 1024 / 48000 is 85.33 ms, rounded to 85, plus 200 gives 285; on this path the units are
    // ms. The host array holds 500 blocks.
    EXPECT_EQ(rig.engine->runDuration(), 285) << "200 ms + round(4 x 1024 / 48 kHz)";
    EXPECT_EQ(rig.engine->hostArrayFrames(), 1024u * 500);
}

TEST(PlayRecordEngineHost, ToneThroughAResistorLagsFourBlocks) {
    HostRig rig(resistorInZ());
    ASSERT_EQ(rig.tone(200), 0);
    const std::uint32_t frames = rig.engine->GetRealFrameSizeRec(true);
    // Both inputs get the same frame count, a whole number of 1024-frame blocks.
    EXPECT_EQ(rig.engine->GetRealFrameSizeRec(false), frames) << "all of it on the callback path";
    EXPECT_EQ(frames % 1024, 0u);
    ASSERT_GE(frames, 4096u);

    const auto left = rig.channel(true, frames);
    const auto right = rig.channel(false, frames);
    // Input block b holds what came in with the callback b + 4; the bench answers one block
    // and its converter delay after the output. So input sample s is output sample
    // s + 3 blocks - the converter delay.
    const std::int64_t shift = 3 * 1024 - static_cast<std::int64_t>(kConverterDelaySamples);
    for (std::int64_t s = 200; s < 3000; s += 89) {
        const double played =
            std::nearbyint(10000.0 * std::sin(2 * std::numbers::pi * 1000.0 *
                                              static_cast<double>(s + shift) / kRate));
        EXPECT_NEAR(left[static_cast<std::size_t>(s)], played, 1.5) << "sample " << s;
    }
    const double ratio = rms(right, 200, 3000) / rms(left, 200, 3000);
    // The callback path allows 2 % on the ratio.
    EXPECT_NEAR(ratio, 10.0 / 480.0, 10.0 / 480.0 * 0.02);
}

TEST(PlayRecordEngineHost, NoiseRunRecordsNoise) {
    HostRig rig(resistorInZ());
    rig.generator.SetSampleRatePlay(kRate, 300);
    rig.engine->SetSampleRateRec(kRate, 300);
    ASSERT_EQ(rig.engine->WavePlayRec(1, 0, 8000, 8000, 0, 2500, 50, 0), 0);
    const std::uint32_t frames = rig.engine->GetRealFrameSizeRec(true);
    ASSERT_GE(frames, 8192u);
    const auto left = rig.channel(true, frames);
    EXPECT_GT(rms(left, 2700, 4300), 20.0) << "noise between the fades";
}

TEST(PlayRecordEngineHost, AStopTimeBeyond500BlocksEndsThroughTheShortTimer) {
    HostRig rig(resistorInZ());
    // 20 s at 48 kHz is 937.5 blocks. The recording stops within the 500-block array, more than
    // 400 blocks in, and the host is left inactive.
    ASSERT_EQ(rig.tone(20000), 0) << "20 s does not fit into 500 blocks";
    EXPECT_LE(rig.engine->GetRealFrameSizeRec(false), 1024u * 500);
    EXPECT_GT(rig.engine->GetRealFrameSizeRec(false), 1024u * 400);
    EXPECT_FALSE(rig.bench.callbackHost().isActive());
}

// A callback host with short blocks that never runs.
class ShortBlockHost final : public z5::audio::device::CallbackHost {
public:
    std::vector<std::string> drivers() override { return {"short"}; }
    bool selectDriver(std::size_t) override { return true; }
    int selectedDriver() const override { return 0; }
    // 256-frame blocks, shorter than the bench host's 1024, produce the warning. setActive fails,
    // so this host never runs.
    std::size_t bufferFrames() const override { return 256; }
    double sampleRate() const override { return kRate; }
    bool setSampleRate(double) override { return false; }
    bool canSampleRate(double rate) const override { return rate == kRate; }
    std::size_t inputChannels() const override { return 2; }
    std::size_t outputChannels() const override { return 2; }
    std::string inputChannelName(std::size_t) const override { return "in"; }
    std::string outputChannelName(std::size_t) const override { return "out"; }
    void setBlockCallback(z5::audio::device::BlockCallback) override {}
    bool setActive(bool) override { return false; }
    bool isActive() const override { return false; }
    void setEventHandler(std::function<void(z5::audio::device::HostEvent)>) override {}
};

TEST(PlayRecordEngineHost, ShortBufferWarningOnceInTheUsersLanguage) {
    // The bench host's blocks are 1024 frames: no warning.
    HostRig rig(resistorInZ());
    EXPECT_TRUE(rig.messages.empty());

    ShortBlockHost host;
    SignalGenerator generator{7};
    z5::test::FakeEngineHost program;
    // Text 167 supplies the warning's prefix, and the engine appends the block size.
    program.texts[167] = "Puffer zu klein: ";
    PlayRecordEngine engine(generator, nullptr, &host, program);
    engine.ASIOInitStart();
    // Started twice but warned only once.
    engine.ASIOInitStart();
    EXPECT_EQ(program.messages, std::vector<std::string>{"Puffer zu klein: 256"})
        << "once, text 167";
}

} // namespace
