#pragma once

#include "core/CurveRecord.h"

#include <string>
#include <vector>

namespace z5::core {

// What the run driver and the curve store ask of the XY chart. Channels are 1..6.
class ChartPort {
public:
    virtual ~ChartPort() = default;

    virtual void setMarkersOff() = 0;
    // The analysis window of an impulse view: marker 1 "ton" and marker 2 "toff" at these
    // times (ms) on the x axis.
    virtual void setWindowMarkers(double /*tonMs*/, double /*toffMs*/) {}
    virtual void clearGraphText() = 0;
    // Texts take the data slot `view` whose view shows them (a measurement's texts belong to
    // its own view), or 0 for every view (a file's, the user's).
    // The chart's information line (e.g. the THD text of a spectrum), at most 150 characters.
    virtual void setGraphText(const std::string& text, int view) = 0;
    // `DATAVISIBLE` of a chart channel.
    virtual void setChannelVisible(int channel, bool visible) = 0;
    virtual bool isChannelVisible(int channel) const = 0;
    // The chart's current channel and the channel its cursor follows.
    virtual int currentChannel() const = 0;
    virtual void setCurrentChannel(int channel) = 0;
    virtual void setCursorChannel(int channel) = 0;
    // Before a run: clears the channel's option text, tags it with the data slot and sets the
    // channel's y unit and the chart's x unit.
    virtual void prepareChannel(int channel, int slot, const std::string& unitText,
                                const std::string& xUnitText) = 0;
    // x range from the frequency inputs (log, at most 4 decades, from at least 20 Hz).
    virtual void setXRangeFromInputs(int fminHz, int fmaxHz) = 0;
    virtual void applyStandardYRange(int mode) = 0;
    // The good/bad check of a channel against the reference band, when that check is on.
    virtual void checkReferenceRange(int channel) = 0;
    // Copies data slot `slot` of every channel from the curve store and shows it (the view
    // switch `zeige_xy_data`).
    virtual void showSlot(int slot) = 0;
    // A curve that grows during a run: messdata[channel, slot] into chart channel `channel`
    // (`data_to_xym`), the slot's channels copied (`CopyOneModetoXM`) and the chart shown and
    // redrawn (`Showxy`).
    virtual void showGrowingCurve(int channel, int slot) = 0;
    virtual void redraw() = 0;
    // Smooths a channel with the item `itemIndex` of the smoothing choice, without asking.
    virtual void smooth(int channel, int itemIndex) = 0;
    // The chart's own smoothing choice (item index).
    virtual int smoothingChoice() const = 0;
    virtual void autoScaleY() = 0;
    virtual void fullXRange() = 0;
    // Clearing: a channel loses its points, short text and unit text.
    virtual void clearChannel(int channel) = 0;
    virtual void clearReferenceLimits() = 0;
    virtual void clearTitle() = 0;
    // A channel's text (its legend), at most 100 characters.
    virtual std::string channelText(int channel) const = 0;
    virtual void setChannelText(int channel, const std::string& text, int view) = 0;
    // The chart title (`Longtxt`).
    virtual std::string title() const = 0;
    virtual void setTitle(const std::string& title, int view) = 0;
    // Reference-limit curve 1 (upper) or 2 (lower), and whether the limits are shown.
    virtual std::vector<CurvePoint> referenceLimit(int limit) const = 0;
    virtual void setReferenceLimit(int limit, const std::vector<CurvePoint>& points) = 0;
    virtual bool referenceLimitsVisible() const = 0;
    virtual void setReferenceLimitsVisible(bool visible) = 0;
};

// Stands in while no chart is attached: every operation does nothing, no channel is visible.
class NoChart : public ChartPort {
public:
    void setMarkersOff() override {}
    void clearGraphText() override {}
    void setGraphText(const std::string&, int) override {}
    void setChannelVisible(int, bool) override {}
    bool isChannelVisible(int) const override { return false; }
    int currentChannel() const override { return 1; }
    void setCurrentChannel(int) override {}
    void setCursorChannel(int) override {}
    void prepareChannel(int, int, const std::string&, const std::string&) override {}
    void setXRangeFromInputs(int, int) override {}
    void applyStandardYRange(int) override {}
    void checkReferenceRange(int) override {}
    void showSlot(int) override {}
    void showGrowingCurve(int, int) override {}
    void redraw() override {}
    void smooth(int, int) override {}
    int smoothingChoice() const override { return 0; }
    void autoScaleY() override {}
    void fullXRange() override {}
    void clearChannel(int) override {}
    void clearReferenceLimits() override {}
    void clearTitle() override {}
    std::string channelText(int) const override { return {}; }
    void setChannelText(int, const std::string&, int) override {}
    std::string title() const override { return {}; }
    void setTitle(const std::string&, int) override {}
    std::vector<CurvePoint> referenceLimit(int) const override { return {}; }
    void setReferenceLimit(int, const std::vector<CurvePoint>&) override {}
    bool referenceLimitsVisible() const override { return false; }
    void setReferenceLimitsVisible(bool) override {}
};

} // namespace z5::core
