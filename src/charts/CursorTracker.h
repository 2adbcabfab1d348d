#pragma once

#include "charts/ChartRecords.h"
#include "charts/CursorReadout.h"

#include <optional>

namespace z5::charts {

class XyChart;

// The channel the cursor reads: the cursor channel while it shows a curve, else the current
// channel, else the first visible channel with points (a read-out of "-" over visible curves
// helps no one); the cursor channel when nothing is shown.
int readoutChannel(const XyChart& chart);

// A line of the tracking cursor in paint-box pixels.
struct TrackingLine {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    TColor colour = 0;
    bool operator==(const TrackingLine&) const = default;
};

// What a mouse move shows: the read-out and the cursor line (none where the current channel
// is empty, hidden or has no value there).
struct CursorView {
    int channel = 1; // the channel read
    CursorReading reading;
    std::optional<TrackingLine> line;
};

// The chart's mouse cursor (`xyCursor`): the read-out and the tracking line of a mouse
// position, and the two fixed positions a click sets. Reads values on the cursor channel's own
// y axis. It draws nothing itself: the canvas lays the line over the finished chart, so a
// mouse move never redraws the curves. Plain C++; main thread only.
class CursorTracker {
public:
    explicit CursorTracker(XyChart& chart) : m_chart(chart) {}

    // The view at a mouse position (clamped into the plot frame); empty with the cursor off.
    std::optional<CursorView> move(int column, int row);
    // A click: with the cursor off it switches to the x cursor; else it sets the next fixed
    // position (a third click clears both and starts again). True when the chart must be
    // redrawn (the fixed lines are part of the chart).
    bool press(int column, int row);

    // The x value of a column on the x axis (logarithmic or linear).
    float xAtColumn(int column) const;

private:
    XyChart& m_chart;
};

} // namespace z5::charts
