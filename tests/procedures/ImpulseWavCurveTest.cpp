/*
 * Tests the conversion between float audio samples and impulse curves: impulseCurveFromSamples
 * fills x with each sample's time in ms and y with the sample times 100, impulseCurveRate reads
 * the sample rate back from the x axis, and impulseCurveSamples turns y back into samples. Values
 * are checked exactly where binary fractions allow, round trips bit-exact or within one float
 * step, and rate recovery must refuse axes that do not grow.
 */
#include "procedures/ImpulseWavCurve.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <vector>

namespace {

using z5::procedures::impulseCurveFromSamples;
using z5::procedures::impulseCurveRate;
using z5::procedures::impulseCurveSamples;

// Each test runs at both rates, so rounding of the time axis is checked for a rate that 1000 ms
// divides evenly (48000) and one it does not (44100).
constexpr int kRates[] = {44100, 48000};

// A room-like impulse: a 1 kHz tone decaying by 60 dB in 0.3 s, 0.9 of full scale at first.
std::vector<float> decayingTone(int rate, std::size_t n) {
    std::vector<float> s(n);
    // e^(-k * 0.3) = 1 / 1000 for k = ln(1000) / 0.3, so the amplitude falls by a factor of 1000,
    // i.e. 60 dB, over 0.3 s.
    const double decayPerSecond = std::log(1000.0) / 0.3;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        s[i] = static_cast<float>(0.9 * std::exp(-decayPerSecond * t) *
                                  std::cos(2 * std::numbers::pi * 1000.0 * t));
    }
    return s;
}

// Both vectors are sized to the sample count before impulseCurveFromSamples fills them.
struct Curve {
    explicit Curve(std::size_t n) : x(n), y(n) {}
    std::vector<float> x;
    std::vector<float> y;
};

Curve curveOf(const std::vector<float>& samples, int rate) {
    Curve c(samples.size());
    impulseCurveFromSamples(samples, rate, c.x, c.y);
    return c;
}

} // namespace

TEST(ImpulseWavCurve, CurveHoldsTimeInMsAndPercentOfFullScale) {
    for (const int rate : kRates) {
        SCOPED_TRACE(rate);
        // 0.5, -0.25 and 1.0 are exact binary fractions, so times 100 they give exactly 50, -25
        // and 100 and EXPECT_EQ can compare without tolerance.
        const std::vector<float> samples = {0.5f, -0.25f, 1.0f, 0.0f};
        const Curve c = curveOf(samples, rate);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // x[i] = i / rate s, to the float nearest the exact value.
            EXPECT_EQ(c.x[i], static_cast<float>(1000.0 * static_cast<double>(i) / rate)) << i;
        }
        EXPECT_EQ(c.y[0], 50.0f);
        EXPECT_EQ(c.y[1], -25.0f);
        EXPECT_EQ(c.y[2], 100.0f) << "full scale is 100 %";
        EXPECT_EQ(impulseCurveRate(c.x), rate);
    }
}

TEST(ImpulseWavCurve, ImportedCurveGoesBackBitExact) {
    for (const int rate : kRates) {
        SCOPED_TRACE(rate);
        // Five seconds: the rate comes back exactly from 240000 float time values.
        const std::size_t n = static_cast<std::size_t>(rate) * 5;
        const std::vector<float> samples = decayingTone(rate, n);
        const Curve imported = curveOf(samples, rate);

        const std::optional<int> back = impulseCurveRate(imported.x);
        // ASSERT rather than EXPECT, because *back is dereferenced just below.
        ASSERT_EQ(back, rate);
        const std::vector<float> written = impulseCurveSamples(imported.y);
        const Curve again = curveOf(written, *back);
        EXPECT_EQ(again.x, imported.x);
        // The curve is a fixed point of the round trip even where single samples are not:
        // converting the written samples again must reproduce both axes exactly.
        EXPECT_EQ(again.y, imported.y) << "samples -> curve -> samples -> curve";

        // Each sample itself within one float step: x 100 maps some neighbours to one float.
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_TRUE(written[i] == samples[i] ||
                        std::nextafter(samples[i], written[i]) == written[i])
                << i;
        }
    }
}

TEST(ImpulseWavCurve, SixteenBitSamplesRoundTripExactly) {
    // Every value a 16-bit file holds, k / 32768: x 100 needs at most 22 bits.
    std::vector<float> samples;
    // All 65536 values from -1 up to 32767 / 32768; the whole vector must come back equal, element
    // by element.
    for (int k = -32768; k <= 32767; ++k) {
        samples.push_back(static_cast<float>(k) / 32768.0f);
    }
    for (const int rate : kRates) {
        SCOPED_TRACE(rate);
        const Curve c = curveOf(samples, rate);
        EXPECT_EQ(impulseCurveSamples(c.y), samples);
    }
}

TEST(ImpulseWavCurve, MeasuredCurveWithinOneFloatStep) {
    // The fixed seed keeps the 100000 random percentages the same on every run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> percent(-100.0f, 100.0f);
    std::vector<float> y(100000);
    for (float& v : y) {
        v = percent(random);
    }
    // Here the direction is curve to samples to curve, the reverse of
    // ImportedCurveGoesBackBitExact.
    const std::vector<float> samples = impulseCurveSamples(y);
    Curve back(y.size());
    impulseCurveFromSamples(samples, 48000, back.x, back.y);
    for (std::size_t i = 0; i < y.size(); ++i) {
        ASSERT_TRUE(back.y[i] == y[i] || std::nextafter(y[i], back.y[i]) == back.y[i])
            << i << ": " << y[i] << " came back as " << back.y[i];
        // |y / 100 - sample| within half a float step of the sample.
        ASSERT_NEAR(samples[i], y[i] / 100.0, std::abs(samples[i]) * 6e-8) << i;
    }
}

TEST(ImpulseWavCurve, RateNeedsAGrowingAxis) {
    const std::vector<float> none;
    const std::vector<float> one = {0.0f};
    const std::vector<float> flat = {1.0f, 1.0f, 1.0f};
    const std::vector<float> falling = {2.0f, 1.0f};
    // Empty and single-point axes have no spacing, a flat axis a zero step and a falling one a
    // negative step; each yields nullopt.
    EXPECT_EQ(impulseCurveRate(none), std::nullopt);
    EXPECT_EQ(impulseCurveRate(one), std::nullopt);
    EXPECT_EQ(impulseCurveRate(flat), std::nullopt);
    EXPECT_EQ(impulseCurveRate(falling), std::nullopt);
    const std::vector<float> oneMs = {0.0f, 1.0f};
    // One step of 1 ms between points gives 1000 samples per second.
    EXPECT_EQ(impulseCurveRate(oneMs), 1000);
}
