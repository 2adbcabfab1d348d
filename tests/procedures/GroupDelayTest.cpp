// Group delay from a phase curve, against textbook delays.

#include "procedures/GroupDelay.h"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>

using namespace z5;

namespace {

constexpr double kPi = std::numbers::pi;

// A phase curve in degrees, wrapped into -180..180 as the analysis reports it, on a
// logarithmic grid of `perDecade` points from 20 Hz to 20 kHz.
std::unique_ptr<core::TDatentyp> phaseCurve(double (*phaseDeg)(double f), int perDecade) {
    auto curve = std::make_unique<core::TDatentyp>();
    std::uint32_t n = 0;
    for (double f = 20.0; f <= 20000.0; f *= std::pow(10.0, 1.0 / perDecade)) {
        const double wrapped = std::remainder(phaseDeg(f), 360.0);
        curve->xx[n] = static_cast<float>(f);
        curve->yy[n] = static_cast<float>(wrapped);
        ++n;
    }
    curve->eintraege = n;
    return curve;
}

// Second-order Butterworth low-pass at 1 kHz: H = 1 / (1 + s/(Q w0) + s^2/w0^2).
constexpr double kF0 = 1000.0;
constexpr double kQ = std::numbers::sqrt2 / 2;
double lowPassPhase(double f) {
    const double x = f / kF0;
    return std::arg(1.0 / std::complex<double>(1 - x * x, x / kQ)) * 180 / kPi;
}
// Its group delay, -dphi/dw, in ms.
double lowPassDelayMs(double f) {
    const double w0 = 2 * kPi * kF0;
    const double x = f / kF0;
    return 1000.0 * (1 + x * x) / (kQ * w0) / (std::pow(1 - x * x, 2) + std::pow(x / kQ, 2));
}

// One millisecond of pure delay: a phase of -360 f tau that wraps every 1000 Hz.
double delayPhase(double f) {
    return -360.0 * f * 1e-3;
}

TEST(GroupDelay, SecondOrderLowPassFollowsItsAnalyticDelay) {
    const auto phase = phaseCurve(lowPassPhase, 30);
    auto delayCurve = std::make_unique<core::TDatentyp>(); // 2 MiB: not on the stack
    core::TDatentyp& delay = *delayCurve;
    procedures::groupDelay(*phase, delay);
    ASSERT_EQ(delay.eintraege, phase->eintraege - 1) << "one point per pair of phase points";
    EXPECT_EQ(delay.bEinheitIndex, 16);
    for (std::uint32_t k = 0; k < delay.eintraege; ++k) {
        EXPECT_FLOAT_EQ(delay.xx[k], (phase->xx[k] + phase->xx[k + 1]) / 2) << "mid frequency";
        const double expected = lowPassDelayMs(delay.xx[k]);
        EXPECT_NEAR(delay.yy[k], expected, 0.02 * expected) << delay.xx[k] << " Hz";
    }
}

// The phase of a delay wraps from -180 to +180 again and again: no spike at any wrap, one
// millisecond wherever the grid can show it (points closer than 500 Hz).
TEST(GroupDelay, PhaseWrapsGiveNoSpike) {
    const auto phase = phaseCurve(delayPhase, 30);
    auto delayCurve = std::make_unique<core::TDatentyp>(); // 2 MiB: not on the stack
    core::TDatentyp& delay = *delayCurve;
    procedures::groupDelay(*phase, delay);
    int checked = 0;
    for (std::uint32_t k = 0; k < delay.eintraege; ++k) {
        const double df = phase->xx[k + 1] - phase->xx[k];
        if (df < 500.0) {
            EXPECT_NEAR(delay.yy[k], 1.0, 0.01) << delay.xx[k] << " Hz";
            ++checked;
        }
    }
    EXPECT_GT(checked, 70);
}

TEST(GroupDelay, FewerThanTwoPointsGiveNone) {
    auto phase = std::make_unique<core::TDatentyp>();
    phase->xx[0] = 100.0f;
    phase->yy[0] = 10.0f;
    phase->eintraege = 1;
    auto delay = std::make_unique<core::TDatentyp>();
    delay->eintraege = 5;
    procedures::groupDelay(*phase, *delay);
    EXPECT_EQ(delay->eintraege, 0u);
}

} // namespace
