/*
 * These tests drive ChartTransfer between an Instrument's stored measurements, addressed as
 * messdata(channel, slot), and an XyChart's channels. Showing a slot copies each channel's entry
 * for that slot into the chart, sets the axes, units and view state, and tells a ChartDisplay to
 * show or repaint. dato_from_xy writes the chart's points back into the shown slot and raises
 * aenderungsflag. Further tests cover limit curves, percent and dB distortion, growing curves,
 * range search, view buttons, and texts kept per view.
 */
#include "charts/ChartDisplay.h"
#include "charts/ChartTransfer.h"
#include "charts/XyChart.h"
#include "core/Instrument.h"

#include <gtest/gtest.h>
#include <memory>

namespace z5::charts {
namespace {

// Counts each display call so the tests can check how often the transfer shows, repaints, nudges
// or closes. restoreIfMinimised does nothing.
struct RecordingDisplay : ChartDisplay {
    int shown = 0;
    int repainted = 0;
    int nudged = 0;
    int closed = 0;
    void restoreIfMinimised() override {}
    void showChart() override { ++shown; }
    void repaintChart() override { ++repainted; }
    void nudgeSize() override { ++nudged; }
    void closeChart() override { ++closed; }
};

// A session, a chart and the transfer between them, without a window.
struct TransferRig {
    std::unique_ptr<core::Instrument> in = std::make_unique<core::Instrument>();
    std::unique_ptr<XyChart> chart = std::make_unique<XyChart>();
    RecordingDisplay display;
    // Declared last, because members initialise in declaration order: `in`, `chart` and `display`
    // must exist before the transfer binds references to them.
    ChartTransfer transfer{*in, *chart, display};

