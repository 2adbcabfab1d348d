/*
 * Tests the chart's curve helpers: linear interpolation over a curve or a channel, and turning a
 * channel into pixels as a polyline, as column spans or as bar stems. Most cases use a 1600 x 900
 * chart with a 20..20000 Hz log x axis and a -40..40 y axis on axis 1. The checks cover decimation
 * that must keep each column's lowest and highest rows, where the line starts at the axis start,
 * merging of points that share a column, and how points with a NaN or infinite value split the
 * output.
 */
#include "charts/CurveInterpolation.h"
#include "charts/CurvePath.h"
#include "charts/XyChart.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <memory>
#include <ostream>
#include <random>

namespace z5::charts {
namespace {

// Writes the pairs into the two arrays from index 0. The arrays must hold at least as many entries
// as the list.
template <typename Curve>
void fill(Curve& xs, Curve& ys, std::initializer_list<std::pair<float, float>> points) {
    std::size_t i = 0;
    for (const auto& [x, y] : points) {
        xs[i] = x;
        ys[i] = y;
        ++i;
    }
}

// mode 0 looks up y at value, and mode 1 looks up the x where y reaches value. The two expected
// results differ only when value falls outside the data.
struct InterpolationCase {
    int mode;
    float value;
    float plain;  // GetyValuex
    float cursor; // GetyValuexTDATA
};

void PrintTo(const InterpolationCase& c, std::ostream* os) {
    *os << "mode" << c.mode << "_" << c.value;
}

class ChartInterpolation : public ::testing::TestWithParam<InterpolationCase> {};

// Points (100, 10), (200, 30), (400, 50).
TEST_P(ChartInterpolation, StraightLineBetweenNeighbours) {
    const InterpolationCase c = GetParam();
    auto curve = std::make_unique<TMessdatentyp>();
    fill(curve->x, curve->y, {{100, 10}, {200, 30}, {400, 50}});
    curve->eintraege = 3;
    auto channel = std::make_unique<tdata>();
    fill(channel->DATAx, channel->DATAy, {{100, 10}, {200, 30}, {400, 50}});
    channel->DATAxCount = 3;
    // For 150 between (100, 10) and (200, 30): halfway along, y = 10 + 0.5 * 20 = 20. For 300: 30
    // + 0.5 * 20 = 40.
    EXPECT_FLOAT_EQ(GetyValuex(*curve, c.mode, c.value), c.plain);
    // Where the plain lookup gives 0, the channel version gives 99999 outside the data, and 10,
    // the first y, for x below the first point.
    EXPECT_FLOAT_EQ(GetyValuexTDATA(*channel, c.mode, c.value), c.cursor);
}

INSTANTIATE_TEST_SUITE_P(
    ChartCases, ChartInterpolation,
    ::testing::Values(InterpolationCase{0, 150, 20, 20}, InterpolationCase{0, 300, 40, 40},
                      InterpolationCase{0, 400, 50, 50},
                      InterpolationCase{0, 500, 0, 99999},  // beyond the last point
                      InterpolationCase{0, -1, 0, 99999},   // negative x
                      InterpolationCase{0, 100, 10, 10},    // the first point itself
                      InterpolationCase{0, 50, 0, 10},      // before the first point
                      InterpolationCase{1, 20, 150, 150},   // x where y = 20
                      InterpolationCase{1, 60, 0, 99999})); // no y reaches 60

TEST(ChartInterpolation, FewerThanTwoPointsGiveZero) {
    auto channel = std::make_unique<tdata>();
    channel->DATAx[0] = 100;
    channel->DATAy[0] = 5;
    channel->DATAxCount = 1;
    // A single point gives 0 even when x hits it exactly.
    EXPECT_FLOAT_EQ(GetyValuexTDATA(*channel, 0, 100), 0);
}

std::unique_ptr<XyChart> chart1600x900() {
    auto chart = std::make_unique<XyChart>();
    chart->setPaintSize(1600, 900);
    // The last argument selects the log x axis, so columns follow log10 of frequency.
    chart->SetxAchseMinMax(20, 20000, true);
    chart->YAchse[1].MIN = -40;
    chart->YAchse[1].MAX = 40;
    return chart;
}

// Rows each column of a polyline covers, with the segments between columns drawn as the
// columns they cross at their ends.
std::map<int, std::pair<int, int>> columnSpans(const std::vector<PixelPoint>& line) {
    std::map<int, std::pair<int, int>> spans;
    for (const PixelPoint& p : line) {
        // try_emplace sets a column's range only for its first point, and later points in that
        // column widen it.
        auto [it, fresh] = spans.try_emplace(p.x, p.y, p.y);
        it->second.first = std::min(it->second.first, p.y);
        it->second.second = std::max(it->second.second, p.y);
    }
    return spans;
}

TEST(ChartPolyline, DecimatedKeepsEveryColumnsExtremes) {
    auto chart = chart1600x900();
    auto channel = std::make_unique<tdata>();
    // A fixed seed keeps the noisy curve, and so the expected counts, the same on every run.
    std::mt19937 noise(7);
    std::uniform_real_distribution<float> jitter(-15.0f, 15.0f);
    channel->DATAxCount = kChartPoints;
    for (std::uint32_t i = 0; i < kChartPoints; ++i) {
        // Frequencies are spaced evenly, so the log axis packs many points into each column at the
        // top end.
        channel->DATAx[i] = 10.0f + 20000.0f * i / kChartPoints; // linear spacing, dense on top
        channel->DATAy[i] = 10.0f * std::sin(i * 0.01f) + jitter(noise);
    }
    std::vector<PixelPoint> full;
    std::vector<PixelPoint> decimated;
    curvePolyline(*chart, *channel, 1, Decimation::None, full);
    curvePolyline(*chart, *channel, 1, Decimation::MinMaxPerColumn, decimated);
    EXPECT_EQ(full.size(), kChartPoints - 16); // from point 16, the last at or below 20 Hz
    // The limit allows four points for each of 1520 columns, so decimation must cut the dense part
    // down to a few points per column.
    EXPECT_LT(decimated.size(), 4u * 1520u);
    // Equal spans show that decimation drops no column's lowest or highest row, and the two checks
    // after it confirm the ends are kept as well.
    EXPECT_EQ(columnSpans(decimated), columnSpans(full));
    EXPECT_EQ(decimated.front(), full.front());
    EXPECT_EQ(decimated.back(), full.back());
}

TEST(ChartPolyline, StartsAtTheLastPointAtOrBelowTheAxisStart) {
    auto chart = chart1600x900();
    auto channel = std::make_unique<tdata>();
    fill(channel->DATAx, channel->DATAy, {{5, 0}, {10, 0}, {20, 0}, {200, 10}});
    channel->DATAxCount = 4;
    std::vector<PixelPoint> line;
    curvePolyline(*chart, *channel, 1, Decimation::MinMaxPerColumn, line);
    // The 20 Hz start point is drawn at the frame's left edge, Startx.
    const std::vector<PixelPoint> expected = {{chart->Startx, chart->GetyLIN(1, 0)},
                                              {chart->GetXlogF(200), chart->GetyLIN(1, 10)}};
    EXPECT_EQ(line, expected); // 5 and 10 Hz drop out; 20 Hz is the start
}

TEST(ChartPolyline, NothingWithoutAPointAboveTheAxisStart) {
    auto chart = chart1600x900();
    auto channel = std::make_unique<tdata>();
    fill(channel->DATAx, channel->DATAy, {{5, 0}, {20, 0}});
    channel->DATAxCount = 2;
    std::vector<PixelPoint> line;
    curvePolyline(*chart, *channel, 1, Decimation::MinMaxPerColumn, line);
    EXPECT_TRUE(line.empty());
    channel->DATAx[0] = 1000;
    channel->DATAxCount = 1; // one point: only a move, no line
    curvePolyline(*chart, *channel, 1, Decimation::MinMaxPerColumn, line);
    EXPECT_TRUE(line.empty());
}

TEST(ChartPolyline, BarStemsKeepEachColumnsHighestValue) {
    auto chart = chart1600x900();
    auto channel = std::make_unique<tdata>();
    fill(channel->DATAx, channel->DATAy, {{1000, 1}, {1000.1f, 5}, {1000.2f, 2}, {5000, 3}});
    channel->DATAxCount = 4;
    // 1000, 1000.1 and 1000.2 Hz share one column on this axis, so they make one stem that keeps
    // the highest value, 5, and sits at the 1000 Hz column.
    const std::vector<BarStem> stems = curveStems(*chart, *channel, 1);
    ASSERT_EQ(stems.size(), 2u);
    EXPECT_FLOAT_EQ(stems[0].value, 5);
    EXPECT_EQ(stems[0].top, (PixelPoint{chart->GetXlogF(1000), chart->GetyLIN(1, 5)}));
    EXPECT_FLOAT_EQ(stems[1].value, 3);
}

TEST(ChartPolyline, PointsThatAreNotFiniteBreakTheLine) {
    // The x at 400 Hz and the NaN frequency are skipped like the NaN at 200 Hz, so both kinds of
    // bad value, in x or in y, drop the point and break the line.
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    auto chart = chart1600x900();
    auto channel = std::make_unique<tdata>();
    fill(channel->DATAx, channel->DATAy,
         {{100, 0},
          {200, kNan},
          {300, 5},
          {400, kInf},
          {kNan, 7},
          {500, -kInf},
          {600, 10},
          {700, 12}});
    channel->DATAxCount = 8;
    const auto at = [&](float f, float y) {
        return PixelPoint{chart->GetXlogF(f), chart->GetyLIN(1, y)};
    };
    const std::vector<PixelPoint> expected = {at(100, 0), at(300, 5), at(600, 10), at(700, 12)};
    const PolylineBreaks expectedBreaks = {1, 2}; // before 300 Hz and before 600 Hz

    std::vector<ColumnSpan> columns;
    // Gives one span per drawn point here. A span whose joined flag is false starts a new piece
    // rather than joining the span before it.
    curveColumns(*chart, *channel, 1, columns);
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_FALSE(columns[1].joined);
    EXPECT_FALSE(columns[2].joined);
    EXPECT_TRUE(columns[3].joined);
    for (const ColumnSpan& c : columns) {
        // low and high are rows, and each must stay within the frame's top and bottom.
        EXPECT_GE(c.low, chart->Starty);
        EXPECT_LE(c.high, chart->Stoppy);
    }

    for (const Decimation decimation : {Decimation::MinMaxPerColumn, Decimation::None}) {
        std::vector<PixelPoint> line;
        PolylineBreaks breaks;
        // Both decimation modes must give the same points and the same breaks, each break being
        // the index of the first point of a new piece.
        curvePolyline(*chart, *channel, 1, decimation, line, &breaks);
        EXPECT_EQ(line, expected);
        EXPECT_EQ(breaks, expectedBreaks);
    }

    // Stems skip the same points as the polyline and stand at the same tops.
    const std::vector<BarStem> stems = curveStems(*chart, *channel, 1);
    ASSERT_EQ(stems.size(), 4u);
    for (std::size_t i = 0; i < stems.size(); ++i) {
        EXPECT_EQ(stems[i].top, expected[i]);
    }
}

TEST(ChartPolyline, ABreakInsideOneColumnStartsANewSpanThere) {
    auto chart = chart1600x900();
    auto channel = std::make_unique<tdata>();
    fill(channel->DATAx, channel->DATAy,
         {{1000, 0}, {1000.1f, std::numeric_limits<float>::quiet_NaN()}, {1000.2f, 20}});
    channel->DATAxCount = 3;
    std::vector<ColumnSpan> columns;
    curveColumns(*chart, *channel, 1, columns);
    ASSERT_EQ(columns.size(), 2u);
    // The break splits one column into two spans at the same x. The first span holds only the row
    // for 0, and the second starts at the row for 20.
    EXPECT_EQ(columns[0].x, columns[1].x);
    EXPECT_FALSE(columns[1].joined);
    EXPECT_EQ(columns[0].high, chart->GetyLIN(1, 0));
    EXPECT_EQ(columns[1].low, chart->GetyLIN(1, 20));
}

} // namespace
} // namespace z5::charts
