/*
 * Turns the chart's axes and plot frame into YGrid and XGrid values: label texts already formatted
 * with the user's decimal separator and thousands shortening, plus the pixel rows and columns for
 * grid lines and labels. yGrid lays its rows from y1's MAX downwards and labels y2 on the same
 * rows with y2's own step. xGrid either walks a 50-entry log frequency table or divides the linear
 * span evenly. Label thinning reads the paint-box size, so the chart's paint size must be set
 * before these run, as ChartRenderer::ResetDiagramm does.
 */
#include "charts/ChartGrid.h"

#include "charts/ChartNumberText.h"
#include "charts/XyChart.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace z5::charts {

namespace {

constexpr char kThousands = 'k';
constexpr float kThousand = 1000.0f;

// Below these paint-box sizes only every second label fits.
constexpr int kAllYLabelsHeight = 250;
constexpr int kAllLogLabelsWidth = 600;

constexpr int kLogTableEntries = 50;

// Label offsets from the grid position, pixels.
constexpr int kYLabelAbove = 10;
constexpr int kY2MinLabelAbove = 15;
constexpr int kLogLabelLeft = 5;
constexpr int kLogLabelLow = 15; // alternate rows keep neighbouring labels apart
constexpr int kLogLabelHigh = 2;
constexpr int kLinearLabelBelow = 10;
constexpr int kLinearMaxLabelBelow = 16;

// Fixed text first, then thousands shortening: 1500 with 1 digit gives "1500.0", then "1.5k".
std::string shortened(double value, int digits, char separator) {
    return dez_to_k(fixedText(value, digits, separator), digits, kThousands, kThousand, separator);
}

// First entry of the log grid table at or near the axis' lower end.
int logGridStart(float min) {
    // Each later, smaller test overrides the earlier one, so the finest matching decade wins: min
    // 20 gives round(2.0) = 2 (20 Hz), min 200 gives 2 + 10 = 12 (200 Hz). The result is at least
    // 2, so texts[i - 1] below is always a table entry.
    long start = 1;
    if (min < 100000.0f) {
        start = roundHalfEven(min / 10000.0) + 30;
    }
    if (min < 10000.0f) {
        start = roundHalfEven(min / 1000.0) + 20;
    }
    if (min < 1000.0f) {
        start = roundHalfEven(min / 100.0) + 10;
    }
    if (min < 100.0f) {
        start = roundHalfEven(min / 10.0);
    }
    return static_cast<int>(std::max(start, 2L));
}

XGrid logXGrid(const XyChart& chart, char separator) {
    std::array<std::string, kLogTableEntries + 1> texts;
    for (int i = 1; i <= kLogTableEntries; ++i) {
        texts[i] = shortened(logGridFrequency(i), 0, separator);
    }
    XGrid grid;
    const int first = logGridStart(chart.xAchse.MIN);
    // Ten table entries per decade: 3 decades give 30 lines, cut off at entry 50.
    const int count = static_cast<int>(roundHalfEven(10.0 * chart.xAchse.Lines));
    const bool wide = chart.paintWidth() >= kAllLogLabelsWidth;
    bool lowRow = true;
    for (int i = first; i < first + count && i <= kLogTableEntries; ++i) {
        XGridLine line;
        line.column = chart.GetXlogF(logGridFrequency(i));
        line.text = texts[i];
        // Decade ends appear twice in the table (entry 10 and entry 11 are both 100), and equal
        // texts are labelled only once.
        line.labelled = (i % 2 == 0 || wide) && texts[i] != texts[i - 1];
        if (line.labelled) {
            line.labelLeft = line.column - kLogLabelLeft;
            // The row alternates between labelled lines only, so neighbouring labels never share a
            // row.
            line.labelTop = chart.Stoppy + (lowRow ? kLogLabelLow : kLogLabelHigh);
            lowRow = !lowRow;
        }
        grid.lines.push_back(std::move(line));
    }
    return grid;
}

XGrid linearXGrid(const XyChart& chart, char separator) {
    XGrid grid;
    const tachse& x = chart.xAchse;
    // Zero divisions would divide by zero below; the grid stays empty and carries no maximum
    // label.
    if (x.Lines == 0) {
        return grid;
    }
    const int digits = axisDigits(x.MIN, x.MAX, AxisKind::X);
    // The step is rounded once, so columns are evenly spaced; the upper label can miss Stoppx: a
    // 500-pixel span in 3 divisions gives 167 and puts the maximum at Startx + 501.
    const long step = roundHalfEven(double(chart.Stoppx - chart.Startx) / x.Lines);
    for (int i = 0; i < x.Lines; ++i) {
        XGridLine line;
        line.column = static_cast<int>(chart.Startx + i * step);
        // The text comes from the exact fraction of the span, not from the rounded pixel column.
        line.text = fixedText(x.MIN + i * (double(x.MAX) - x.MIN) / x.Lines, digits, separator);
        line.labelled = true;
        line.labelLeft = line.column;
        line.labelTop = chart.Stoppy + kLinearLabelBelow;
        grid.lines.push_back(std::move(line));
    }
    grid.maxText = fixedText(x.MAX, digits, separator);
    grid.maxLeft = static_cast<int>(chart.Startx + x.Lines * step);
    grid.maxTop = chart.Stoppy + kLinearMaxLabelBelow;
    return grid;
}

} // namespace

