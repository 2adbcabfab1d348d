/*
 * Checks the curve lookup, unit conversion, frequency test, sorting, upper-frequency cut, acoustic
 * offset and harmonic peak search against values worked out by hand, mostly as tables of cases
 * whose last field or streamed text names the case.
 */
#include "procedures/ResponseMath.h"

#include "procedures/HarmonicSearch.h"

#include <cmath>
#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>

using namespace z5::procedures;
using z5::core::TDatentyp;

namespace {

// Appends the points in the order given, unsorted, so a test can hand a helper duplicates or a
// shuffled order.
std::unique_ptr<TDatentyp> curve(std::initializer_list<std::pair<float, float>> points) {
    auto c = TDatentyp::allocate(1);
    for (const auto& [x, y] : points) {
        c->append(x, y);
    }
    return c;
}

} // namespace

// The table expects linear interpolation between neighbours, for example x = 150 between (100, 1)
// and (200, 3) giving 2. Outside the range the nearest end value is held, and a single point
// counts as no correction at all.
TEST(ResponseMath, CorrectionLookup) {
    const auto c = curve({{100, 1}, {200, 3}, {400, -1}});
    const auto single = curve({{100, 5}});
    // Two points share x = 100, so the lookup must not divide by a zero step; below them the first
    // value, 1, is expected.
    const auto equal = curve({{100, 1}, {100, 2}, {200, 3}});
    struct Case {
        const TDatentyp* c;
        double x;
        float expected;
        const char* why;
    };
    const Case cases[] = {
        {c.get(), 150, 2.0f, "between the first two points"},
        {c.get(), 300, 1.0f, "between the last two points"},
        {c.get(), 200, 3.0f, "on a point"},
        {c.get(), 400, -1.0f, "on the last point"},
        {c.get(), 1000, -1.0f, "above the last point: the last value"},
        {c.get(), 20, 1.0f, "below the first point: the first value"},
        {single.get(), 100, 0.0f, "one point is no correction"},
        {equal.get(), 50, 1.0f, "below the first point"},
    };
    for (const auto& k : cases) {
        EXPECT_FLOAT_EQ(GetYKorrektur(k.x, *k.c), k.expected) << k.why;
    }
    // A curve with no entries also reads as 0, like the single point.
    auto empty = TDatentyp::allocate(1);
    EXPECT_EQ(GetYKorrektur(100, *empty), 0.0f);
}

TEST(ResponseMath, UnitConversionOfTheElectricModes) {
    // The third value is the divisor of V squared in the power cases: 10 V squared over 600 is
    // 166666.7 µW, or 166.67 mW, which is 10 log10(100 / 0.6) dBm.
    const UnitReferences ref{2.0f, 1000.0f, 600.0f}; // 2 mV per digit
    struct Case {
        double a, b;
        int unit;
        double x;
        double expected;
    };
    // Gain b/a = 0.5 applied to a 10000-digit reference: D = 5000 digits, V = 10000 mV.
    const Case cases[] = {
        {8000, 4000, kUnitRaw, 10000, -10000.0},
        {8000, 4000, kUnitMv, 10000, 10000.0},
        {8000, 4000, kUnitDb, 10000, 20 * std::log10(0.5)},
        {8000, 4000, kUnitDbV, 10000, 20 * std::log10(10.0)},
        {8000, 4000, kUnitMicroW, 10000, 10.0 * 10.0 / 600 * 1e6},
        {8000, 4000, kUnitDbm, 10000, 10 * std::log10(100.0 / 0.6)},
        {8000, 4000, kUnitPercent, 10000, 50.0},
        // Markers: one input against full scale.
        {16384, 4000, kUnitDb, kUnitOfA, 20 * std::log10(16384 / 32767.0)},
        {16384, 4000, kUnitDb, kUnitOfB, 20 * std::log10(4000 / 32767.0)},
        {16384, 4000, kUnitPercent, kUnitOfB, 100 * 4000 / 32767.0},
        {16384, 4000, kUnitMv, kUnitOfA, 32768.0},
        // Levels of a few digits at the converter's full resolution, not rounded: -38.35 dB
        // reads as that, not as the -40 dB of 1 digit against 100.
        {100.0, 1.2078, kUnitDb, 10000, 20 * std::log10(1.2078 / 100.0)},
        {100.0, 1.2078, kUnitMv, 10000, 2.0 * 10000 * 1.2078 / 100.0},
        // A digit value of 0 counts as 1: no division by zero, no log of zero.
        {0, 4000, kUnitDb, 10000, 20 * std::log10(4000.0)},
        {1000, 0, kUnitDb, kUnitOfB, 20 * std::log10(1 / 32767.0)},
    };
    // The tolerance is relative, 1e-9 of the expected value, but never tighter than 1e-9 absolute,
    // so the near-zero dB cases still get a fair bound.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " unit " << c.unit << " x " << c.x);
        const double value = Einheit_Umrechnen(c.a, c.b, c.unit, c.x, ref);
        EXPECT_TRUE(std::isfinite(value));
        EXPECT_NEAR(value, c.expected, 1e-9 * std::max(1.0, std::abs(c.expected)));
    }
}

