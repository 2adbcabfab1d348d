// The waterfall chart's model: layout, transforms, grids and labels, the slices' pixels, the
// cursor read-out and the axis dialog's rules. Expected values come from the formulas written
// here (log10 positions, straight lines), not from the chart's own code.
#include "charts/WaterfallChart.h"

#include "charts/WaterfallAxisFields.h"
#include "charts/WaterfallCursor.h"
#include "charts/WaterfallGrid.h"
#include "charts/WaterfallSlices.h"

#include <charconv>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace z5::charts::waterfall {
namespace {

// Sample rate of the producer's slices. With kFftLength it sets the bin spacing, 48000 / 1024 =
// 46.875 Hz, and with kSliceStep it sets the slices' z spacing.
constexpr double kFs = 48000.0; // Hz
// An FFT of this length gives 513 bins, k = 0 .. 512, from 0 Hz up to 24000 Hz. The top bins lie
// above the 20000 Hz axis end that the producer chart sets.
constexpr int kFftLength = 1024;
// Slice j's z is (j - 1) * 1000 / 48000 * 3 = (j - 1) * 0.0625 ms, so slice 48 lies at 2.9375 ms.
constexpr int kSliceStep = 3; // samples between slices

// The producer's waterfall at 48 kHz: 48 slices, one per millisecond of sample rate, each an
// FFT's bins from 0 Hz to half the sample rate, slice j at (j - 1) / fs * step ms; the z axis
// runs to 48 / fs * 1000 * step = 3 ms. Levels fall with frequency and with the slice.
double levelAt(double f, int j) {
    // At 2000 Hz the first term is -20 * log10(2), about -6.02 dB. Each slice after the first lies
    // 0.4 dB lower, so slice 48 at 20 kHz is about -20.83 - 18.8 = -39.6 dB. The cursor checks
    // compare read-outs against this same formula.
    return -20.0 * std::log10(1.0 + f / 2000.0) - 0.4 * (j - 1);
}

std::vector<WaterfallSlice> producerSlices(int count) {
    // Slices are numbered from 1 in the loop but stored from index 0, so slice j sits at slices[j
    // - 1], while the chart keeps it in Data[j].
    std::vector<WaterfallSlice> slices(static_cast<std::size_t>(count));
    for (int j = 1; j <= count; ++j) {
        WaterfallSlice& s = slices[static_cast<std::size_t>(j - 1)];
        // Milliseconds: (j - 1) / fs seconds, times 1000, times the step. Slice 1 lies at z 0,
        // which is the back plane, since Getxvonz(0) is 0.
        s.z = static_cast<float>((j - 1) * 1000.0 / kFs * kSliceStep);
        // The bound is inclusive, so the bin k = 512 at 24000 Hz is included.
        for (int k = 0; k <= kFftLength / 2; ++k) {
            const double f = k * kFs / kFftLength;
            s.hz.push_back(static_cast<float>(f));
            s.db.push_back(static_cast<float>(levelAt(f, j)));
        }
    }
    return slices;
}

// A read-out text with a decimal point, in any locale.
double number(const std::string& text) {
    // from_chars leaves value untouched when the text does not start with a number. An unreadable
    // read-out therefore comes back as NaN and fails any EXPECT_NEAR, instead of passing as 0.
    double value = std::numeric_limits<double>::quiet_NaN();
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::unique_ptr<WaterfallChart> producerChart(int width, int height, float fmin = 20.0f) {
    auto chart = std::make_unique<WaterfallChart>();
    const auto slices = producerSlices(48);
    // The z axis end is 48 * 1000 / 48000 * 3 = 3 ms, so the last slice at 2.9375 ms lies 97.9 %
    // of the way to the front. fmin becomes xAchse.MIN, where the log x axis starts.
    chart->setSlices(slices, {fmin, 20000.0f, static_cast<float>(48 * 1000.0 / kFs * kSliceStep)});
    chart->setPaintSize(width, height);
    return chart;
}

// Values a freshly constructed chart holds before any setSlices or setPaintSize call.
TEST(WaterfallChart, StartsWithTheDesignedAxes) {
    const auto chart = std::make_unique<WaterfallChart>();
    // Data has one entry more than kSlices; slices live in Data[1] .. Data[kSlices], as the
    // slice() checks further down show.
    EXPECT_EQ(chart->Data.size(), std::size_t{kSlices + 1});
    // The chart's two y axes are indexed 1 and 2, and both start with the same range.
    for (int axis = 1; axis <= 2; ++axis) {
        EXPECT_FLOAT_EQ(chart->YAchse[axis].MIN, 0.0f);
        EXPECT_FLOAT_EQ(chart->YAchse[axis].MAX, 100.0f);
        EXPECT_EQ(chart->YAchse[axis].Lines, 10);
        EXPECT_FLOAT_EQ(chart->YAchse[axis].Amax, 32767.0f);
        EXPECT_FLOAT_EQ(chart->YAchse[axis].AMin, -32767.0f);
    }
    EXPECT_TRUE(chart->xAchse.LOGMODE);
    EXPECT_EQ(chart->xAchse.Lines, 3);
    EXPECT_FLOAT_EQ(chart->xAchse.MIN, 20.0f);
    EXPECT_FLOAT_EQ(chart->xAchse.MAX, 2000.0f);
    EXPECT_FLOAT_EQ(chart->xAchse.Amax, 22000.0f);
    EXPECT_FLOAT_EQ(chart->xAchse.AMin, 0.0f);
    EXPECT_EQ(chart->xAchse.INFO, "f/Hz");
    EXPECT_FLOAT_EQ(chart->zachse.MIN, 0.0f);
    EXPECT_FLOAT_EQ(chart->zachse.MAX, 10.0f);
    EXPECT_EQ(chart->BackGroundColor, 0xFFFFFFu);
    EXPECT_EQ(chart->DataLineColor, 0u);
    EXPECT_EQ(chart->Cursor.index, 1);
    EXPECT_EQ(chart->Cursor.sindex, 0);
}

TEST(WaterfallChart, LayoutFollowsThePaintBox) {
    struct Case {
        int width, height;
        int d3xoff, d3yoff, startx, stoppx, starty, stoppy;
    };
    // d3xoff = width div 4, d3yoff = height div 2, Startx = d3xoff + 26, Stoppx = width - 25,
    // Starty = 30, Stoppy = height - 30 - d3yoff.
    for (const Case c :
         {Case{600, 400, 150, 200, 176, 575, 30, 170},
          Case{1600, 900, 400, 450, 426, 1575, 30, 420},
          Case{601, 401, 150, 200, 176, 576, 30, 171}, Case{300, 250, 75, 125, 101, 275, 30, 95}}) {
        // Tracing the first case: 600 div 4 = 150 and 400 div 2 = 200, so Startx = 176, Stoppx =
        // 575 and Stoppy = 400 - 30 - 200 = 170. In the 601 x 401 case, integer division drops the
        // odd pixel from both offsets, while Stoppx and Stoppy still move by one.
        WaterfallChart chart;
        chart.setPaintSize(c.width, c.height);
        const std::string at = std::to_string(c.width) + "x" + std::to_string(c.height);
        EXPECT_EQ(chart.d3xoff, c.d3xoff) << at;
        EXPECT_EQ(chart.d3yoff, c.d3yoff) << at;
        EXPECT_EQ(chart.Startx, c.startx) << at;
        EXPECT_EQ(chart.Stoppx, c.stoppx) << at;
        EXPECT_EQ(chart.Starty, c.starty) << at;
        EXPECT_EQ(chart.Stoppy, c.stoppy) << at;
    }
}

TEST(WaterfallChart, LogColumnsLieOnTheDecades) {
    WaterfallChart chart;
    chart.setPaintSize(600, 400); // back plane 176 .. 575
    for (const float f : {20.0f, 63.0f, 200.0f, 1000.0f, 7777.0f, 20000.0f}) {
        // On a 3-decade axis from 20 Hz, 1000 Hz gives 176 + 399 * log10(50) / 3, about 401.96.
        // The chart's column must lie within half a pixel of that.
        const double expected = 176.0 + 399.0 * std::log10(f / 20.0) / 3.0;
        EXPECT_NEAR(chart.GetXlogF(f), expected, 0.5) << f << " Hz";
    }
    // Frequencies below xAchse.MIN are clamped to the left edge rather than placed left of the
    // plane. This includes 0, whose logarithm is undefined.
    EXPECT_EQ(chart.GetXlogF(5.0f), chart.Startx) << "below the axis: its left end";
    EXPECT_EQ(chart.GetXlogF(0.0f), chart.Startx) << "no logarithm: the left end";
    // Likewise 1 MHz, far above 20 kHz, is clamped to the right edge.
    EXPECT_EQ(chart.GetXlogF(1e6f), chart.Stoppx);
    // With MIN 0 the ratio f / MIN has no finite logarithm, and the chart then puts the frequency
    // on Startx.
    chart.xAchse.MIN = 0.0f;
    EXPECT_EQ(chart.GetXlogF(1000.0f), chart.Startx) << "x MIN 0: every point at Startx";
}

TEST(WaterfallChart, PixelValuePixelRoundTrips) {
    // Both axis kinds must map each back-plane column to a value and back to the same column,
    // without drifting by a pixel.
    for (const bool logarithmic : {true, false}) {
        WaterfallChart chart;
        chart.setPaintSize(1000, 700);
        chart.xAchse.LOGMODE = logarithmic;
        chart.xAchse.MIN = logarithmic ? 20.0f : 0.0f;
        chart.xAchse.MAX = 24000.0f;
        chart.xAchse.Lines = logarithmic ? 3 : 10;
        // Column Startx itself is left out of the loop; GetflogX returns 0 there, as the check
        // after the loop shows.
        for (int column = chart.Startx + 1; column <= chart.Stoppx; ++column) {
            ASSERT_EQ(chart.xPixel(chart.xAtColumn(column)), column)
                << (logarithmic ? "log" : "linear") << " column " << column;
        }
        EXPECT_FLOAT_EQ(chart.GetflogX(chart.Startx), 0.0f) << "at or left of Startx: 0";
    }
    WaterfallChart chart;
    chart.setPaintSize(1000, 700);
    // For a 1000 x 700 box, Starty is 30 and Stoppy is 700 - 30 - 350 = 320, so 50 dB spread over
    // 290 rows, about 0.17 dB a row. Every row must survive the trip from row to value and back to
    // row.
    chart.YAchse[1].MIN = -25.0f;
    chart.YAchse[1].MAX = 25.0f;
    for (int row = chart.Starty; row <= chart.Stoppy; ++row) {
        ASSERT_EQ(chart.GetyLIN(1, chart.GetYVvonYPixel(row, 1)), row) << "row " << row;
    }
    // y = 0 dB lies halfway down the back plane.
    EXPECT_NEAR(chart.GetyLIN(1, 0.0f), (chart.Starty + chart.Stoppy) / 2.0, 0.5);
}

// Axis 2 gets a different range, so a number mapped to the wrong axis would give a different row.
TEST(WaterfallChart, YAxisNumbersOutsideOneAndTwoAreForcedIn) {
    WaterfallChart chart;
    chart.YAchse[2].MIN = -50.0f;
    chart.YAchse[2].MAX = 50.0f;
    // An axis number of 0 behaves as axis 1 and 7 as axis 2, so the number is held within 1 .. 2.
    EXPECT_EQ(chart.GetyLIN(0, 50.0f), chart.GetyLIN(1, 50.0f));
    EXPECT_EQ(chart.GetyLIN(7, 0.0f), chart.GetyLIN(2, 0.0f));
    // Levels with no place on the scale, NaN and minus infinity, land on the plane's bottom row.
    EXPECT_EQ(chart.GetyLIN(1, std::numeric_limits<float>::quiet_NaN()), chart.Stoppy);
    EXPECT_EQ(chart.GetyLIN(1, -std::numeric_limits<float>::infinity()), chart.Stoppy);
}

TEST(WaterfallChart, DepthShiftIsProportionalToZ) {
    WaterfallChart chart;
    // Each shift is d3xoff or d3yoff times z / zachse.MAX, rounded. For z 1.5 of 3 that is 200 *
    // 0.5 = 100 columns and 300 * 0.5 = 150 rows.
    chart.setPaintSize(800, 600); // d3xoff 200, d3yoff 300
    chart.zachse.MIN = 0.0f;
    chart.zachse.MAX = 3.0f;
    EXPECT_EQ(chart.Getxvonz(0.0f), 0);
    EXPECT_EQ(chart.Getxvonz(1.5f), 100);
    EXPECT_EQ(chart.Getyvonz(1.5f), 150);
    EXPECT_EQ(chart.Getxvonz(3.0f), 200);
    EXPECT_EQ(chart.Getyvonz(2.9375f), 294); // round(300 * 2.9375 / 3) = round(293.75)
    EXPECT_EQ(chart.Getxvonz(-1.0f), 0) << "never right of the back plane";
    EXPECT_EQ(chart.Getyvonz(30.0f), 300) << "never below the front edge";
}

TEST(WaterfallChart, ProducerSlicesAndAxes) {
    WaterfallChart chart;
    // 300 slices of 5000 points each exceed both kSlices and kSlicePoints, so setSlices must cut
    // both.
    std::vector<WaterfallSlice> slices(300);
    for (WaterfallSlice& s : slices) {
        for (int i = 0; i < 5000; ++i) {
            s.hz.push_back(static_cast<float>(i));
            s.db.push_back(0.0f);
        }
    }
    // The first slice gets one point with no frequency and three unusable levels. Dropping the
    // point at index 1 moves each later point down one place. DATAx[1] then holds the frequency of
    // index 2, and DATAy[1], [2] and [3] hold the NaN, -inf and -500 levels of indexes 2, 3 and 4.
    slices[0].hz[1] = std::numeric_limits<float>::quiet_NaN();
    slices[0].db[2] = std::numeric_limits<float>::quiet_NaN();
    slices[0].db[3] = -std::numeric_limits<float>::infinity();
    slices[0].db[4] = -500.0f;
    // The limits passed are the x axis start, the x axis end and the z axis end.
    chart.setSlices(slices, {50.0f, 20000.0f, 5.0f});
    EXPECT_EQ(chart.xyzdataZLines, kSlices) << "at most 255 slices";
    EXPECT_EQ(chart.sliceCount(), kSlices);
    EXPECT_EQ(chart.Data[2].DATAxCount, kSlicePoints) << "at most 4096 points a slice";
    const tdata& first = chart.Data[1];
    EXPECT_EQ(first.DATAxCount, kSlicePoints - 1) << "the point without a frequency left out";
    EXPECT_FLOAT_EQ(first.DATAx[1], 2.0f);
    EXPECT_FLOAT_EQ(first.DATAy[1], kLowestLevel) << "NaN level floored";
    EXPECT_FLOAT_EQ(first.DATAy[2], kLowestLevel) << "-inf floored";
    EXPECT_FLOAT_EQ(first.DATAy[3], kLowestLevel) << "-500 dB floored";
    EXPECT_TRUE(first.DATAVISIBLE);
    // sliceAxis reports which of the two y axes a slice is drawn against; a producer slice is on
    // axis 1.
    EXPECT_EQ(WaterfallChart::sliceAxis(first), 1);
    EXPECT_TRUE(chart.xAchse.LOGMODE);
    EXPECT_FLOAT_EQ(chart.xAchse.MIN, 50.0f);
    EXPECT_EQ(chart.xAchse.Lines, 3) << "below 100 Hz: 3 decades";
    // setSlices also puts y axis 1 at -25 .. 25 dB.
    EXPECT_FLOAT_EQ(chart.YAchse[1].MIN, -25.0f);
    EXPECT_FLOAT_EQ(chart.YAchse[1].MAX, 25.0f);
    EXPECT_FLOAT_EQ(chart.zachse.MAX, 5.0f);

    // A second call with only two slices must replace what the first call left, not add to it.
    chart.setSlices(std::span(slices).first(2), {100.0f, 20000.0f, 5.0f});
    EXPECT_EQ(chart.xyzdataZLines, 2);
    EXPECT_EQ(chart.xAchse.Lines, 2) << "from 100 Hz: 2 decades";
    // Data[3] still held a slice from the 255 of the first call and must now be empty.
    EXPECT_EQ(chart.Data[3].DATAxCount, 0u) << "slices past the count are emptied";
    // A slice written past its size directly is read no further than its points.
    chart.Data[1].DATAxCount = 100000;
    // pointCount caps the stored count at kSlicePoints, the size each slice's arrays were filled
    // to.
    EXPECT_EQ(WaterfallChart::pointCount(chart.Data[1]), kSlicePoints);
    // slice() keeps its index inside the slice entries: 0 lands on Data[1], and 400, past kSlices,
    // lands on the last entry.
    EXPECT_EQ(&chart.slice(0), &chart.Data[1]);
    EXPECT_EQ(&chart.slice(400), &chart.Data[kSlices]);
}

// GetyValuex interpolates on a straight segment between two curve points. ymode 0 looks up y at an
// x, ymode 1 looks up x at a y, and 0 comes back whenever no segment brackets the value.
TEST(WaterfallGetyValuex, CasesOfTheCurve) {
    struct Case {
        const char* what;
        std::vector<std::pair<float, float>> points;
        int ymode;
        float value;
        float expected;
    };
    // Traces: between (100, 10) and (200, 20), x 150 is halfway, so y is 15. On (200, 20) .. (400,
    // 0), x 300 is halfway, so y is 10. In ymode 1, level 20 lies halfway between (200, 10) and
    // (300, 30), so x is 250. An x equal to the first point's x, a level met on a falling first
    // segment, fewer than two points and a segment without width all give 0.
    const std::vector<Case> cases = {
        {"no points", {}, 0, 100.0f, 0.0f},
        {"one point", {{100, 10}}, 0, 100.0f, 0.0f},
        {"y at x between two points", {{100, 10}, {200, 20}}, 0, 150.0f, 15.0f},
        {"y at x on the second point", {{100, 10}, {200, 20}, {400, 0}}, 0, 200.0f, 20.0f},
        {"y at x on a falling segment", {{100, 10}, {200, 20}, {400, 0}}, 0, 300.0f, 10.0f},
        {"x before the first point's x", {{100, 10}, {200, 20}}, 0, 50.0f, 0.0f},
        {"x on the first point", {{100, 10}, {200, 20}}, 0, 100.0f, 0.0f},
        {"x past the last point", {{100, 10}, {200, 20}}, 0, 250.0f, 0.0f},
        {"negative x", {{-100, 10}, {200, 20}}, 0, -50.0f, 0.0f},
        {"x at y on a rising curve", {{100, 10}, {200, 20}}, 1, 15.0f, 150.0f},
        {"x at y after the first point", {{100, 5}, {200, 10}, {300, 30}}, 1, 20.0f, 250.0f},
        {"a level the first point reaches", {{100, 20}, {200, 10}}, 1, 15.0f, 0.0f},
        {"a level no point reaches", {{100, 10}, {200, 20}}, 1, 25.0f, 0.0f},
        {"a segment without width", {{100, 5}, {100, 10}}, 1, 8.0f, 0.0f},
    };
    for (const Case& c : cases) {
        // eintraege, set after the points, tells GetyValuex how many entries of x and y it may
        // read.
        auto curve = std::make_unique<TMessdatentyp>();
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            curve->x[i] = c.points[i].first;
            curve->y[i] = c.points[i].second;
        }
        curve->eintraege = static_cast<std::uint32_t>(c.points.size());
        EXPECT_NEAR(GetyValuex(*curve, c.ymode, c.value), c.expected, 1e-4) << c.what;
    }
}

// Whole thousands below 100000 are shortened with a k; smaller numbers and 100000 come back
// unchanged.
TEST(WaterfallText, DezToK) {
    EXPECT_EQ(dez_to_k("1000"), "1k");
    EXPECT_EQ(dez_to_k("5000"), "5k");
    EXPECT_EQ(dez_to_k("20000"), "20k");
    EXPECT_EQ(dez_to_k("100000"), "100000");
    EXPECT_EQ(dez_to_k("100"), "100");
    EXPECT_EQ(dez_to_k("10"), "10");
}

TEST(WaterfallGrid, LogTableCoversTenHertzToHundredKilohertz) {
    WaterfallChart chart;
    chart.setPaintSize(600, 400);
    // The table holds ten entries per decade, starting with entry 1 at 10 Hz. Entries 1 .. 10 run
    // 10 .. 100, 11 .. 20 run 100 .. 1k, and so on up to entry 40 at 100000. Each decade's last
    // value therefore repeats as the next decade's first.
    const LogGridTable table = logGridTable(chart);
    EXPECT_EQ(table.xTxt[1], "10");
    EXPECT_EQ(table.xTxt[2], "20");
    EXPECT_EQ(table.xTxt[10], "100");
    EXPECT_EQ(table.xTxt[11], "100") << "a decade's end is the next one's start";
    EXPECT_EQ(table.xTxt[12], "200");
    EXPECT_EQ(table.xTxt[20], "1k");
    EXPECT_EQ(table.xTxt[25], "5k");
    EXPECT_EQ(table.xTxt[31], "10k");
    EXPECT_EQ(table.xTxt[39], "90k");
    EXPECT_EQ(table.xTxt[40], "100000");
    // The repeated values also share their column, so entries 10 and 11 mark one line position.
    EXPECT_EQ(table.xTxtpos[10], table.xTxtpos[11]);
    for (int n = 41; n <= kLogTableSize; ++n) {
        EXPECT_TRUE(table.xTxt[n].empty()) << "entry " << n << " stays unfilled";
    }
    struct Start {
        float min;
        int entry;
    };
    // logGridStart gives the table entry the grid begins at for an axis start. 50 and 200 Hz land
    // on the entries with those values. 100 and 1000 Hz land on the first entry of their decade,
    // 11 and 21. 10, 15 and 20000 Hz all give entry 2.
    for (const Start s : {Start{20, 2}, Start{10, 2}, Start{15, 2}, Start{50, 5}, Start{100, 11},
                          Start{200, 12}, Start{1000, 21}, Start{2000, 22}, Start{20000, 2}}) {
        EXPECT_EQ(logGridStart(s.min), s.entry) << s.min << " Hz";
    }
}

TEST(WaterfallGrid, LogGridFromTwentyHertzOverThreeDecades) {
    // 599 and 600 pixels lie on either side of the width at which the labelling changes.
    for (const int width : {599, 600}) {
        WaterfallChart chart;
        chart.setPaintSize(width, 400);
        // '.' is the decimal separator the labels are written with.
        const XGrid grid = xGrid(chart, '.');
        // Three decades from entry 2 (20 Hz) cover 30 entries, 2 .. 31. The grid therefore ends at
        // 10 kHz, not at the axis end of 20 kHz.
        ASSERT_EQ(grid.lines.size(), 30u);
        EXPECT_EQ(grid.lines.front().entry, 2);
        EXPECT_EQ(grid.lines.back().entry, 31);
        EXPECT_EQ(grid.lines.front().column, chart.Startx) << "20 Hz: the back plane's left edge";
        const double tenKilohertz =
            chart.Startx + (chart.Stoppx - chart.Startx) * std::log10(10000.0 / 20.0) / 3.0;
        EXPECT_NEAR(grid.lines.back().column, tenKilohertz, 0.5);
        // Starting at 3 makes the first label expect the lower row, offset 14, after which the
        // rows alternate 14, 3, 14, and so on.
        int lastOffset = 3;
        for (const XLine& line : grid.lines) {
            const std::string at =
                std::to_string(width) + " px, entry " + std::to_string(line.entry);
            // Below 600 pixels only even entries get a label. From 600 pixels all entries do,
            // except 11, 21 and 31, whose text repeats the entry before.
            if (width < 600) {
                EXPECT_EQ(line.labelled, line.entry % 2 == 0) << at;
            } else {
                EXPECT_EQ(line.labelled, line.entry != 11 && line.entry != 21 && line.entry != 31)
                    << at << ": a label equal to the one before is skipped";
            }
            if (!line.labelled) {
                continue;
            }
            // Label rows are measured from the front edge, Stoppy + d3yoff. Label columns sit 5
            // pixels left of the line's column shifted by the full depth d3xoff.
            const int offset = line.labelY - chart.Stoppy - chart.d3yoff;
            EXPECT_EQ(offset, lastOffset == 3 ? 14 : 3) << at << ": rows alternate";
            lastOffset = offset;
            EXPECT_EQ(line.labelX, line.column - 5 - chart.d3xoff) << at;
        }
    }
}

TEST(WaterfallGrid, UnfilledEntriesDrawNoLine) {
    WaterfallChart chart;
    chart.setPaintSize(800, 400);
    // From entry 22, three decades would need entries up to 51, but the table is filled only to
    // kLogTableFilled, and the grid ends on that entry.
    chart.xAchse.MIN = 2000.0f; // entries 22 .. 51
    chart.xAchse.Lines = 3;
    const XGrid grid = xGrid(chart, '.');
    ASSERT_FALSE(grid.lines.empty());
    EXPECT_EQ(grid.lines.front().entry, 22);
    EXPECT_EQ(grid.lines.back().entry, kLogTableFilled);
}

TEST(WaterfallGrid, LinearGrid) {
    WaterfallChart chart;
    chart.setPaintSize(600, 400); // back plane 176 .. 575: 399 pixels
    chart.xAchse.LOGMODE = false;
    chart.xAchse.MIN = 0.0f;
    chart.xAchse.MAX = 5.0f;
    chart.xAchse.Lines = 10;
    // ',' makes the labels use a comma as decimal separator.
    const XGrid grid = xGrid(chart, ',');
    ASSERT_EQ(grid.lines.size(), 10u);
    EXPECT_EQ(grid.lines[1].column, 176 + 40); // step round(39.9) = 40
    EXPECT_EQ(grid.lines[1].text, "0,5") << "a span below 10: 1 decimal";
    EXPECT_EQ(grid.lines[1].labelY, chart.Stoppy + 10);
    EXPECT_EQ(grid.maxText, "5");
    // The rounded step accumulates: 10 * 40 = 400 puts the maximum's label column at 576, one past
    // Stoppx 575.
    EXPECT_EQ(grid.maxX, 176 + 400);
}

TEST(WaterfallGrid, YLabelsAndEverySecondOnALowPlot) {
    // 349 and 350 rows of box height lie on either side of the height from which every y label is
    // drawn.
    for (const int height : {349, 350}) {
        WaterfallChart chart;
        chart.setPaintSize(600, height);
        chart.YAchse[1].MIN = -25.0f;
        chart.YAchse[1].MAX = 25.0f;
        chart.YAchse[2].MIN = 0.0f;
        chart.YAchse[2].MAX = 5.0f;
        // Ten steps from the top: y1 runs 25, 20, 15, 10 and y2 runs 5, 4.5, 4, 3.5, so step 3
        // reads 10 and 3.5.
        const YGrid grid = yGrid(chart, '.');
        ASSERT_EQ(grid.steps.size(), 10u);
        EXPECT_EQ(grid.y1MinText, "-25");
        EXPECT_EQ(grid.steps[0].y1Text, "25");
        EXPECT_EQ(grid.steps[3].y1Text, "10");
        EXPECT_EQ(grid.steps[3].y2Text, "3.5") << "y2's span below 10: 1 decimal";
        EXPECT_EQ(grid.steps[0].lineRow, -1) << "the top step is the plane's edge";
        for (std::size_t i = 0; i < grid.steps.size(); ++i) {
            EXPECT_EQ(grid.steps[i].labelled, height >= 350 || i % 2 == 0)
                << height << " px, step " << i;
            // Each label sits 5 rows above its value's row on axis 1, and that value is 25 - 5 *
            // i.
            EXPECT_EQ(grid.steps[i].yTxtpos, chart.GetyLIN(1, 25.0f - 5.0f * i) - 5);
        }
    }
}

TEST(WaterfallGrid, NineDepthLinesFromATenthToNineTenths) {
    WaterfallChart chart;
    chart.setPaintSize(800, 600); // d3xoff 200, d3yoff 300
    // There are nine lines, at z = i * MAX / 10 for i = 1 .. 9, giving 0.3 .. 2.7 for MAX 3.
    chart.zachse.MAX = 3.0f;
    const auto lines = depthLines(chart, '.');
    const char* texts[] = {"0.3", "0.6", "0.9", "1.2", "1.5", "1.8", "2.1", "2.4", "2.7"};
    for (int i = 1; i <= kDepthLines; ++i) {
        const DepthLine& line = lines[static_cast<std::size_t>(i - 1)];
        EXPECT_EQ(line.text, texts[i - 1]);
        EXPECT_EQ(line.floorY, chart.Stoppy + 30 * i);
        EXPECT_EQ(line.floorLeftX, chart.Startx - 20 * i);
        EXPECT_EQ(line.floorRightX, chart.Stoppx - 20 * i);
        EXPECT_EQ(line.wallTopX, chart.Startx - 20 * i);
        EXPECT_EQ(line.wallTopY, chart.Starty + 30 * i);
    }
}

// Slice j's curve at a frequency, where it is drawn: the back plane's column shifted left by
// the slice's depth.
int drawnColumn(const WaterfallChart& chart, int j, double f) {
    // The back-plane column comes from the unrounded log formula and is rounded to the nearest
    // pixel. Only then is the slice's depth shift subtracted.
    const double column = chart.Startx + (chart.Stoppx - chart.Startx) *
                                             std::log10(f / chart.xAchse.MIN) / chart.xAchse.Lines;
    return static_cast<int>(std::lround(column)) - chart.Getxvonz(chart.Data[j].z);
}

TEST(WaterfallCursor, ReadsTheSliceWhereItIsDrawn) {
    // For a 1000 x 700 box: d3xoff 250, Startx 276, Stoppx 975, Starty 30, Stoppy 320.
    auto chart = producerChart(1000, 700);
    // In mode 1 the pointer's column sets the frequency, and the level is read from slice
    // Cursor.index.
    chart->Cursor.mode = 1;
    // One pixel column spans this many decades.
    const double column = double(chart->xAchse.Lines) / (chart->Stoppx - chart->Startx);
    for (const int j : {1, 12, 24, 48}) {
        chart->Cursor.index = static_cast<std::uint8_t>(j);
        // The pointer goes 20 rows above the slice's shifted floor, Stoppy + dy, so it lies on
        // that slice's plane.
        const int dy = chart->Getyvonz(chart->Data[j].z);
        for (const double f : {100.0, 1000.0, 5000.0}) {
            const std::string at = "slice " + std::to_string(j) + " at " + std::to_string(f);
            const auto reading =
                cursorMoved(*chart, drawnColumn(*chart, j, f), chart->Stoppy + dy - 20, '.');
            ASSERT_TRUE(reading) << at;
            const double read = number(reading->x);
            // The 0.5 / f term leaves room for a read-out rounded to whole hertz, as the x texts
            // in the press checks are.
            EXPECT_LE(std::abs(std::log10(read / f)), column + 0.5 / f) << at << " read " << read;
            // The level on the slice's straight segments between its bins, at the read x.
            EXPECT_NEAR(number(reading->y), levelAt(read, j), 0.02) << at;
        }
    }
    // Slice 48 lies 97.9 % of the depth to the front: read on the back plane's scale, the
    // 1 kHz line would read a tenth of that.
    chart->Cursor.index = 48;
    // Worked: for slice 48 the shift is round(250 * 2.9375 / 3) = 245, and 1 kHz lies at column
    // round(276 + 699 * log10(50) / 3) = 672. The drawn column is therefore 427, which on the back
    // plane's scale is 20 * 10^(3 * 151 / 699), about 89 Hz.
    const int shifted = drawnColumn(*chart, 48, 1000.0);
    EXPECT_LT(chart->GetflogX(shifted), 200.0f);
}

TEST(WaterfallCursor, ReadsLevelsOnTheSlicesPlane) {
    auto chart = producerChart(1000, 700);
    // Mode 2 reads the level from the pointer's row instead of from the curve.
    chart->Cursor.mode = 2;
    // 50 dB over 290 rows is about 0.17 dB a row, which is the tolerance allowed.
    const double row = 50.0 / (chart->Stoppy - chart->Starty); // dB per row
    for (const int j : {1, 30, 48}) {
        chart->Cursor.index = static_cast<std::uint8_t>(j);
        const int dy = chart->Getyvonz(chart->Data[j].z);
        for (const double level : {-20.0, -12.0, -5.0}) {
            // This is the level's back-plane row, with -25 dB at Stoppy, moved down by the slice's
            // depth shift dy. For -20 dB it is 320 - round(5 / 50 * 290) = 291, plus dy.
            const int y = chart->Stoppy -
                          static_cast<int>(std::lround((level + 25.0) / 50.0 *
                                                       (chart->Stoppy - chart->Starty))) +
                          dy;
            const auto reading = cursorMoved(*chart, chart->Startx, y, '.');
            ASSERT_TRUE(reading);
            EXPECT_NEAR(number(reading->y), level, row) << "slice " << j;
        }
    }
}

TEST(WaterfallCursor, PointerIsClampedToTheSlicesPlane) {
    auto chart = producerChart(1000, 700);
    chart->Cursor.index = 48;
    // Cursor.mode is still 0 here, and cursorMoved then gives no reading.
    EXPECT_FALSE(cursorMoved(*chart, 500, 300, '.')) << "no cursor: no reading";
    chart->Cursor.mode = 1;
    const int dx = chart->Getxvonz(chart->Data[48].z);
    const int dy = chart->Getyvonz(chart->Data[48].z);
    // A pointer far left of and far below the plane is held at the slice's shifted left edge and
    // shifted floor.
    cursorMoved(*chart, 0, 10000, '.');
    EXPECT_EQ(chart->Cursor.x, chart->Startx - dx);
    EXPECT_EQ(chart->Cursor.y, chart->Stoppy + dy);
    // Moving the cursor copies the slice into Messdaten, the curve GetyValuex reads, together with
    // the slice's point count.
    EXPECT_EQ(chart->Messdaten.eintraege, chart->Data[48].DATAxCount);
    // The cursor line runs vertically at the clamped column, from the slice's shifted top, Starty
    // + dy, down to its shifted floor.
    EXPECT_EQ(cursorLine(*chart),
              (CursorLine{true, chart->Startx - dx, chart->Starty + dy, chart->Stoppy + dy}));
}

TEST(WaterfallCursor, OnePointSliceReadsZero) {
    WaterfallChart chart;
    chart.setPaintSize(600, 400);
    // With a one-point slice, GetyValuex returns 0 for fewer than two points, and the read-out
    // shows that 0 with two decimals.
    chart.Data[1].DATAxCount = 1;
    chart.Data[1].DATAx[0] = 1000.0f;
    chart.Data[1].DATAy[0] = 10.0f;
    chart.Cursor.mode = 1;
    const auto reading = cursorMoved(chart, chart.GetXlogF(1000.0f), 100, '.');
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->y, "0.00");
}

