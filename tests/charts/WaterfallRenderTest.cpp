// The waterfall drawn into an image: nearer slices hide farther ones, curves and lines lie
// where the layout says, and the image path gives the picture QPainter gives.
#include "charts/WaterfallChart.h"
#include "charts/WaterfallGrid.h"
#include "charts/WaterfallRenderer.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace z5::charts {
namespace {

using waterfall::WaterfallSlice;

constexpr int kWidth = 640; // back plane 186 .. 615 x 30 .. 210; depth 160 x 240 pixels
constexpr int kHeight = 480;

const QRgb kGrey = qRgb(0x80, 0x80, 0x80);
const QRgb kBlue = qRgb(0, 0, 0xFF); // the curve colour 0xFF0000 as 0x00BBGGRR

// A flat slice at `level` dB from 20 Hz to 20 kHz, 1000 log-spaced points.
WaterfallSlice flatSlice(float level, float z) {
    WaterfallSlice slice;
    slice.z = z;
    for (int i = 0; i < 1000; ++i) {
        slice.hz.push_back(20.0f * std::pow(1000.0f, i / 999.0f));
        slice.db.push_back(level);
    }
    return slice;
}

std::unique_ptr<WaterfallChart> chartOf(const std::vector<WaterfallSlice>& slices) {
    auto chart = std::make_unique<WaterfallChart>();
    chart->setSlices(slices, {20.0f, 20000.0f, 10.0f});
    chart->setPaintSize(kWidth, kHeight);
    return chart;
}

std::string hex(QRgb pixel) {
    return QString::number(pixel & 0xFFFFFF, 16).toStdString();
}

TEST(WaterfallRender, NearerSlicesHideFartherOnes) {
    // Slice 1 at the back at 0 dB; slice 2 a tenth of the depth nearer at +25 dB, its fill
    // reaching from its floor up over slice 1's curve.
    auto chart = chartOf({flatSlice(0.0f, 0.0f), flatSlice(25.0f, 1.0f)});
    const QImage image = WaterfallRenderer('.').renderImage(*chart, kWidth, kHeight);
    const int backRow = chart->GetyLIN(1, 0.0f) - 1; // 119
    const int dx = chart->Getxvonz(1.0f);            // 16
    const int dy = chart->Getyvonz(1.0f);            // 24
    ASSERT_EQ(backRow, 119);
    // The back curve's 2-pixel line (rows 118..119) under the nearer slice's fill is grey.
    for (const int x : {250, 400, chart->Stoppx - dx - 2}) {
        for (const int y : {backRow - 1, backRow}) {
            EXPECT_EQ(image.pixel(x, y), kGrey) << "back curve hidden at " << x << "," << y;
        }
    }
    // Right of the nearer slice the back curve shows.
    EXPECT_EQ(image.pixel(chart->Stoppx - 5, backRow), kBlue)
        << hex(image.pixel(chart->Stoppx - 5, backRow));
    // The nearer slice's own curve lies one row above +25 dB's row, shifted by its depth.
    const int frontRow = chart->GetyLIN(1, 25.0f) - 1 + dy;
    EXPECT_EQ(image.pixel(400, frontRow), kBlue);
    EXPECT_EQ(image.pixel(400, frontRow - 2), qRgb(255, 255, 255)) << "above it the background";
    // Its fill runs down to its floor.
    EXPECT_EQ(image.pixel(400, chart->Stoppy + dy), kGrey);
    EXPECT_NE(image.pixel(400, chart->Stoppy + dy + 1), kGrey);
}

TEST(WaterfallRender, LevelsWithoutANumberLieOnTheFloor) {
    WaterfallSlice broken = flatSlice(0.0f, 5.0f);
    for (std::size_t i = 0; i < broken.db.size(); ++i) {
        broken.db[i] = i % 2 == 0 ? -std::numeric_limits<float>::infinity()
                                  : std::numeric_limits<float>::quiet_NaN();
    }
    auto chart = chartOf({broken});
    const QImage image = WaterfallRenderer('.').renderImage(*chart, kWidth, kHeight);
    const int dy = chart->Getyvonz(5.0f);
    const int dx = chart->Getxvonz(5.0f);
    const int floorCurve = chart->Stoppy - 1 + dy;
    EXPECT_EQ(image.pixel(chart->GetXlogF(1000.0f) - dx, floorCurve), kBlue);
}

TEST(WaterfallRender, FramesGridsAndCursorPositions) {
    auto chart = chartOf({});
    chart->Cursor.mode = 1;
    chart->Cursor.sindex = 2;
    chart->Cursor.s[1] = 100.0f;
    chart->Cursor.s[2] = 1000.0f;
    WaterfallRenderer renderer('.');
    const QImage image = renderer.renderImage(*chart, kWidth, kHeight);
    const QRgb black = qRgb(0, 0, 0);
    const int middle = (chart->Starty + chart->Stoppy) / 2 + 3;
    EXPECT_EQ(image.pixel(chart->GetXlogF(1000.0f), middle), black) << "a fixed position";
    EXPECT_EQ(image.pixel(chart->GetXlogF(1000.0f) + 1, middle), black) << "4 pixels wide";
    EXPECT_EQ(chart->Cursor.sindex, 2);
    // The front edge of the floor and the left wall.
    EXPECT_EQ(image.pixel((chart->Startx + chart->Stoppx) / 2 - chart->d3xoff + 7,
                          chart->Stoppy + chart->d3yoff),
              black);
    EXPECT_EQ(image.pixel(chart->Startx - chart->d3xoff, chart->Stoppy + chart->d3yoff / 2), black);
    // A depth line across the floor.
    const auto depth = waterfall::depthLines(*chart, '.');
    EXPECT_EQ(image.pixel(depth[4].floorRightX - 3, depth[4].floorY), black);

    chart->Cursor.mode = 0;
    renderer.renderImage(*chart, kWidth, kHeight);
    EXPECT_EQ(chart->Cursor.sindex, 0) << "no cursor: no positions";
}

TEST(WaterfallRender, ImagePixelsMatchQPainterDrawing) {
    std::vector<WaterfallSlice> slices;
    for (int j = 0; j < 40; ++j) {
        WaterfallSlice slice;
        slice.z = j * 0.25f;
        for (int i = 0; i < 2048; ++i) {
            const float f = 10.0f + i * 11.7f;
            slice.hz.push_back(f);
            slice.db.push_back(20.0f * std::sin(std::log(f) * (1.0f + 0.05f * j)) - 0.5f * j);
        }
        slices.push_back(std::move(slice));
    }
    auto chart = chartOf(slices);
    WaterfallRenderer renderer('.');
    const QImage direct = renderer.renderImage(*chart, kWidth, kHeight);
    renderer.setPaintedSlices(true);
    const QImage painted = renderer.renderImage(*chart, kWidth, kHeight);
    int differing = 0;
    int greyDiffering = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (direct.pixel(x, y) != painted.pixel(x, y)) {
                ++differing;
                greyDiffering += direct.pixel(x, y) != kBlue && painted.pixel(x, y) != kBlue;
            }
        }
    }
    // The 2-pixel curves differ at a few edge pixels of their slopes; fills do not.
    EXPECT_LT(differing, kWidth * kHeight / 100);
    EXPECT_EQ(greyDiffering, 0) << "differences lie on the curves only";
}

} // namespace
} // namespace z5::charts
