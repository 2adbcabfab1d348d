#pragma once

#include <string>
#include <vector>

namespace z5::charts {

class XyChart;

// Grid lines and label texts of the chart, in paint-box pixels, computed from the axes and
// the plot frame. The renderer draws them as they are; nothing here draws.

// One row of the y grid: the labels of y1 and y2 (y2 labels stand on the y1 rows).
struct YGridRow {
    int labelRow = 0; // top of the label texts
    int lineRow = -1; // horizontal grid line, -1 for the top row (the frame)
    std::string y1Text;
    std::string y2Text;
    bool labelled = true; // low paint boxes label only every second row
};

struct YGrid {
    std::vector<YGridRow> rows;
    std::string y1MinText; // at (5, y1MinRow)
    int y1MinRow = 0;
    std::string y2MinText; // at (Stoppx + 4, y2MinRow)
    int y2MinRow = 0;
};

// One vertical grid line of the x axis and its label.
struct XGridLine {
    int column = 0;
    std::string text;
    bool labelled = false;
    int labelLeft = 0;
    int labelTop = 0;
};

struct XGrid {
    std::vector<XGridLine> lines;
    std::string maxText; // linear axes: the upper end's label
    int maxLeft = 0;
    int maxTop = 0;
};

// The y grid and labels; `decimalSeparator` is the user's. Repairs an empty y1 range as the
// transforms do.
YGrid yGrid(XyChart& chart, char decimalSeparator);

// The x grid: log decades from the 10 Hz .. 1 MHz table, or linear divisions.
XGrid xGrid(const XyChart& chart, char decimalSeparator);

// `xTxt` of the log grid table, entries 1..50: 10 Hz .. 1 MHz, the decade ends twice.
float logGridFrequency(int index);

// The legend band's first line of channel `channel`: "k:" and its unit, "<unit" for a y1
// channel, "unit>" for a y2 channel; no unit while the channel is empty.
std::string legendHeading(const XyChart& chart, int channel);

} // namespace z5::charts
