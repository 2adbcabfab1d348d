#pragma once

#include <array>
#include <cstdint>

namespace z5::audio::dsp {

// Small maths of the audio engine.

// value scaled by dB, rounded (half to even): round(value * 10^(dB/20)), as a 16-bit sample.
std::int16_t SetWord_dB(std::uint16_t value, std::int8_t dB);
// b to the power a, as exp(a ln b); a base of 0 counts as 0.01.
float bhoche(float a, float b);
// log10 x with ok true; for x <= 0: -10 with ok false.
double log(double x, bool& ok);
// Radians to degrees.
double bg(double x);
// Bit `bit` (0..15) of value is set.
bool BitCheck(std::uint8_t bit, std::uint16_t value);

// A straight line through two points: y = m x + b.
template <typename Real> struct BasicGerade {
    std::array<Real, 2> x{};
    std::array<Real, 2> y{};
    Real m = 0;
    Real b = 0;
};
using geradentyp = BasicGerade<float>;
using geradentypDouble = BasicGerade<double>;

// Slope and offset of the line through the two points; with equal x ok is false and the slope
// 1e-8.
void calc_gerade(geradentyp& g, bool& ok);
void calc_gerade(geradentypDouble& g, bool& ok);

} // namespace z5::audio::dsp
