/*
 * Runs one play-and-record pass on exclusive capture and render streams. A PCM format is
 * negotiated from each device's mix format, and both streams are initialized for the signal's
 * duration plus the latency. The whole signal is then generated and written at once, render is
 * started before capture, and capture packets are polled into m_recording until the device
 * position reaches the run's frames. Recorded bytes are shifted back by the latency, so byte 0 of
 * the recording lies one latency after playback started. sample and digits read 16-bit or 24-bit
 * values per input out of that byte buffer.
 */
#include "audio/StreamPathRun.h"

#include "audio/StreamFormats.h"
#include "audio/device/SteadyClock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace z5::audio {

namespace {

using device::StreamFormat;
using device::StreamResult;

// Grace in milliseconds added to the late limit of the polling loop.
constexpr std::int64_t kLateStreamMs = 3000;

// Eight uppercase hex digits of the value taken as unsigned, so 1 gives 00000001 and -1 gives
// FFFFFFFF; the ninth char holds the terminator.
std::string hex8(int value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
    return text;
}

// The device's mix format turned into the PCM format of this run, or nothing (with the message
// to show, if any) when the device does not mix in float.
struct Negotiated {
    bool ok = false;
    std::string message;
    StreamFormat format;
};

// mix is taken by value, so the conversion edits a copy. extensiblePcm is judged on the
// unconverted format, and only a capture device mixing in extensible PCM gets a message. A
// resolution of 24 asks for 24 bits; every other value asks for 16.
Negotiated negotiate(StreamFormat mix, std::uint32_t rate, int resolution, bool capture) {
    Negotiated result;
    const bool extensiblePcm = mix.tag == device::kFormatExtensible && !mix.subFormatFloat;
    if (!pcmFormatFromMix(mix, static_cast<int>(rate), resolution == 24 ? 24 : 16)) {
        if (capture && extensiblePcm) {
            result.message = "Audio interface do not support IEEE Float mode.";
        }
        return result; // other formats end the run without a message
    }
    result.ok = true;
    result.format = mix;
    return result;
}

// Only these four start results have their own text; for any other result the caller shows just
// its general start error.
std::string startError(StreamResult result) {
    switch (result) {
    case StreamResult::NotInitialized:
        return "Client start: not init";
    case StreamResult::NotStopped:
        return "Client start: not stopped";
    case StreamResult::EventHandleNotSet:
        return "Client start: eventhandle not set";
    case StreamResult::DeviceInvalidated:
        return "Client start: Dev invalid";
    default:
        return {};
    }
}

} // namespace

// by24bitWASAPI of 16 or less means two 16-bit inputs (4 bytes); above that, two 3-byte inputs (6
// bytes).
std::size_t StreamPathRun::frameSize() const {
    return m_shared.generator.by24bitWASAPI <= 16 ? 4 : 6;
}

// With cut, kCut is applied and rounded, so 48000 frames give 44160.
std::uint32_t StreamPathRun::recordedFrames(bool cut) const {
    return cut ? static_cast<std::uint32_t>(std::nearbyint(m_frames * kCut)) : m_frames;
}

// Yields 0 past the cut frame count or past the buffer. Input 0 reads the first sample of the
// frame and any other value reads the second. For 6-byte frames the two upper bytes are taken:
// frame 10, input 1 starts at byte 64.
std::int16_t StreamPathRun::sample(std::size_t frame, int input) const {
    if (frame >= recordedFrames(true)) {
        return 0;
    }
    const std::size_t size = frameSize();
    std::size_t low = frame * size;
    if (size == 4) {
        low += input == 0 ? 0 : 2;
    } else {
        low += input == 0 ? 1 : 4; // the upper two bytes of a 24-bit sample
    }
    if (low + 1 >= m_recording.size()) {
        return 0;
    }
    // Little endian. The int16 cast makes a top byte of 0x80 or more negative.
    return static_cast<std::int16_t>(m_recording[low] | (m_recording[low + 1] << 8));
}

