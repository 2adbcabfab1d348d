#include "core/Modes.h"

#include <gtest/gtest.h>

using namespace z5::core;

TEST(Modes, IndexTextSelectsByItsFirstTwoCharacters) {
    const std::pair<const char*, int> cases[] = {
        {"9", 9},  {"09", 9}, {"01", 1}, {"1", 1},  {"12", 12}, {"123", 12},
        {"13", 0}, {"00", 0}, {"", 0},   {"x9", 0}, {"9x", 0},  {"-1", 0},
    };
    for (const auto& [text, mode] : cases) {
        EXPECT_EQ(modeFromIndexText(text), mode) << '"' << text << '"';
    }
}

TEST(Modes, TableWordsSlotsAndTabs) {
    EXPECT_EQ(modeFromWord("AMPLA"), 1);
    EXPECT_EQ(modeFromWord("EXTERN"), 11);
    EXPECT_EQ(modeFromWord("ampla"), 0);
    EXPECT_EQ(modeInfo(5)->slot, 2);
    EXPECT_EQ(modeInfo(8)->slot, 5);
    EXPECT_EQ(modeInfo(10)->slot, 6);
    EXPECT_EQ(modeInfo(1)->tabCaption, "Acoustical ");
    EXPECT_EQ(modeInfo(7)->tabCaption, "");
    EXPECT_EQ(modeTabTag(1), 201);
    EXPECT_EQ(modeTabTag(12), 212);
    EXPECT_EQ(modeTabTag(2), 0) << "no tab";
    EXPECT_EQ(modeInfo(0), nullptr);
    EXPECT_EQ(modeInfo(13), nullptr);
}

TEST(ModeLimits, DefaultsAndModesWithoutRange) {
    ModeLimits limits;
    EXPECT_EQ(limits.ModeFmin(1), 20);
    EXPECT_EQ(limits.ModeFmin(7), 50);
    EXPECT_EQ(limits.ModeFmax(11), 20000);
    EXPECT_EQ(limits.ModeFmax(12), 0) << "RLC has no frequency range";
    limits.setModeFmax(12, 5);
    limits.setModeFmax(0, 5);
    EXPECT_EQ(limits.ModeFmax(12), 0);
}

TEST(ModeLimits, UpperLimitsFollowTheSampleRate) {
    ModeLimits limits;
    limits.applyAcceptedSampleRate(48000);
    EXPECT_EQ(limits.ModeFmax(1), 21000);
    EXPECT_EQ(limits.ModeFmax(7), 12000);
    for (int mode : {2, 3, 4, 5, 6, 8, 9, 10, 11}) {
        EXPECT_EQ(limits.ModeFmax(mode), 24000) << "mode " << mode;
    }

    limits.applySetupClosed(48000);
    EXPECT_EQ(limits.ModeFmax(1), 24000);
    EXPECT_EQ(limits.ModeFmax(7), 12000);
    EXPECT_EQ(limits.ModeFmax(3), 24000);

    limits.capAt(20000);
    EXPECT_EQ(limits.ModeFmax(1), 20000);
    EXPECT_EQ(limits.ModeFmax(7), 12000);
}
