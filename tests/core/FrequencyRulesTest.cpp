/*
 * Tests the pure frequency-entry helpers. NumKeyChar turns a typed key into an entry command, and
 * up_down gives the next step of a value inside limits, or nullopt. stepLimits chooses the bounds
 * of both displays from the mode, the current values and the system maximum. confirmFrequencyEntry
 * repairs a typed pair, and GetTrackmV formats a level in millivolts.
 */
#include "core/FrequencyRules.h"

#include <gtest/gtest.h>
#include <vector>

using namespace z5::core;

TEST(FrequencyRules, NumKeyCharMapsTypedKeys) {
    // Digits pass through unchanged; backspace becomes B, carriage return E and Escape #; every
    // other key becomes a space, which entry ignores.
    const std::pair<char, char> cases[] = {
        {'0', '0'}, {'7', '7'}, {'`', ' '}, {'a', ' '}, {'e', ' '}, {'i', ' '}, {'j', ' '},
        {'A', ' '}, {8, 'B'},   {13, 'E'},  {27, '#'},  {' ', ' '}, {'.', ' '}, {0, ' '},
    };
    for (const auto& [key, command] : cases) {
        EXPECT_EQ(NumKeyChar(key), command) << "key " << int(key);
    }
}

TEST(FrequencyRules, HoldingLowerUpFromEightStepsByDecadeAndStopsBelowTheLimit) {
    const std::uint32_t dwSystemfmax = 20000;
    const StepLimits limits = stepLimits(9, 8, 20000, dwSystemfmax);
    std::vector<int> seen;
    double value = 8;
    // Steps follow the decade of the current value, by 1 below 10, by 10 up to 90, by 100 up to
    // 900, and so on, so 8 goes to 9, 10, 20. The loop ends when up_down returns nullopt.
    while (const auto next = up_down(value, true, limits.lowerMin, limits.lowerMax)) {
        seen.push_back(*next);
        value = *next;
    }
    std::vector<int> expected = {9, 10};
    for (int v = 20; v <= 90; v += 10) {
        expected.push_back(v);
    }
    for (int v = 100; v <= 900; v += 100) {
        expected.push_back(v);
    }
    for (int v = 1000; v < 20000; v += 1000) {
        expected.push_back(v);
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(seen.back(), 19000) << "20000 would reach the limit";
}

TEST(FrequencyRules, StepsDownAndTheirLimits) {
    struct Case {
        double value;
        bool up;
        int lower;
        int upper;
        std::optional<int> expected;
    };
    // A step down may land on the lower limit (30 to 20) but not below it (25 would give 15). A
    // step up stops before it reaches the upper limit (900 with a limit of 1000). A value above
    // the upper limit gives nullopt in either direction. Off-grid values move by their decade's
    // step, so 150.5 up gives 250. An upward step does not check the lower limit, so 3 goes to 4.
    const Case cases[] = {
        {10, false, 2, 20000, 9},
        {100, false, 20, 20000, 90},
        {1000, false, 20, 20000, 900},
        {5000, false, 20, 20000, 4000},
        {30, false, 20, 20000, 20},
        {25, false, 20, 20000, std::nullopt},
        {1001, false, 20, 20000, std::nullopt},
        {900, true, 20, 1000, std::nullopt},
        {21000, true, 20, 20000, std::nullopt},
        {21000, false, 20, 20000, std::nullopt},
        {150.5, true, 20, 20000, 250},
        {3, true, 20, 20000, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(up_down(c.value, c.up, c.lower, c.upper), c.expected)
            << c.value << (c.up ? " up" : " down");
    }
}

TEST(FrequencyRules, ElectricModesBindTheDisplaysToEachOther) {
    // In modes 3 and 5 each display is bounded by the other: the lower display can rise to the
    // upper value of 5000, and the upper can fall to the lower value of 100. Mode 9 frees both,
    // with the lower bounded by the system maximum and the upper by 20.
    const StepLimits electric = stepLimits(3, 100, 5000, 24000);
    EXPECT_EQ(electric.lowerMin, 20);
    EXPECT_EQ(electric.lowerMax, 5000);
    EXPECT_EQ(electric.upperMin, 100);
    EXPECT_EQ(electric.upperMax, 24000);
    const StepLimits impedance = stepLimits(5, 100, 5000, 24000);
    EXPECT_EQ(impedance.lowerMax, 5000);
    const StepLimits fft = stepLimits(9, 100, 5000, 24000);
    EXPECT_EQ(fft.lowerMax, 24000);
    EXPECT_EQ(fft.upperMin, 20);
}

TEST(FrequencyRules, EnterRules) {
    struct Case {
        const char* name;
        FrequencyPair typed;
        bool upperEdited;
        FrequencyPair expected;
    };
    // A pair in the wrong order is repaired by moving the display that was not edited to 10 Hz
    // from the edited one, for example from 500 to 490 or from 6000 to 6010.
    const Case cases[] = {
        {"typing 5 gives 10", {5, 20000}, false, {10, 20000}},
        {"upper capped at the sound card limit", {20, 99999}, true, {20, 24000}},
        {"upper below lower moves the lower", {1000, 500}, true, {490, 500}},
        {"lower above upper moves the upper", {6000, 5000}, false, {6000, 6010}},
        {"equal after typing the lower", {5000, 5000}, false, {5000, 5010}},
        {"a valid pair stays", {100, 5000}, true, {100, 5000}},
    };
    for (const auto& c : cases) {
        const FrequencyPair result = confirmFrequencyEntry(c.typed, c.upperEdited, 24000);
        EXPECT_EQ(result.lower, c.expected.lower) << c.name;
        EXPECT_EQ(result.upper, c.expected.upper) << c.name;
    }
}

TEST(FrequencyRules, GetTrackmVRoundsHalfToEven) {
    // A level of -20 dB gives a tenth of the 0 dB result, so 500 mV becomes 50 mV.
    EXPECT_EQ(GetTrackmV(0, 1000, 0.5), "500 mV");
    EXPECT_EQ(GetTrackmV(-20, 1000, 0.5), "50 mV");
    EXPECT_EQ(GetTrackmV(0, 5, 0.5), "2 mV") << "2.5 rounds to even";
    EXPECT_EQ(GetTrackmV(0, 7, 0.5), "4 mV") << "3.5 rounds to even";
}