// In 16-bit frames this equals sample(). In 24-bit frames the three bytes are read as a fraction
// on the same 16-bit scale, with input 1 starting three bytes in.
double StreamPathRun::digits(std::size_t frame, int input) const {
    const std::size_t size = frameSize();
    if (size == 4) {
        return sample(frame, input);
    }
    if (frame >= recordedFrames(true)) {
        return 0.0;
    }
    const std::size_t low = frame * size + (input == 0 ? 0 : 3);
    if (low + 2 >= m_recording.size()) {
        return 0.0;
    }
    // Three bytes, little endian, sign in the top one.
    const std::int32_t raw =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(m_recording[low]) << 8 |
                                  static_cast<std::uint32_t>(m_recording[low + 1]) << 16 |
                                  static_cast<std::uint32_t>(m_recording[low + 2]) << 24);
    // The bytes fill the top 24 bits, and the arithmetic shift (C++20) brings back the sign.
    // Dividing by 256 keeps the low byte as a fraction: bytes 00 01 00 give 256 / 256 = 1.0, the
    // value sample() reads as 1.
    return static_cast<double>(raw >> 8) / 256.0;
}

// Uses the shorter input's length. Frames are 4 bytes each: input1 in bytes 0 and 1, input2 in
// bytes 2 and 3, low byte first. m_frames is set to match.
void StreamPathRun::useRecording(std::span<const std::int16_t> input1,
                                 std::span<const std::int16_t> input2) {
    const std::size_t frames = std::min(input1.size(), input2.size());
    m_recording.assign(frames * 4, 0);
    for (std::size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
            const auto v = static_cast<std::uint16_t>(c == 0 ? input1[i] : input2[i]);
            m_recording[4 * i + 2 * c] = static_cast<std::uint8_t>(v & 0xFF);
            m_recording[4 * i + 2 * c + 1] = static_cast<std::uint8_t>(v >> 8);
        }
    }
    m_frames = static_cast<std::uint32_t>(frames);
}

// An empty problem text records nothing.
void StreamPathRun::reportProblem(const device::CaptureStream& capture) {
    if (const std::string problem = capture.runProblem(); !problem.empty()) {
        m_shared.runFailed(problem);
    }
}

