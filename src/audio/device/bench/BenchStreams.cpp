/*
 * Emulates an exclusive-mode stereo sound card on top of VirtualBench, with one render and one
 * capture endpoint whose streams accept 16- or 24-bit PCM at a bench rate. The render stream
 * decodes its buffer into floats in digits and, on start, hands the whole signal to the bench with
 * its start time. Starting the capture stream runs that playback through the bench's simulator in
 * one process() call, removes the converter delay and encodes the result as one packet at device
 * position 0. A capture started while no playback has started records silence, and in paced mode
 * the packet is held back until the signal's duration has passed.
 */
#include "audio/device/bench/BenchStreams.h"

#include "audio/device/SteadyClock.h"
#include "audio/device/bench/BenchSimulator.h"
#include "audio/device/bench/VirtualBench.h"
#include "audio/dsp/DigitScale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace z5::audio::bench {

namespace {

using audio::device::CapturePacket;
using audio::device::DataFlow;
using audio::device::Endpoint;
using audio::device::StreamFormat;
using audio::device::StreamResult;

// The rate is compared as an int against kBenchRates, so supported() rejects any rate not in that
// list.
bool isBenchRate(std::uint32_t rate) {
    return std::find(kBenchRates.begin(), kBenchRates.end(), static_cast<int>(rate)) !=
           kBenchRates.end();
}

// 16-bit frames [L lo, L hi, R lo, R hi]; 24-bit frames [L lo, L mid, L hi, R ...], in digits
// of 16 bits (a 24-bit sample carries 1/256 digit resolution).
int bytesPerSample(const StreamFormat& format) {
    return format.bitsPerSample / 8;
}

// Little-endian. 24-bit values are sign-extended from bit 23, then scaled to digits, e.g. bytes FF
// FF FF give -1, which is -1/256 digit.
float decodeSample(const std::byte* p, int bytes) {
    if (bytes == 2) {
        return static_cast<float>(static_cast<std::int16_t>(
            std::to_integer<std::uint16_t>(p[0]) | (std::to_integer<std::uint16_t>(p[1]) << 8)));
    }
    std::int32_t value = std::to_integer<std::int32_t>(p[0]) |
                         (std::to_integer<std::int32_t>(p[1]) << 8) |
                         (std::to_integer<std::int32_t>(p[2]) << 16);
    if (value & 0x800000) {
        value -= 0x1000000;
    }
    return static_cast<float>(value) / 256.0f;
}

// nearbyint rounds in the current mode, to even by default. Values are clamped to the 16-bit digit
// range, or to the signed 24-bit range after scaling by 256, e.g. -0.5 digits at 24 bit becomes
// -128, written as 80 FF FF.
void encodeSample(float digits, std::byte* p, int bytes) {
    if (bytes == 2) {
        const auto value = static_cast<std::int16_t>(
            std::clamp(std::nearbyint(digits), static_cast<float>(dsp::kLowestDigit),
                       static_cast<float>(dsp::kFullScaleDigits)));
        const auto bits = static_cast<std::uint16_t>(value);
        p[0] = std::byte(bits & 0xFF);
        p[1] = std::byte(bits >> 8);
        return;
    }
    const auto value = static_cast<std::int32_t>(
        std::clamp(std::nearbyint(digits * 256.0f), -8388608.0f, 8388607.0f));
    const auto bits = static_cast<std::uint32_t>(value);
    p[0] = std::byte(bits & 0xFF);
    p[1] = std::byte((bits >> 8) & 0xFF);
    p[2] = std::byte((bits >> 16) & 0xFF);
}

// What the render and the capture stream share, implemented once for either interface.
template <typename Interface> class BenchStream : public Interface {
public:
    explicit BenchStream(VirtualBench& bench) : m_bench(bench) {}

    // supported() accepts only PCM, so this float format itself is never accepted by
    // isFormatSupportedExclusive.
    StreamFormat mixFormat() override {
        // Like most cards: 32-bit float, extensible, at the converter's rate.
        StreamFormat format;
        format.tag = audio::device::kFormatExtensible;
        format.channels = 2;
        format.sampleRate = static_cast<std::uint32_t>(m_bench.setup().converter.sampleRate);
        format.bitsPerSample = 32;
        format.validBits = 32;
        // 8 bytes per frame are 2 channels of 4 bytes.
        format.blockAlign = 8;
        format.bytesPerSecond = format.sampleRate * 8;
        format.extensionSize = 22;
        format.subFormatFloat = true;
        return format;
    }

    bool isFormatSupportedExclusive(const StreamFormat& format) override {
        return supported(format);
    }
    std::uint32_t bufferFrames() override { return m_frames; }
    std::int64_t streamLatency100ns() override {
        // Before a successful initialize, a rate that is not positive falls back to 48 kHz.
        // Example: 480 latency samples at 48 kHz give 0.01 s, which is 100000 units of 100 ns.
        const double rate = m_format.sampleRate > 0 ? m_format.sampleRate : 48000.0;
        return std::llround(m_bench.setup().converter.latencySamples / rate * 1e7);
    }
    StreamResult stop() override {
        m_running = false;
        return StreamResult::Ok;
    }

protected:
    // 24-bit is allowed only when the converter itself has at least 24 bits. The block alignment
    // must be exact, e.g. 2 x 24 / 8 = 6 bytes.
    bool supported(const StreamFormat& format) const {
        const bool pcm = format.tag == audio::device::kFormatPcm ||
                         (format.tag == audio::device::kFormatExtensible && !format.subFormatFloat);
        const int maxBits = m_bench.setup().converter.bits;
        const bool bitsOk =
            format.bitsPerSample == 16 || (format.bitsPerSample == 24 && maxBits >= 24);
        return pcm && format.channels == 2 && bitsOk && isBenchRate(format.sampleRate) &&
               format.blockAlign == format.channels * format.bitsPerSample / 8;
    }

    // A rejected format leaves the previous format, frame count and initialized flag unchanged.
    StreamResult initializeWith(const StreamFormat& format, std::int64_t duration100ns) {
        if (!supported(format) || duration100ns <= 0) {
            return StreamResult::Unsupported;
        }
        m_format = format;
        // One buffer holds the whole run: 1e7 units (1 s) at 48 kHz gives 48000 frames.
        m_frames = static_cast<std::uint32_t>(
            std::llround(static_cast<double>(duration100ns) / 1e7 * format.sampleRate));
        m_initialized = true;
        return StreamResult::Ok;
    }

    StreamResult startChecked() {
        if (!m_initialized) {
            return StreamResult::NotInitialized;
        }
        // A second start without stop() is refused rather than restarting.
        if (m_running) {
            return StreamResult::NotStopped;
        }
        m_running = true;
        return StreamResult::Ok;
    }

    VirtualBench& m_bench;
    StreamFormat m_format;
    std::uint32_t m_frames = 0;
    bool m_initialized = false;
    bool m_running = false;
};

class BenchRenderStream final : public BenchStream<audio::device::RenderStream> {
public:
    using BenchStream::BenchStream;

