#include "charts/ChannelCommands.h"

#include "charts/ChartDisplay.h"
#include "charts/ChartTransfer.h"
#include "charts/XyChart.h"
#include "core/Instrument.h"

#include <cmath>
#include <deque>
#include <gtest/gtest.h>
#include <memory>

using namespace z5;
using namespace z5::charts;

namespace {

// Answers confirm() from a queue, and once the queue is empty every answer is Yes. It records
// every question, error and note so the tests can check the exact texts.
struct FakeDialogs : ChartDialogs {
    std::deque<bool> answers; // empty: Yes
    std::vector<std::string> asked;
    std::vector<std::string> errors;
    std::vector<std::string> notes;
    // The question is stored before the answer is taken, so asked.back() names the last question
    // even when the answer was No.
    bool confirm(const std::string& text) override {
        asked.push_back(text);
        if (answers.empty()) {
            return true;
        }
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void error(const std::string& text) override { errors.push_back(text); }
    void information(const std::string& text) override { notes.push_back(text); }
};

// Frequencies start at 20 Hz and rise by 1 % per point, and each y is level plus a value that
// cycles 0..4. count must fit within the channel's arrays.
void fill(tdata& channel, std::uint32_t count, float level) {
    for (std::uint32_t i = 0; i < count; ++i) {
        channel.DATAx[i] = 20.0f * std::pow(1.01f, static_cast<float>(i));
        channel.DATAy[i] = level + static_cast<float>(i % 5);
    }
    channel.DATAxCount = count;
    channel.DATAVISIBLE = true;
}

// Creates the chart on the heap and pairs it with the fake dialogs, so each test starts from a
// fresh chart with no scripted answers.
struct Rig {
    std::unique_ptr<XyChart> chart = std::make_unique<XyChart>();
    FakeDialogs dialogs;
};

} // namespace

TEST(ChannelCommands, CopyPasteIntoTheSlotOnScreenAskingBeforeReplacingData) {
    Rig rig;
    XyChart& chart = *rig.chart;
    // The pasted channel takes its DATATAG from BasisMode rather than from the copied data, which
    // the check on DATATAG below relies on.
    chart.BasisMode = 1;
    fill(chart.Data[1], 100, 80.0f);
    chart.Data[1].DATATAG = 2; // copied while the impedance view was shown
    chart.Data[1].DATASHORTTXT = "woofer";
    chart.Data[3].DATACOLOR = 0x123456;
    chart.xykanal = 1;
    // A copy changes no channel, so it returns an empty set and nothing would be written back.
    EXPECT_TRUE(kop(chart, rig.dialogs).empty());

    chart.xykanal = 3;
    // Channel 3 was empty, so the paste goes ahead without a question and reports only channel 3.
    EXPECT_EQ(einf(chart, rig.dialogs), ChangedChannels{3});
    EXPECT_TRUE(rig.dialogs.asked.empty()) << "channel 3 was empty";
    EXPECT_EQ(chart.Data[3].DATAxCount, 100u);
    EXPECT_EQ(chart.Data[3].DATASHORTTXT, "woofer");
    EXPECT_EQ(chart.Data[3].DATACOLOR, 0x123456u) << "keeps its own colour";
    EXPECT_EQ(chart.Data[3].DATATAG, 1) << "the slot on screen";

    // The first paste used up the copied data, so a second paste finds nothing and reports an
    // error.
    EXPECT_TRUE(einf(chart, rig.dialogs).empty()) << "one copy, one paste";
    EXPECT_EQ(rig.dialogs.errors.back(), "No data to insert");

    chart.xykanal = 1;
    kop(chart, rig.dialogs);
    chart.xykanal = 3;
    // Channel 3 now holds data, so the paste asks first, and this No stops it with nothing
    // changed.
    rig.dialogs.answers = {false};
    EXPECT_TRUE(einf(chart, rig.dialogs).empty());
    EXPECT_EQ(rig.dialogs.asked.back(), "Target channel contains data. Deleting?");
}

TEST(ChannelCommands, DeleteCutAndClearAll) {
    Rig rig;
    XyChart& chart = *rig.chart;
    chart.xykanal = 2;
    // On an empty channel del reports an error and never asks.
    EXPECT_TRUE(del(chart, rig.dialogs, true).empty());
    EXPECT_EQ(rig.dialogs.errors.back(), "Channel empty");

    fill(chart.Data[2], 10, 1.0f);
    rig.dialogs.answers = {false};
    EXPECT_TRUE(del(chart, rig.dialogs, true).empty());
    EXPECT_EQ(rig.dialogs.asked.back(), "Delete data in channel 2?");
    EXPECT_EQ(chart.Data[2].DATAxCount, 10u);
    // With the answer queue empty the answer is Yes. The channel is emptied and hidden.
    EXPECT_EQ(del(chart, rig.dialogs, true), ChangedChannels{2});
    EXPECT_EQ(chart.Data[2].DATAxCount, 0u);
    EXPECT_FALSE(chart.Data[2].DATAVISIBLE);

    fill(chart.Data[2], 10, 1.0f);
    // Cut leaves the ten points in Data[0] and empties channel 2.
    EXPECT_EQ(cutChannel(chart, rig.dialogs), ChangedChannels{2});
    EXPECT_EQ(chart.Data[0].DATAxCount, 10u);
    EXPECT_EQ(chart.Data[2].DATAxCount, 0u);

    fill(chart.Data[4], 10, 1.0f);
    fill(chart.Data[5], 10, 1.0f);
    // Data[0] still holds the cut points but is not in the result, which lists only channels 4 and
    // 5.
    EXPECT_EQ(clearAllChannels(chart, rig.dialogs), (ChangedChannels{4, 5}));
    EXPECT_EQ(rig.dialogs.asked.back(), "Clear data in all channels?");
}

TEST(ChannelCommands, SmoothingAsksAndANoRestoresExactly) {
    Rig rig;
    XyChart& chart = *rig.chart;
    chart.xAchse.LOGMODE = true;
    fill(chart.Data[1], 700, 60.0f);
    chart.Data[1].dataeinheit = "A(SPL)/dB";
    // A full copy of the channel, kept for an exact comparison after the No answer.
    const tdata before = chart.Data[1];

    rig.dialogs.answers = {false};
    EXPECT_TRUE(smoothproc(chart, rig.dialogs, 1, 2, true).empty());
    EXPECT_EQ(rig.dialogs.asked.back(), "Apply change? Channel: 1");
    EXPECT_EQ(chart.Data[1].DATAxCount, 700u);
    // All 700 y values must match exactly, not just approximately, so a No answer restores the
    // data bit for bit.
    EXPECT_TRUE(
        std::equal(before.DATAy.begin(), before.DATAy.begin() + 700, chart.Data[1].DATAy.begin()));

    EXPECT_EQ(smoothproc(chart, rig.dialogs, 1, 2, true), ChangedChannels{1});
    // Smoothing on the log axis returns fewer points than it was given.
    EXPECT_LT(chart.Data[1].DATAxCount, 700u);

    chart.xAchse.LOGMODE = false;
    // Smoothing works only in x log mode, and otherwise gives a note and changes nothing.
    EXPECT_TRUE(smoothproc(chart, rig.dialogs, 1, 2, true).empty());
    EXPECT_EQ(rig.dialogs.notes.back(), "Only \"x log\" mode");
    chart.xAchse.LOGMODE = true;
    // A first frequency of 0 Hz blocks smoothing, with a note of its own.
    chart.Data[1].DATAx[0] = 0.0f;
    EXPECT_TRUE(smoothproc(chart, rig.dialogs, 1, 2, false).empty());
    EXPECT_EQ(rig.dialogs.notes.back(), "Smoothing needs frequencies above 0 Hz");
    EXPECT_TRUE(smoothproc(chart, rig.dialogs, 3, 2, false).empty()) << "an empty channel";
}

TEST(ChannelCommands, AxisSteps) {
    Rig rig;
    XyChart& chart = *rig.chart;
    chart.YAchse[1].MIN = 50;
    chart.YAchse[1].MAX = 100;
    // Both ends of axis 1 move by the same step, so the 50-unit span is kept.
    shiftYAxis(chart, 5);
    EXPECT_FLOAT_EQ(chart.YAchse[1].MIN, 55);
    EXPECT_FLOAT_EQ(chart.YAchse[1].MAX, 105);

    chart.xAchse.LOGMODE = true;
    chart.xAchse.MIN = 20;
    chart.xAchse.Lines = 3;
    // On a log axis a step up doubles MIN, 20 to 40, and MAX follows as MIN times 10 to the power
    // of Lines: 40 * 1000 = 40000.
    stepXAxis(chart, true);
    EXPECT_FLOAT_EQ(chart.xAchse.MIN, 40);
    EXPECT_FLOAT_EQ(chart.xAchse.MAX, 40000);
    chart.xAchse.MIN = 20;
    stepXAxis(chart, false);
    EXPECT_FLOAT_EQ(chart.xAchse.MIN, 20) << "10 Hz is raised to 20";

    chart.xykanal = 2;
    chart.YAchse[2].ACHSEOFF = true;
    // Moves the current channel, 2, onto axis 2 and turns that axis back on.
    swapChannelAxis(chart);
    EXPECT_EQ(chart.channelAxis(2), 2);
    EXPECT_FALSE(chart.YAchse[2].ACHSEOFF);
    // The shift follows the current channel's axis, so axis 2 moves from its starting MIN of 0
    // down to -5.
    shiftYAxis(chart, -5);
    EXPECT_FLOAT_EQ(chart.YAchse[2].MIN, -5) << "the channel's own axis";
    swapChannelAxis(chart);
    EXPECT_EQ(chart.channelAxis(2), 1);

    // With true, only the current channel stays visible. With false, the other channels are shown
    // again.
    ZeigeNurAktuellKanal(chart, true);
    EXPECT_TRUE(chart.Data[2].DATAVISIBLE);
    EXPECT_FALSE(chart.Data[1].DATAVISIBLE);
    ZeigeNurAktuellKanal(chart, false);
    EXPECT_TRUE(chart.Data[1].DATAVISIBLE);
}

// Paste and delete write back only the channel they changed; the store's other entries keep
// everything beyond the chart's 32768 points.
TEST(ChannelCommands, WriteBackTouchesOnlyTheChangedChannel) {
    auto in = std::make_unique<core::Instrument>();
    Rig rig;
    // Empty window hooks, so ChartTransfer can run without a visible chart.
    struct NoDisplay : ChartDisplay {
        void restoreIfMinimised() override {}
        void showChart() override {}
        void repaintChart() override {}
        void nudgeSize() override {}
        void closeChart() override {}
    } display;
    ChartTransfer transfer(*in, *rig.chart, display);
    // 40000 entries is more than the chart's 32768 points, so writing this slot back from the
    // chart would shorten it.
    core::TDatentyp& long1 = *in->messdata(1, 1);
    for (std::uint32_t i = 0; i < 40000; ++i) {
        long1.append(10.0f + static_cast<float>(i), 1.0f);
    }
    core::TDatentyp& source = *in->messdata(2, 1);
    source.append(100.0f, 70.0f);
    source.append(200.0f, 75.0f);
    // Loads the store's entries into the chart's channels, so channel 2 holds the two source
    // points that are copied next.
    transfer.showSlot(1);
    rig.chart->Data[1].DATAy[5] = 3.0f; // a change on the chart not asked to be written

    rig.chart->xykanal = 2;
    kop(*rig.chart, rig.dialogs);
    rig.chart->xykanal = 4;
    // Only the channels the paste reports are written back, which here is channel 4, so slot 1 and
    // its edited point are not written.
    for (const int k : einf(*rig.chart, rig.dialogs)) {
        transfer.dato_from_xy(k);
    }
    EXPECT_EQ(in->messdata(4, 1)->eintraege, 2u);
    EXPECT_EQ(in->messdata(4, 1)->yy[1], 75.0f);
    // Both checks confirm that slot 1 was not written back: it keeps all 40000 entries, and the
    // 3.0 edited on the chart did not reach it.
    EXPECT_EQ(long1.eintraege, 40000u) << "not cut to the chart's points";
    EXPECT_EQ(long1.yy[5], 1.0f);
}