// fail reads m_shared.lastRunProblem when it is called, so the returned problem is whatever is
// recorded at that moment of return.
RunResult StreamPathRun::run(const SignalRequest& request) {
    RunResult failed{false, {}, m_shared.recordRate, 0};
    const auto fail = [&] {
        failed.problem = m_shared.lastRunProblem;
        return failed;
    };
    // Without devices the run fails without any message.
    if (m_devices == nullptr) {
        return fail();
    }
    const std::uint32_t rate = m_shared.recordRate;
    const int resolution = m_shared.generator.by24bitWASAPI;
    // The latency dropped from the recording, in whole frames: a byte count rounded from
    // milliseconds would start the recording inside a frame and swap or scramble the inputs.
    const auto latencyFrames =
        static_cast<std::int64_t>(std::nearbyint(request.latencyMs / 1000.0 * rate));
    // In 100 ns units: milliseconds times 10000, added to the signal's own duration. 50 ms adds
    // 500000.
    const std::int64_t duration =
        static_cast<std::int64_t>(request.latencyMs) * 10000 + m_shared.duration;

    // Capture side first.
    auto capture = m_devices->openCapture(m_captureIndex);
    if (!capture) {
        // An empty open error ends the run without a message.
        if (const std::string why = m_devices->openError(); !why.empty()) {
            m_shared.runFailed(why);
        }
        return fail();
    }
    const Negotiated recFormat = negotiate(capture->mixFormat(), rate, resolution, true);
    if (!recFormat.ok) {
        if (!recFormat.message.empty()) {
            m_shared.runFailed(recFormat.message);
        }
        return fail();
    }
    // Reported as a warning rather than a run failure.
    if (!capture->isFormatSupportedExclusive(recFormat.format)) {
        m_shared.program.message(core::MsgDlgType::Warning,
                                 "Rec. format/sample rate not supported. Use another samplerate.");
        return fail();
    }
    // The result code is shown in hex.
    if (const StreamResult init = capture->initialize(recFormat.format, duration);
        init != StreamResult::Ok) {
        m_shared.runFailed("Rec Init Error: the recording device is busy. Close the programs that "
                           "play or record on it, or let the sound server release the card "
                           "(pasuspender, or choose the card's JACK/PipeWire device in the "
                           "setup).  Error message code: " +
                           hex8(static_cast<int>(init)));
        return fail();
    }
    const std::uint32_t recBuffer = capture->bufferFrames();
    // Counts the signal's frames only, without the latency. A duration of 10,000,000 (1 s) at
    // 48000 Hz gives 48000.
    m_frames = static_cast<std::uint32_t>(
        std::nearbyint(static_cast<double>(m_shared.duration) / 1e7 * rate));
    // Called for its effect on the stream; the value is not kept.
    capture->streamLatency100ns();
    const std::size_t blockAlign = recFormat.format.blockAlign;
    // Example: 2400 frames of 6 bytes give 14400 bytes.
    const std::int64_t latencyBytes = latencyFrames * static_cast<std::int64_t>(blockAlign);
    // Room for two device buffers. Bytes beyond that are dropped by the bound in the copy loop.
    m_recording.assign(blockAlign * recBuffer * 2, 0);

    // Render side.
    auto render = m_devices->openRender(m_renderIndex);
    if (!render) {
        const std::string why = m_devices->openError();
        // Falls back to a fixed text when the device gives no reason.
        m_shared.runFailed(why.empty() ? "Error: Render client nil!" : why);
        return fail();
    }
    // Render is negotiated at the generator's play rate, which may differ from the record rate.
    Negotiated playFormat =
        negotiate(render->mixFormat(), m_shared.generator.PlayRate, resolution, false);
    if (!playFormat.ok) {
        return fail();
    }
    // 2 channels at 44100 Hz give a blockAlign of 6 and 264600 bytes per second.
    if (resolution == 24) {
        // The render stream takes the capture's 24-bit layout.
        const std::uint32_t playRate = playFormat.format.sampleRate;
        playFormat.format = recFormat.format;
        playFormat.format.sampleRate = playRate;
        playFormat.format.blockAlign =
            static_cast<std::uint16_t>(recFormat.format.channels * 24 / 8);
        playFormat.format.bytesPerSecond = playFormat.format.blockAlign * playRate;
    }
    if (!render->isFormatSupportedExclusive(playFormat.format)) {
        m_shared.program.message(
            core::MsgDlgType::Warning,
            "Error: Play format is not supported. Try an other sample rate, like "
            "44100Hz");
        return fail();
    }
    if (render->initialize(playFormat.format, duration) != StreamResult::Ok) {
        m_shared.runFailed("Out Init Error");
        return fail();
    }
    const std::uint32_t playBuffer = render->bufferFrames();
    // A zero size is only reported, and the run goes on with it.
    if (playBuffer == 0) {
        m_shared.program.message(core::MsgDlgType::Error, "989 GetBufferSize error");
    }
    render->streamLatency100ns();

    const std::size_t playAlign = playFormat.format.blockAlign;
    // A tone fills one device buffer. Any other signal gets its whole duration in bytes:
    // 10,500,000 (1.05 s) at 48000 Hz with 4-byte frames gives 201600.
    const std::size_t length =
        request.kind == SignalRequest::Kind::Tone
            ? playAlign * playBuffer
            : static_cast<std::size_t>(std::nearbyint(static_cast<double>(duration) / 1e7 *
                                                      playFormat.format.sampleRate *
                                                      static_cast<double>(playAlign)));
    m_play.assign(length, 0);
    m_shared.program.debug("<<< WDM hnsdurationO 100ns " + std::to_string(duration));
    m_shared.program.debug("<<< WDM Frames " +
                           std::to_string(length / std::max<std::size_t>(playAlign, 1)));

    const std::span<std::byte> playBytes(reinterpret_cast<std::byte*>(m_play.data()),
                                         m_play.size());
    // The generator receives this span as its first play buffer, with the other two left empty.
    m_shared.generator.setPlayBuffers({playBytes, {}, {}});
    m_shared.generate(request, static_cast<std::uint32_t>(length), playBytes);

    // At most one device buffer is written, so a longer signal is cut to playAlign * playBuffer
    // bytes.
    if (render->writeBuffer(std::span<const std::byte>(
            reinterpret_cast<const std::byte*>(m_play.data()),
            std::min<std::size_t>(m_play.size(), playAlign * playBuffer))) != StreamResult::Ok) {
        m_shared.runFailed("WaveOut: GetBuffer Error");
        return fail();
    }
    // The signal buffer is released once it has been written.
    m_play.clear();
    m_play.shrink_to_fit();

    if (const StreamResult started = render->start(); started != StreamResult::Ok) {
        if (const std::string text = startError(started); !text.empty()) {
            m_shared.program.message(core::MsgDlgType::Error, text);
        }
        m_shared.runFailed("WaveOut Start Error");
        return fail();
    }
    // Render is running at this point.
    m_shared.program.waveOutOn();

    // Capture starts after render; if it fails, render is stopped and the run ends without a
    // message.
    if (capture->start() != StreamResult::Ok) {
        render->stop();
        return fail();
    }
    // A fifth of the duration, in milliseconds: 10,500,000 (1.05 s) gives 210 ms.
    const int pollMs =
        static_cast<int>(std::nearbyint(static_cast<double>(duration) / 10000 * 0.2));
    // Ten polls of a fifth of the duration each, as long as the card keeps up; a card whose
    // data comes later than that (a ring of periods, a sound server's start) is given until
    // twice the duration plus kLateStreamMs, unless it reports that it failed.
    const std::int64_t lateLimit =
        nowNanoseconds() + duration * 2 * 100 + kLateStreamMs * 1000000; // ns
    bool done = false;
    // The first ten passes always sleep and drain. From then on, a reported problem, the passing
    // of the late limit or a zero poll time ends the loop even when it is not done.
    for (int pass = 0; !done; ++pass) {
        if (pass >= 10 &&
            (!capture->runProblem().empty() || nowNanoseconds() > lateLimit || pollMs <= 0)) {
            break;
        }
        m_shared.program.sleepMs(pollMs);
        if (m_shared.noiseStopRequested()) {
            capture->stop();
            render->stop();
            return fail();
        }
        // Drains every packet available before the next sleep.
        while (capture->nextPacketFrames() != 0) {
            device::CapturePacket packet;
            if (capture->readPacket(packet) != StreamResult::Ok) {
                capture->stop();
                render->stop();
                reportProblem(*capture);
                return fail();
            }
            // Done once a packet reaches m_frames, counted by device position.
            done = done || packet.devicePosition + packet.frames >= m_frames;
            m_shared.program.debug("  Rec framesavail " + std::to_string(packet.frames) +
                                   " Frame " + std::to_string(packet.devicePosition));
            // Takes no more than both the packet's data size and its frames times blockAlign.
            const std::size_t bytes = std::min(packet.data.size(), blockAlign * packet.frames);
            for (std::size_t k = 0; k < bytes; ++k) {
                // The first latencyBytes bytes are dropped, so the recording starts one
                // latency after playback started.
                const std::int64_t target =
                    static_cast<std::int64_t>(packet.devicePosition * blockAlign + k) -
                    latencyBytes;
                // A negative target lies inside the latency. Example: with latencyBytes 14400, the
                // first 14400 bytes from position 0 are skipped.
                if (target >= 0 && target < static_cast<std::int64_t>(kMaxRecordBytes) &&
                    target < static_cast<std::int64_t>(m_recording.size())) {
                    m_recording[static_cast<std::size_t>(target)] =
                        std::to_integer<std::uint8_t>(packet.data[k]);
                }
            }
            // Released only after its bytes are copied.
            capture->releasePacket();
        }
    }
    capture->stop();
    // When m_frames is 0, the run counts as complete whatever was received.
    if (!done && m_frames > 0) {
        // A card that stopped, overran or never delivered: the recording is not the signal's.
        render->stop();
        const std::string problem = capture->runProblem();
        m_shared.runFailed(problem.empty() ? "The recording is incomplete: the audio device did "
                                             "not deliver the signal in time."
                                           : problem);
        return fail();
    }
    // Render runs about 10 ms more after capture stops, with events handled before and after.
    m_shared.program.processEvents();
    m_shared.program.sleepMs(10);
    render->stop();
    m_shared.program.sleepMs(10);
    m_shared.program.processEvents();
    // Returns the uncut frame count.
    return RunResult{true, {}, rate, recordedFrames(false)};
}

} // namespace z5::audio