    StreamResult initialize(const StreamFormat& format, std::int64_t duration100ns) override {
        const StreamResult result = initializeWith(format, duration100ns);
        // The buffers are resized even when initialize fails, using whatever m_frames already was.
        // Zero filling makes any frames that are never written play as silence.
        m_signal.out1.assign(m_frames, 0.0f);
        m_signal.out2.assign(m_frames, 0.0f);
        return result;
    }
    StreamResult writeBuffer(std::span<const std::byte> frames) override {
        if (!m_initialized) {
            return StreamResult::NotInitialized;
        }
        const int bytes = bytesPerSample(m_format);
        // Each call overwrites from frame 0 instead of appending. Frames beyond the buffer size
        // and trailing partial frames are ignored.
        const std::size_t count =
            std::min<std::size_t>(frames.size() / m_format.blockAlign, m_frames);
        for (std::size_t i = 0; i < count; ++i) {
            const std::byte* frame = frames.data() + i * m_format.blockAlign;
            m_signal.out1[i] = decodeSample(frame, bytes);
            m_signal.out2[i] = decodeSample(frame + bytes, bytes);
        }
        return StreamResult::Ok;
    }

    StreamResult start() override {
        const StreamResult result = startChecked();
        if (result == StreamResult::Ok) {
            // m_signal keeps its samples, so a later start() replays the same buffer with a new
            // start time.
            VirtualBench::Playback playback = m_signal;
            playback.started = true;
            playback.startNanoseconds = nowNanoseconds();
            m_bench.setPlayback(std::move(playback));
        }
        return result;
    }

private:
    VirtualBench::Playback m_signal;
};

class BenchCaptureStream final : public BenchStream<audio::device::CaptureStream> {
public:
    using BenchStream::BenchStream;

    StreamResult initialize(const StreamFormat& format, std::int64_t duration100ns) override {
        return initializeWith(format, duration100ns);
    }

    StreamResult start() override {
        const StreamResult result = startChecked();
        if (result == StreamResult::Ok) {
            record();
        }
        return result;
    }

