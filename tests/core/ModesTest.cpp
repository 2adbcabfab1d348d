/*
 * Checks the mode table: how an index text or a table word picks a mode from 1 to 12, and each
 * mode's slot, tab caption and tab tag. It also checks how ModeLimits derives frequency limits,
 * which needs a fixed call order: applyAcceptedSampleRate sets the upper limits from the rate,
 * then capAt clamps them to the card's ceiling. The tabbed set hard-coded in the start-mode test
 * must match the modes for which modeTabTag is nonzero, which is the set kModeTabOrder is checked
 * against.
 */
#include "core/Modes.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace z5::core;

// Only the first two characters count, so "123" reads as "12" and gives 12. A single digit and a
// leading zero ("9", "09") select the same mode. "13", "00", an empty text and anything that is
// not plain digits ("x9", "9x", "-1") all give 0.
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
    // Word lookup is case sensitive: "ampla" gives 0. The tab tag is 200 plus the mode (12 gives
    // 212), and 0 with an empty caption for a mode without a tab, such as 7. Captions are compared
    // exactly, trailing space included. modeInfo returns nullptr outside 1..12.
    EXPECT_EQ(modeFromWord("AMPLA"), 1);
    EXPECT_EQ(modeFromWord("EXTERN"), 11);
    EXPECT_EQ(modeFromWord("ampla"), 0);
    // The slot is not the mode number: mode 5 uses slot 2, mode 8 slot 5 and mode 10 slot 6.
    EXPECT_EQ(modeInfo(5)->slot, 2);
    EXPECT_EQ(modeInfo(8)->slot, 5);
    EXPECT_EQ(modeInfo(10)->slot, 6);
    EXPECT_EQ(modeInfo(1)->tabCaption, "Acoustical ");
    EXPECT_EQ(modeInfo(2)->tabCaption, "Phase ac.");
    EXPECT_EQ(modeInfo(8)->tabCaption, "Impulse");
    EXPECT_EQ(modeInfo(7)->tabCaption, "");
    EXPECT_EQ(modeTabTag(1), 201);
    EXPECT_EQ(modeTabTag(2), 202);
    EXPECT_EQ(modeTabTag(8), 208);
    EXPECT_EQ(modeTabTag(12), 212);
    EXPECT_EQ(modeTabTag(7), 0) << "no tab";
    EXPECT_EQ(modeInfo(0), nullptr);
    EXPECT_EQ(modeInfo(13), nullptr);
}

TEST(ModeLimits, DefaultsAndModesWithoutRange) {
    ModeLimits limits;
    // The defaults differ by mode: 20 Hz or 50 Hz below and 20000 Hz above. RLC reads 0, and
    // setModeFmax on it or on mode 0 leaves that 0.
    EXPECT_EQ(limits.ModeFmin(1), 20);
    EXPECT_EQ(limits.ModeFmin(7), 50);
    EXPECT_EQ(limits.ModeFmax(11), 20000);
    EXPECT_EQ(limits.ModeFmax(12), 0) << "RLC has no frequency range";
    limits.setModeFmax(12, 5);
    limits.setModeFmax(0, 5);
    EXPECT_EQ(limits.ModeFmax(12), 0);
}

// The upper limits are rebuilt from the rate, then capped at Nyquist. For example, 44100 gives
// 22050 for most modes and 11025 for THD. AMPLA stays at 21000 because even 44100 / 2 lies above
// it.
TEST(ModeLimits, UpperLimitsFollowTheSampleRate) {
    struct Case {
        int rate;
        int half;    // Nyquist frequency, what every mode may reach
        int quarter; // THD: the second harmonic of its highest tone stays below Nyquist
    };
    const Case cases[] = {{44100, 22050, 11025}, {48000, 24000, 12000}, {96000, 48000, 24000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        ModeLimits limits;
        limits.applyAcceptedSampleRate(c.rate);
        limits.capAt(static_cast<std::uint32_t>(c.half));
        EXPECT_EQ(limits.ModeFmax(kModeAMPLA), 21000) << "the top of the acoustic band bank";
        EXPECT_EQ(limits.ModeFmax(kModeTHD), c.quarter);
        for (int mode : {2, 3, 4, 5, 6, 8, 9, 10, 11}) {
            EXPECT_EQ(limits.ModeFmax(mode), c.half) << "mode " << mode;
        }
        EXPECT_EQ(limits.ModeFmin(kModeTHD), 50) << "lower limits stay";
        EXPECT_EQ(limits.ModeFmax(kModeRLC), 0);
    }
}

// capAt(4000) clamps each upper limit to 4000. A limit that would end below its mode's lower limit
// is reset to 20000 instead: -1 for Z, 15 for FFT, and EXTERN once its lower limit of 5000 sits
// above the cap.
TEST(ModeLimits, CapAtTheSoundCardLimit) {
    ModeLimits limits;
    limits.setModeFmax(kModeAMPLE, 30000);
    limits.setModeFmax(kModeZ, -1);        // no limit stored
    limits.setModeFmax(kModeFFT, 15);      // below its lower limit of 20 Hz
    limits.setModeFmin(kModeEXTERN, 5000); // above the cap
    limits.capAt(4000);
    EXPECT_EQ(limits.ModeFmax(kModeAMPLE), 4000);
    EXPECT_EQ(limits.ModeFmax(kModeZ), 20000) << "a negative limit lies below the lower one";
    EXPECT_EQ(limits.ModeFmax(kModeFFT), 20000);
    EXPECT_EQ(limits.ModeFmax(kModeEXTERN), 20000) << "capped below its lower limit";
    EXPECT_EQ(limits.ModeFmax(kModeTHS), 4000);
}

// The modes without a tab in this loop (0, 4, 7, 10, 13) fall back to AMPLA, and each tabbed mode
// starts as itself.
TEST(Modes, StartModeWithoutTabOpensTheAcousticResponse) {
    for (int mode = 0; mode <= 13; ++mode) {
        const bool hasTab = mode == 1 || mode == 2 || mode == 3 || mode == 5 || mode == 6 ||
                            mode == 8 || mode == 9 || mode == 11 || mode == 12;
        EXPECT_EQ(startModeWithTab(mode), hasTab ? mode : kModeAMPLA) << "mode " << mode;
    }
}

TEST(Modes, EveryTabbedModeHasOnePageAndRlcComesLast) {
    // A mode with a nonzero tab tag must appear exactly once in kModeTabOrder, and any other mode
    // not at all.
    for (int mode = 1; mode <= kModeCount; ++mode) {
        const auto pages = std::count(kModeTabOrder.begin(), kModeTabOrder.end(), mode);
        EXPECT_EQ(pages, modeTabTag(mode) != 0 ? 1 : 0) << "mode " << mode;
    }
    EXPECT_EQ(kModeTabOrder.back(), kModeRLC) << "the mode selection never shows it";
}