TEST(WaterfallCursor, PressesSetTwoPositionsAndTheirDifference) {
    auto chart = producerChart(1000, 700);
    chart->Cursor.mode = 1;
    chart->Cursor.index = 24;
    // All three presses share the row Stoppy and differ only in column.
    const int y = chart->Stoppy;
    const PressedPosition first = cursorPressed(*chart, drawnColumn(*chart, 24, 200.0), y, ',');
    EXPECT_FALSE(first.cleared);
    EXPECT_EQ(first.position, 1);
    // Cursor.s[1] holds the first press's frequency, within 1 % of 200 Hz.
    EXPECT_NEAR(chart->Cursor.s[1], 200.0f, 200.0f * 0.01f);
    // The x text is the stored frequency rounded to a whole number, so no decimal separator
    // appears in it.
    EXPECT_EQ(first.texts.x, std::to_string(std::lround(chart->Cursor.s[1])));
    const PressedPosition second = cursorPressed(*chart, drawnColumn(*chart, 24, 2000.0), y, ',');
    EXPECT_EQ(second.position, 2);
    // The difference texts give the second position minus the first, with one decimal after the
    // given separator, here ','.
    const ReadoutTexts difference = differenceTexts(first.texts, second.texts, ',');
    const double dx = number(second.texts.x) - number(first.texts.x);
    EXPECT_EQ(difference.x, std::to_string(std::lround(dx)) + ",0");
    EXPECT_FALSE(difference.y.empty());
    // A third press drops both positions and stores the new one as the first again, leaving
    // Cursor.sindex at 1.
    const PressedPosition third = cursorPressed(*chart, drawnColumn(*chart, 24, 500.0), y, ',');
    EXPECT_TRUE(third.cleared) << "a third press starts again";
    EXPECT_EQ(third.position, 1);
    EXPECT_EQ(chart->Cursor.sindex, 1);
    // "3" - "1" gives "2.0", and a y text that is not a number gives an empty difference.
    EXPECT_EQ(differenceTexts({"1", "x"}, {"3", "2"}, '.'), (ReadoutTexts{"2.0", ""}));
}

