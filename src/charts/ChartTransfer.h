#pragma once

#include "core/ChartPort.h"
#include "core/CurveRecord.h"

#include <functional>

namespace z5::core {
class Instrument;
}

namespace z5::charts {

class ChartDisplay;
class XyChart;

// y range index (the mode whose "xy MIN" / "xy MAX" settings give the standard y range) of a
// data slot 1..6; 0 outside.
int yRangeIndexOfSlot(int slot);

// The transfer between the curve store `messdata` and the XY chart: store entries into chart
// channels and back, the view switch between data slots, the automatic x and y ranges on the
// way, and what the run driver asks of the chart (ChartPort). Holds no widget: the window is
// reached through ChartDisplay. Session, chart and display are borrowed and outlive it. Main
// thread only.
class ChartTransfer : public core::ChartPort {
public:
    ChartTransfer(core::Instrument& instrument, XyChart& chart, ChartDisplay& display);

    // Called with the data slot whose main-window view button is to be shown pressed.
    void setViewButtonHook(std::function<void(int slot)> hook) { m_viewButton = std::move(hook); }

    // One store entry into chart channel `channel` with data slot `slot` 1..6, or with slot 0
    // into the two reference-limit curves (offset by each limit's `DATADUMMY`). At most the
    // first kChartPoints points are copied.
    void data_to_xym(const core::TDatentyp& curve, int channel, int slot);
    // The six channels of data slot `slot` (0: the highest slot holding data) into the chart;
    // the slot copied, 0 for none.
    int CopyOneModetoXM(int slot);
    // The view switch: copy slot 1..6, set the ranges, show.
    void zeige_xy_data(int slot);
    void Showxy();
    // The chart's `data_to_mess`: every chart channel back into its store entry.
    void dato_from_xy();
    // The same for one channel 1..6 (what an edit of that channel changed).
    void dato_from_xy(int channel);
    // The first channel 1..6 of `slot` with data and its x range (first and second-to-last x);
    // 0 with 20 .. 20000 Hz when none has data.
    int searchfminmax(int slot, float& lower, float& upper) const;
    void Setystd(int yRangeIndex);
    // A main-window view button: `ma` shows slot 1, `mi` slot 2.
    void showView(int slot);

    // core::ChartPort
    void setMarkersOff() override;
    void setWindowMarkers(double tonMs, double toffMs) override;
    void clearGraphText() override;
    void setGraphText(const std::string& text, int view) override;
    void setChannelVisible(int channel, bool visible) override;
    bool isChannelVisible(int channel) const override;
    int currentChannel() const override;
    void setCurrentChannel(int channel) override;
    void setCursorChannel(int channel) override;
    void prepareChannel(int channel, int slot, const std::string& unitText,
                        const std::string& xUnitText) override;
    void setXRangeFromInputs(int fminHz, int fmaxHz) override;
    void applyStandardYRange(int mode) override;
    void checkReferenceRange(int channel) override;
    void showSlot(int slot) override;
    void showGrowingCurve(int channel, int slot) override;
    void redraw() override;
    void smooth(int channel, int itemIndex) override;
    int smoothingChoice() const override;
    void autoScaleY() override;
    void fullXRange() override;
    void clearChannel(int channel) override;
    void clearReferenceLimits() override;
    void clearTitle() override;
    std::string channelText(int channel) const override;
    void setChannelText(int channel, const std::string& text, int view) override;
    std::string title() const override;
    void setTitle(const std::string& title, int view) override;
    std::vector<core::CurvePoint> referenceLimit(int limit) const override;
    void setReferenceLimit(int limit, const std::vector<core::CurvePoint>& points) override;
    bool referenceLimitsVisible() const override;
    void setReferenceLimitsVisible(bool visible) override;
    // Brings the chart window up: restored, shown where it was, in front.
    void bringUp();

private:
    // The x range of the view switch: from the data, the impulse window, or the frequency
    // displays when the data's is inverted.
    void viewXRange(int slot, float& lower, float& upper) const;
    bool unchangedCut(int channel, const core::TDatentyp& entry) const;
    void writeBack(int channel);
    // The distortion curves (stored in percent) are shown in dB: the "dB" view of the THD mode.
    bool distortionInDb(int slot) const;

    core::Instrument& m_instrument;
    XyChart& m_chart;
    ChartDisplay& m_display;
    std::function<void(int)> m_viewButton;
};

} // namespace z5::charts
