#pragma once

#include "charts/ChartNumberText.h"

#include <algorithm>
#include <cmath>

namespace z5::charts {

// `value` forced into low .. high (high below low counts as low).
inline int clampToRange(long value, int low, int high) {
    return static_cast<int>(std::clamp<long>(value, low, std::max(low, high)));
}

// The column of `value` on a linear x axis min .. max drawn from `startx` to `stoppx`, kept
// within them; `startx` for an empty span or a value that is no number (`GetXLIN`).
inline int linearColumn(float value, float min, float max, int startx, int stoppx) {
    const double span = double(max) - min;
    if (span == 0.0 || !std::isfinite(value)) {
        return startx;
    }
    const double offset = std::clamp((stoppx - startx) / span * (double(value) - min), -1e9, 1e9);
    return clampToRange(startx + roundHalfEven(offset), startx, stoppx);
}

// The column of `frequency` on a logarithmic x axis from `min` over `decades` decades
// (`GetXlogF`): a ratio not above zero counts as 10^-10, so such points land on the left edge;
// `startx` for min 0, no decades or a frequency that is no number.
inline int logColumn(float frequency, float min, int decades, int startx, int stoppx) {
    constexpr double kLogOfNonPositive = -10.0;
    if (min == 0.0f || decades == 0 || std::isnan(frequency)) {
        return startx;
    }
    const double ratio = double(frequency) / min;
    const double logRatio = ratio > 0.0 ? std::log10(ratio) : kLogOfNonPositive;
    const double column = (logRatio * (stoppx - startx) + double(decades) * startx) / decades;
    return clampToRange(roundHalfEven(std::clamp(column, -1e9, 1e9)), startx, stoppx);
}

} // namespace z5::charts
