/*
 * Tests the grid and label layout computed for an XyChart: columns and texts for logarithmic and
 * linear x-axes, label rows for both y-axes, legend headings, and the number-to-text helpers. Each
 * case sets the chart's paint size or axis ranges, builds a grid with a chosen decimal separator,
 * and checks positions, texts and which lines carry a label. The pixel numbers assume a frame that
 * starts at column 41.
 */
#include "charts/ChartGrid.h"
#include "charts/ChartNumberText.h"
#include "charts/XyChart.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace z5::charts {
namespace {

// Keeps the texts of labelled lines in grid order and skips the unlabelled ones.
std::vector<std::string> labelledTexts(const XGrid& grid) {
    std::vector<std::string> texts;
    for (const XGridLine& line : grid.lines) {
        if (line.labelled) {
            texts.push_back(line.text);
        }
    }
    return texts;
}

// Ten entries make up each decade, entries 1 to 10 covering 10 to 100 Hz. Each decade's end
// repeats as the next decade's first entry, so entry 31 is 10 kHz and entry 50 is 1 MHz.
TEST(AxisGrid, LogTableRunsFromTenHertzToOneMegahertz) {
    EXPECT_FLOAT_EQ(logGridFrequency(1), 10);
    EXPECT_FLOAT_EQ(logGridFrequency(2), 20);
    EXPECT_FLOAT_EQ(logGridFrequency(10), 100);
    EXPECT_FLOAT_EQ(logGridFrequency(11), 100); // the decade's end again as the next start
    EXPECT_FLOAT_EQ(logGridFrequency(31), 10000);
    EXPECT_FLOAT_EQ(logGridFrequency(50), 1000000);
}

TEST(AxisGrid, ThreeDecadesFromTwentyHertzReachTenKilohertz) {
    auto chart = std::make_unique<XyChart>();
    chart->setPaintSize(600, 500);
    const XGrid grid = xGrid(*chart, '.');
    // Three decades of ten entries give 30 lines, from entry 2 (20 Hz) to entry 31 (10 kHz).
    ASSERT_EQ(grid.lines.size(), 30u);
    EXPECT_EQ(grid.lines.front().column, 41);   // 20 Hz
    EXPECT_EQ(grid.lines[10].column, 41 + 173); // 200 Hz, entry 12
    EXPECT_EQ(grid.lines.back().text, "10k");
    EXPECT_EQ(grid.lines.back().column, chart->GetXlogF(10000));
    // Wide enough for every label; a decade's end and the next start are labelled once.
    const std::vector<std::string> expected = {
        "20",  "30",  "40",  "50", "60", "70", "80", "90", "100", "200", "300", "400", "500", "600",
        "700", "800", "900", "1k", "2k", "3k", "4k", "5k", "6k",  "7k",  "8k",  "9k",  "10k"};
    // 30 lines carry only 27 labels because 100, 1k and 10k each occur twice in the table.
    EXPECT_EQ(labelledTexts(grid), expected);
    // Labels alternate between two rows below the frame.
    EXPECT_EQ(grid.lines[0].labelTop, chart->Stoppy + 15);
    EXPECT_EQ(grid.lines[1].labelTop, chart->Stoppy + 2);
    EXPECT_EQ(grid.lines[0].labelLeft, 41 - 5);
}

TEST(AxisGrid, NarrowBoxLabelsOnlyEvenTableEntries) {
    auto chart = std::make_unique<XyChart>();
    // One column narrower than 600 drops the label of every odd entry, so 30 never appears.
    chart->setPaintSize(599, 500);
    const std::vector<std::string> labels = labelledTexts(xGrid(*chart, '.'));
    EXPECT_EQ(labels.front(), "20");
    EXPECT_EQ(labels[1], "40");
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "30"), 0);
}

struct LogStartCase {
    float min;
    std::string firstText;
};

// Prints only the lower end, which names the case in failure messages.
void PrintTo(const LogStartCase& c, std::ostream* os) {
    *os << c.min;
}

class AxisGridLogStart : public ::testing::TestWithParam<LogStartCase> {};

TEST_P(AxisGridLogStart, StartsAtTheLowerEndsEntry) {
    auto chart = std::make_unique<XyChart>();
    // Only the lower end is set, and the first line's text shows which table entry the grid starts
    // from; 10 Hz still starts at 20.
    chart->xAchse.MIN = GetParam().min;
    EXPECT_EQ(xGrid(*chart, '.').lines.front().text, GetParam().firstText);
}

