/*
 * Rules for the frequency inputs: key mapping, stepping a value up or down, the bounds of that
 * stepping, correcting a typed lower/upper pair, and the generator level in millivolts. The system
 * maximum is clamped to the int range before use, so the cast to int cannot overflow.
 */
#include "core/FrequencyRules.h"

#include <algorithm>
#include <cmath>

namespace z5::core {

char NumKeyChar(char key) {
    // Only digits: the keypad's digits arrive as digits here, and letters are no digits ("abc"
    // once read as 123).
    if (key >= '0' && key <= '9') {
        return key;
    }
    // ASCII control keys map to marks: backspace 8 gives 'B', carriage return 13 gives 'E', escape
    // 27 gives '#', and anything else gives a blank.
    switch (key) {
    case 8:
        return 'B';
    case 13:
        return 'E';
    case 27:
        return '#';
    default:
        return ' ';
    }
}

// The step grows with the decade: going up, 5 becomes 6, 50 becomes 60, 500 becomes 600 and 5000
// becomes 6000, while 2 or less becomes v+10 (2 to 12). Going down, 10 becomes 9, 100 becomes 90
// and 1000 becomes 900. A result at or above upperLimit going up, or below lowerLimit going down,
// gives nothing, and so does a start above upperLimit.
std::optional<int> up_down(double value, bool up, int lowerLimit, int upperLimit) {
    const double v = value;
    double next = 0.0;
    if (up) {
        if (v > 2 && v < 10) {
            next = v + 1;
        } else if (v < 100) {
            next = v + 10;
        } else if (v < 1000) {
            next = v + 100;
        } else if (v <= upperLimit) {
            next = v + 1000;
        } else {
            return std::nullopt;
        }
        if (next >= upperLimit) {
            return std::nullopt;
        }
    } else {
        if (v > 2 && v <= 10) {
            next = v - 1;
        } else if (v <= 100) {
            next = v - 10;
        } else if (v <= 1000) {
            next = v - 100;
        } else if (v <= upperLimit) {
            next = v - 1000;
        } else {
            return std::nullopt;
        }
        if (next < lowerLimit) {
            return std::nullopt;
        }
    }
    return static_cast<int>(std::nearbyint(next));
}

StepLimits stepLimits(int mode, int lower, int upper, std::uint32_t dwSystemfmax) {
    const int systemMax = static_cast<int>(std::min<std::uint32_t>(dwSystemfmax, 0x7fffffff));
    constexpr int kLowest = 20;
    // Modes 3 and 5 give 20, upper, lower, system max; every other mode gives 20, system max, 20,
    // system max.
    if (mode == 3 || mode == 5) {
        return {kLowest, upper, lower, systemMax};
    }
    return {kLowest, systemMax, kLowest, systemMax};
}

FrequencyPair confirmFrequencyEntry(FrequencyPair typed, bool upperEdited,
                                    std::uint32_t dwSystemfmax) {
    constexpr int kLowestTyped = 10;
    constexpr int kMinimumGap = 10;
    const int systemMax = static_cast<int>(std::min<std::uint32_t>(dwSystemfmax, 0x7fffffff));
    FrequencyPair result = typed;
    // Typed 5/30000 with a system max of 24000 becomes 10/24000. For 500/400, editing the upper
    // value pulls lower to 390; editing the lower value pushes upper to 510.
    result.lower = std::max(result.lower, kLowestTyped);
    result.upper = std::min(result.upper, systemMax);
    if (result.lower >= result.upper) {
        if (upperEdited) {
            result.lower = result.upper - kMinimumGap;
        } else {
            result.upper = result.lower + kMinimumGap;
        }
    }
    return result;
}

std::string GetTrackmV(int position, double level, double OUT_mv_Digit) {
    // The position is in dB: -20 scales the level by 0.1. Position 0, level 1 and 1000 per digit
    // give "1000 mV".
    const double millivolts = std::pow(10.0, position / 20.0) * level * OUT_mv_Digit;
    return std::to_string(static_cast<long long>(std::nearbyint(millivolts))) + " mV";
}

} // namespace z5::core
