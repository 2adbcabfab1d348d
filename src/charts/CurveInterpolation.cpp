/*
 * Interpolates linearly on a measured curve or a chart channel through one shared routine. The two
 * variants differ only in what they return outside the curve. A linear scan finds the first point
 * whose searched coordinate reaches the value, x in mode 0 and y otherwise, and uses the line
 * through that point and its predecessor. Other modes invert that line.
 */
#include "charts/CurveInterpolation.h"

#include <algorithm>
#include <cstdint>

namespace z5::charts {

namespace {

// Slope used when both points share one x.
constexpr double kVerticalSlope = 1e-8;

struct Line {
    double m;
    double b;
};

// `calc_gerade`: the line through (xa, ya) and (xb, yb).
Line calc_gerade(double xa, double ya, double xb, double yb) {
    // Equal x values take a tiny slope instead of dividing by zero.
    const double m = xa == xb ? kVerticalSlope : (yb - ya) / (xb - xa);
    return {m, yb - xb * m};
}

enum class Outside { Zero, CursorVariant };

float interpolate(const tdataxy& x, const tdataxy& y, std::uint32_t count, int mode, float value,
                  Outside outside) {
    const float beyond = outside == Outside::Zero ? 0.0f : kNoCursorValue;
    count = std::min(count, kChartPoints);
    // Fewer than two points give 0 in both variants, even the cursor one.
    if (count < 2) {
        return 0.0f;
    }
    if (mode == 0 && value < 0.0f) {
        return beyond;
    }
    const tdataxy& searched = mode == 0 ? x : y;
    std::uint32_t i = 1;
    // The scan expects the searched coordinate to be ascending; i ends one past the first point at
    // or above value.
    while (i <= count && searched[i - 1] < value) {
        ++i;
    }
    if (i > count) {
        return beyond;
    }
    if (i >= 2) {
        const Line line = calc_gerade(x[i - 2], y[i - 2], x[i - 1], y[i - 1]);
        // In mode 0 this is y = m*x + b; otherwise x is solved as (value - b) / m.
        return static_cast<float>(mode == 0 ? line.m * value + line.b : (value - line.b) / line.m);
    }
    if (outside == Outside::Zero) {
        // i == 1 means the first point already reaches the value, so the first y is used.
        return value >= x[0] ? y[0] : 0.0f;
    }
    return value <= x[0] ? y[0] : 0.0f;
}

} // namespace

float GetyValuex(const TMessdatentyp& curve, int mode, float value) {
    return interpolate(curve.x, curve.y, curve.eintraege, mode, value, Outside::Zero);
}

float GetyValuexTDATA(const tdata& curve, int mode, float value) {
    return interpolate(curve.DATAx, curve.DATAy, curve.DATAxCount, mode, value,
                       Outside::CursorVariant);
}

} // namespace z5::charts
