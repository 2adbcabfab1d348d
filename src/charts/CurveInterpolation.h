#pragma once

#include "charts/ChartRecords.h"

namespace z5::charts {

// What the cursor variant returns for a value outside the curve.
inline constexpr float kNoCursorValue = 99999.0f;

// `GetyValuex`: with mode 0 the curve's y at x = value, with any other mode its x at
// y = value, on the straight line through the two points around it. 0 for a curve of fewer
// than 2 points, a value beyond the last point, and (mode 0) a negative value.
float GetyValuex(const TMessdatentyp& curve, int mode, float value);

// `GetyValuexTDATA`: the same on a chart channel for the cursor read-out, which shows
// kNoCursorValue beyond the last point or (mode 0) for a negative value, and the first y
// when the first point already reaches the value at or before the first x.
float GetyValuexTDATA(const tdata& curve, int mode, float value);

} // namespace z5::charts
