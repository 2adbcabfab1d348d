/*
 * Computes the grid's positions and texts from the axes and from the layout that setPaintSize set,
 * so it must run after that call. yGrid splits y1's range into `Lines` steps and labels y2 on the
 * same rows. xGrid picks either the logarithmic table or equal linear steps. depthLines places
 * nine lines through the depth range. The logarithmic path rebuilds the full 10 Hz .. 100 kHz
 * table on each call and then takes the run that starts at logGridStart.
 */
#include "charts/WaterfallGrid.h"

#include "charts/ChartNumberText.h"

#include <algorithm>
#include <cmath>

namespace z5::charts::waterfall {

namespace {

// Label offsets, pixels.
constexpr int kYLabelAbove = 5;  // a y label's top above its grid row
constexpr int kLogLabelLeft = 5; // an x label's left before its grid column
constexpr int kLogLabelLow = 14; // x label rows below the front edge, alternating to
constexpr int kLogLabelHigh = 3; // keep neighbouring labels apart
constexpr int kLinearLabelBelow = 10;

} // namespace

YGrid yGrid(const WaterfallChart& chart, char separator) {
    const tachse& y1 = chart.YAchse[1];
    const tachse& y2 = chart.YAchse[2];
    YGrid grid;
    grid.y1MinText = fixedText(y1.MIN, 0, separator);
    grid.y1MinRow = chart.GetyLIN(1, y1.MIN);
    grid.y2MinText = fixedText(y2.MIN, 0, separator);
    grid.y2MinRow = chart.GetyLIN(2, y2.MIN);
    // Without lines only the minimum labels are returned, which also keeps the divisions below
    // from dividing by zero.
    if (y1.Lines == 0) {
        return grid;
    }
    const double step = (double(y1.MAX) - y1.MIN) / y1.Lines;
    // y2's range is split by y1's line count, so both axes' labels share each row.
    const double y2Step = (double(y2.MAX) - y2.MIN) / y1.Lines;
    const int y1Digits = axisDecimals(y1);
    const int y2Digits = axisDecimals(y2);
    const bool tall = chart.paintHeight() >= kAllYLabelsHeight;
    for (int i = 0; i < y1.Lines; ++i) {
        YStep row;
        // Labels count down from MAX while grid lines count up from MIN. With -25 .. 25 and 5
        // lines the step is 10, labels read 25, 15, 5, -5, -15, and lines sit at -15, -5, 5, 15,
        // leaving the ends to the frame.
        row.yTxtpos = chart.GetyLIN(1, static_cast<float>(y1.MAX - i * step)) - kYLabelAbove;
        row.y1Text = fixedText(y1.MAX - i * step, y1Digits, separator);
        row.y2Text = fixedText(y2.MAX - i * y2Step, y2Digits, separator);
        if (i >= 1) {
            row.lineRow = chart.GetyLIN(1, static_cast<float>(y1.MIN + i * step));
        }
        row.labelled = tall || i % 2 == 0;
        grid.steps.push_back(std::move(row));
    }
    return grid;
}

LogGridTable logGridTable(const WaterfallChart& chart) {
    LogGridTable table;
    for (int d = 0; d <= 3; ++d) {
        for (int k = 1; k <= 10; ++k) {
            const int n = 10 * d + k;
            // lround keeps pow's result exact. The decades overlap: entries 10 and 11 are both 100
            // Hz, 20 and 21 both 1000 Hz, and 30 and 31 both 10000 Hz.
            const long frequency = k * std::lround(std::pow(10.0, d + 1));
            table.xTxtpos[n] = chart.GetXlogF(static_cast<float>(frequency));
            table.xTxt[n] = dez_to_k(std::to_string(frequency));
        }
    }
    return table;
}

int logGridStart(float xMin) {
    long first = 1;
    if (xMin < 10000.0f) {
        // Each smaller range overrides the one before. 20 Hz gives entry 2; 250 Hz gives 2 (2.5
        // rounded to even) + 10 = 12; 2000 Hz gives 22. From 10 kHz up, the floor of 2 applies,
        // which also keeps `n - 1` in logXGrid at 1 or more.
        first = roundHalfEven(xMin / 1000.0) + 20;
    }
    if (xMin < 1000.0f) {
        first = roundHalfEven(xMin / 100.0) + 10;
    }
    if (xMin < 100.0f) {
        first = roundHalfEven(xMin / 10.0);
    }
    return static_cast<int>(std::max(first, 2L));
}

namespace {

XGrid logXGrid(const WaterfallChart& chart) {
    const LogGridTable table = logGridTable(chart);
    const int first = logGridStart(chart.xAchse.MIN);
    // Each decade takes 10 entries: fmin 20 Hz with 3 lines runs from entry 2 to 31, that is 20 Hz
    // to 10 kHz, capped at the last filled entry.
    const int last = std::min(first + 10 * chart.xAchse.Lines - 1, kLogTableFilled);
    const bool wide = chart.paintWidth() >= kAllLogLabelsWidth;
    XGrid grid;
    bool lowRow = true;
    for (int n = first; n <= last; ++n) {
        XLine line;
        line.entry = n;
        line.column = table.xTxtpos[n];
        line.text = table.xTxt[n];
        // The text check drops the second entry of each overlapping pair. lowRow toggles only on
        // labelled lines, so shown labels alternate rows.
        line.labelled = (n % 2 == 0 || wide) && table.xTxt[n] != table.xTxt[n - 1];
        if (line.labelled) {
            // Labels sit below the front edge, so they take the full depth shift.
            line.labelX = line.column - kLogLabelLeft - chart.d3xoff;
            line.labelY = chart.Stoppy + (lowRow ? kLogLabelLow : kLogLabelHigh) + chart.d3yoff;
            lowRow = !lowRow;
        }
        grid.lines.push_back(std::move(line));
    }
    return grid;
}

XGrid linearXGrid(const WaterfallChart& chart, char separator) {
    const tachse& x = chart.xAchse;
    XGrid grid;
    if (x.Lines == 0) {
        return grid;
    }
    const int digits = axisDecimals(x);
    // Columns use one rounded step, so the last one can miss Stoppx: a width of 441 over 4 lines
    // gives step 110 and maxX at Startx + 440. The texts use exact value steps.
    const long step = roundHalfEven(double(chart.Stoppx - chart.Startx) / x.Lines);
    for (int i = 0; i < x.Lines; ++i) {
        XLine line;
        line.column = static_cast<int>(chart.Startx + i * step);
        line.text = fixedText(x.MIN + i * (double(x.MAX) - x.MIN) / x.Lines, digits, separator);
        line.labelled = true;
        line.labelX = line.column;
        line.labelY = chart.Stoppy + kLinearLabelBelow;
        grid.lines.push_back(std::move(line));
    }
    grid.maxText = fixedText(x.MAX, 0, separator);
    grid.maxX = static_cast<int>(chart.Startx + x.Lines * step);
    grid.maxY = chart.Stoppy + kLinearLabelBelow;
    return grid;
}

} // namespace

XGrid xGrid(const WaterfallChart& chart, char separator) {
    return chart.xAchse.LOGMODE ? logXGrid(chart) : linearXGrid(chart, separator);
}

std::array<DepthLine, kDepthLines> depthLines(const WaterfallChart& chart, char separator) {
    std::array<DepthLine, kDepthLines> lines;
    const double tenth = (double(chart.zachse.MAX) - chart.zachse.MIN) / 10.0;
    for (int i = 1; i <= kDepthLines; ++i) {
        // z is i tenths of the range, not offset by MIN.
        const auto z = static_cast<float>(tenth * i);
        const int dx = chart.Getxvonz(z);
        const int dy = chart.Getyvonz(z);
        DepthLine& line = lines[static_cast<std::size_t>(i - 1)];
        line.floorLeftX = chart.Startx - dx;
        line.floorY = chart.Stoppy + dy;
        line.wallTopX = chart.Startx - static_cast<int>(roundHalfEven(chart.d3xoff / 10.0 * i));
        line.wallTopY = chart.Starty + static_cast<int>(roundHalfEven(chart.d3yoff / 10.0 * i));
        line.floorRightX = chart.Stoppx - dx;
        line.text = fixedText(z, 1, separator);
    }
    return lines;
}

} // namespace z5::charts::waterfall