// The bound is 2 % of a stored point: 1000 Hz rejects 981 to 1019 and accepts 1020.5 and 979. 5050
// Hz lies 1 % from 5000 Hz, so it is also rejected.
TEST(ResponseMath, NewFrequencyMeansMoreThanTwoPercentFromEveryPoint) {
    const auto c = curve({{1000, 0}, {5000, 0}});
    EXPECT_FALSE(FrequenzNeu(*c, 1019));
    EXPECT_FALSE(FrequenzNeu(*c, 981));
    EXPECT_FALSE(FrequenzNeu(*c, 5050));
    EXPECT_TRUE(FrequenzNeu(*c, 1020.5));
    EXPECT_TRUE(FrequenzNeu(*c, 979));
    EXPECT_TRUE(FrequenzNeu(*c, 3000));
}

// Both points at 100 Hz come out in their input order, 1 then 4, so the sort must keep each y with
// its x and leave equal frequencies in input order.
TEST(ResponseMath, SortingByFrequencyKeepsThePairs) {
    auto c = curve({{3000, 3}, {100, 1}, {2000, 2}, {100, 4}});
    SortierenDataNachFrequenz(*c);
    ASSERT_EQ(c->eintraege, 4u);
    const std::pair<float, float> expected[] = {{100, 1}, {100, 4}, {2000, 2}, {3000, 3}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(c->xx[i], expected[i].first);
        EXPECT_EQ(c->yy[i], expected[i].second);
    }
    auto one = curve({{5, 1}});
    SortierenDataNachFrequenz(*one);
    EXPECT_EQ(one->xx[0], 5);
}

// At 20000 Hz the noise count takes 22000 Hz as well, 4 points, while the stepped count stops at
// 3. At 5000 Hz nothing lies below the limit, yet one point is counted.
TEST(ResponseMath, CutsAtTheSystemsUpperFrequency) {
    const auto c = curve({{10000, 0}, {18000, 0}, {20000, 0}, {22000, 0}, {24000, 0}});
    EXPECT_EQ(noiseCurveCountAt(*c, 20000), 4u) << "one point above the limit is kept";
    EXPECT_EQ(steppedCurveCountAt(*c, 20000), 3u) << "none above the limit";
    EXPECT_EQ(noiseCurveCountAt(*c, 30000), 5u);
    EXPECT_EQ(steppedCurveCountAt(*c, 30000), 5u);
    EXPECT_EQ(steppedCurveCountAt(*c, 5000), 1u) << "the first point always stays";
    const auto empty = TDatentyp::allocate(1);
    EXPECT_EQ(steppedCurveCountAt(*empty, 20000), 0u);
    EXPECT_EQ(noiseCurveCountAt(*empty, 20000), 0u);
}

// Each halving of the voltage adds 6.02 dB and each halving of the distance takes 6.02 dB away. A
// zero voltage makes the log term -10, which gives +200 dB.
TEST(ResponseMath, AcousticOffsetNormalisesToTwoPointEightThreeVoltsAtOneMetre) {
    EXPECT_NEAR(amplaOffsetDb(2.83, 1.0), 0.0, 1e-6);
    EXPECT_NEAR(amplaOffsetDb(1.415, 1.0), 6.0206, 1e-3) << "half the voltage: +6 dB";
    EXPECT_NEAR(amplaOffsetDb(2.83, 0.5), -6.0206, 1e-3) << "half the distance: -6 dB";
    EXPECT_NEAR(amplaOffsetDb(0.0, 1.0), 200.0, 1e-3) << "log of 0 counts as -10";
    // 1 Pa = 94 dB SPL: 100 digits x 1 mV/digit at 10 mV/Pa... is 10 Pa.
    EXPECT_NEAR(broadbandSplDb(100, 1.0f, 10.0f), 20 * std::log10(10 / 2e-5), 1e-9);
}

TEST(HarmonicSearch, PeakOfASpectrum) {
    const auto s =
        curve({{10, 1}, {20, 2}, {30, 9}, {40, 3}, {50, 4}, {60, 5}, {70, 6}, {80, 7}, {90, 100}});
    // The frequency is passed by reference, and the search writes the peak it found back into it,
    // here moving it from 10 to 30.
    float f = 10;
    EXPECT_FLOAT_EQ(GetTHDData(f, 1, true, *s), 8.0f) << "the last point is left out";
    EXPECT_FLOAT_EQ(f, 30.0f);
    float at = 70;
    EXPECT_FLOAT_EQ(GetTHDData(at, 0, false, *s), 100.0f) << "seven points around 70 Hz";
    // A start two points from the curve's beginning has too few neighbours, so the search returns
    // the marker value -9999.
    float low = 20;
    EXPECT_FLOAT_EQ(GetTHDData(low, 0, false, *s), -9999.0f) << "too close to the start";
}