INSTANTIATE_TEST_SUITE_P(AxisCases, AxisGridLogStart,
                         ::testing::Values(LogStartCase{20, "20"}, LogStartCase{10, "20"},
                                           LogStartCase{50, "50"}, LogStartCase{200, "200"},
                                           LogStartCase{2000, "2k"},
                                           LogStartCase{25, "20"})); // 2.5 rounds to even

TEST(AxisGrid, HighLowerEndStopsAtTheTablesEnd) {
    auto chart = std::make_unique<XyChart>();
    chart->xAchse.MIN = 50000;
    chart->xAchse.Lines = 4;
    const XGrid grid = xGrid(*chart, '.');
    // From 50 kHz four decades would run past 1 MHz, so the grid stops at entry 50: entries 35 (50
    // kHz) to 50 make 16 lines.
    EXPECT_EQ(grid.lines.size(), 16u); // entries 35..50
    EXPECT_EQ(grid.lines.back().text, "1000k");
}

TEST(AxisGrid, LinearAxisDividesTheFrameEvenly) {
    auto chart = std::make_unique<XyChart>();
    chart->setPaintSize(600, 500);
    chart->SetxAchseMinMax(0, 3, false);
    const XGrid grid = xGrid(*chart, ',');
    ASSERT_EQ(grid.lines.size(), 10u);
    EXPECT_EQ(grid.lines[1].column, 41 + 52); // round(519 / 10)
    EXPECT_EQ(grid.lines[1].text, "0,3");     // span below 10: 1 decimal
    // The right end's label sits at column 41 + 520 and 16 rows below Stoppy, and like every text
    // it uses the separator passed to xGrid.
    EXPECT_EQ(grid.maxText, "3,0");
    EXPECT_EQ(grid.maxLeft, 41 + 520);
    EXPECT_EQ(grid.maxTop, chart->Stoppy + 16);
}

TEST(AxisGrid, LinearAxisNeverShortensThousands) {
    auto chart = std::make_unique<XyChart>();
    chart->SetxAchseMinMax(0, 20000, false);
    EXPECT_EQ(xGrid(*chart, '.').lines[5].text, "10000");
}

struct YLabelCase {
    float min;
    float max;
    std::vector<std::string> firstLabels;
};

void PrintTo(const YLabelCase& c, std::ostream* os) {
    *os << c.min << "to" << c.max;
}

class AxisGridYLabels : public ::testing::TestWithParam<YLabelCase> {};

TEST_P(AxisGridYLabels, RowsFromTheTop) {
    auto chart = std::make_unique<XyChart>();
    // Only y-axis 1 gets the range, and its ten rows are read from the top.
    chart->YAchse[1].MIN = GetParam().min;
    chart->YAchse[1].MAX = GetParam().max;
    const YGrid grid = yGrid(*chart, '.');
    ASSERT_EQ(grid.rows.size(), 10u);
    for (std::size_t i = 0; i < GetParam().firstLabels.size(); ++i) {
        EXPECT_EQ(grid.rows[i].y1Text, GetParam().firstLabels[i]) << "row " << i;
    }
}

// 0 to 2000 and 0 to 5 get one decimal, with thousands shortened to k; 0 to 100 gets none, and -40
// to 60 steps through 0 in tens.
INSTANTIATE_TEST_SUITE_P(
    AxisRanges, AxisGridYLabels,
    ::testing::Values(YLabelCase{0, 2000, {"2.0k", "1.8k", "1.6k"}},
                      YLabelCase{0, 5, {"5.0", "4.5", "4.0"}},
                      YLabelCase{0, 100, {"100", "90", "80"}},
                      YLabelCase{-40, 60, {"60", "50", "40", "30", "20", "10", "0", "-10"}}));

