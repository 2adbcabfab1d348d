#pragma once

#include "charts/ChartRecords.h"

#include <cstddef>
#include <vector>

namespace z5::charts {

class XyChart;

struct PixelPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PixelPoint&) const = default;
};

// The points of a curve that fall into one pixel column, one after the other: the rows of the
// first and last point and the extreme rows, `low` being the smallest row (highest value).
// Points whose x or y is not finite (NaN, infinite) have no place on the chart: they are left
// out, and the line breaks there.
struct ColumnSpan {
    int x = 0;
    int first = 0;
    int last = 0;
    int low = 0;
    int high = 0;
    bool lowFirst = true; // the point at `low` came before the one at `high`
    bool joined = true;   // the line comes from the previous span (false after a break)
};

// How many points of a column the polyline keeps.
enum class Decimation {
    // Per pixel column the first, lowest, highest and last point, in their order: the
    // polyline covers exactly the pixels of the full one with at most four points a column.
    MinMaxPerColumn,
    // Every point (the reference the decimated picture is compared with).
    None,
};

// The column spans of a curve against y axis `axis`, from the last point at or below the x
// axis' lower end; none when no point after the first lies above it. `out` is reused.
void curveColumns(XyChart& chart, const tdata& curve, int axis, std::vector<ColumnSpan>& out);
// The same over all points of a reference-limit curve, from its first point.
void limitColumns(XyChart& chart, const tdata& curve, int axis, std::vector<ColumnSpan>& out);

// Indices into a polyline's points at which a new piece begins after a break.
using PolylineBreaks = std::vector<std::size_t>;

// The pixel polyline of a curve (same start rule and breaks as curveColumns). `out` is reused;
// `breaks`, when given, receives where the pieces after a break begin.
void curvePolyline(XyChart& chart, const tdata& curve, int axis, Decimation decimation,
                   std::vector<PixelPoint>& out, PolylineBreaks* breaks = nullptr);

// The polyline through the columns' first, extreme and last points.
void columnPolyline(const std::vector<ColumnSpan>& columns, std::vector<PixelPoint>& out,
                    PolylineBreaks* breaks = nullptr);

// A bar of the bar chart: the stem from the frame's bottom to `top`, labelled with `value`.
struct BarStem {
    PixelPoint top;
    float value = 0.0f;
};

// Bar-chart stems: one per pixel column, at the column's highest value (finite points only).
std::vector<BarStem> curveStems(XyChart& chart, const tdata& curve, int axis);

} // namespace z5::charts
