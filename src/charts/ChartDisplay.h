#pragma once

namespace z5::charts {

// What the chart logic asks of the window that shows the chart. The chart window implements
// it; tests use a recording fake, so the logic runs without a widget.
class ChartDisplay {
public:
    virtual ~ChartDisplay() = default;

    // Restores the window when it is minimised.
    virtual void restoreIfMinimised() = 0;
    // Shows the window at the position it had and redraws the chart completely.
    virtual void showChart() = 0;
    // Redraws the chart completely (and the range controls from the axes).
    virtual void repaintChart() = 0;
    // Resizes the window one pixel and back, so it and its companions lay out again.
    virtual void nudgeSize() = 0;
    virtual void closeChart() = 0;
    // Puts the window in front of the program's other windows.
    virtual void bringToFront() {}
    // The item of the window's "Smooth" box, what new measurements are smoothed with (0 off).
    virtual int smoothingItem() const { return 0; }
};

} // namespace z5::charts
