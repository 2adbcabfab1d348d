#pragma once

#include <cstdint>

namespace z5::audio {

class PlayRecordEngine;

// Below this frequency (Hz) a test tone is played as silence.
inline constexpr int kLowestTestToneHz = 11;

// Plays one test tone through the engine on the path it is set up for (the generator's
// `devicePath`), recording both inputs as every run does. `wtype` is the generator's wave
// type (0 sine .. 5 pulse); channel 1 plays at `ampB`, channel 2 at `ampA` (digits, clamped to
// the 16-bit range); `latencyMs` is the configured stream latency. A frequency below 11 Hz
// plays silence instead: a 1 Hz sine of amplitude 0, so the outputs are quiet while the run
// still takes place. Main thread. Returns the engine's result: 0 when the run completed,
// -1 otherwise.
std::int16_t TestSignalOutput(PlayRecordEngine& engine, int wtype, int freq, int ampA, int ampB,
                              std::uint32_t latencyMs);

} // namespace z5::audio
