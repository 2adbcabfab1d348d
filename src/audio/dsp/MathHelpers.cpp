/*
 * Small numeric helpers: dB gain on 16-bit values, a power through exp and log, a guarded log10,
 * radians to degrees, a bit test, and a line through two points shared by the float and double
 * forms.
 */
#include "audio/dsp/MathHelpers.h"

#include <algorithm>
#include <cmath>

namespace z5::audio::dsp {

namespace {

constexpr double kFlatSlope = 1e-8;

template <typename Real> void lineThroughPoints(BasicGerade<Real>& g, bool& ok) {
    const Real dx = g.x[1] - g.x[0];
    ok = std::abs(dx) > 0;
    // With equal x the slope falls back to kFlatSlope, and b still passes the line through the
    // second point.
    g.m = ok ? (g.y[1] - g.y[0]) / dx : static_cast<Real>(kFlatSlope);
    g.b = g.y[1] - g.x[1] * g.m;
}

} // namespace

std::int16_t SetWord_dB(std::uint16_t value, std::int8_t dB) {
    // nearbyint follows the current rounding mode, and clamp keeps out-of-range results inside the
    // int16 range.
    const double scaled = std::nearbyint(value * std::pow(10.0, dB / 20.0));
    return static_cast<std::int16_t>(std::clamp(scaled, -32768.0, 32767.0));
}

float bhoche(float a, float b) {
    // The substitute base keeps log away from 0.
    const float base = b == 0.0f ? 0.01f : b;
    return std::exp(a * std::log(base));
}

double log(double x, bool& ok) {
    ok = x > 0.0;
    return ok ? std::log10(x) : -10.0;
}

double bg(double x) {
    return x * 180.0 / 3.14159265358979323846;
}

bool BitCheck(std::uint8_t bit, std::uint16_t value) {
    return bit < 16 && ((value >> bit) & 1u) != 0;
}

void calc_gerade(geradentyp& g, bool& ok) {
    lineThroughPoints(g, ok);
}
void calc_gerade(geradentypDouble& g, bool& ok) {
    lineThroughPoints(g, ok);
}

} // namespace z5::audio::dsp
