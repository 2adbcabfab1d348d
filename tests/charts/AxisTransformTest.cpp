/*
 * Checks how XyChart turns axis values into frame pixels and back, using one 600 x 499 paint box
 * so every expected column and row can be worked out by hand from the frame edges. The cases cover
 * the log frequency axis, the linear x axis and the two y axes, including values that fall outside
 * the range and ranges that are empty. The same value is passed both to the mapping for one axis
 * mode and to xPixel, so the two must agree.
 */
#include "charts/XyChart.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace z5::charts {
namespace {

// A 600 x 499 paint box: frame 41..560 x 25..425 (the legend band takes 39 rows), so
// W = 519 and H = 400.
std::unique_ptr<XyChart> chartOf600x499() {
    auto chart = std::make_unique<XyChart>();
    // Every test builds a fresh chart with this box, so the frame numbers in the comment above
    // hold for each expected column and row.
    chart->setPaintSize(600, 499);
    return chart;
}

TEST(AxisTransform, FrameFollowsThePaintBox) {
    const auto chart = chartOf600x499();
    EXPECT_EQ(chart->Startx, 41);
    EXPECT_EQ(chart->Stoppx, 560);
    EXPECT_EQ(chart->Starty, 25);
    // 499 - 39 - 35 = 425, so the bottom edge sits 74 rows above the end of the box: the 39 legend
    // rows plus 35 more.
    EXPECT_EQ(chart->Stoppy, 499 - 39 - 35);
}

struct LogCase {
    float minHz;
    int decades;
    float frequency;
    int column;
};

// gtest prints a parameter with this when a case fails, so the failing frequency, MIN and decade
// count show up in the output.
void PrintTo(const LogCase& c, std::ostream* os) {
    *os << c.frequency << "Hz_from" << c.minHz << "x" << c.decades;
}

class AxisLogColumn : public ::testing::TestWithParam<LogCase> {};

TEST_P(AxisLogColumn, MapsFrequencyToColumn) {
    const LogCase c = GetParam();
    auto chart = chartOf600x499();
    chart->xAchse.MIN = c.minHz;
    // Lines holds the number of decades the log axis spans, so the 519 columns are split evenly
    // among them.
    chart->xAchse.Lines = static_cast<std::uint8_t>(c.decades);
    // With MIN 20 and 3 decades each decade is 519 / 3 = 173 columns, so 200 Hz lands at 41 + 173
    // = 214. With 1 decade, 35.56559 Hz is a quarter decade: 519 * 0.25 = 129.75, which rounds to
    // 130 and gives column 171.
    EXPECT_EQ(chart->GetXlogF(c.frequency), c.column);
    // LOGMODE is left at its default here, and xPixel is expected to pick the log mapping and
    // return the same column.
    EXPECT_EQ(chart->xPixel(c.frequency), c.column);
}

// W = 519. Columns: round((log10(f / MIN) * W + L * 41) / L), kept inside 41..560.
INSTANTIATE_TEST_SUITE_P(
    AxisDecades, AxisLogColumn,
    ::testing::Values(LogCase{20, 3, 20, 41}, LogCase{20, 3, 200, 214}, LogCase{20, 3, 2000, 387},
                      LogCase{20, 3, 20000, 560},
                      LogCase{20, 3, 1000, 41 + 294},                    // log10(50) * 173 = 293.9
                      LogCase{20, 3, 10, 41},                            // below MIN: left edge
                      LogCase{20, 3, 0, 41},                             // not positive: left edge
                      LogCase{20, 3, -5, 41}, LogCase{20, 3, 1e6f, 560}, // beyond: right edge
                      LogCase{20, 1, 200, 560}, LogCase{20, 1, 35.56559f, 171},
                      LogCase{20, 4, 2000, 300}, // 300.5 rounds to even
                      LogCase{0, 3, 1000, 41})); // MIN 0: left edge

struct LinearCase {
    float min;
    float max;
    float value;
    int column;
};

void PrintTo(const LinearCase& c, std::ostream* os) {
    *os << c.value << "_in" << c.min << "to" << c.max;
}

class AxisLinearColumn : public ::testing::TestWithParam<LinearCase> {};

TEST_P(AxisLinearColumn, MapsValueToColumn) {
    const LinearCase c = GetParam();
    auto chart = chartOf600x499();
    // The log cases rely on the default log mode, so the linear cases must switch it off before
    // xPixel will use the linear mapping.
    chart->xAchse.LOGMODE = false;
    chart->xAchse.MIN = c.min;
    chart->xAchse.MAX = c.max;
    // For 7.5 in 0..10: 0.75 * 519 = 389.25, which rounds to 389, and 41 + 389 = 430. The value 5
    // in -10..10 is also three quarters of the range and lands on the same column.
    EXPECT_EQ(chart->GetXLIN(c.value), c.column);
    EXPECT_EQ(chart->xPixel(c.value), c.column);
}

INSTANTIATE_TEST_SUITE_P(AxisRanges, AxisLinearColumn,
                         ::testing::Values(LinearCase{0, 10, 0, 41}, LinearCase{0, 10, 10, 560},
                                           LinearCase{0, 10, 7.5f, 430},
                                           LinearCase{0, 10, 2, 41 + 104}, // 103.8
                                           LinearCase{0, 10, -1, 41}, LinearCase{0, 10, 11, 560},
                                           LinearCase{1, 20, 20, 560},
                                           LinearCase{-10, 10, 5, 430}));

TEST(AxisTransform, EmptyLinearXRangeStaysInsideTheFrame) {
    auto chart = chartOf600x499();
    // With MIN equal to MAX the range has zero width, and the only requirement is that the column
    // still falls within the frame.
    chart->xAchse.MIN = chart->xAchse.MAX = 5;
    const int column = chart->GetXLIN(5);
    EXPECT_GE(column, chart->Startx);
    EXPECT_LE(column, chart->Stoppx);
}

struct YCase {
    int axis;
    float value;
    int row;
};

void PrintTo(const YCase& c, std::ostream* os) {
    *os << "y" << c.axis << "_" << c.value;
}

class AxisYRow : public ::testing::TestWithParam<YCase> {};

// y1 0..100, y2 -50..50; H = 400.
TEST_P(AxisYRow, MapsValueToRow) {
    const YCase c = GetParam();
    auto chart = chartOf600x499();
    // Only axis 2 is set, and axis 1 keeps the 0..100 range that the cases expect for it.
    chart->YAchse[2].MIN = -50;
    chart->YAchse[2].MAX = 50;
    // Rows grow downward from 25. For 33 on axis 1: 0.33 * 400 = 132 rows above 425, giving 293.
    // For 0 on axis 2, halfway through -50..50, the row is 225.
    EXPECT_EQ(chart->GetyLIN(c.axis, c.value), c.row);
}

INSTANTIATE_TEST_SUITE_P(AxisAxes, AxisYRow,
                         ::testing::Values(YCase{1, 0, 425}, YCase{1, 100, 25}, YCase{1, 50, 225},
                                           YCase{1, 33, 425 - 132}, YCase{1, -20, 425},
                                           YCase{1, 130, 25}, YCase{2, 0, 225}, YCase{2, 50, 25},
                                           YCase{0, 100, 25},  // 0 acts as 1
                                           YCase{3, 0, 225})); // 3 acts as 2

TEST(AxisTransform, EmptyYRangeIsRepairedTo0To100) {
    auto chart = chartOf600x499();
    // Besides returning the row, GetyLIN writes the repaired 0..100 range back into the axis, and
    // the two checks after it confirm this.
    chart->YAchse[1].MIN = chart->YAchse[1].MAX = 5;
    EXPECT_EQ(chart->GetyLIN(1, 50), 225);
    EXPECT_EQ(chart->YAchse[1].MIN, 0);
    EXPECT_EQ(chart->YAchse[1].MAX, 100);
}

TEST(AxisTransform, PixelsBackToValues) {
    auto chart = chartOf600x499();
    // These checks rely on the chart's default log axis, which runs columns 41..560 over 20..20000
    // Hz.
    EXPECT_FLOAT_EQ(chart->GetflogX(41), 0); // at or left of the frame: no frequency
    EXPECT_NEAR(chart->GetflogX(560), 20000, 0.05);
    EXPECT_NEAR(chart->GetflogX(214), 200, 1); // one column is 1.3 % of a decade
    EXPECT_FLOAT_EQ(chart->GetYVvonYPixel(25, 1), 100);
    EXPECT_FLOAT_EQ(chart->GetYVvonYPixel(425, 1), 0);
    chart->xAchse.LOGMODE = false;
    chart->xAchse.MIN = 0;
    chart->xAchse.MAX = 519;
    // A range of 0..519 spread over 519 columns gives one unit per column, so column 141 is 141 -
    // 41 = 100.
    EXPECT_FLOAT_EQ(chart->GetflinX(141), 100);
}

} // namespace
} // namespace z5::charts