// The decimals that show every multiple of `step` exactly, at most 3: a step of 0.005 needs 3,
// 2.5 one, 20 none.
int stepDecimals(double step) {
    // Multiplies by 10 for each decimal tried and stops at the first count that leaves a
    // near-integer, with the tolerance relative to the magnitude.
    constexpr int kMost = 3;
    double scaled = std::abs(step);
    for (int d = 0; d < kMost; ++d, scaled *= 10.0) {
        if (std::abs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, scaled)) {
            return d;
        }
    }
    return kMost;
}

float logGridFrequency(int index) {
    // Index 23: decade 2, multiple 3, 10^3 * 3 = 3 kHz; index 10 and index 11 both give 100 Hz.
    const int decade = (index - 1) / 10;
    const int multiple = index - 10 * decade;
    return static_cast<float>(std::pow(10.0, decade + 1) * multiple);
}

YGrid yGrid(XyChart& chart, char separator) {
    YGrid grid;
    grid.y1MinRow = chart.GetyLIN(1, chart.YAchse[1].MIN) - kYLabelAbove;
    grid.y2MinRow = chart.GetyLIN(2, chart.YAchse[2].MIN) - kY2MinLabelAbove;
    const tachse& y1 = chart.YAchse[1];
    const tachse& y2 = chart.YAchse[2];
    // At least 1, only so that the decimals rule never divides by zero.
    const int lines = std::max<int>(y1.Lines, 1);
    // The larger of the span rule and the step rule: 0..0.5 in 10 lines has a span rule of 1 but a
    // step of 0.05, so 2 decimals.
    const int y1Digits = std::max(axisDigits(y1.MIN, y1.MAX, AxisKind::Y),
                                  stepDecimals((double(y1.MAX) - y1.MIN) / lines));
    const int y2Digits = std::max(axisDigits(y2.MIN, y2.MAX, AxisKind::Y),
                                  stepDecimals((double(y2.MAX) - y2.MIN) / lines));
    // The minimum is written without decimals and only gains them when shortened to thousands.
    grid.y1MinText =
        dez_to_k(fixedText(y1.MIN, 0, separator), y1Digits, kThousands, kThousand, separator);
    grid.y2MinText =
        dez_to_k(fixedText(y2.MIN, 0, separator), y2Digits, kThousands, kThousand, separator);
    if (y1.Lines == 0) {
        return grid;
    }
    const double step = (double(y1.MAX) - y1.MIN) / y1.Lines;
    // Divided by y1's Lines, not y2's, so every y2 label sits on a y1 row.
    const double y2Step = (double(y2.MAX) - y2.MIN) / y1.Lines;
    const bool tall = chart.paintHeight() >= kAllYLabelsHeight;
    for (int i = 0; i < y1.Lines; ++i) {
        YGridRow row;
        // Labels count down from MAX, lines count up from MIN. Rows 1..Lines-1 together draw every
        // interior horizontal line, and the frame supplies the top and bottom ones.
        row.labelRow = chart.GetyLIN(1, static_cast<float>(y1.MAX - i * step)) - kYLabelAbove;
        row.y1Text = shortened(y1.MAX - i * step, y1Digits, separator);
        row.y2Text = shortened(y2.MAX - i * y2Step, y2Digits, separator);
        if (i >= 1) {
            row.lineRow = chart.GetyLIN(1, static_cast<float>(y1.MIN + i * step));
        }
        // Low paint boxes label only the even rows, counted from the top.
        row.labelled = tall || i % 2 == 0;
        grid.rows.push_back(std::move(row));
    }
    return grid;
}

XGrid xGrid(const XyChart& chart, char decimalSeparator) {
    return chart.xAchse.LOGMODE ? logXGrid(chart, decimalSeparator)
                                : linearXGrid(chart, decimalSeparator);
}

std::string legendHeading(const XyChart& chart, int channel) {
    std::string heading = std::to_string(channel) + ":";
    // An empty channel shows only "k:".
    if (!chart.hasPoints(channel)) {
        return heading;
    }
    const tdata& data = chart.Data[channel];
    return heading +
           (chart.channelAxis(channel) == 2 ? data.dataeinheit + ">" : "<" + data.dataeinheit);
}

} // namespace z5::charts
