// Fractional-octave smoothing against averages computed here from the curves' formulas.

#include "charts/Smoothing.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace z5::charts;

namespace {

// Power of a flat 0 dB line with a +10 dB resonance of quality 5 at f0: 1 + 9 |H|^2 with
// |H|^2 = 1 / (1 + Q^2 (f/f0 - f0/f)^2).
double resonancePower(double f, double f0) {
    const double detune = 5.0 * (f / f0 - f0 / f);
    return 1.0 + 9.0 / (1.0 + detune * detune);
}

// The power average of the resonance over [low, high), as the integral over f (the points lie
// evenly in f) by the trapezoid rule on a fine grid.
double bandAverageDb(double low, double high, double f0) {
    constexpr int kSteps = 20000;
    const double step = (high - low) / kSteps;
    double sum = 0.0;
    for (int i = 0; i <= kSteps; ++i) {
        const double w = (i == 0 || i == kSteps) ? 0.5 : 1.0;
        sum += w * resonancePower(low + i * step, f0);
    }
    return 10.0 * std::log10(sum * step / (high - low));
}

struct Curve {
    std::vector<float> x;
    std::vector<float> y;
};

// An FFT-like grid: every `step` Hz from `from` to `to`.
Curve linearGrid(double from, double to, double step) {
    Curve c;
    for (double f = from; f <= to; f += step) {
        c.x.push_back(static_cast<float>(f));
        c.y.push_back(0.0f);
    }
    return c;
}

} // namespace

TEST(Smoothing, ResonanceReadsTheThirdOctavePowerAverageOfEachBandWhereverItFalls) {
    const double half = std::pow(2.0, 1.0 / 6.0);
    for (const double f0 : {1000.0, 1061.0, 1122.0, 1189.0}) {
        SCOPED_TRACE(f0);
        Curve c = linearGrid(20.0, 20000.0, 1.0);
        for (std::size_t i = 0; i < c.x.size(); ++i) {
            c.y[i] = static_cast<float>(10.0 * std::log10(resonancePower(c.x[i], f0)));
        }
        std::vector<float> x;
        std::vector<float> y;
        ASSERT_EQ(smoothOctaveBands(c.x, c.y, 3, BandAverage::Power, x, y),
                  SmoothingStatus::Smoothed);
        double peak = -100.0;
        for (std::size_t i = 1; i + 1 < x.size(); ++i) {
            if (x[i] < 100.0f) {
                continue; // a few points per band down there: the grid, not the formula
            }
            EXPECT_NEAR(y[i], bandAverageDb(x[i] / half, x[i] * half, f0), 0.2) << x[i] << " Hz";
            peak = std::max(peak, static_cast<double>(y[i]));
        }
        // A band's share of the +10 dB (7.9 .. 8.8 dB here), not the +4.4 .. +6.7 dB that a few
        // samples per band would read.
        EXPECT_GT(peak, 7.5);
        EXPECT_LT(peak, 10.0);
    }
}

// A single-FFT noise spectrum (each bin's power exponentially distributed about its mean)
// smoothed 1/6 octave comes out at the mean power; averaging the dB values would read it
// 2.5 dB low.
TEST(Smoothing, NoiseSpectrumIsFlatAtItsMeanPower) {
    std::mt19937_64 random(7);
    std::exponential_distribution<double> power(1.0);
    Curve c = linearGrid(20.0, 20000.0, 0.5);
    for (float& level : c.y) {
        level = static_cast<float>(10.0 * std::log10(power(random)) - 60.0);
    }
    std::vector<float> x;
    std::vector<float> y;
    ASSERT_EQ(smoothOctaveBands(c.x, c.y, 6, BandAverage::Power, x, y), SmoothingStatus::Smoothed);
    int checked = 0;
    for (std::size_t i = 1; i + 1 < x.size(); ++i) {
        const double points = x[i] * (std::pow(2.0, 1.0 / 12.0) - std::pow(2.0, -1.0 / 12.0)) / 0.5;
        if (points < 2000) {
            continue;
        }
        EXPECT_NEAR(y[i], -60.0, 0.2) << x[i] << " Hz";
        ++checked;
    }
    EXPECT_GE(checked, 5);
}

