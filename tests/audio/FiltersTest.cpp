#include "audio/dsp/Filters.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace z5::audio::dsp {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kMinus3dB = -3.0103; // 20·log10(1/√2)

// Gain in dB of a filter for a steady sine of f Hz: the filter runs 0.2 s to settle (the
// slowest case here, a band-pass with Q 10 at 1 kHz, decays with τ = Q/(π·fm) ≈ 3 ms), then
// the amplitude is the least-squares fit of sin/cos over the next second. The fit is exact for
// any number of periods, so no window or integer period count is needed.
double sineGainDb(const IIRType& c, bool secondOrder, std::uint8_t passes, double f, double rate) {
    const auto settle = static_cast<std::size_t>(0.2 * rate);
    const auto span = static_cast<std::size_t>(rate);
    const std::size_t n = settle + span;
    std::vector<float> x(n);
    std::vector<float> y(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = static_cast<float>(std::sin(2.0 * kPi * f * static_cast<double>(i) / rate));
    }
    if (secondOrder) {
        IIR2Ord_Filter(passes, c, x, y, n);
    } else {
        IIR1Ord_Filter(passes, c, x, y, n);
    }
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (std::size_t i = settle; i < n; ++i) {
        const double w = 2.0 * kPi * f * static_cast<double>(i) / rate;
        const double s = std::sin(w);
        const double co = std::cos(w);
        ss += s * s;
        sc += s * co;
        cc += co * co;
        ys += y[i] * s;
        yc += y[i] * co;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det;
    const double b = (yc * ss - ys * sc) / det;
    return 20.0 * std::log10(std::hypot(a, b));
}

// Magnitude in dB of the bilinear first-order section with prewarped corner fc.
double firstOrderDb(bool hp, double fc, double f, double rate) {
    const double w = std::tan(kPi * f / rate) / std::tan(kPi * fc / rate);
    const double mag = (hp ? w : 1.0) / std::sqrt(1.0 + w * w);
    return 20.0 * std::log10(mag);
}

TEST(FiltersFirstOrder, CornerIsMinus3dBPerPass) {
    struct Case {
        bool hp;
        double fc;
        double rate;
        std::uint8_t passes;
    };
    const Case cases[] = {
        {false, 100.0, 48000.0, 1},   {false, 1000.0, 44100.0, 1}, {false, 2500.0, 96000.0, 2},
        {true, 100.0, 48000.0, 1},    {true, 1000.0, 44100.0, 1},  {true, 40.0, 48000.0, 3},
        {false, 15000.0, 48000.0, 1}, // near Nyquist: prewarping keeps the corner exact
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(testing::Message() << (tc.hp ? "HP " : "LP ") << tc.fc << " Hz at " << tc.rate
                                        << " Hz, passes " << int(tc.passes));
        const auto c = CalcIIR1_TP_HP(static_cast<float>(tc.fc), static_cast<float>(tc.rate),
                                      tc.passes, tc.hp);
        // 0.01 dB: single-precision coefficients and samples, nothing else approximates.
        EXPECT_NEAR(sineGainDb(c, false, tc.passes, tc.fc, tc.rate), kMinus3dB * tc.passes, 0.01);
    }
}

TEST(FiltersFirstOrder, SlopeIs6dBPerOctaveAwayFromCorner) {
    struct Case {
        bool hp;
        double fc;
        double f; // measured at f and 2·f
    };
    constexpr double kRate = 48000.0;
    // Low-pass four octaves above its corner, high-pass five octaves below.
    const Case cases[] = {{false, 100.0, 1600.0}, {true, 1600.0, 50.0}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(testing::Message() << (tc.hp ? "HP " : "LP ") << tc.fc << " Hz");
        const auto c =
            CalcIIR1_TP_HP(static_cast<float>(tc.fc), static_cast<float>(kRate), 1, tc.hp);
        const double g1 = sineGainDb(c, false, 1, tc.f, kRate);
        const double g2 = sineGainDb(c, false, 1, 2.0 * tc.f, kRate);
        // Exact bilinear response within 0.01 dB.
        EXPECT_NEAR(g1, firstOrderDb(tc.hp, tc.fc, tc.f, kRate), 0.01);
        EXPECT_NEAR(g2, firstOrderDb(tc.hp, tc.fc, 2.0 * tc.f, kRate), 0.01);
        // The asymptote is 6.02 dB per octave; at 1/16 of the distance to the corner the first
        // order term and the frequency warping of the bilinear transform (0.1 dB at 3.2 kHz)
        // leave it within 0.15 dB.
        EXPECT_NEAR(g2 - g1, tc.hp ? 6.02 : -6.02, 0.15);
    }
}

TEST(FiltersBandpass, EdgesWhereTheAnalogueBandPutsThemUpToNyquist) {
    struct Case {
        double fm;
        double Q;
        double rate;
        std::uint8_t passes;
    };
    const Case cases[] = {
        {1000.0, 2.0, 48000.0, 1},   {1000.0, 10.0, 48000.0, 1},  {250.0, 5.0, 44100.0, 2},
        {12000.0, 12.0, 48000.0, 1}, {16600.0, 12.0, 48000.0, 1}, {19500.0, 12.0, 44100.0, 1},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(testing::Message()
                     << tc.fm << " Hz, Q " << tc.Q << ", passes " << int(tc.passes));
        const auto c = CalcIIRBandpass(static_cast<float>(tc.Q), static_cast<float>(tc.fm),
                                       static_cast<float>(tc.rate));
        // The -3 dB points of the analogue band s/Q / (s² + s/Q + 1), scaled to fm:
        // f = fm·(sqrt(1 + 1/4Q²) ∓ 1/2Q), so f2 - f1 = fm/Q and f1·f2 = fm².
        const double half = 1.0 / (2.0 * tc.Q);
        const double root = std::sqrt(1.0 + half * half);
        const double f1 = tc.fm * (root - half);
        const double f2 = tc.fm * (root + half);
        // One pass halves the power at the edges; each further pass adds the same.
        EXPECT_NEAR(sineGainDb(c, true, tc.passes, f1, tc.rate), kMinus3dB * tc.passes, 0.02);
        EXPECT_NEAR(sineGainDb(c, true, tc.passes, f2, tc.rate), kMinus3dB * tc.passes, 0.02);
        // Unity gain at the centre of the band; at fm itself within a few hundredths, near
        // Nyquist a little less (-0.13 dB at 19.5 kHz of 44.1 kHz, Q 12).
        const double centre =
            tc.rate / kPi *
            std::atan(std::sqrt(std::tan(kPi * f1 / tc.rate) * std::tan(kPi * f2 / tc.rate)));
        EXPECT_NEAR(sineGainDb(c, true, tc.passes, centre, tc.rate), 0.0, 0.01);
        EXPECT_NEAR(sineGainDb(c, true, tc.passes, tc.fm, tc.rate), 0.0,
                    tc.fm < tc.rate / 4 ? 0.03 : 0.2);
        // And the response falls on both sides of the band.
        EXPECT_LT(sineGainDb(c, true, 1, tc.fm / 4.0, tc.rate), -6.0);
        if (tc.fm * 4.0 < 0.49 * tc.rate) {
            EXPECT_LT(sineGainDb(c, true, 1, tc.fm * 4.0, tc.rate), -6.0);
        }
    }
}

TEST(FiltersDesign, InvalidParametersGiveNoCoefficients) {
    const auto isZero = [](const IIRType& c) {
        return c.a0 == 0.0f && c.a1 == 0.0f && c.a2 == 0.0f && c.b1 == 0.0f && c.b2 == 0.0f;
    };
    EXPECT_TRUE(isZero(CalcIIR1_TP_HP(0.0f, 48000.0f, 1, false)));
    EXPECT_TRUE(isZero(CalcIIR1_TP_HP(-10.0f, 48000.0f, 1, true)));
    EXPECT_TRUE(isZero(CalcIIR1_TP_HP(1000.0f, 0.0f, 1, false)));
    EXPECT_TRUE(isZero(CalcIIRBandpass(0.0f, 1000.0f, 48000.0f)));
    EXPECT_TRUE(isZero(CalcIIRBandpass(2.0f, 0.0f, 48000.0f)));

    const auto lp = CalcIIR1_TP_HP(1000.0f, 48000.0f, 1, false);
    EXPECT_EQ(lp.a1, lp.a0);
    EXPECT_EQ(lp.a2, 0.0f);
    EXPECT_EQ(lp.b2, 0.0f);
    const auto hp = CalcIIR1_TP_HP(1000.0f, 48000.0f, 1, true);
    EXPECT_EQ(hp.a1, -hp.a0);
    EXPECT_EQ(hp.b1, lp.b1);
}

TEST(FiltersPasses, InputHoldsTheInputOfTheLastPass) {
    constexpr std::size_t kN = 64;
    std::vector<float> x(kN, 0.0f);
    x[0] = 1.0f; // impulse
    std::vector<float> y(kN, 0.0f);
    const auto c = CalcIIR1_TP_HP(1000.0f, 48000.0f, 2, false);

    std::vector<float> x1 = x;
    std::vector<float> once(kN, 0.0f);
    IIR1Ord_Filter(1, c, x1, once, kN);
    std::vector<float> twice(kN, 0.0f);
    std::vector<float> x2 = once;
    IIR1Ord_Filter(1, c, x2, twice, kN);

    IIR1Ord_Filter(2, c, x, y, kN);
    EXPECT_EQ(x, once);
    EXPECT_EQ(y, twice);

    // Second order likewise; n beyond the spans is cut at the shorter one.
    const auto bp = CalcIIRBandpass(2.0f, 1000.0f, 48000.0f);
    std::vector<float> bx(kN, 0.0f);
    bx[0] = 1.0f;
    std::vector<float> by(kN / 2, 0.0f);
    IIR2Ord_Filter(2, bp, bx, by, kN);
    EXPECT_NE(bx[1], 0.0f); // holds the first pass's output now
    EXPECT_EQ(bx[kN / 2], 0.0f);
}

} // namespace
} // namespace z5::audio::dsp