TEST(WaterfallCursor, SavedPixelsFitAPlotOfAnySize) {
    WaterfallChart chart;
    // For a height of 8000: d3yoff is 4000 and Stoppy is 8000 - 30 - 4000 = 3970, so the plane
    // spans rows 30 .. 3970.
    chart.setPaintSize(400, 8000); // a back plane 3941 pixels high
    chart.Cursor.mode = 1;
    cursorMoved(chart, 200, 200, '.');
    const CursorLine line = cursorLine(chart);
    ASSERT_GT(line.to - line.from + 1, 2501);
    std::vector<std::uint32_t> pixels(400u * 8000u);
    // Each pixel holds its own index, so a pixel put back in the wrong place changes the picture.
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<std::uint32_t>(i);
    }
    const std::vector<std::uint32_t> before = pixels;
    const RasterTarget target{pixels.data(), 400, 400, 8000};
    cursorsave saved;
    EXPECT_EQ(saved.xold, 0);
    // With nothing saved yet (xold 0), restoring must leave the pixels untouched.
    RestoreCursor(saved, target); // nothing saved: nothing written
    // SaveCursor keeps one pixel for each row of the line and records the line's column in xold.
    SaveCursor(saved, target, line);
    EXPECT_EQ(saved.li.size(), std::size_t(line.to - line.from + 1));
    EXPECT_EQ(saved.xold, line.at);
    // The line is drawn over the saved column, and RestoreCursor must then put back every original
    // pixel from li.
    for (int y = line.from; y <= line.to; ++y) {
        pixels[std::size_t(y) * 400 + std::size_t(line.at)] = 0xFF000000u; // the dotted line
    }
    RestoreCursor(saved, target);
    EXPECT_EQ(pixels, before);
}

