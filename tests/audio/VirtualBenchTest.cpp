/*
 * Exercises VirtualBench, a simulated measurement bench that offers both an exclusive-mode device
 * set and a callback host over one signal path. The cases cover how the adapter position follows
 * the measurement mode, which PCM formats the converter accepts, and a render-and-capture run.
 * That run must record the rendered signal after the set latency, with input 2 scaled by the
 * two-port gain. A further case expects the callback host to return each played block after one
 * buffer plus the converter delay. The helpers build a stereo integer PCM format, 16-bit sine
 * frames and an AE setup with mode-following switched off.
 */
#include "audio/device/bench/VirtualBench.h"

#include "audio/device/bench/BenchModel.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <numbers>
#include <thread>

using namespace z5::audio;
using namespace z5::audio::bench;
using device::StreamFormat;
using device::StreamResult;

namespace {

// blockAlign is two channels times bits / 8, e.g. 4 bytes at 16 bits, and bytesPerSecond is rate
// times blockAlign, 192000 at 48 kHz.
StreamFormat pcm(std::uint32_t rate, std::uint16_t bits) {
    StreamFormat format;
    format.tag = device::kFormatExtensible;
    format.subFormatFloat = false;
    format.channels = 2;
    format.sampleRate = rate;
    format.bitsPerSample = bits;
    format.validBits = bits;
    format.blockAlign = static_cast<std::uint16_t>(2 * bits / 8);
    format.bytesPerSecond = rate * format.blockAlign;
    format.extensionSize = 22;
    return format;
}

// Assembles a little-endian sample, low byte first and high byte shifted up by 8, then
// reinterprets the 16-bit pattern as signed.
std::int16_t sample16(const std::byte* p) {
    return static_cast<std::int16_t>(std::to_integer<std::uint16_t>(p[0]) |
                                     (std::to_integer<std::uint16_t>(p[1]) << 8));
}

// A sine of `amplitude` digits on both channels in 16-bit frames.
std::vector<std::byte> sineFrames(std::size_t frames, double frequency, double rate,
                                  double amplitude) {
    // Each frame takes 4 bytes: two channels of two bytes.
    std::vector<std::byte> bytes(frames * 4);
    for (std::size_t i = 0; i < frames; ++i) {
        // The rounded value is written to both channels, low byte first, so both carry the same
        // sine.
        const auto v = static_cast<std::int16_t>(
            std::lround(amplitude * std::sin(2 * std::numbers::pi * frequency * i / rate)));
        const auto bits = static_cast<std::uint16_t>(v);
        for (int c = 0; c < 2; ++c) {
            bytes[i * 4 + c * 2] = std::byte(bits & 0xFF);
            bytes[i * 4 + c * 2 + 1] = std::byte(bits >> 8);
        }
    }
    return bytes;
}

// With positionFollowsMode off, the adapter stays at AE whatever measurement mode is set; the gain
// is the two-port's gain that input 2 sees.
BenchSetup aeSetup(double gain) {
    BenchSetup setup;
    setup.position = AdapterPosition::AE;
    setup.positionFollowsMode = false;
    setup.twoPort.gain = gain;
    return setup;
}

TEST(VirtualBench, AdapterFollowsTheMeasurementMode) {
    struct Case {
        int mode;
        bool lineIn;
        AdapterPosition position;
    };
    // Modes 1 and 9 expect Acoustic, 3 and 11 expect AE, and 5, 6 and 12 expect Z; mode 9 moves to
    // AE only when lineIn is set.
    const Case cases[] = {
        {1, false, AdapterPosition::Acoustic}, {3, false, AdapterPosition::AE},
        {5, false, AdapterPosition::Z},        {6, false, AdapterPosition::Z},
        {9, false, AdapterPosition::Acoustic}, {9, true, AdapterPosition::AE},
        {11, false, AdapterPosition::AE},      {12, false, AdapterPosition::Z},
    };
    VirtualBench bench(aeSetup(1.0));
    for (const auto& c : cases) {
        EXPECT_EQ(positionForMode(c.mode, c.lineIn), c.position) << c.mode;
    }
    // Mode 5 maps to Z, but while following is off the effective position keeps the setup's AE;
    // after setSetup turns following on, the same mode takes effect without being set again.
    bench.setMeasurementMode(5, false);
    EXPECT_EQ(bench.effectiveSetup().position, AdapterPosition::AE) << "following is off";
    BenchSetup following = bench.setup();
    following.positionFollowsMode = true;
    bench.setSetup(following);
    EXPECT_EQ(bench.effectiveSetup().position, AdapterPosition::Z);
}

TEST(VirtualBench, ExclusiveFormats) {
    // A default bench exposes a single render endpoint, so opening render index 1 returns null.
    VirtualBench bench; // 16-bit converter
    auto& devices = bench.exclusiveDevices();
    ASSERT_EQ(devices.activeEndpoints(device::DataFlow::Render).size(), 1u);
    EXPECT_EQ(devices.activeEndpoints(device::DataFlow::Capture)[0].friendlyName,
              "z5 Virtual Bench (Input)");
    EXPECT_EQ(devices.openRender(1), nullptr);

    auto capture = devices.openCapture(0);
    const StreamFormat mix = capture->mixFormat();
    EXPECT_EQ(mix.tag, device::kFormatExtensible);
    EXPECT_TRUE(mix.subFormatFloat);
    // The mix format is float, which exclusive mode refuses. Integer PCM at 48 kHz and 192 kHz is
    // accepted; 22050 Hz is refused, and so are 24 bits on a 16-bit converter.
    EXPECT_FALSE(capture->isFormatSupportedExclusive(mix)) << "exclusive streams are PCM";
    EXPECT_TRUE(capture->isFormatSupportedExclusive(pcm(48000, 16)));
    EXPECT_TRUE(capture->isFormatSupportedExclusive(pcm(192000, 16)));
    EXPECT_FALSE(capture->isFormatSupportedExclusive(pcm(22050, 16)));
    EXPECT_FALSE(capture->isFormatSupportedExclusive(pcm(48000, 24))) << "a 16-bit converter";
    // Starting before initialize reports NotInitialized.
    EXPECT_EQ(capture->start(), StreamResult::NotInitialized);

    // Raising the converter to 24 bits through setSetup changes what the capture stream, opened
    // earlier, accepts.
    BenchSetup deep = bench.setup();
    deep.converter.bits = 24;
    bench.setSetup(deep);
    EXPECT_TRUE(capture->isFormatSupportedExclusive(pcm(96000, 24)));
}

TEST(VirtualBench, ExclusiveRunRecordsWhatThePathGivesAfterTheSetLatency) {
    for (const int latency : {0, 37}) {
        SCOPED_TRACE(latency);
        BenchSetup setup = aeSetup(0.5);
        setup.converter.latencySamples = latency;
        VirtualBench bench(setup);
        auto& devices = bench.exclusiveDevices();
        auto capture = devices.openCapture(0);
        auto render = devices.openRender(0);
        const StreamFormat format = pcm(48000, 16);
        // Durations count 100-ns units: 2,000,000 units are 0.2 s, which is 9600 frames at 48 kHz,
        // as bufferFrames confirms.
        const std::int64_t duration = 2'000'000; // 0.2 s
        ASSERT_EQ(capture->initialize(format, duration), StreamResult::Ok);
        ASSERT_EQ(render->initialize(format, duration), StreamResult::Ok);
        ASSERT_EQ(render->bufferFrames(), 9600u);

        const auto signal = sineFrames(9600, 1000.0, 48000.0, 10000.0);
        ASSERT_EQ(render->writeBuffer(signal), StreamResult::Ok);
        ASSERT_EQ(render->start(), StreamResult::Ok);
        // A second start on a running stream returns NotStopped.
        EXPECT_EQ(render->start(), StreamResult::NotStopped);
        ASSERT_EQ(capture->start(), StreamResult::Ok);

        // The whole rendered buffer is expected back as a single packet of 9600 frames at device
        // position 0.
        ASSERT_EQ(capture->nextPacketFrames(), 9600u);
        device::CapturePacket packet;
        ASSERT_EQ(capture->readPacket(packet), StreamResult::Ok);
        EXPECT_EQ(packet.devicePosition, 0u);
        ASSERT_EQ(packet.data.size(), 9600u * 4);
        // Frames 1000 to 9000 keep i - latency inside the signal for both latencies. Input 1 must
        // match the delayed output and input 2 must match it at half the level; the tolerances of
        // 1 and 1.5 digits allow for rounding to 16 bits.
        for (std::size_t i = 1000; i < 9000; i += 37) {
            const std::int16_t out = sample16(signal.data() + (i - latency) * 4);
            const std::int16_t in1 = sample16(packet.data.data() + i * 4);
            const std::int16_t in2 = sample16(packet.data.data() + i * 4 + 2);
            EXPECT_NEAR(in1, out, 1) << "input 1 is the reference, frame " << i;
            EXPECT_NEAR(in2, out * 0.5, 1.5) << "input 2 through a gain of 0.5, frame " << i;
        }
        capture->releasePacket();
        // Once the packet is released, nothing further is waiting.
        EXPECT_EQ(capture->nextPacketFrames(), 0u) << "the whole recording came in one packet";
        EXPECT_EQ(capture->stop(), StreamResult::Ok);
        EXPECT_EQ(render->stop(), StreamResult::Ok);
    }
}

TEST(VirtualBench, CallbackHostAnswersOneBlockAndTheConverterDelayLater) {
    VirtualBench bench(aeSetup(1.0));
    auto& host = bench.callbackHost();
    ASSERT_EQ(host.drivers().size(), 1u);
    // inputChannels reads 0 until selectDriver opens a driver, and setActive(true) fails while no
    // block callback is set.
    EXPECT_EQ(host.inputChannels(), 0u) << "no driver open yet";
    ASSERT_TRUE(host.selectDriver(0));
    EXPECT_EQ(host.inputChannels(), 2u);
    EXPECT_EQ(host.outputChannelName(1), "Bench Out 2");
    EXPECT_FALSE(host.setActive(true)) << "no callback";

    int rateChanges = 0;
    // Counts only SampleRateChanged events; setSampleRate(44100) must raise exactly one, while an
    // unsupported 22050 Hz is refused.
    host.setEventHandler([&](device::HostEvent e) {
        rateChanges += e == device::HostEvent::SampleRateChanged ? 1 : 0;
    });
    EXPECT_FALSE(host.canSampleRate(22050));
    EXPECT_TRUE(host.setSampleRate(44100));
    EXPECT_EQ(rateChanges, 1);

    constexpr std::size_t kBlocks = 12;
    const std::size_t frames = host.bufferFrames();
    std::vector<float> played(kBlocks * frames);
    std::vector<float> recorded(kBlocks * frames);
    std::atomic<std::size_t> block{0};
    // Each call fills block b: both outputs carry a 0.3-amplitude sine for the first kBlocks times
    // frames samples and silence after, and input 1 is stored at the same index. block is atomic
    // because the host calls this while the test thread polls it.
    host.setBlockCallback([&](const float* const* in, float* const* out, std::size_t n) {
        const std::size_t b = block.load();
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t i = b * n + k;
            const float v =
                i < played.size() ? 0.3f * std::sin(0.01f * static_cast<float>(i)) : 0.0f;
            out[0][k] = v;
            out[1][k] = v;
            if (i < played.size()) {
                played[i] = v;
                recorded[i] = in[0][k];
            }
        }
        block = b + 1;
    });
    ASSERT_TRUE(host.setActive(true));
    // Waits at most 5 s for 12 blocks, polling every millisecond, and stops the host before
    // checking so the callback no longer writes the buffers.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (block.load() < kBlocks && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(host.setActive(false));
    ASSERT_GE(block.load(), kBlocks);
    // What is played at index i must come back one buffer plus kConverterDelaySamples later, so
    // recorded[i] is compared with played[i - lag], within one 16-bit step.
    const std::size_t lag = frames + kConverterDelaySamples;
    for (std::size_t i = lag; i < played.size(); i += 13) {
        EXPECT_NEAR(recorded[i], played[i - lag], 1.0 / 32767) << "sample " << i;
    }
}

} // namespace
