/*
 * Tests cleardata and clearSlot against an Instrument whose curve store SetUp fills completely.
 * FakeUi records messages and answers them from a queue, and FakeChart counts channel clears and
 * redraws. Slot 0 clears all slots and 1 to kSlotCount clears one slot; any other slot returns
 * false and changes nothing. A question is asked only when every condition in the case table
 * holds, and a No leaves curves, file name, unsaved flag and chart as they were. clearSlot empties
 * one slot without touching the file name, the unsaved flag or the chart.
 */
#include "core/ClearData.h"

#include "core/Instrument.h"
#include "core/Units.h"
#include "support/FakeDevices.h"
#include "support/FakeUi.h"

#include <gtest/gtest.h>

using namespace z5::core;
using z5::test::FakeChart;
using z5::test::FakeUi;

namespace {

class ClearDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every channel holds a curve in every slot, with a unit other than the default.
        for (int channel = 1; channel <= kChannelCount; ++channel) {
            for (int slot = 1; slot <= kSlotCount; ++slot) {
                PDatentyp curve = in.messdata(channel, slot);
                // The y value is unique to each record, for example 46 for channel 4, slot 6, so
                // isUntouched can tell a record left alone from one that was cleared and refilled.
                curve->append(100.0f, static_cast<float>(channel * 10 + slot));
                // Unit 11 differs from every slot number, and a cleared record gets its slot
                // number as its unit back, so a reset shows.
                curve->bEinheitIndex = 11;
                curve->sttag = "tag";
                curve->bSprungKanal = 3;
            }
        }
        in.dateiname = "/data/box.z5m";
        in.aenderungsflag = true;
        in.mode.lspindex = 2;
        in.mode.shortmodeindex = 1;
    }

    // A record counts as cleared only if its points, tag and jump channel are empty and its unit
    // is back at its slot number.
    bool isCleared(int channel, int slot) const {
        const PDatentyp curve = in.messdata(channel, slot);
        return curve->isEmpty() && curve->sttag.empty() && curve->bSprungKanal == 0 &&
               curve->bEinheitIndex == slot;
    }
    // Exactly one point with the SetUp value, plus the SetUp unit and tag, marks a record no call
    // has changed.
    bool isUntouched(int channel, int slot) const {
        const PDatentyp curve = in.messdata(channel, slot);
        return curve->eintraege == 1 && curve->yy[0] == static_cast<float>(channel * 10 + slot) &&
               curve->bEinheitIndex == 11 && curve->sttag == "tag";
    }

    Instrument in;
    FakeUi ui;
    FakeChart chart;
};

TEST_F(ClearDataTest, OneSlotEmptiesThatSlotInAllChannelsOnly) {
    EXPECT_TRUE(cleardata(in, ui, chart, false, kSlotImpedance));

    for (int channel = 1; channel <= kChannelCount; ++channel) {
        EXPECT_TRUE(isCleared(channel, kSlotImpedance)) << channel;
        for (int slot : {1, 3, 4, 5, 6}) {
            EXPECT_TRUE(isUntouched(channel, slot)) << channel << "/" << slot;
        }
    }
    // The chart is cleared on all six channels even though only one slot of the store was emptied.
    EXPECT_EQ(chart.clearedChannels, (std::vector<int>{1, 2, 3, 4, 5, 6}))
        << "the chart's six channels are emptied all the same";
    EXPECT_EQ(chart.redraws, 1) << "the chart stays up, emptied";
    EXPECT_TRUE(in.dateiname.empty());
    EXPECT_FALSE(in.aenderungsflag);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ClearDataTest, AllSlotsResetToTheirDefaultUnits) {
    EXPECT_TRUE(cleardata(in, ui, chart, false, 0));
    for (int channel = 1; channel <= kChannelCount; ++channel) {
        for (int slot = 1; slot <= kSlotCount; ++slot) {
            EXPECT_TRUE(isCleared(channel, slot)) << channel << "/" << slot;
        }
    }
    // Slot 6's default unit reads as Level/Digit, which confirms a real reset and not just a
    // matching number.
    EXPECT_EQ(EinheitText(in.messdata(4, 6)->bEinheitIndex), "Level/Digit");
}