// A slice of points (frequency, level).
void fillSlice(tdata& slice, float z, const std::vector<std::pair<float, float>>& points) {
    slice.z = z;
    // fillSlice sets only z, the count and the points; DATAVISIBLE stays as it was.
    slice.DATAxCount = static_cast<std::uint32_t>(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        slice.DATAx[i] = points[i].first;
        slice.DATAy[i] = points[i].second;
    }
}

TEST(WaterfallSlices, OneColumnDrawsOnlyTheStart) {
    WaterfallChart chart;
    chart.setPaintSize(600, 400);
    // With 399 pixels over 3 decades, one hertz at 1000 Hz is about 0.06 pixel. All three points
    // therefore fall into one column, and only the first is kept.
    fillSlice(chart.Data[1], 0.0f, {{1000, 0}, {1001, 5}, {1002, -5}});
    SliceShaper shaper;
    SliceShape shape;
    shaper.shape(chart, 1, shape);
    EXPECT_TRUE(shape.drawn);
    ASSERT_EQ(shape.points.size(), 1u);
    EXPECT_EQ(shape.curvePoints, 1u) << "no segment";
    ASSERT_EQ(shape.tops.size(), 1u);
    // A single column has no segment to fill under, so its top is kNoFill.
    EXPECT_EQ(shape.tops[0], kNoFill) << "no fill";
}

