/*
 * Turns mouse positions into cursor read-outs and click values on an XyChart, writing into its
 * xyCursor state. Mode 0 means the cursor is off. move clamps the position into the plot frame and
 * stores it. It then reads y at the column's x in mode 1, or x at the row's y in any other mode,
 * on the channel chosen by readoutChannel. The tracking line follows the current channel xykanal
 * instead. press first switches the cursor on, then fills s[1] and s[2] through sindex.
 */
#include "charts/CursorTracker.h"

#include "charts/XyChart.h"

#include <algorithm>
#include <cmath>

namespace z5::charts {

namespace {

// 20 rows above and below the curve's row plus that row make 41.
constexpr int kSegmentHalf = 20; // the x cursor is a segment of 41 pixels about the curve

int channelIndex(int channel) {
    // Channels are numbered 1..kChartChannels, so an out-of-range index never reaches Data[0].
    return std::clamp(channel, 1, kChartChannels);
}

bool showsCurve(const XyChart& c, int channel) {
    return c.Data[channel].DATAVISIBLE && c.Data[channel].DATAxCount > 0;
}

} // namespace

int readoutChannel(const XyChart& c) {
    const int cursorChannel = channelIndex(c.xyCursor.index);
    if (showsCurve(c, cursorChannel)) {
        return cursorChannel;
    }
    if (const int current = channelIndex(c.xykanal); showsCurve(c, current)) {
        return current;
    }
    for (int k = 1; k <= kChartChannels; ++k) {
        if (showsCurve(c, k)) {
            return k;
        }
    }
    // With nothing shown, the cursor channel is still returned and its read-out shows "-".
    return cursorChannel;
}

float CursorTracker::xAtColumn(int column) const {
    const XyChart& c = m_chart;
    const double fraction =
        c.Stoppx > c.Startx ? double(column - c.Startx) / double(c.Stoppx - c.Startx) : 0.0;
    if (c.xAchse.LOGMODE) {
        return static_cast<float>(c.xAchse.MIN * std::pow(10.0, c.xAchse.Lines * fraction));
    }
    return static_cast<float>(c.xAchse.MIN + fraction * (double(c.xAchse.MAX) - c.xAchse.MIN));
}

std::optional<CursorView> CursorTracker::move(int column, int row) {
    XyChart& c = m_chart;
    tCursordata& cursor = c.xyCursor;
    if (cursor.mode == 0) {
        return std::nullopt;
    }
    // The max keeps the upper bound at or above Startx, so clamp's precondition holds even for an
    // inverted frame.
    column = std::clamp(column, c.Startx, std::max(c.Startx, c.Stoppx));
    row = std::clamp(row, c.Starty, std::max(c.Starty, c.Stoppy));
    cursor.x = column;
    cursor.y = row;
    const bool logX = c.xAchse.LOGMODE;
    // The channel read may differ from the channel whose line is drawn.
    const int readChannel = readoutChannel(c);
    const tdata& read = c.Data[readChannel];
    const int current = channelIndex(c.xykanal);
    const tdata& drawn = c.Data[current];
    const bool drawable = drawn.DATAVISIBLE && drawn.DATAxCount > 0;
    const float x = xAtColumn(column);

    CursorView view;
    view.channel = readChannel;
    if (cursor.mode == 1) {
        view.reading = {x, channelYAtX(read, x, logX)};
        if (const auto y = channelYAtX(drawn, x, logX); drawable && y) {
            const int curveRow = c.GetyLIN(c.channelAxis(current), *y);
            // The top is clamped to the frame, but the segment keeps its 40-pixel length and may
            // reach lower.
            const int top = std::max(c.Starty, curveRow - kSegmentHalf);
            view.line = TrackingLine{column, top, column, top + 2 * kSegmentHalf, drawn.DATACOLOR};
        }
    } else {
        const float y = c.GetYVvonYPixel(row, c.channelAxis(readChannel));
        // The column's x serves as nearX, so of several crossings the one under the mouse is read.
        view.reading = {channelXAtY(read, y, x, logX), y};
        if (drawable) {
            view.line = TrackingLine{c.Startx, row, c.Stoppx, row, drawn.DATACOLOR};
        }
    }
    return view;
}

bool CursorTracker::press(int column, int row) {
    XyChart& c = m_chart;
    tCursordata& cursor = c.xyCursor;
    if (cursor.mode == 0) {
        cursor.mode = 1;
        // The first click only turns the cursor on and asks for no redraw.
        return false;
    }
    // After two fixed values, the next click clears both, so s[1] is filled again.
    if (cursor.sindex >= 2) {
        cursor.sindex = 0;
        cursor.s = {};
    }
    column = std::clamp(column, c.Startx, std::max(c.Startx, c.Stoppx));
    row = std::clamp(row, c.Starty, std::max(c.Starty, c.Stoppy));
    ++cursor.sindex;
    // Stores an x value in mode 1 and a y value in other modes, on the read-out channel's axis.
    cursor.s[cursor.sindex] = cursor.mode == 1
                                  ? xAtColumn(column)
                                  : c.GetYVvonYPixel(row, c.channelAxis(readoutChannel(c)));
    return true;
}

} // namespace z5::charts
