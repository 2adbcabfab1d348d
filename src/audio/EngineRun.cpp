/*
 * Carries out what EngineShared offers both device paths: reporting a failed run, checking for a
 * user's stop of a long run, and turning a SignalRequest into the generator call that fills the
 * play buffers.
 */
#include "audio/EngineRun.h"

#include <algorithm>

namespace z5::audio {

void EngineShared::runFailed(const std::string& text) {
    lastRunProblem = text;
    program.message(core::MsgDlgType::Error, text);
}

// Looks at the last signal played, not at a request: kinds 1 (noise) and 2 (samples) qualify,
// while a tone (0) or no run yet (-1) never reports a stop.
bool EngineShared::noiseStopRequested() const {
    return lastSignal.kind >= 1 && program.stopRequested();
}

void EngineShared::generate(const SignalRequest& request, std::uint32_t lengthBytes,
                            std::span<std::byte> bytes) {
    SignalGenerator& g = generator;
    // Tone and computed samples pass mode 1 on the stream path and 0 on the callback path; a
    // samples request without a waveform writes nothing.
    if (request.kind == SignalRequest::Kind::Tone) {
        g.WaveOut(static_cast<std::uint8_t>(request.variant), static_cast<float>(request.freq),
                  request.levelB, request.levelA, g.devicePath == DevicePath::Streams ? 1 : 0,
                  lengthBytes);
        return;
    }
    if (request.kind == SignalRequest::Kind::Samples) {
        if (request.samples != nullptr) {
            g.SamplesOut(*request.samples, g.devicePath == DevicePath::Streams ? 1 : 0,
                         lengthBytes);
        }
        return;
    }
    // Negative noise levels clamp to 0 before the unsigned cast. Variant 0 uses recordRate, 1
    // filters at freq into the byte buffer, and any other value first initializes the generator at
    // recordRate.
    const auto ampA = static_cast<std::uint32_t>(std::max<int>(request.levelA, 0));
    const auto ampB = static_cast<std::uint32_t>(std::max<int>(request.levelB, 0));
    const int fade = static_cast<int>(request.fade);
    switch (request.variant) {
    case 0:
        g.noise_memory(ampB, ampA, recordRate, lengthBytes, fade);
        break;
    case 1:
        g.noise_memory2(static_cast<std::uint16_t>(request.freq), ampB, bytes, lengthBytes);
        break;
    default:
        g.noise_memory_init(1, recordRate);
        g.noise_memory(ampB, ampA, 0, lengthBytes, fade);
        break;
    }
}

} // namespace z5::audio