TEST_F(ClearDataTest, QuestionOnlyWhenShownDataWouldBeLost) {
    struct Case {
        const char* name;
        bool showMsg;
        bool online;
        bool currentVisible;
        bool currentEmpty;
        bool asks;
    };
    const Case cases[] = {
        {"all conditions met", true, false, true, false, true},
        {"no message wanted", false, false, true, false, false},
        {"remote command", true, true, true, false, false},
        {"current channel hidden", true, false, false, false, false},
        {"current curve empty", true, false, true, true, false},
    };
    // Each case gets its own instrument, UI and chart, so the fixture's full store and earlier
    // messages cannot affect the count. The cases differ from the first in one condition each.
    for (const auto& c : cases) {
        Instrument fresh;
        FakeUi freshUi;
        FakeChart freshChart;
        fresh.mode.lspindex = 2;
        fresh.mode.shortmodeindex = 1;
        if (!c.currentEmpty) {
            // Only channel 2, slot 1 gets a point. That is the curve on the chart's current
            // channel, so currentEmpty decides whether there is shown data to lose.
            fresh.messdata(2, 1)->append(1.0f, 1.0f);
        }
        fresh.ddeback.online = c.online;
        freshChart.current = 2;
        freshChart.visible[2] = c.currentVisible;

        // The return value is ignored here; the only thing checked is whether a question was
        // asked.
        cleardata(fresh, freshUi, freshChart, c.showMsg, 0);
        EXPECT_EQ(freshUi.messages.size(), c.asks ? 1u : 0u) << c.name;
        if (c.asks) {
            EXPECT_EQ(freshUi.messages[0].text, "Overwrite data?");
            EXPECT_EQ(freshUi.messages[0].kind, MsgDlgType::Warning);
        }
    }
}

TEST_F(ClearDataTest, AnsweringNoKeepsEveryCurve) {
    chart.current = 2;
    chart.visible[2] = true;
    // The scripted No answers the question that the visible, non-empty current channel causes.
    ui.answers.push_back(kButtonNo);

    EXPECT_FALSE(cleardata(in, ui, chart, true, 0));

    for (int channel = 1; channel <= kChannelCount; ++channel) {
        for (int slot = 1; slot <= kSlotCount; ++slot) {
            EXPECT_TRUE(isUntouched(channel, slot));
        }
    }
    EXPECT_TRUE(in.aenderungsflag) << "the data are still unsaved";
    EXPECT_EQ(in.dateiname, "/data/box.z5m") << "a No keeps the file name too";
    EXPECT_EQ(chart.redraws, 0);
    EXPECT_TRUE(chart.clearedChannels.empty());
    // After a No, the status line goes back to its default text.
    EXPECT_EQ(ui.lastInfoLine().text, kDefaultStatusText);
}

TEST_F(ClearDataTest, SlotOutsideTheStoreChangesNothing) {
    // Both slots lie outside 0 to kSlotCount, and neither call clears or redraws anything.
    EXPECT_FALSE(cleardata(in, ui, chart, false, 7));
    EXPECT_FALSE(cleardata(in, ui, chart, false, -1));
    EXPECT_TRUE(isUntouched(1, 1));
    EXPECT_TRUE(isUntouched(6, 6));
    EXPECT_EQ(chart.redraws, 0);
}

} // namespace

// Switching the distortion view between one frequency and a sweep empties the distortion
// curves only: the file name, the unsaved state of the other curves, the chart's limits and
// title stay, and a No keeps everything.
TEST_F(ClearDataTest, ClearingOneSlotAloneLeavesTheRestOfTheSession) {
    // clearSlot takes no chart, so nothing on the chart can change. Its first question is answered
    // No.
    ui.answers.push_back(kButtonNo);
    EXPECT_FALSE(clearSlot(in, ui, true, kSlotDistortion));
    EXPECT_TRUE(isUntouched(1, kSlotDistortion));
    ASSERT_EQ(ui.messages.size(), 1u);

    EXPECT_TRUE(clearSlot(in, ui, true, kSlotDistortion)); // the queue is empty: Yes
    for (int channel = 1; channel <= kChannelCount; ++channel) {
        EXPECT_TRUE(isCleared(channel, kSlotDistortion)) << channel;
        EXPECT_TRUE(isUntouched(channel, kSlotAmplitude)) << channel;
    }
    EXPECT_EQ(in.dateiname, "/data/box.z5m");
    EXPECT_TRUE(in.aenderungsflag);
    EXPECT_EQ(chart.redraws, 0);
    EXPECT_TRUE(chart.clearedChannels.empty());

    // The distortion slot is already empty, so there is nothing to lose; the call succeeds without
    // asking, and the message count stays at 2.
    EXPECT_TRUE(clearSlot(in, ui, true, kSlotDistortion));
    EXPECT_EQ(ui.messages.size(), 2u) << "nothing left to lose: no question";
}