    std::uint32_t nextPacketFrames() override {
        // The whole recording is offered as a single packet, and only once per start.
        if (!m_running || m_delivered || !due()) {
            return 0;
        }
        return m_frames;
    }
    StreamResult readPacket(CapturePacket& packet) override {
        if (!m_running) {
            return StreamResult::NotInitialized;
        }
        // Failed covers both cases: the packet was already released, or in paced mode it is not
        // yet due.
        if (m_delivered || !due()) {
            return StreamResult::Failed;
        }
        // m_recording is replaced only when start() records again.
        packet.data = m_recording;
        packet.frames = m_frames;
        packet.devicePosition = 0;
        return StreamResult::Ok;
    }
    // After release, nextPacketFrames returns 0 and readPacket fails until another start.
    void releasePacket() override { m_delivered = true; }

private:
    // In paced mode the recording is ready once the signal has played.
    bool due() const {
        if (!m_paced) {
            return true;
        }
        // Example: 96000 frames at 48 kHz become ready 2 s after the playback started.
        const double seconds = static_cast<double>(m_frames) / m_format.sampleRate;
        return nowNanoseconds() - m_startNanoseconds >= static_cast<std::int64_t>(seconds * 1e9);
    }

    // The bench's answer to what the render stream plays, in this stream's format.
    void record() {
        BenchSetup setup = m_bench.effectiveSetup();
        // The stream's rate and bits override the bench setup, so the simulator quantises at the
        // resolution that encodeSample writes.
        setup.converter.sampleRate = static_cast<int>(m_format.sampleRate);
        setup.converter.bits = m_format.bitsPerSample;
        m_paced = setup.paced;

        VirtualBench::Playback playback = m_bench.playback();
        // Pacing counts from the render start, so a capture opened later is due sooner.
        m_startNanoseconds = playback.started ? playback.startNanoseconds : nowNanoseconds();
        // The whole signal is known, so the converter's own delay is taken out again: the
        // recording lags playback by exactly the set latency.
        const std::size_t length = m_frames + kConverterDelaySamples;
        std::vector<float> out1(length, 0.0f);
        std::vector<float> out2(length, 0.0f);
        if (playback.started) {
            std::copy_n(playback.out1.begin(),
                        std::min<std::size_t>(playback.out1.size(), m_frames), out1.begin());
            std::copy_n(playback.out2.begin(),
                        std::min<std::size_t>(playback.out2.size(), m_frames), out2.begin());
        }
        std::vector<float> in1(length);
        std::vector<float> in2(length);
        // process() starts from the reset state each time, so the same playback and setup give the
        // same recording on every start.
        m_bench.streamSimulator(setup).process(out1, out2, in1, in2);

        const int bytes = bytesPerSample(m_format);
        m_recording.assign(static_cast<std::size_t>(m_frames) * m_format.blockAlign, std::byte{0});
        for (std::size_t i = 0; i < m_frames; ++i) {
            std::byte* frame = m_recording.data() + i * m_format.blockAlign;
            // Reading from index 128 onward removes the converter delay, so only the set latency
            // remains.
            encodeSample(in1[i + kConverterDelaySamples], frame, bytes);
            encodeSample(in2[i + kConverterDelaySamples], frame + bytes, bytes);
        }
        m_delivered = false;
    }

    std::vector<std::byte> m_recording;
    // Starting as true means no packet is offered before the first start.
    bool m_delivered = true;
    bool m_paced = false;
    std::int64_t m_startNanoseconds = 0;
};

class BenchDevices final : public audio::device::ExclusiveDevices {
public:
    explicit BenchDevices(VirtualBench& bench) : m_bench(bench) {}

    std::vector<Endpoint> activeEndpoints(DataFlow flow) override {
        // Any flow other than Render gets the input endpoint.
        if (flow == DataFlow::Render) {
            return {{"z5-bench-out", "z5 Virtual Bench (Output)"}};
        }
        return {{"z5-bench-in", "z5 Virtual Bench (Input)"}};
    }
    std::unique_ptr<audio::device::RenderStream> openRender(std::size_t index) override {
        // Only index 0 exists; any other index gives nullptr.
        return index == 0 ? std::make_unique<BenchRenderStream>(m_bench) : nullptr;
    }
    std::unique_ptr<audio::device::CaptureStream> openCapture(std::size_t index) override {
        return index == 0 ? std::make_unique<BenchCaptureStream>(m_bench) : nullptr;
    }

private:
    VirtualBench& m_bench;
};

} // namespace

// The devices and every stream opened from them keep a reference to bench, so bench must outlive
// them all.
std::unique_ptr<audio::device::ExclusiveDevices> makeBenchStreams(VirtualBench& bench) {
    return std::make_unique<BenchDevices>(bench);
}

} // namespace z5::audio::bench