TEST(Smoothing, EndPointsStayAndBandsStayInsideTheData) {
    Curve c = linearGrid(20.0, 20000.0, 1.0);
    for (std::size_t i = 0; i < c.x.size(); ++i) {
        c.y[i] = static_cast<float>(i % 7);
    }
    std::vector<float> x;
    std::vector<float> y;
    ASSERT_EQ(smoothOctaveBands(c.x, c.y, 3, BandAverage::Plain, x, y), SmoothingStatus::Smoothed);
    EXPECT_EQ(x.front(), c.x.front());
    EXPECT_EQ(y.front(), c.y.front());
    EXPECT_EQ(x.back(), c.x.back());
    EXPECT_EQ(y.back(), c.y.back());
    for (std::size_t i = 1; i < x.size(); ++i) {
        ASSERT_GT(x[i], x[i - 1]) << "ascending";
    }
    // Bands of 1/3 octave from 20 Hz: the centres step by 2^(1/3).
    EXPECT_NEAR(x[1], 20.0 * std::pow(2.0, 1.0 / 3.0), 1e-3);
    EXPECT_NEAR(x[2] / x[1], std::pow(2.0, 1.0 / 3.0), 1e-5);
}

TEST(Smoothing, ShortAndImpossibleCurves) {
    std::vector<float> x;
    std::vector<float> y;
    const std::vector<float> oneX{1000.0f};
    const std::vector<float> oneY{90.0f};
    EXPECT_EQ(smoothOctaveBands(oneX, oneY, 3, BandAverage::Power, x, y),
              SmoothingStatus::Unchanged);
    EXPECT_EQ(x, oneX);
    EXPECT_EQ(y, oneY) << "no made-up levels";

    const std::vector<float> zeroX{0.0f, 10.0f, 100.0f, 1000.0f};
    const std::vector<float> zeroY{1.0f, 2.0f, 3.0f, 4.0f};
    EXPECT_EQ(smoothOctaveBands(zeroX, zeroY, 3, BandAverage::Power, x, y),
              SmoothingStatus::NotPositive);
    EXPECT_EQ(y, zeroY);

    const std::vector<float> none;
    EXPECT_EQ(smoothOctaveBands(none, none, 3, BandAverage::Power, x, y),
              SmoothingStatus::Unchanged);
    EXPECT_TRUE(x.empty());
}

TEST(Smoothing, PhaseAveragesAsAnglesAndClearedPointsTakeNoPart) {
    Curve c = linearGrid(100.0, 10000.0, 1.0);
    for (std::size_t i = 0; i < c.y.size(); ++i) {
        c.y[i] = (i % 2 == 0) ? 179.0f : -179.0f; // about the wrap: the mean is 180, not 0
    }
    std::vector<float> x;
    std::vector<float> y;
    ASSERT_EQ(smoothOctaveBands(c.x, c.y, 6, BandAverage::Circular, x, y),
              SmoothingStatus::Smoothed);
    for (std::size_t i = 1; i + 1 < y.size(); ++i) {
        EXPECT_NEAR(std::abs(y[i]), 180.0, 0.1) << x[i]; // odd counts: within 0.1°
    }

    for (std::size_t i = 0; i < c.y.size(); ++i) {
        c.y[i] = (i % 3 == 0) ? -1000.0f : -40.0f; // a peak-hold curve with cleared points
    }
    ASSERT_EQ(smoothOctaveBands(c.x, c.y, 6, BandAverage::Power, x, y), SmoothingStatus::Smoothed);
    for (std::size_t i = 1; i + 1 < y.size(); ++i) {
        EXPECT_NEAR(y[i], -40.0, 1e-4) << x[i];
    }
}

TEST(Smoothing, BoxItemsAndUnits) {
    EXPECT_EQ(smoothingDivisor(0), 0);
    EXPECT_EQ(smoothingDivisor(1), 3);
    EXPECT_EQ(smoothingDivisor(6), 32);
    EXPECT_EQ(smoothingDivisor(7), 0);
    EXPECT_EQ(bandAverageOfUnit("A(SPL)/dB"), BandAverage::Power);
    EXPECT_EQ(bandAverageOfUnit("dBV"), BandAverage::Power);
    EXPECT_EQ(bandAverageOfUnit("Z/Ohm"), BandAverage::Plain);
    EXPECT_EQ(bandAverageOfUnit("Phi/°"), BandAverage::Circular);
}