    // `count` points from `fromHz` up by 1 Hz, y = `level` + index / 1000.
    core::TDatentyp& store(int channel, int slot, std::uint32_t count, float fromHz = 20.0f,
                           float level = 0.0f) {
        core::TDatentyp& entry = *in->messdata(channel, slot);
        for (std::uint32_t i = 0; i < count; ++i) {
            entry.xx[i] = fromHz + static_cast<float>(i);
            entry.yy[i] = level + static_cast<float>(i) / 1000.0f;
        }
        // The count is set after the points are filled. For example, store(2, 1, 100, 20, 50)
        // gives x = 20..119 and y = 50.000..50.099.
        entry.setCount(count);
        return entry;
    }
};

TEST(Transfer, StoreToChartEditAndWriteBack) {
    TransferRig rig;
    rig.store(2, 1, 100, 20.0f, 50.0f);
    rig.transfer.showSlot(1);
    const tdata& channel = rig.chart->Data[2];
    ASSERT_EQ(channel.DATAxCount, 100u);
    EXPECT_FLOAT_EQ(channel.DATAx[99], 119.0f);
    EXPECT_FLOAT_EQ(channel.DATAy[99], 50.099f);
    // DATATAG records the slot the points came from.
    EXPECT_EQ(channel.DATATAG, 1);
    EXPECT_EQ(rig.display.shown, 1);

    rig.chart->Data[2].DATAy[5] = -3.0f; // an edit on the chart
    rig.chart->Data[2].DATAxCount = 50;
    // The flag is cleared first, so the check below shows that the write-back set it.
    rig.in->aenderungsflag = false;
    rig.transfer.dato_from_xy();
    const core::TDatentyp& entry = *rig.in->messdata(2, 1);
    EXPECT_EQ(entry.eintraege, 50u);
    EXPECT_FLOAT_EQ(entry.yy[5], -3.0f);
    EXPECT_TRUE(rig.in->aenderungsflag);
    // Channel 3 had no chart points, and its entry stays empty.
    EXPECT_EQ(rig.in->messdata(3, 1)->eintraege, 0u);
}

TEST(Transfer, LongEntriesShowTheirFirstPointsAndKeepTheRest) {
    TransferRig rig;
    // 40000 points is more than the chart holds. Starting at 0 Hz makes each x equal its index, so
    // the last shown x is kChartPoints - 1.
    rig.store(1, 5, 40000, 0.0f);
    rig.transfer.showSlot(5);
    ASSERT_EQ(rig.chart->Data[1].DATAxCount, kChartPoints);
    EXPECT_FLOAT_EQ(rig.chart->Data[1].DATAx[kChartPoints - 1], float(kChartPoints - 1));

    rig.transfer.dato_from_xy(); // another channel changed: this one is written back as it is
    EXPECT_EQ(rig.in->messdata(1, 5)->eintraege, 40000u);

    rig.chart->Data[1].DATAy[0] = 7.0f; // edited: the chart's points replace the entry
    rig.transfer.dato_from_xy();
    EXPECT_EQ(rig.in->messdata(1, 5)->eintraege, kChartPoints);
    EXPECT_FLOAT_EQ(rig.in->messdata(1, 5)->yy[0], 7.0f);
}

TEST(Transfer, ViewSwitchShowsTheSlotsChannels) {
    TransferRig rig;
    rig.store(1, 1, 10);
    core::TDatentyp& phase = rig.store(2, 3, 20);
    // The expectations below show unit index 3 as "Phi/°" and slot 3 as the phase view.
    phase.bEinheitIndex = 3;
    rig.transfer.showSlot(3);
    // Channel 1 holds data only in slot 1, so showing slot 3 leaves it empty.
    EXPECT_EQ(rig.chart->Data[1].DATAxCount, 0u);
    EXPECT_EQ(rig.chart->Data[2].DATAxCount, 20u);
    EXPECT_EQ(rig.chart->Data[2].DATATAG, 3);
    EXPECT_EQ(rig.chart->Data[2].dataeinheit, "Phi/°");
    EXPECT_EQ(rig.chart->xAchse.INFO, "f/Hz");
    EXPECT_EQ(rig.chart->BasisMode, 3);
    EXPECT_EQ(rig.in->mode.LongModeIndex, 2); // the phase view's y range index
    EXPECT_EQ(rig.chart->xykanal, 2);         // "y auto": the first channel with data

    rig.chart->Data[2].DATAMODE = 2;
    rig.transfer.showSlot(1);
    EXPECT_EQ(rig.chart->Data[1].DATAxCount, 10u);
    EXPECT_EQ(rig.chart->Data[2].DATAxCount, 0u);
    // The channel had been moved to y2 (DATAMODE 2), and switching the view puts it back on y1.
    EXPECT_EQ(rig.chart->Data[2].DATAMODE, 1); // every channel back on y1
}

TEST(Transfer, ViewSwitchToAnEmptySlotKeepsTheCurrentChannel) {
    TransferRig rig;
    rig.store(1, 1, 10);
    rig.transfer.showSlot(1);
    rig.chart->xykanal = 4;
    // Slot 2 holds no data, so y auto finds no channel and xykanal keeps the 4 set above.
    rig.transfer.showSlot(2);
    for (int k = 1; k <= kChartChannels; ++k) {
        EXPECT_EQ(rig.chart->Data[k].DATAxCount, 0u) << "channel " << k;
    }
    EXPECT_EQ(rig.chart->xykanal, 4);
}

TEST(Transfer, ViewSwitchWithoutYAutoKeepsTheChannelAndAppliesTheStandardRange) {
    TransferRig rig;
    rig.in->inidata.setupdata.xy_y_auto = false;
    rig.in->inidata.setupdata.xy_y_std = true;
    // Index 5 is the y-range index that the view-button test shows for slot 2.
    rig.in->inidata.minmaxmode.min[5] = 0.0f;
    rig.in->inidata.minmaxmode.max[5] = 40.0f;
    rig.store(3, 2, 10);
    rig.chart->xykanal = 5;
    rig.transfer.showSlot(2);
    // With y auto off, the chosen channel stays. The standard range sets y1's limits and ymaxstd.
    EXPECT_EQ(rig.chart->xykanal, 5);
    EXPECT_FLOAT_EQ(rig.chart->YAchse[1].MIN, 0.0f);
    EXPECT_FLOAT_EQ(rig.chart->YAchse[1].MAX, 40.0f);
    EXPECT_FLOAT_EQ(rig.chart->ymaxstd, 40.0f);
}

TEST(Transfer, ImpulseViewIsLinearOverTheAnalysisWindow) {
    TransferRig rig;
    // The expectations put the linear axis at 0..3 ms with 10 grid lines, so the 2.5 ms stop lies
    // inside it.
    rig.in->inidata.siImpulsfftStop = 2.5f; // ms
    rig.store(1, 5, 100, 0.0f);
    rig.transfer.showSlot(5);
    EXPECT_FALSE(rig.chart->xAchse.LOGMODE);
    EXPECT_FLOAT_EQ(rig.chart->xAchse.MIN, 0.0f);
    EXPECT_FLOAT_EQ(rig.chart->xAchse.MAX, 3.0f);
    EXPECT_EQ(rig.chart->xAchse.Lines, 10);
    EXPECT_EQ(rig.chart->xAchse.INFO, "ms");
}

TEST(Transfer, SlotZeroCopiesTheHighestSlotWithData) {
    TransferRig rig;
    rig.store(1, 1, 10);
    rig.store(6, 3, 10);
    // Slot 0 looks for the highest slot with data: slots 1 and 3 hold data, so the result is 3 and
    // channel 6 is copied. Without any data the result is 0.
    EXPECT_EQ(rig.transfer.CopyOneModetoXM(0), 3);
    EXPECT_EQ(rig.chart->Data[6].DATAxCount, 10u);
    TransferRig empty;
    EXPECT_EQ(empty.transfer.CopyOneModetoXM(0), 0);
}

TEST(Transfer, PasteIntoAChannelWritesTheShownSlot) {
    TransferRig rig;
    rig.transfer.showSlot(2);
    tdata& channel = rig.chart->Data[4];
    channel.DATAx[0] = 100.0f;
    channel.DATAy[0] = 8.0f;
    channel.DATAx[1] = 200.0f;
    channel.DATAy[1] = 9.0f;
    channel.DATAxCount = 2;
    // The chart's channel 4 was filled directly, and write-back targets the shown slot 2, not slot
    // 1.
    rig.transfer.dato_from_xy();
    EXPECT_EQ(rig.in->messdata(4, 2)->eintraege, 2u);
    EXPECT_FLOAT_EQ(rig.in->messdata(4, 2)->yy[1], 9.0f);
    EXPECT_EQ(rig.in->messdata(4, 1)->eintraege, 0u);
    EXPECT_TRUE(rig.in->aenderungsflag);
}

TEST(Transfer, LimitCurvesFollowTheReferenceWithTheirOffsets) {
    TransferRig rig;
    // Each limit curve's DATADUMMY holds its offset from the reference: +3 for the upper curve and
    // -3 for the lower.
    rig.chart->Intervall[1].DATADUMMY = 3.0f;
    rig.chart->Intervall[2].DATADUMMY = -3.0f;
    const core::TDatentyp& reference = rig.store(1, 1, 5, 100.0f, 60.0f);
    rig.transfer.data_to_xym(reference, 0, 0);
    for (int j = 1; j <= 2; ++j) {
        const tdata& limit = rig.chart->Intervall[j];
        EXPECT_EQ(limit.DATAxCount, 5u);
        EXPECT_TRUE(limit.DATAVISIBLE);
        EXPECT_EQ(limit.DATATAG, 0);
        EXPECT_FLOAT_EQ(limit.DATAx[4], 104.0f);
    }
    // Reference y at index 2 is 60 + 2/1000 = 60.002, giving 63.002 and 57.002. Both curves take
    // the reference's x and tag 0.
    EXPECT_FLOAT_EQ(rig.chart->Intervall[1].DATAy[2], 63.002f);
    EXPECT_FLOAT_EQ(rig.chart->Intervall[2].DATAy[2], 57.002f);

    const auto empty = core::TDatentyp::allocate(1);
    rig.transfer.data_to_xym(*empty, 0, 0);
    EXPECT_EQ(rig.chart->Intervall[1].DATAxCount, 5u); // an empty curve changes nothing
}

TEST(Transfer, DistortionViewDrawsBarsForSingleTones) {
    TransferRig rig;
    rig.store(1, 4, 3);
    // Single tones give GrafikMode 0 (bars). Otherwise GrafikMode is 1.
    rig.in->panel.thdsingle = true;
    rig.transfer.showSlot(4);
    EXPECT_EQ(rig.chart->GrafikMode, 0);
    rig.in->panel.thdsingle = false;
    rig.transfer.showSlot(4);
    EXPECT_EQ(rig.chart->GrafikMode, 1);
}

// Distortion is stored in percent; the dB view shows 20 log10(% / 100) and writes an edit
// back in percent, so switching the view never changes the stored curve.
TEST(Transfer, DistortionInDbShowsLevelsAndWritesPercentBack) {
    TransferRig rig;
    core::TDatentyp& thd = *rig.in->messdata(1, core::kSlotDistortion);
    const float percent[] = {1.0f, 0.1f, 0.0f};
    for (float p : percent) {
        // The points are 1 %, 0.1 % and 0 % at 1000, 2000 and 3000 Hz. In dB: 20 log10(1/100) =
        // -40 and 20 log10(0.1/100) = -60.
        thd.append(1000.0f + 1000.0f * static_cast<float>(thd.eintraege), p);
    }
    thd.bEinheitIndex = 4; // "kx/%"
    rig.in->panel.thd_db = true;
    rig.transfer.showSlot(core::kSlotDistortion);
    const tdata& shown = rig.chart->Data[1];
    EXPECT_NEAR(shown.DATAy[0], -40.0f, 1e-4);
    EXPECT_NEAR(shown.DATAy[1], -60.0f, 1e-4);
    EXPECT_EQ(shown.DATAy[2], -200.0f) << "0 % has no level";
    EXPECT_EQ(shown.dataeinheit, "dB");

    rig.chart->Data[1].DATAy[1] = -20.0f; // an edit on the chart: 10 %
    rig.transfer.dato_from_xy();
    // The unedited -40 dB returns as 1 %, the edited -20 dB becomes 10 %, and the -200 floor
    // returns as 0 %.
    EXPECT_NEAR(thd.yy[0], 1.0f, 1e-5);
    EXPECT_NEAR(thd.yy[1], 10.0f, 1e-4);
    EXPECT_EQ(thd.yy[2], 0.0f);

    rig.in->panel.thd_db = false;
    rig.transfer.showSlot(core::kSlotDistortion);
    // With dB off, the stored percent is shown again in its own unit.
    EXPECT_NEAR(rig.chart->Data[1].DATAy[1], 10.0f, 1e-4);
    EXPECT_EQ(rig.chart->Data[1].dataeinheit, "kx/%");
}

TEST(Transfer, GrowingCurveAppearsOnTheChart) {
    TransferRig rig;
    rig.store(3, 2, 10);
    rig.transfer.showGrowingCurve(3, 2);
    EXPECT_EQ(rig.chart->Data[3].DATAxCount, 10u);
    // The entry grows to 25 points, and each call re-reads it and shows the chart again.
    rig.store(3, 2, 25);
    rig.transfer.showGrowingCurve(3, 2);
    EXPECT_EQ(rig.chart->Data[3].DATAxCount, 25u);
    EXPECT_EQ(rig.display.shown, 2);
}

TEST(Transfer, SearchTakesTheFirstChannelsRange) {
    TransferRig rig;
    float lower = 0;
    float upper = 0;
    // Without data the result is channel 0 with the 20..20000 Hz default.
    EXPECT_EQ(rig.transfer.searchfminmax(1, lower, upper), 0);
    EXPECT_FLOAT_EQ(lower, 20.0f);
    EXPECT_FLOAT_EQ(upper, 20000.0f);
    rig.store(5, 1, 100, 30.0f);
    rig.store(6, 1, 10, 1000.0f);
    // Channel 5 is the first channel with data in slot 1. Its points run 30..129 Hz, and the range
    // ends at 128.
    EXPECT_EQ(rig.transfer.searchfminmax(1, lower, upper), 5);
    EXPECT_FLOAT_EQ(lower, 30.0f);
    EXPECT_FLOAT_EQ(upper, 30.0f + 98.0f); // the second-to-last point
    rig.store(5, 1, 1, 30.0f);
    rig.transfer.searchfminmax(1, lower, upper);
    EXPECT_FLOAT_EQ(upper, 30.0f); // a single point is the whole range
}

TEST(Transfer, ViewButtonsSelectTheirSlot) {
    TransferRig rig;
    int pressed = 0;
    // The hook receives the view's slot. showView also sets the mode indices and nudges the
    // display size once.
    rig.transfer.setViewButtonHook([&pressed](int slot) { pressed = slot; });
    rig.transfer.showView(2);
    EXPECT_EQ(pressed, 2);
    EXPECT_EQ(rig.in->mode.shortmodeindex, 2);
    EXPECT_EQ(rig.in->Messdata_ModeIndex, 2);
    EXPECT_EQ(rig.in->mode.LongModeIndex, 5);
    EXPECT_EQ(rig.display.nudged, 1);
}

// A measurement's texts stand over the view it measured in; a file's or the user's over all.
TEST(Transfer, TextsBelongToTheViewThatMadeThem) {
    TransferRig rig;
    rig.store(1, core::kSlotImpedance, 10);
    rig.store(1, core::kSlotAmplitude, 10);
    // Each text is tagged with the slot that made it. Channel 2's text carries slot 0, which the
    // expectations show in every view.
    rig.transfer.setChannelText(1, "0 g", core::kSlotImpedance);
    rig.transfer.setTitle("T-S calculation", core::kSlotImpedance);
    rig.transfer.setGraphText("THD=0.1%", core::kSlotAmplitude);
    rig.transfer.setChannelText(2, "Woofer", 0);

    struct Shown {
        int slot;
        const char* channel1;
        const char* title;
        const char* graph;
    };
    for (const Shown& view : {Shown{core::kSlotImpedance, "0 g", "T-S calculation", ""},
                              Shown{core::kSlotAmplitude, "", "", "THD=0.1%"},
                              Shown{core::kSlotDistortion, "", "", ""}}) {
        rig.transfer.showSlot(view.slot);
        EXPECT_EQ(rig.chart->shownChannelText(1), view.channel1) << view.slot;
        EXPECT_EQ(rig.chart->shownTitle(), view.title) << view.slot;
        EXPECT_EQ(rig.chart->shownGraphText(), view.graph) << view.slot;
        EXPECT_EQ(rig.chart->shownChannelText(2), "Woofer") << view.slot;
    }
    // Kept for the file and for the way back.
    EXPECT_EQ(rig.transfer.channelText(1), "0 g");
    EXPECT_EQ(rig.transfer.title(), "T-S calculation");
    // Going back to the impedance view shows the kept channel text again.
    rig.transfer.showSlot(core::kSlotImpedance);
    EXPECT_EQ(rig.chart->shownChannelText(1), "0 g");
}

TEST(Transfer, RunPreparationAndClearing) {
    TransferRig rig;
    rig.chart->ShowOptionString[2] = "old note";
    // Preparing a run clears the channel's option note and sets its slot tag and unit.
    rig.transfer.prepareChannel(2, 3, "Phi/°", "f/Hz");
    EXPECT_TRUE(rig.chart->ShowOptionString[2].empty());
    EXPECT_EQ(rig.chart->Data[2].DATATAG, 3);
    EXPECT_EQ(rig.chart->Data[2].dataeinheit, "Phi/°");
    rig.transfer.setXRangeFromInputs(20, 25000);
    // The expectations give a 20..25000 Hz x range 4 grid lines.
    EXPECT_EQ(rig.chart->xAchse.Lines, 4);

    rig.store(2, 3, 10);
    rig.transfer.showSlot(3);
    rig.chart->Data[2].DATASHORTTXT = "DUT";
    // Clearing empties the channel's points, short text and unit.
    rig.transfer.clearChannel(2);
    EXPECT_EQ(rig.chart->Data[2].DATAxCount, 0u);
    EXPECT_TRUE(rig.chart->Data[2].DATASHORTTXT.empty());
    EXPECT_TRUE(rig.chart->Data[2].dataeinheit.empty());
}

} // namespace
} // namespace z5::charts
