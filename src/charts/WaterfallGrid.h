#pragma once

#include "charts/WaterfallChart.h"

#include <array>
#include <string>
#include <vector>

// What the waterfall's `ResetDiagramm` writes besides its frame: the y labels and grid, the x
// grid and labels on the floor, and the depth lines with their z labels, in paint-box pixels,
// computed from the axes and the layout. The renderer draws them as they are; nothing here
// draws. Label positions are the top-left corners of the texts.
namespace z5::charts::waterfall {

// Label rows of the y grid: every step in a paint box at least this high, else every second.
inline constexpr int kAllYLabelsHeight = 350;
// x labels of a logarithmic axis: every entry in a paint box at least this wide, else the even
// ones.
inline constexpr int kAllLogLabelsWidth = 600;

// One step i (0 .. y1 Lines - 1) of the y grid, from the top.
struct YStep {
    int yTxtpos = 0;    // row of its labels
    std::string y1Text; // yTxt[i + 1][1]
    std::string y2Text; // yTxt[i + 1][2]
    int lineRow = -1;   // i >= 1: the row of the grid line across the back plane and the wall
    bool labelled = true;
};

struct YGrid {
    std::string y1MinText; // at (Startx - 25, y1MinRow)
    int y1MinRow = 0;
    std::string y2MinText; // at (Stoppx + 4, y2MinRow)
    int y2MinRow = 0;
    std::vector<YStep> steps;
};

YGrid yGrid(const WaterfallChart& chart, char separator);

// The logarithmic x grid table: entry n = 10 d + k (d = 0..3, k = 1..10) holds the column
// `xTxtpos` and the label `xTxt` of k * 10^(d + 1) Hz, 10 Hz .. 100 kHz; entries 41..50 stay
// unfilled (no line is drawn for them). Index 0 unused.
inline constexpr int kLogTableSize = 50;
inline constexpr int kLogTableFilled = 40;

struct LogGridTable {
    std::array<int, kLogTableSize + 1> xTxtpos{};
    std::array<std::string, kLogTableSize + 1> xTxt;
};

LogGridTable logGridTable(const WaterfallChart& chart);
// The first table entry of the grid for an axis beginning at `xMin` Hz (at least 2).
int logGridStart(float xMin);

// One vertical line of the x grid: on a logarithmic axis it runs up the back plane and across
// the floor to the front edge, on a linear one up the back plane only.
struct XLine {
    int entry = 0; // logarithmic axis: the table entry
    int column = 0;
    std::string text;
    bool labelled = false;
    int labelX = 0;
    int labelY = 0;
};

struct XGrid {
    std::vector<XLine> lines;
    std::string maxText; // linear axis: the upper end's label at (maxX, maxY)
    int maxX = 0;
    int maxY = 0;
};

XGrid xGrid(const WaterfallChart& chart, char separator);

// One of the nine depth lines at z = i/10 of the z range (i = 1..9): a line up the left wall
// from the floor's left edge, a line across the floor, and the z label at the floor line's
// right end.
struct DepthLine {
    int floorLeftX = 0; // Startx - dx
    int floorY = 0;     // Stoppy + dy
    int wallTopX = 0;
    int wallTopY = 0;
    int floorRightX = 0; // Stoppx - dx; the label's left
    std::string text;    // the z value, 1 decimal
};

inline constexpr int kDepthLines = 9;
std::array<DepthLine, kDepthLines> depthLines(const WaterfallChart& chart, char separator);

} // namespace z5::charts::waterfall