TEST(WaterfallSlices, LastSegmentIsFilledButNotDrawn) {
    WaterfallChart chart;
    // The default y axis, 0 .. 100, runs on a 600 x 400 box from row 170 up to row 30.
    chart.setPaintSize(600, 400); // y 0..100 over rows 30..170
    chart.zachse.MAX = 10.0f;
    fillSlice(chart.Data[1], 5.0f, {{100, 50}, {1000, 80}, {10000, 20}});
    SliceShaper shaper;
    SliceShape shape;
    shaper.shape(chart, 1, shape);
    const int dx = 75; // round(150 * 5 / 10)
    const int dy = 100;
    // Three points give two segments: only the first is stroked, both are filled, and the floor is
    // the plane's bottom moved down by dy.
    ASSERT_EQ(shape.points.size(), 3u);
    EXPECT_EQ(shape.curvePoints, 2u) << "the segment to the last point is not drawn";
    EXPECT_EQ(shape.floor, chart.Stoppy + dy);
    // Points one row above their value's row, shifted by the depth.
    EXPECT_EQ(shape.points[1].x, chart.GetXlogF(1000) - dx);
    EXPECT_EQ(shape.points[1].y, chart.GetyLIN(1, 80) - 1 + dy);
    // The fill under the last segment reaches the last point's row, the one before the
    // second's: each segment's columns rise to its right end.
    const int last = shape.points[2].x;
    EXPECT_EQ(shape.tops.back(), chart.GetyLIN(1, 20) - 1 + dy);
    // Indexes into tops count from shape.firstColumn.
    EXPECT_EQ(shape.tops[std::size_t(last - 1 - shape.firstColumn)], shape.points[2].y);
    EXPECT_EQ(shape.tops[std::size_t(shape.points[1].x - shape.firstColumn)], shape.points[1].y)
        << "the shared column takes the higher row";
    // tops[1], the second column, already takes the first segment's right end, the 1000 Hz point's
    // row.
    EXPECT_EQ(shape.tops[1], shape.points[1].y);

    // The same SliceShape is reused, so shaping a hidden slice must clear what the earlier call
    // put in it.
    chart.Data[1].DATAVISIBLE = false;
    shaper.shape(chart, 1, shape);
    EXPECT_FALSE(shape.drawn);
    EXPECT_TRUE(shape.points.empty());
}

