/*
 * Tests ModeSelection, which switches measurement modes from tab tags and keeps the frequency
 * displays inside each mode's limits. It also handles typed and stepped frequency entry and fills
 * the status panels. DriverRig supplies in, ui and driver, and a ManualTimer lets a test fire each
 * step itself by calling timerupdownTick. A tab tag is 200 plus the mode number. The fmin and fmax
 * merker values keep the user's own range while a mode forces a range of its own, and the next
 * mode that allows input gets that range back.
 */
#include "core/ModeSelection.h"

#include "core/FrequencyRules.h"
#include "support/DriverRig.h"
#include "support/ManualTimer.h"

#include <gtest/gtest.h>

using namespace z5::core;

namespace {

// DriverRig is a base class, so in, ui and driver exist before the selection member that refers to
// them is built.
class ModeSelectionTest : public ::testing::Test, protected z5::test::DriverRig {
protected:
    // Keys pass through NumKeyChar as a keyboard would send them, so a carriage return, backspace
    // or Escape in the string becomes an entry command.
    void typeInto(FrequencyInput which, const std::string& keys) {
        selection.beginEntry(which);
        for (char key : keys) {
            selection.entryKey(NumKeyChar(key));
        }
    }

    z5::test::ManualTimer stepTimer;
    // stepTimer is declared before selection because selection is built with a reference to it.
    ModeSelection selection{in, ui, driver, stepTimer};
};

TEST_F(ModeSelectionTest, AcousticModeForcesItsRangeAndGivesBackTheUsersValues) {
    // Electrical mode is selected first, so the 100 and 5000 typed next are user values that the
    // switch to the acoustic mode saves.
    selection.m1Click(203, "Electrical");
    ui.fmin = "100";
    ui.fmax = "5000";

    selection.m1Click(201, "Acoustical ");
    EXPECT_EQ(in.mode.LongModeIndex, 1);
    EXPECT_EQ(in.mode.Index, "1");
    EXPECT_EQ(in.mode.txt, "Acoustical ");
    EXPECT_EQ(ui.lowerPanels[0], "Acoustical ");
    EXPECT_EQ(ui.fmin, "20");
    EXPECT_EQ(ui.fmax, "20000");
    EXPECT_FALSE(ui.lowerInputEnabled);
    EXPECT_FALSE(ui.upperInputEnabled);
    EXPECT_FALSE(ui.presetsEnabled);
    EXPECT_EQ(ui.lowerLook, DisplayLook::FixedRange);
    EXPECT_EQ(ui.upperPanels[3], "Mic In Left/1");
    EXPECT_EQ(ui.signalCheckCaption, "Check");

    // Leaving the acoustic mode for impedance restores the saved 100 and 5000 and uses curve slot
    // 2.
    selection.m1Click(205, "Impedance Z");
    EXPECT_EQ(ui.fmin, "100");
    EXPECT_EQ(ui.fmax, "5000");
    EXPECT_TRUE(ui.lowerInputEnabled);
    EXPECT_TRUE(ui.upperInputEnabled);
    EXPECT_EQ(ui.lowerLook, DisplayLook::On);
    EXPECT_EQ(in.Messdata_ModeIndex, 2);
    EXPECT_EQ(in.mode.shortmodeindex, 2);
    EXPECT_EQ(ui.upperPanels[3], "d5A:In/Gnd Z");
}

TEST_F(ModeSelectionTest, PerModeInputsAndSlots) {
    struct Case {
        int tag;
        bool lower;
        bool upper;
        bool visible;
        int slot;
        DisplayLook upperLook;
    };
    // Tag 212 hides the inputs altogether, so its upper display look is not checked.
    const Case cases[] = {
        {203, true, true, true, 1, DisplayLook::On}, {205, true, true, true, 2, DisplayLook::On},
        {206, true, true, true, 2, DisplayLook::On}, {209, true, false, true, 1, DisplayLook::Dark},
        {211, true, true, true, 1, DisplayLook::On}, {212, false, false, false, 2, DisplayLook::On},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        selection.m1Click(c.tag, "tab");
        EXPECT_EQ(in.currentMode(), c.tag - 200);
        EXPECT_EQ(in.inidata.modeindex, c.tag - 200) << "remembered as the next start mode";
        EXPECT_EQ(ui.lowerInputEnabled, c.lower);
        EXPECT_EQ(ui.upperInputEnabled, c.upper);
        EXPECT_EQ(ui.inputsVisible, c.visible);
        EXPECT_EQ(in.Messdata_ModeIndex, c.slot);
        if (c.tag != 212) {
            EXPECT_EQ(ui.upperLook, c.upperLook);
        }
    }
}

TEST_F(ModeSelectionTest, StartingDoesNotChangeTheStartMode) {
    in.inidata.modeindex = 5;
    // While starting, a tab click does not overwrite the stored start mode.
    selection.setStarting(true);
    selection.m1Click(201, "Acoustical ");
    EXPECT_EQ(in.inidata.modeindex, 5);
}

TEST_F(ModeSelectionTest, StartModeAndItsLimitsAgree) {
    // THD (mode 7) would raise the lower display to 50 Hz; it has no tab, so the program
    // opens on the acoustic tab, and that mode's limits apply. A mode with a tab keeps its
    // own limits (the impedance mode here starts at 30 Hz); the acoustic phase and the
    // impulse response have tabs of their own.
    in.modeLimits.setModeFmin(kModeZ, 30);
    struct Case {
        int stored;
        int opened;
        const char* fmin;
    };
    const Case cases[] = {{7, kModeAMPLA, "20"},  {2, kModePHIA, "20"}, {8, kModeIS, "20"},
                          {10, kModeAMPLA, "20"}, {5, kModeZ, "30"},    {3, kModeAMPLE, "20"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        in.inidata.modeindex = static_cast<std::uint8_t>(c.stored);
        ui.fmin = "20";
        ui.fmax = "20000";
        selection.setStarting(true);
        // Stored modes without a tab, such as 7 and 10, open on kModeAMPLA; the other modes open
        // their own tab.
        ASSERT_EQ(selection.resolveStartMode(), c.opened);
        selection.m1Click(modeTabTag(c.opened), "tab");
        selection.setStarting(false);
        EXPECT_EQ(in.currentMode(), c.opened);
        // After the start, the stored start mode is the mode that actually opened, so 7 is stored
        // as kModeAMPLA.
        EXPECT_EQ(in.inidata.modeindex, c.opened);
        EXPECT_EQ(ui.fmin, c.fmin);
    }
}

TEST_F(ModeSelectionTest, LimitsFollowTheSampleRate) {
    struct Case {
        int rate;
        const char* nyquist; // half the rate
        const char* thd;     // a quarter of it
    };
    // The system maximum becomes half the rate and the THD upper limit a quarter of it; for 48000
    // that is 24000 and 12000.
    const Case cases[] = {
        {44100, "22050", "11025"}, {48000, "24000", "12000"}, {96000, "48000", "24000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        selection.m1Click(203, "Electrical");
        ui.fmax = "99000";
        // The electric mode's display of 99000 is above the new limit, so it drops to that limit.
        selection.followSampleRate(c.rate);
        EXPECT_EQ(std::to_string(in.inidata.dwSystemfmax), c.nyquist);
        EXPECT_EQ(ui.fmax, c.nyquist) << "brought into the electric mode's limit";

        selection.m1Click(201, "Acoustical ");
        EXPECT_EQ(ui.fmax, "21000") << "the acoustic band bank's top, below every Nyquist here";
        selection.m1Click(203, "Electrical");
        EXPECT_EQ(ui.fmax, c.nyquist) << "the user's value back";
        ui.fmin = "20";
        ui.fmax = "99000";
        selection.checkfrange(kModeTHD);
        EXPECT_EQ(ui.fmax, c.thd);
    }
    // In the acoustic mode a change shows the mode's range and keeps the user's values.
    selection.m1Click(203, "Electrical");
    ui.fmax = "9000";
    selection.m1Click(201, "Acoustical ");
    selection.followSampleRate(44100);
    EXPECT_EQ(ui.fmax, "21000");
    EXPECT_EQ(selection.fmaxMerker(), "9000");
    // A rate of 0 is ignored, so the 22050 set by the 44100 call stays.
    selection.followSampleRate(0);
    EXPECT_EQ(in.inidata.dwSystemfmax, 22050u) << "no rate: nothing changes";
}

TEST_F(ModeSelectionTest, SelectMessModeShowsTheModesTab) {
    // Each pair maps a mode to the index of its tab. The modes in the second loop have no tab, and
    // selecting them shows none.
    const std::pair<int, int> tabs[] = {{1, 0}, {3, 1},  {5, 2}, {9, 3},
                                        {6, 4}, {11, 5}, {8, 6}, {2, 7}};
    for (const auto& [mode, index] : tabs) {
        ui.shownModeTabs.clear();
        selection.SelectMessMode(mode);
        EXPECT_EQ(ui.shownModeTabs, std::vector<int>{index}) << "mode " << mode;
    }
    ui.shownModeTabs.clear();
    for (int mode : {4, 7, 10, 12, 0}) {
        selection.SelectMessMode(mode);
    }
    EXPECT_TRUE(ui.shownModeTabs.empty());
}

TEST_F(ModeSelectionTest, CheckfrangeKeepsTheDisplaysInsideTheModeLimits) {
    in.modeLimits.applyAcceptedSampleRate(48000);
    ui.fmin = "20";
    ui.fmax = "20000";
    // THD raises the lower display to 50 and caps the upper at a quarter of 48000.
    selection.checkfrange(kModeTHD);
    EXPECT_EQ(ui.fmin, "50");
    EXPECT_EQ(ui.fmax, "12000");

    // The letter O makes fmin unreadable as a number, so checkfrange shows an error instead of
    // clamping.
    ui.fmin = "2O";
    selection.checkfrange(kModeAMPLE);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Wrong input fmin/fmax");
    EXPECT_EQ(ui.messages[0].kind, MsgDlgType::Error);
}

TEST_F(ModeSelectionTest, TypedEntry) {
    // Limits that let the entry rules show: the mode accepts 10 Hz .. 24 kHz, the sound card
    // path 22 kHz.
    in.modeLimits.setModeFmin(kModeAMPLE, 10);
    in.modeLimits.applyAcceptedSampleRate(48000);
    in.inidata.dwSystemfmax = 22000;
    selection.m1Click(203, "Electrical");

    // The lower display shows the raw digits and the entry look until a confirming key arrives.
    typeInto(FrequencyInput::Lower, "5");
    EXPECT_FALSE(ui.statusTimerRunning) << "the status timer waits while the user types";
    EXPECT_EQ(ui.lowerLook, DisplayLook::Entry);
    EXPECT_EQ(ui.fmin, "5");
    selection.entryKey('E');
    EXPECT_EQ(ui.fmin, "10") << "typing 5 gives 10";
    EXPECT_FALSE(selection.isEntering());
    EXPECT_TRUE(ui.statusTimerRunning);
    EXPECT_EQ(ui.lowerLook, DisplayLook::On);

    // The carriage return confirms the entry; 99999 is capped at the 22000 path limit, below the
    // mode's 24 kHz.
    typeInto(FrequencyInput::Upper, "99999\r");
    EXPECT_EQ(ui.fmax, "22000") << "capped at dwSystemfmax";
    EXPECT_EQ(selection.fminMerker(), "10");
    EXPECT_EQ(selection.fmaxMerker(), "22000");

    // c is ignored, the two backspaces remove 4 and 2 and leave 1, and 5 then gives 15.
    typeInto(FrequencyInput::Upper, "12c4\b\b5\r"); // a letter is no digit; two backspaces
    EXPECT_EQ(ui.fmax, "15");
    typeInto(FrequencyInput::Upper, "abc1x2y5\r");
    EXPECT_EQ(ui.fmax, "125");

    typeInto(FrequencyInput::Upper, "777\x1b"); // Escape: the value before the typing
    EXPECT_EQ(ui.fmax, "125");
    EXPECT_FALSE(selection.isEntering());
    EXPECT_TRUE(ui.statusTimerRunning);
    EXPECT_EQ(ui.upperLook, DisplayLook::On);

    typeInto(FrequencyInput::Lower, "\r");
    EXPECT_EQ(ui.fmin, "10") << "Enter without digits keeps the value";

    // 300 lies above the upper value of 125, and since the lower display was edited, the upper
    // display moves 10 above it.
    typeInto(FrequencyInput::Lower, "300\r");
    EXPECT_EQ(ui.fmin, "300");
    EXPECT_EQ(ui.fmax, "310") << "the lower display was edited, so the upper moves";
}

TEST_F(ModeSelectionTest, EnteredValuesStillObeyTheModeLimits) {
    selection.m1Click(203, "Electrical"); // 20 Hz .. 20 kHz by default
    typeInto(FrequencyInput::Lower, "5\r");
    // The entry rules turn 5 into 10, and the mode's 20 Hz lower limit then raises it to 20.
    EXPECT_EQ(ui.fmin, "20");
}

TEST_F(ModeSelectionTest, SwitchingDisplaysWhileTypingKeepsTheFirstValue) {
    selection.m1Click(203, "Electrical");
    // Starting an upper entry drops the unconfirmed 77, so the lower display goes back to 20.
    typeInto(FrequencyInput::Lower, "77");
    typeInto(FrequencyInput::Upper, "800\r");
    EXPECT_EQ(ui.fmin, "20");
    EXPECT_EQ(ui.fmax, "800");
}

TEST_F(ModeSelectionTest, StepButtonRepeatsUntilReleased) {
    selection.m1Click(209, "FFT / THD");
    ui.fmin = "8";
    // Pressing only starts the repeat; each tick takes one step, so three ticks go from 8 through
    // 9 and 10 to 20.
    selection.stepPressed(StepButton::Amin_up);
    EXPECT_TRUE(selection.isStepping());
    for (int tick = 0; tick < 3; ++tick) {
        selection.timerupdownTick();
    }
    EXPECT_EQ(ui.fmin, "20");
    EXPECT_EQ(selection.fminMerker(), "20");
    EXPECT_TRUE(selection.isStepping());

    selection.stepReleased();
    selection.timerupdownTick(); // the step already due still runs
    EXPECT_EQ(ui.fmin, "30");
    EXPECT_FALSE(selection.isStepping());
}

TEST_F(ModeSelectionTest, StepButtonsNeedBothValues) {
    // With the upper display empty there are not two values to check the step against, so no
    // repeat starts.
    ui.fmax = "";
    selection.stepPressed(StepButton::Cmax_up);
    EXPECT_FALSE(selection.isStepping());
}

TEST_F(ModeSelectionTest, UpperStepInElectricModeStopsAtTheSoundCardLimit) {
    selection.m1Click(203, "Electrical");
    in.inidata.dwSystemfmax = 20000;
    ui.fmin = "100";
    ui.fmax = "18000";
    // Two ticks reach 19000 and then stop, because 20000 would reach the sound card limit.
    // Pressing Bmin_down then steps the lower display, from 100 to 90.
    selection.stepPressed(StepButton::Cmax_up);
    selection.timerupdownTick();
    selection.timerupdownTick();
    EXPECT_EQ(ui.fmax, "19000");
    selection.stepPressed(StepButton::Bmin_down);
    selection.timerupdownTick();
    EXPECT_EQ(ui.fmin, "90");
    selection.stepReleased();
}

TEST_F(ModeSelectionTest, DisplayHelpers) {
    selection.showxvalue(440, "Hz");
    EXPECT_EQ(ui.numericValue, "440");
    EXPECT_EQ(ui.numericUnit, "Hz");
    // A negative value clears both the number and the unit.
    selection.showxvalue(-1, "Hz");
    EXPECT_EQ(ui.numericValue, "");
    EXPECT_EQ(ui.numericUnit, "");

    selection.lbxyChannelClick();
    EXPECT_TRUE(in.inidata.boAutoIncChannel);
    EXPECT_EQ(ui.channelLabel, "xy Channel auto (+1)");
    selection.lbxyChannelClick();
    EXPECT_EQ(ui.channelLabel, "xy Channel");

    // The driver name is cut to its first 20 characters, and the rate and bit depth show as
    // rate@bits.
    in.inidata.ActiveAudioInterface = {0, "Focusrite USB ASIO driver name", "", 96000, 24};
    in.inidata.iRemoteAccessActiv = 1;
    selection.ShowAudioInterfaceSettings();
    EXPECT_EQ(ui.upperPanels[0], "Focusrite USB ASIO d");
    EXPECT_EQ(ui.upperPanels[1], "ASIO");
    EXPECT_EQ(ui.upperPanels[2], "96000@24");
    EXPECT_EQ(ui.upperPanels[4], "Off") << "no remote server runs yet";
    // With remote access set to 1, the panel shows Off until the server runs and PC only after
    // that.
    selection.setRemoteServerRunning(true);
    selection.ShowAudioInterfaceSettings();
    EXPECT_EQ(ui.upperPanels[4], "PC only");
}

} // namespace
