/*
 * Reads a chart channel's values under the mouse cursor and builds the read-out line. channelYAtX
 * binary-searches the x array, so it expects DATAx ascending. It then interpolates linearly in
 * axis position, which is log10 x on a logarithmic axis. channelXAtY scans every neighbouring pair
 * for a crossing of y and keeps the crossing nearest the mouse's x. Both read at most kChartPoints
 * points and skip points that are not finite or, on a log axis, not positive. cursorReadoutText
 * joins two optional values and prints "-" for an empty one.
 */
#include "charts/CursorReadout.h"

#include "charts/ChartNumberText.h"

#include <algorithm>
#include <cmath>

namespace z5::charts {

namespace {

// Position along the axis: log10 on a logarithmic one.
double along(float x, bool logX) {
    return logX ? std::log10(static_cast<double>(x)) : static_cast<double>(x);
}

// Inverse of along, so a crossing found in log position maps back to a real x value.
float fromAlong(double a, bool logX) {
    return static_cast<float>(logX ? std::pow(10.0, a) : a);
}

std::uint32_t countOf(const tdata& channel) {
    // Caps the points read at kChartPoints, whatever DATAxCount holds.
    return std::min(channel.DATAxCount, kChartPoints);
}

bool usable(const tdata& c, std::uint32_t i, bool logX) {
    // On a log axis x must be positive, because log10 of 0 or a negative number is not finite.
    return std::isfinite(c.DATAx[i]) && std::isfinite(c.DATAy[i]) && (!logX || c.DATAx[i] > 0.0f);
}

std::string valueText(const std::optional<float>& value, char separator) {
    if (!value) {
        return "-";
    }
    // GetDigit picks the decimals from the value's size.
    return fixedText(*value, GetDigit(*value), separator);
}

} // namespace

std::optional<float> channelYAtX(const tdata& channel, float x, bool logX) {
    const std::uint32_t count = countOf(channel);
    if (count == 0 || !std::isfinite(x) || (logX && x <= 0.0f)) {
        return std::nullopt;
    }
    const auto begin = channel.DATAx.begin();
    const auto end = begin + count;
    // Rejecting x beyond the first and last points also guarantees lower_bound lands on a real
    // element, so i < count below.
    if (x < channel.DATAx[0] || x > channel.DATAx[count - 1]) {
        return std::nullopt;
    }
    const auto upper = std::lower_bound(begin, end, x);
    const auto i = static_cast<std::uint32_t>(upper - begin);
    // An exact hit, or x equal to the first point (i == 0), returns the stored y without
    // interpolating, so no neighbour is needed.
    if (channel.DATAx[i] == x || i == 0) {
        return std::isfinite(channel.DATAy[i]) ? std::optional<float>(channel.DATAy[i])
                                               : std::nullopt;
    }
    if (!usable(channel, i - 1, logX) || !usable(channel, i, logX)) {
        return std::nullopt;
    }
    const double a0 = along(channel.DATAx[i - 1], logX);
    const double a1 = along(channel.DATAx[i], logX);
    // Duplicate x (a1 == a0) gives t = 0, the left point's y. Example on a log axis: points at 100
    // and 1000 with y 10 and 20, x = 316.2 gives positions 2, 3 and 2.5, so t = 0.5 and y = 15.
    const double t = a1 > a0 ? (along(x, logX) - a0) / (a1 - a0) : 0.0;
    return static_cast<float>(channel.DATAy[i - 1] + t * (channel.DATAy[i] - channel.DATAy[i - 1]));
}

std::optional<float> channelXAtY(const tdata& channel, float y, float nearX, bool logX) {
    const std::uint32_t count = countOf(channel);
    if (count == 0 || !std::isfinite(y)) {
        return std::nullopt;
    }
    std::optional<float> best;
    const auto consider = [&](float candidate) {
        // Strict < keeps the first of equally near crossings.
        if (!best || std::abs(candidate - nearX) < std::abs(*best - nearX)) {
            best = candidate;
        }
    };
    // A single point has no segment, so only an exact match on y reads.
    if (count == 1 && usable(channel, 0, logX) && channel.DATAy[0] == y) {
        return channel.DATAx[0];
    }
    for (std::uint32_t i = 1; i < count; ++i) {
        if (!usable(channel, i - 1, logX) || !usable(channel, i, logX)) {
            continue;
        }
        const double y0 = channel.DATAy[i - 1];
        const double y1 = channel.DATAy[i];
        // The product is zero when an end lies exactly on y, so such a point counts as a crossing.
        if ((y0 - y) * (y1 - y) > 0.0) {
            continue; // both on the same side
        }
        // A flat segment lying on y has no single crossing and offers its left x.
        if (y0 == y1) {
            consider(channel.DATAx[i - 1]);
            continue;
        }
        const double a0 = along(channel.DATAx[i - 1], logX);
        const double a1 = along(channel.DATAx[i], logX);
        // Example: y0 = 0, y1 = 10, y = 5, positions 2 and 3 give 2.5, which is 316.2 on a log
        // axis.
        consider(fromAlong(a0 + (y - y0) / (y1 - y0) * (a1 - a0), logX));
    }
    return best;
}

std::string cursorReadoutText(const CursorReading& reading, const std::string& xUnit,
                              const std::string& yUnit, char separator) {
    std::string text = "x=" + valueText(reading.x, separator);
    // The unit follows only a real value, never "-".
    if (reading.x && !xUnit.empty()) {
        text += " " + xUnit;
    }
    text += "   y=" + valueText(reading.y, separator);
    if (reading.y && !yUnit.empty()) {
        text += " " + yUnit;
    }
    return text;
}

} // namespace z5::charts