// Every fill drawn completely from the back to the front, as the chart is painted.
std::vector<int> paintedFully(const std::vector<SliceShape>& shapes, int width, int height) {
    // -1 marks a pixel no fill reaches. A later shape overwrites an earlier one, so the shapes are
    // painted in index order.
    std::vector<int> owner(std::size_t(width) * std::size_t(height), -1);
    for (std::size_t k = 0; k < shapes.size(); ++k) {
        const SliceShape& s = shapes[k];
        for (std::size_t i = 0; i < s.tops.size(); ++i) {
            const int x = s.firstColumn + static_cast<int>(i);
            // Columns with kNoFill and columns off the canvas are skipped.
            if (s.tops[i] == kNoFill || x < 0 || x >= width) {
                continue;
            }
            // Each column is filled from its top row down to the slice's floor, clipped to the
            // canvas rows.
            for (int y = std::max(s.tops[i], 0); y <= std::min(s.floor, height - 1); ++y) {
                owner[std::size_t(y) * std::size_t(width) + std::size_t(x)] = static_cast<int>(k);
            }
        }
    }
    return owner;
}

TEST(WaterfallSlices, VisibleFillsGiveTheFullPicture) {
    constexpr int kWidth = 400;
    constexpr int kHeight = 300;
    // A fixed seed keeps the random levels and depths the same on every run.
    std::mt19937 random(7);
    for (const bool ordered : {true, false}) {
        auto chart = std::make_unique<WaterfallChart>();
        chart->setPaintSize(kWidth, kHeight);
        chart->zachse.MAX = 40.0f;
        chart->YAchse[1].MIN = -25.0f;
        chart->YAchse[1].MAX = 25.0f;
        std::uniform_real_distribution<float> level(-40.0f, 30.0f);
        std::uniform_real_distribution<float> depth(0.0f, 40.0f);
        // The slice count is set directly, since Data is filled without setSlices.
        chart->xyzdataZLines = 40;
        for (int j = 1; j <= 40; ++j) {
            std::vector<std::pair<float, float>> points;
            // Frequencies 20 * 1.15^n below 20000 Hz give 50 points a slice.
            for (float f = 20.0f; f < 20000.0f; f *= 1.15f) {
                points.emplace_back(f, level(random));
            }
            // In depth order as the producer gives them, or in any order.
            fillSlice(chart->Data[j], ordered ? float(j - 1) : depth(random), points);
        }
        SliceShaper shaper;
        std::vector<SliceShape> shapes(40);
        for (int j = 1; j <= 40; ++j) {
            shaper.shape(*chart, j, shapes[std::size_t(j - 1)]);
        }
        VisibleFills fills;
        // runs(k) gives the vertical runs to paint for shape k. Painting them all must give every
        // pixel the same owner as painting every fill completely.
        fills.compute(shapes, kWidth);
        std::vector<int> owner(std::size_t(kWidth) * kHeight, -1);
        std::size_t drawnPixels = 0;
        for (std::size_t k = 0; k < shapes.size(); ++k) {
            for (const FillRun& run : fills.runs(k)) {
                for (int y = run.top; y <= run.bottom; ++y) {
                    owner[std::size_t(y) * kWidth + std::size_t(run.x)] = static_cast<int>(k);
                    ++drawnPixels;
                }
            }
        }
        EXPECT_EQ(owner, paintedFully(shapes, kWidth, kHeight))
            << (ordered ? "slices in depth order" : "slices in any order");
        if (ordered) {
            // Depth-ordered slices cover each other, so the runs hold fewer pixels than the whole
            // canvas.
            EXPECT_LT(drawnPixels, std::size_t(kWidth) * kHeight) << "covered fills left out";
        }
    }
}