TEST(AxisGrid, YRowsLinesAndY2Labels) {
    auto chart = std::make_unique<XyChart>();
    chart->setPaintSize(600, 499); // frame rows 25..425
    chart->YAchse[2].MIN = -180;
    chart->YAchse[2].MAX = 180;
    const YGrid grid = yGrid(*chart, '.');
    // y1 labels sit 10 rows above their line and the y2 minimum sits 15 above the bottom frame;
    // row 0 has no line of its own because the frame draws it. Row 1 on y2 reads 180 - 360 / 10 =
    // 144.
    EXPECT_EQ(grid.rows[0].labelRow, 25 - 10);
    EXPECT_EQ(grid.rows[0].lineRow, -1); // the frame is the top line
    EXPECT_EQ(grid.rows[1].lineRow, chart->GetyLIN(1, 10));
    EXPECT_EQ(grid.rows[1].y2Text, "144");
    EXPECT_EQ(grid.y1MinText, "0");
    EXPECT_EQ(grid.y1MinRow, 425 - 10);
    EXPECT_EQ(grid.y2MinText, "-180");
    EXPECT_EQ(grid.y2MinRow, 425 - 15);
}

TEST(AxisGrid, LowBoxLabelsEverySecondRow) {
    auto chart = std::make_unique<XyChart>();
    chart->setPaintSize(600, 249);
    const YGrid grid = yGrid(*chart, '.');
    // A box 249 rows high labels only the even rows, while 250 rows label every row.
    EXPECT_TRUE(grid.rows[0].labelled);
    EXPECT_FALSE(grid.rows[1].labelled);
    EXPECT_TRUE(grid.rows[2].labelled);
    chart->setPaintSize(600, 250);
    EXPECT_TRUE(yGrid(*chart, '.').rows[1].labelled);
}

TEST(AxisGrid, LegendHeadingShowsUnitAndAxisSide) {
    auto chart = std::make_unique<XyChart>();
    // Channel 2, in DATAMODE 2, expects its unit followed by '>', channel 1 expects '<' before its
    // unit, and channel 3, which has no points, expects only its number.
    chart->Data[1].dataeinheit = "Z/Ohm";
    chart->Data[2].dataeinheit = "Phi/°";
    chart->Data[2].DATAMODE = 2;
    chart->Data[3].dataeinheit = "kx/%";
    chart->Data[1].DATAxCount = chart->Data[2].DATAxCount = 1;
    EXPECT_EQ(legendHeading(*chart, 1), "1:<Z/Ohm");
    EXPECT_EQ(legendHeading(*chart, 2), "2:Phi/°>");
    EXPECT_EQ(legendHeading(*chart, 3), "3:"); // empty channel
}

struct KCase {
    std::string text;
    int digits;
    char separator;
    std::string shortened;
};

void PrintTo(const KCase& c, std::ostream* os) {
    *os << c.text;
}

class ChartNumberTexts : public ::testing::TestWithParam<KCase> {};

TEST_P(ChartNumberTexts, ThousandsAreShortened) {
    const KCase c = GetParam();
    // Values of 1000 or more in magnitude are divided by 1000 and get 'k' with the given digits
    // and separator; 999 and text that is not a number come back unchanged.
    EXPECT_EQ(dez_to_k(c.text, c.digits, 'k', 1000, c.separator), c.shortened);
}

INSTANTIATE_TEST_SUITE_P(
    ChartCases, ChartNumberTexts,
    ::testing::Values(KCase{"1500", 1, '.', "1.5k"}, KCase{"1500,0", 1, ',', "1,5k"},
                      KCase{"-2000", 0, '.', "-2k"}, KCase{"999", 0, '.', "999"},
                      KCase{"20000", 0, '.', "20k"}, KCase{"abc", 0, '.', "abc"}));

TEST(ChartNumberTexts, DigitsRules) {
    // On Y a 0 to 2000 range keeps one decimal for "2.0k", while X gives none; a span of 1 on X
    // gets two decimals. roundHalfEven sends halves to the even neighbour, 2.5 to 2 and 3.5 to 4.
    EXPECT_EQ(axisDigits(0, 5, AxisKind::Y), 1);
    EXPECT_EQ(axisDigits(0, 100, AxisKind::Y), 0);
    EXPECT_EQ(axisDigits(0, 2000, AxisKind::Y), 1);
    EXPECT_EQ(axisDigits(0, 2000, AxisKind::X), 0);
    EXPECT_EQ(axisDigits(0, 1, AxisKind::X), 2);
    EXPECT_EQ(GetDigit(10000), 0);
    EXPECT_EQ(GetDigit(-3), 1);
    EXPECT_EQ(GetDigit(5), 2);
    EXPECT_EQ(GetDigit(50), 1);
    EXPECT_EQ(roundHalfEven(2.5), 2);
    EXPECT_EQ(roundHalfEven(3.5), 4);
}

} // namespace
} // namespace z5::charts
