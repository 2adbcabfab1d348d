#pragma once

#include "charts/ChartRecords.h"

#include <optional>
#include <string>

// What the chart's cursor reads from a channel. Plain C++, no Qt.
namespace z5::charts {

// The channel's y at `x`: on the straight line between the two points around x, in log x on a
// logarithmic axis (the segment as drawn). Empty outside the curve, for an empty channel and
// (logarithmic) for x at or below 0.
std::optional<float> channelYAtX(const tdata& channel, float x, bool logX);

// The x at which the channel passes through `y`, rising or falling, between two neighbouring
// points (a point lying on y counts): of several crossings the one nearest `nearX` (the
// mouse's x). Empty when the curve never reaches y.
std::optional<float> channelXAtY(const tdata& channel, float y, float nearX, bool logX);

// One read-out pair; an empty value has no reading.
struct CursorReading {
    std::optional<float> x;
    std::optional<float> y;
};

// The read-out line: "x=1000 Hz   y=85.20 dB", each value with the decimals of its size
// (`GetDigit`); a value without a reading shows "-".
std::string cursorReadoutText(const CursorReading& reading, const std::string& xUnit,
                              const std::string& yUnit, char separator);

} // namespace z5::charts
