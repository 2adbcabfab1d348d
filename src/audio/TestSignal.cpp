/*
 * Plays one test tone through the engine on the path the engine reports, passing a wave type, two
 * 16-bit levels, a frequency and the latency. Frequencies under kLowestTestToneHz play a 1 Hz sine
 * at zero amplitude instead. The engine's result is narrowed to 16 bits.
 */
#include "audio/TestSignal.h"

#include "audio/PlayRecordEngine.h"

#include <algorithm>
#include <limits>

namespace z5::audio {

namespace {

constexpr int kToneKind = 0;
constexpr int kSine = 0;
constexpr std::uint32_t kSilenceHz = 1;
constexpr std::uint32_t kNoFade = 0;

// Out-of-range levels are clamped, so 40000 becomes 32767 and -40000 becomes -32768.
std::int16_t digits(int level) {
    return static_cast<std::int16_t>(std::clamp<int>(
        level, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

} // namespace

std::int16_t TestSignalOutput(PlayRecordEngine& engine, int wtype, int freq, int ampA, int ampB,
                              std::uint32_t latencyMs) {
    const std::uint32_t path = engine.isStreamPath();
    // The run still takes place, only silently; wtype and both amplitudes are ignored.
    if (freq < kLowestTestToneHz) {
        return static_cast<std::int16_t>(
            engine.WavePlayRec(kToneKind, kSine, 0, 0, kSilenceHz, kNoFade, latencyMs, path));
    }
    return static_cast<std::int16_t>(
        engine.WavePlayRec(kToneKind, wtype, digits(ampA), digits(ampB),
                           static_cast<std::uint32_t>(freq), kNoFade, latencyMs, path));
}

} // namespace z5::audio
