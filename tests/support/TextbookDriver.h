#pragma once

// The moving-coil driver of the textbooks, for tests that compare a measurement with it: on
// an infinite baffle, from its small-signal parameters.

#include "audio/device/bench/BenchSetup.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace z5::test {

// On-axis pressure (Pa) per volt at the terminals at r metres: the voice coil Re + jwLe drives
// the mechanical resonance Rms + jwMms + 1/(jwCms) through Bl, and a piston small against the
// wavelength radiates p = jw rho Sd v / (2 pi r) into half space (rho = 1.204 kg/m^3). Cms,
// Rms and Bl follow from fs, Qms and Qes: Cms = 1/(ws^2 Mms), Rms = ws Mms / Qms,
// Bl^2 = ws Mms Re / Qes.
// The complex pressure per volt, without the time of flight r / c.
inline std::complex<double> pressureResponse(const audio::bench::DriverParameters& d, double f,
                                             double r) {
    using Complex = std::complex<double>;
    constexpr double kPi = std::numbers::pi;
    constexpr double kAirDensity = 1.204;
    const double w = 2 * kPi * f;
    const double ws = 2 * kPi * d.fs;
    const double cms = 1.0 / (ws * ws * d.Mms);
    const double rms = ws * d.Mms / d.Qms;
    const double blSquared = ws * d.Mms * d.Re / d.Qes;
    const Complex zm(rms, w * d.Mms - 1.0 / (w * cms));
    const Complex ze(d.Re, w * d.Le);
    const Complex velocity = std::sqrt(blSquared) / (ze * zm + blSquared);
    return Complex(0, w * kAirDensity * d.Sd / (2 * kPi * r)) * velocity;
}

inline double pressurePerVolt(const audio::bench::DriverParameters& d, double f, double r) {
    return std::abs(pressureResponse(d, f, r));
}

// The mean of |H|^2 in dB over the band of centre fm: bands are 1 + 1/Q apart and each reaches
// halfway (geometrically) to its neighbours. Midpoint rule, fine enough for 48 dB/octave.
template <typename Power> double bandMeanDb(const Power& power, double fm, double Q) {
    const double half = std::sqrt(1.0 + 1.0 / Q);
    const double low = fm / half;
    const double high = fm * half;
    constexpr int kSteps = 400;
    double sum = 0.0;
    for (int i = 0; i < kSteps; ++i) {
        sum += power(low + (high - low) * (i + 0.5) / kSteps);
    }
    return 10.0 * std::log10(sum / kSteps);
}

} // namespace z5::test
