#pragma once

#include <optional>
#include <string>

namespace z5::charts {

class XyChart;

// What the x-range bar shows: `Editfmin`, `edfmaxlin`, the decade box `cbxyDekaden` (item
// index, decades - 1) and the "Log" switch `sbxLog`.
struct XRangeInput {
    std::string fmin;
    std::string fmaxlin;
    int decadeIndex = 2;
    bool logDown = true;
};

// The x-range bar after `sbDefaultx`: 20 Hz, 20000 Hz, logarithmic, 3 decades.
XRangeInput defaultXRangeInput();

// The bar as the chart's x axis fills it.
XRangeInput xRangeInputOf(const XyChart& chart);

// `cbxyDekadenChange`: the x-range bar into the x axis. False (nothing changed) while
// `Editfmin` is empty, or on a linear axis `edfmaxlin`; a text that is no integer stops the
// change there. True when the chart must be redrawn.
bool cbxyDekadenChange(XyChart& chart, const XRangeInput& input);

// The decade box's item index for the x axis' decades (index 2 when they lie outside 1..4).
int decadeIndexOf(const XyChart& chart);

// Result of leaving a y-range box.
struct YRangeEdit {
    bool applied = false;            // the chart changed: redraw
    std::optional<int> otherBoxText; // the other box's new value, when the change moved it
};

// `edyfmax` left with `text`: the current channel's y axis gets that upper end; a lower end
// closer than 10 below it moves down.
YRangeEdit edyfmaxExit(XyChart& chart, const std::string& text);
// `edyfmin` left with `text`: the lower end; an upper end closer than 10 above it moves up.
YRangeEdit edyfminExit(XyChart& chart, const std::string& text);

} // namespace z5::charts
