#include "audio/EngineRun.h"

#include <algorithm>

namespace z5::audio {

namespace {
constexpr int kError = 1;
}

void EngineShared::message(int kind, const std::string& text) const {
    if (hooks.message) {
        hooks.message(kind, text);
    }
}

void EngineShared::debug(const std::string& text) const {
    if (hooks.debug) {
        hooks.debug(text);
    }
}

void EngineShared::processEvents() const {
    if (hooks.processEvents) {
        hooks.processEvents();
    }
}

void EngineShared::sleepMs(int ms) const {
    if (hooks.sleepMs) {
        hooks.sleepMs(ms);
    }
}

void EngineShared::log(const std::string& text) const {
    if (hooks.log) {
        hooks.log(text);
    }
}

void EngineShared::runFailed(const std::string& text) {
    lastRunProblem = text;
    message(kError, text);
}

bool EngineShared::noiseStopRequested() const {
    return lastSignal.kind == 1 && hooks.stopRequested && hooks.stopRequested();
}

void EngineShared::generate(const SignalRequest& request, std::uint32_t lengthBytes,
                            std::span<std::byte> bytes) {
    SignalGenerator& g = generator;
    if (request.kind == SignalRequest::Kind::Tone) {
        g.WaveOut(static_cast<std::uint8_t>(request.variant), static_cast<float>(request.freq),
                  request.levelB, request.levelA, g.devicePath == DevicePath::Streams ? 1 : 0,
                  lengthBytes);
        return;
    }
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