TEST(WaterfallAxisFields, ReadFromTheAxes) {
    WaterfallChart chart;
    chart.xAchse.MIN = 20.4f;
    chart.xAchse.MAX = 24000.0f;
    chart.xAchse.Lines = 4;
    chart.YAchse[1].MIN = -25.0f;
    chart.YAchse[1].MAX = 25.0f;
    const AxisFields fields = axisFieldsOf(chart);
    EXPECT_EQ(fields, (AxisFields{"20", "24000", true, 3, "25", "-25"}));
}

TEST(WaterfallAxisFields, CheckAndCorrection) {
    struct Case {
        const char* what;
        AxisFields given;
        AxisFields corrected;
        AxisCheck check;
    };
    using F = AxisField;
    // The field order is x min, x max, log mode, decades, y1 max, y1 min.
    const AxisFields good{"20", "20000", true, 3, "25", "-25"};
    // Worked corrections. An unreadable field is reset: x min to 100, x max to 200, y1 min to 0,
    // y1 max to 50, and only the first bad field is touched. An x min below the axis AMin of 0
    // becomes 0. An x max not above x min becomes min + 10, here 510. A y1 min below -32767 is
    // clamped. A y1 max not above y1 min becomes min + 50, here 80. AxisCheck holds whether all
    // was well, the corrected field, and for range errors a second field.
    const std::vector<Case> cases = {
        {"all well", good, good, {true, F::None, F::None}},
        {"x min no integer",
         {"2o", "20000", true, 3, "25", "-25"},
         {"100", "20000", true, 3, "25", "-25"},
         {false, F::XMin, F::None}},
        {"x max no integer",
         {"20", "", true, 3, "25", "-25"},
         {"20", "200", true, 3, "25", "-25"},
         {false, F::XMax, F::None}},
        {"y1 min no integer",
         {"20", "20000", true, 3, "25", "-2.5"},
         {"20", "20000", true, 3, "25", "0"},
         {false, F::Y1Min, F::None}},
        {"y1 max no integer",
         {"20", "20000", true, 3, "x", "-25"},
         {"20", "20000", true, 3, "50", "-25"},
         {false, F::Y1Max, F::None}},
        {"only the first bad field",
         {"a", "b", true, 3, "c", "d"},
         {"100", "b", true, 3, "c", "d"},
         {false, F::XMin, F::None}},
        {"x min below AMin",
         {"-10", "20000", true, 3, "25", "-25"},
         {"0", "20000", true, 3, "25", "-25"},
         {false, F::XMin, F::XMin}},
        {"x min not below x max",
         {"500", "500", false, 3, "25", "-25"},
         {"500", "510", false, 3, "25", "-25"},
         {false, F::XMax, F::XMin}},
        {"y1 min below AMin",
         {"20", "20000", true, 3, "25", "-40000"},
         {"20", "20000", true, 3, "25", "-32767"},
         {false, F::Y1Min, F::Y1Min}},
        {"y1 min not below y1 max",
         {"20", "20000", true, 3, "10", "30"},
         {"20", "20000", true, 3, "80", "30"},
         {false, F::Y1Max, F::Y1Max}},
    };
    // One default chart serves all cases; its x AMin of 0 and y AMin of -32767 set the lower
    // limits.
    WaterfallChart chart;
    for (const Case& c : cases) {
        AxisFields fields = c.given;
        EXPECT_EQ(checkAxisFields(fields, chart), c.check) << c.what;
        EXPECT_EQ(fields, c.corrected) << c.what;
    }
}

