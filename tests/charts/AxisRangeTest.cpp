/*
 * Tests how XyChart chooses axis ranges and how the range controls turn typed texts into them.
 * Logarithmic x ranges are counted in whole decades from a lower end of at least 20 Hz, fitted
 * either to typed ends or to a channel's x data. Automatic y ranges come from the visible channels
 * on each axis, with round ends on a 1-2-5 step. Parameterised cases give the input and the
 * expected MIN, MAX and Lines. A sweep over many ranges checks the step rule and the width limit,
 * and yGrid's labels are parsed back to confirm they show the step values.
 */
#include "charts/ChartGrid.h"
#include "charts/RangeControls.h"
#include "charts/XyChart.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <memory>
#include <ostream>
#include <string>

namespace z5::charts {
namespace {

// lower and upper are passed in; min, decades and max are the expected MIN, Lines and MAX.
struct XRangeCase {
    float lower;
    float upper;
    float min;
    int decades;
    float max;
};

void PrintTo(const XRangeCase& c, std::ostream* os) {
    *os << c.lower << "to" << c.upper;
}

class AxisSetxAchseMinMax : public ::testing::TestWithParam<XRangeCase> {};

// The chart starts in linear mode so the case shows SetxAchseMinMax(..., true) switching it to
// log.
TEST_P(AxisSetxAchseMinMax, LogarithmicRange) {
    const XRangeCase c = GetParam();
    auto chart = std::make_unique<XyChart>();
    chart->xAchse.LOGMODE = false;
    chart->SetxAchseMinMax(c.lower, c.upper, true);
    EXPECT_TRUE(chart->xAchse.LOGMODE);
    EXPECT_FLOAT_EQ(chart->xAchse.MIN, c.min);
    EXPECT_EQ(chart->xAchse.Lines, c.decades);
    EXPECT_FLOAT_EQ(chart->xAchse.MAX, c.max);
}

// MAX is MIN times 10^decades. 20 to 21000 is log10(1050), about 3.02 decades, and stays at 3,
// while 25000 at about 3.1 decades needs a 4th, giving 200000. For 100 to 5000, MIN moves down to
// 50 so that two decades end at 5000.
INSTANTIATE_TEST_SUITE_P(
    AxisCases, AxisSetxAchseMinMax,
    ::testing::Values(XRangeCase{20, 20000, 20, 3, 20000},  // exactly 3 decades
                      XRangeCase{20, 21000, 20, 3, 20000},  // the acoustic range: no 4th
                      XRangeCase{20, 25000, 20, 4, 200000}, // well past them: a 4th decade
                      XRangeCase{10, 20000, 20, 4, 200000}, // never below 20 Hz
                      XRangeCase{100, 1000, 100, 1, 1000},  // one decade
                      XRangeCase{100, 5000, 50, 2, 5000},   // a 2nd decade ending at the upper end
                      XRangeCase{1000, 1200, 1000, 1, 10000},  // at least one
                      XRangeCase{20, 1e6f, 20, 4, 200000},     // at most 4
                      XRangeCase{2000, 500, 2000, 1, 20000})); // inverted: lower + 10 counts

// A linear range is taken as typed and always split into ten divisions.
TEST(AxisSetxAchseMinMax, LinearTakesTheRangeWithTenDivisions) {
    auto chart = std::make_unique<XyChart>();
    chart->SetxAchseMinMax(0, 3, false);
    EXPECT_FALSE(chart->xAchse.LOGMODE);
    EXPECT_FLOAT_EQ(chart->xAchse.MIN, 0);
    EXPECT_FLOAT_EQ(chart->xAchse.MAX, 3);
    EXPECT_EQ(chart->xAchse.Lines, 10);
}

// first and last are the channel's first and last x values; min and decades are the expected MIN
// and Lines.
struct FitCase {
    float first;
    float last;
    float min;
    int decades;
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.first << "to" << c.last;
}

class AxisFitToChannel : public ::testing::TestWithParam<FitCase> {};

TEST_P(AxisFitToChannel, DecadesCoverTheChannel) {
    const FitCase c = GetParam();
    auto chart = std::make_unique<XyChart>();
    // xykanal picks the channel the x-axis is fitted to; two points are enough to give its x
    // extent.
    chart->xykanal = 2;
    tdata& channel = chart->Data[2];
    channel.DATAx[0] = c.first;
    channel.DATAx[1] = c.last;
    channel.DATAxCount = 2;
    chart->xAchseAufMax();
    EXPECT_FLOAT_EQ(chart->xAchse.MIN, c.min);
    EXPECT_EQ(chart->xAchse.Lines, c.decades);
}

// 96000 Hz needs 3.68 decades from 20 Hz, so four decades reaching 200000 cover it.
INSTANTIATE_TEST_SUITE_P(AxisCases, AxisFitToChannel,
                         ::testing::Values(FitCase{20, 20000, 20, 3}, FitCase{10, 20000, 20, 3},
                                           // a sweep's last point past 21 kHz: 3.03 decades
                                           FitCase{20, 21600, 20, 3},
                                           FitCase{20, 25000, 20, 4}, // 3.10 decades
                                           FitCase{50, 200, 50, 1},
                                           FitCase{12000, 20000, 1200, 2}, // one decade up high
                                           FitCase{20, 96000, 20, 4}));

// With no points the axis keeps its default of 20 Hz and three decades.
TEST(AxisFitToChannel, EmptyChannelKeepsTheAxis) {
    auto chart = std::make_unique<XyChart>();
    chart->xAchseAufMax();
    EXPECT_FLOAT_EQ(chart->xAchse.MIN, 20);
    EXPECT_EQ(chart->xAchse.Lines, 3);
}

struct AutoYCase {
    const char* what;
    float low;
    float high;
    float min;
    float max;
    int lines;
};

void PrintTo(const AutoYCase& c, std::ostream* os) {
    *os << c.what;
}

class AxisAutoScale : public ::testing::TestWithParam<AutoYCase> {};

// Curves of every size get round ends on a 1-2-5 step, and grid labels that are its multiples.
TEST_P(AxisAutoScale, RoundEndsOnAOneTwoFiveStepAndRoundLabels) {
    const AutoYCase c = GetParam();
    auto chart = std::make_unique<XyChart>();
    // Channel 1 gets only two points, the low and the high value of the curve.
    chart->Data[1].DATAy[0] = c.low;
    chart->Data[1].DATAy[1] = c.high;
    chart->Data[1].DATAxCount = 2;
    chart->yautostart();
    EXPECT_FLOAT_EQ(chart->YAchse[1].MIN, c.min);
    EXPECT_FLOAT_EQ(chart->YAchse[1].MAX, c.max);
    EXPECT_EQ(chart->YAchse[1].Lines, c.lines);
    // Each label reads as the multiple of the step it stands for.
    const double step = (double(c.max) - c.min) / c.lines;
    const YGrid grid = yGrid(*chart, '.');
    ASSERT_EQ(grid.rows.size(), static_cast<std::size_t>(c.lines));
    for (int i = 0; i < c.lines; ++i) {
        // Row i from the top stands for max - i times step.
        const double value = c.max - i * step;
        // Read without the locale: the labels were made with '.' here.
        const std::string& text = grid.rows[static_cast<std::size_t>(i)].y1Text;
        double read = std::nan("");
        // If the text does not parse, from_chars leaves read at NaN and the check fails.
        std::from_chars(text.data(), text.data() + text.size(), read);
        EXPECT_NEAR(read, value, 1e-9 + 1e-6 * std::abs(value)) << text;
    }
}

// A flat curve at 8 gets 10 % either side, 7.2 to 8.8 in steps of 0.2. A flat 0 and a 2e-5 ripple
// both get -1 to 1. Phase -170 to 175 widens to -200 to 200 in 8 steps of 50.
INSTANTIATE_TEST_SUITE_P(
    AxisCases, AxisAutoScale,
    ::testing::Values(AutoYCase{"impedance 6..60 Ohm", 6, 60, 0, 60, 6},
                      AutoYCase{"spectrum -140..0 dB", -140, 0, -140, 0, 7},
                      AutoYCase{"distortion 0.002..0.05 %", 0.002f, 0.05f, 0, 0.05f, 10},
                      AutoYCase{"response 60..110 dB", 60, 110, 60, 110, 10},
                      AutoYCase{"response 62..81 dB", 62, 81, 62, 82, 10},
                      AutoYCase{"phase -170..175", -170, 175, -200, 200, 8},
                      AutoYCase{"a flat curve at 8 Ohm", 8, 8, 7.2f, 8.8f, 8},
                      AutoYCase{"a cable: flat at 0 dB", 0, 0, -1, 1, 10},
                      AutoYCase{"a cable with noise: 0 +- 0.00002 dB", -2e-5f, 2e-5f, -1, 1, 10}));

// Every data range gets an axis that holds it, on 1-2-5 steps, at most 10 of them, and at most
// half again as wide as the data.
TEST(AxisAutoScale, EveryRangeFitsOnAtMostTenRoundSteps) {
    // Three scales times tops 1, 8, ... up to 995, all with a low end of -3.7 times the scale.
    auto chart = std::make_unique<XyChart>();
    for (const double scale : {0.001, 1.0, 37.0}) {
        for (int top = 1; top <= 1000; top += 7) {
            const float low = static_cast<float>(-3.7 * scale);
            const float high = static_cast<float>(top * scale);
            chart->Data[1].DATAy[0] = low;
            chart->Data[1].DATAy[1] = high;
            chart->Data[1].DATAxCount = 2;
            chart->yautostart();
            const double min = chart->YAchse[1].MIN;
            const double max = chart->YAchse[1].MAX;
            const int lines = chart->YAchse[1].Lines;
            ASSERT_LE(min, low) << top << " x " << scale;
            ASSERT_GE(max, high) << top << " x " << scale;
            ASSERT_GE(lines, 1);
            ASSERT_LE(lines, 10);
            const double step = (max - min) / lines;
            // The mantissa is the step over its power of ten, e.g. 0.2 / 10^-1 = 2; the 1e-9 keeps
            // log10 of an exact power from falling just below its integer.
            const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
            ASSERT_TRUE(std::abs(mantissa - 1) < 1e-4 || std::abs(mantissa - 2) < 1e-4 ||
                        std::abs(mantissa - 5) < 1e-4 || std::abs(mantissa - 10) < 1e-3)
                << step << " at " << top << " x " << scale;
            // The axis may be at most half again as wide as the data; the slack grows with the
            // scale to absorb float rounding.
            ASSERT_LE(max - min, 1.5 * (double(high) - low) + 1e-9 * scale)
                << top << " x " << scale;
        }
    }
}

TEST(AxisAutoScale, IgnoresHiddenChannelsAndUsesTheCurrentChannelsAxis) {
    auto chart = std::make_unique<XyChart>();
    // DATAMODE 2 puts channel 2 on y2. Hidden channel 3 would widen the axis to -500 to 900, but
    // it is skipped, so y2 gets 62 to 82 as from channel 2 alone.
    chart->xykanal = 2;
    chart->Data[2].DATAMODE = 2;
    chart->Data[2].DATAy[0] = 62;
    chart->Data[2].DATAy[1] = 81;
    chart->Data[2].DATAxCount = 2;
    chart->Data[3].DATAy[0] = -500;
    chart->Data[3].DATAy[1] = 900;
    chart->Data[3].DATAxCount = 2;
    chart->Data[3].DATAVISIBLE = false;
    chart->yautostart();
    EXPECT_FLOAT_EQ(chart->YAchse[2].MIN, 62);
    EXPECT_FLOAT_EQ(chart->YAchse[2].MAX, 82);
    EXPECT_FLOAT_EQ(chart->YAchse[1].MAX, 100); // y1 untouched
}

TEST(AxisAutoScale, ValuesThatAreNotFiniteDoNotStretchTheAxis) {
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    auto chart = std::make_unique<XyChart>();
    // NaN and both infinities are skipped, leaving only the points 62 and 81.
    const float values[] = {kNan, 62, kInf, 81, -kInf, kNan};
    std::copy(std::begin(values), std::end(values), chart->Data[1].DATAy.begin());
    chart->Data[1].DATAxCount = 6;
    chart->yautostart();
    EXPECT_FLOAT_EQ(chart->YAchse[1].MIN, 62); // as for 62 .. 81 alone
    EXPECT_FLOAT_EQ(chart->YAchse[1].MAX, 82);

    // A channel without a single finite value leaves the axis as it is.
    const float none[] = {kNan, kInf};
    std::copy(std::begin(none), std::end(none), chart->Data[1].DATAy.begin());
    chart->Data[1].DATAxCount = 2;
    // MIN is set to -7 first so the check shows it is kept.
    chart->YAchse[1].MIN = -7;
    chart->yautostart();
    EXPECT_FLOAT_EQ(chart->YAchse[1].MIN, -7);
}

// A spectrum on y1 beside a cleared peak-hold channel (-1000 everywhere) and an impedance on
// y2: each axis scales from its own channels, and the markers stretch nothing.
TEST(AxisAutoScale, EachAxisFromItsOwnChannelsWithoutClearedPeakMarkers) {
    auto chart = std::make_unique<XyChart>();
    const float spectrum[] = {-120, -60, -20, -90};
    std::copy(std::begin(spectrum), std::end(spectrum), chart->Data[1].DATAy.begin());
    chart->Data[1].DATAxCount = 4;
    // If the -1000 markers on channel 2 counted, y1 would run down to -1000.
    std::fill_n(chart->Data[2].DATAy.begin(), 4, -1000.0f);
    chart->Data[2].DATAxCount = 4;
    const float ohms[] = {5, 40, 12};
    std::copy(std::begin(ohms), std::end(ohms), chart->Data[3].DATAy.begin());
    chart->Data[3].DATAxCount = 3;
    chart->Data[3].DATAMODE = 2;
    chart->yautostart();
    EXPECT_FLOAT_EQ(chart->YAchse[1].MIN, -120); // not -1000
    EXPECT_FLOAT_EQ(chart->YAchse[1].MAX, -20);
    EXPECT_FLOAT_EQ(chart->YAchse[2].MIN, 5);
    // y2 takes 5 to 40 from channel 3's ohms alone, unaffected by the spectrum on y1.
    EXPECT_FLOAT_EQ(chart->YAchse[2].MAX, 40);
}

struct TypedYCase {
    int min;
    int max;
    int lines; // grid steps with round labels
};

void PrintTo(const TypedYCase& c, std::ostream* os) {
    *os << c.min << " .. " << c.max;
}

class AxisTypedYRange : public ::testing::TestWithParam<TypedYCase> {};

// A typed range keeps its ends and gets the grid steps that label it on round values.
TEST_P(AxisTypedYRange, GridStepsPutRoundLabelsOnTheTypedEnds) {
    const TypedYCase& c = GetParam();
    auto chart = std::make_unique<XyChart>();
    // A Lines value left over from an earlier range must be replaced by steps that fit the typed
    // ends.
    chart->YAchse[1].Lines = 7; // left over from an automatic range
    // The lower box is left first, then the upper box.
    edyfminExit(*chart, std::to_string(c.min));
    edyfmaxExit(*chart, std::to_string(c.max));
    EXPECT_FLOAT_EQ(chart->YAchse[1].MIN, float(c.min));
    EXPECT_FLOAT_EQ(chart->YAchse[1].MAX, float(c.max));
    EXPECT_EQ(chart->YAchse[1].Lines, c.lines);
}

INSTANTIATE_TEST_SUITE_P(AxisCases, AxisTypedYRange,
                         ::testing::Values(TypedYCase{0, 100, 10},   // steps of 10
                                           TypedYCase{-140, 0, 7},   // 20 dB
                                           TypedYCase{-180, 180, 6}, // 60 degrees, 0 on a line
                                           TypedYCase{40, 110, 7},   // 10 dB
                                           TypedYCase{0, 60, 6},     // 10 Ohm
                                           TypedYCase{-30, 20, 10},  // 5 dB
                                           TypedYCase{-137, 13,
                                                      10})); // nothing round fits: ten steps

TEST(XyRangeControls, XBarAppliesLogAndLinearRanges) {
    auto chart = std::make_unique<XyChart>();
    // With log on, index 1 expects two decades from the lower end of 50 Hz.
    EXPECT_TRUE(cbxyDekadenChange(*chart, {"50", "", 1, true}));
    EXPECT_FLOAT_EQ(chart->xAchse.MIN, 50);
    EXPECT_EQ(chart->xAchse.Lines, 2);
    EXPECT_TRUE(chart->xAchse.LOGMODE);

    EXPECT_TRUE(cbxyDekadenChange(*chart, {"0", "250", 3, false}));
    EXPECT_FALSE(chart->xAchse.LOGMODE);
    EXPECT_FLOAT_EQ(chart->xAchse.MIN, 0);
    EXPECT_FLOAT_EQ(chart->xAchse.MAX, 250);
}

TEST(XyRangeControls, XBarIgnoresEmptyAndNonIntegerTexts) {
    auto chart = std::make_unique<XyChart>();
    EXPECT_FALSE(cbxyDekadenChange(*chart, {"", "20000", 0, true}));
    EXPECT_FALSE(cbxyDekadenChange(*chart, {"20", "", 0, false})); // linear needs the upper end
    EXPECT_EQ(chart->xAchse.Lines, 3);
    EXPECT_TRUE(chart->xAchse.LOGMODE);

    // A lower text that is not an integer, like "2x0", is not taken, and MIN stays at 20.
    cbxyDekadenChange(*chart, {"2x0", "", 0, true});
    EXPECT_FLOAT_EQ(chart->xAchse.MIN, 20);
    // Here the lower 30 is taken although the upper text is not an integer, and the case expects
    // MAX 2000.
    cbxyDekadenChange(*chart, {"30", "abc", 0, false});
    EXPECT_FLOAT_EQ(chart->xAchse.MIN, 30);
    EXPECT_FLOAT_EQ(chart->xAchse.MAX, 2000);
}

TEST(XyRangeControls, DefaultBarIsTwentyHertzThreeDecades) {
    auto chart = std::make_unique<XyChart>();
    chart->xAchse.LOGMODE = false;
    cbxyDekadenChange(*chart, defaultXRangeInput());
    EXPECT_TRUE(chart->xAchse.LOGMODE);
    EXPECT_FLOAT_EQ(chart->xAchse.MIN, 20);
    EXPECT_EQ(chart->xAchse.Lines, 3);
    chart->xAchse.Lines = 7;
    EXPECT_EQ(decadeIndexOf(*chart), 2);
}

// upperBox picks edyfmaxExit over edyfminExit; otherBox is the text the other box should show, and
// it is empty when that end stays.
struct YBoxCase {
    bool upperBox;
    std::string text;
    float min; // before and after
    float max;
    float newMin;
    float newMax;
    std::optional<int> otherBox;
};

void PrintTo(const YBoxCase& c, std::ostream* os) {
    *os << (c.upperBox ? "max" : "min") << "_" << c.text << "_" << c.min << "to" << c.max;
}

class XyYRangeBoxes : public ::testing::TestWithParam<YBoxCase> {};

TEST_P(XyYRangeBoxes, KeepTenBetweenTheEnds) {
    const YBoxCase c = GetParam();
    auto chart = std::make_unique<XyChart>();
    chart->YAchse[1].MIN = c.min;
    chart->YAchse[1].MAX = c.max;
    const YRangeEdit edit = c.upperBox ? edyfmaxExit(*chart, c.text) : edyfminExit(*chart, c.text);
    EXPECT_FLOAT_EQ(chart->YAchse[1].MIN, c.newMin);
    EXPECT_FLOAT_EQ(chart->YAchse[1].MAX, c.newMax);
    EXPECT_EQ(edit.otherBoxText, c.otherBox);
}

// Typing 50 as the top with a bottom of 45 pushes the bottom down to 40 so that 10 stay between
// the ends, and 40 goes into the other box; typing 50 as the bottom pushes the top from 55 up to
// 60. A decimal like 8.5 and an empty text change nothing.
INSTANTIATE_TEST_SUITE_P(XyCases, XyYRangeBoxes,
                         ::testing::Values(YBoxCase{true, "50", 45, 100, 40, 50, 40},
                                           YBoxCase{false, "50", 0, 55, 50, 60, 60},
                                           YBoxCase{true, "80", 0, 100, 0, 80, std::nullopt},
                                           YBoxCase{false, "-20", 0, 100, -20, 100, std::nullopt},
                                           YBoxCase{true, "8.5", 0, 100, 0, 100,
                                                    std::nullopt}, // no integer
                                           YBoxCase{false, "", 0, 100, 0, 100, std::nullopt}));

} // namespace
} // namespace z5::charts
