#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace z5::core {

// Rules of the two frequency displays; pure functions.

// Command character of a typed key while a display takes digits: the digits themselves; "`"
// and "a".."i" (what the numeric keypad's 0..9 type on some keyboards) as "0".."9";
// Backspace (8) "B", Enter (13) "E", Escape (27) "#"; anything else a blank.
char NumKeyChar(char key);

// One frequency step of the step buttons: +1 / +10 / +100 / +1000 by decade (down: the
// same, with the decade boundary belonging to the lower decade). Returns the new value, or
// nothing when the step would reach or pass `upperLimit` (up) or fall below `lowerLimit`
// (down), or when no rule applies.
std::optional<int> up_down(double value, bool up, int lowerLimit, int upperLimit);

struct StepLimits {
    int lowerMin, lowerMax; // range of the lower display, Hz
    int upperMin, upperMax; // range of the upper display, Hz
};

// Ranges of the step buttons: in the electric response and impedance modes the two displays
// bound each other, elsewhere both span 20 Hz .. dwSystemfmax.
StepLimits stepLimits(int mode, int lower, int upper, std::uint32_t dwSystemfmax);

struct FrequencyPair {
    int lower;
    int upper;
};

// The values after Enter in a frequency display: a lower value below 10 becomes 10, an upper
// value above the sound card limit becomes that limit, and an inverted pair is opened by
// 10 Hz away from the display that was edited.
FrequencyPair confirmFrequencyEntry(FrequencyPair typed, bool upperEdited,
                                    std::uint32_t dwSystemfmax);

// Output voltage of a level slider: 10^(position/20) * level * mV per digit, as "<n> mV".
std::string GetTrackmV(int position, double level, double OUT_mv_Digit);

} // namespace z5::core