TEST(WaterfallAxisFields, WrittenBackIntoBothYAxes) {
    WaterfallChart chart;
    // A linear axis gets 10 divisions, not the 2 decades given.
    writeAxisFields({"50", "5000", false, 2, "10", "-40"}, chart);
    EXPECT_FALSE(chart.xAchse.LOGMODE);
    EXPECT_FLOAT_EQ(chart.xAchse.MIN, 50.0f);
    EXPECT_FLOAT_EQ(chart.xAchse.MAX, 5000.0f);
    EXPECT_EQ(chart.xAchse.Lines, 10) << "linear: 10 divisions";
    // The y1 fields are written into both y axes.
    for (int axis = 1; axis <= 2; ++axis) {
        EXPECT_FLOAT_EQ(chart.YAchse[axis].MIN, -40.0f);
        EXPECT_FLOAT_EQ(chart.YAchse[axis].MAX, 10.0f);
    }
    // Back in log mode, the decades field sets Lines, and an unreadable x max leaves the earlier
    // 5000.
    writeAxisFields({"50", "?", true, 2, "10", "-40"}, chart);
    EXPECT_EQ(chart.xAchse.Lines, 2);
    EXPECT_FLOAT_EQ(chart.xAchse.MAX, 5000.0f) << "no integer: kept";
}

TEST(WaterfallAxisFields, DecadesStayBelowTheLargestFrequency) {
    WaterfallChart chart; // x Amax 22000 Hz, AMin 0
    struct Case {
        const char* xMin;
        int decades;
        const char* correctedMin;
        int correctedDecades;
        int corrections;
        const char* label;
    };
    // x min times 10 to the decades must not pass Amax 22000. 30 * 1000 = 30000 is too large, so 2
    // decades remain, reaching 3000. 500 needs two cuts, down to 1 decade and 5000. 3000 * 10 is
    // too large even for 1 decade, so x min falls to 0 after three corrections. The label shows x
    // min * 10^decades.
    for (const Case c :
         {Case{"20", 3, "20", 3, 0, "->20000"}, Case{"30", 3, "30", 2, 1, "->3000"},
          Case{"500", 3, "500", 1, 2, "->5000"}, Case{"3000", 3, "0", 1, 3, "->0"}}) {
        AxisFields fields{c.xMin, "20000", true, c.decades, "25", "-25"};
        const DecadeLimit limit = limitDecades(fields, chart);
        EXPECT_EQ(fields.xMin, c.correctedMin) << c.xMin;
        EXPECT_EQ(fields.decades, c.correctedDecades) << c.xMin;
        EXPECT_EQ(limit.corrections, c.corrections) << c.xMin;
        EXPECT_EQ(limit.label, c.label) << c.xMin;
    }
    AxisFields linear{"3000", "20000", false, 3, "25", "-25"};
    // A linear axis is left as given.
    EXPECT_EQ(limitDecades(linear, chart).corrections, 0) << "a linear axis is not limited";
}

TEST(WaterfallAxisFields, SymmetricAndStandard) {
    WaterfallChart chart;
    chart.YAchse[1].StdMin = -30.4f;
    chart.YAchse[1].StdMax = 10.6f;
    AxisFields fields{"20", "20000", true, 3, "25", "0"};
    // symmetricY makes y1 min the negative of y1 max, so 25 gives -25.
    symmetricY(fields);
    EXPECT_EQ(fields.y1Min, "-25");
    // standardY writes the axis' StdMax and StdMin rounded to whole numbers: 10.6 becomes 11 and
    // -30.4 becomes -30.
    standardY(fields, chart);
    EXPECT_EQ(fields.y1Max, "11");
    EXPECT_EQ(fields.y1Min, "-30");
}

} // namespace
} // namespace z5::charts::waterfall
