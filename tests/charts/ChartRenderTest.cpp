#include "charts/ChartRenderer.h"
#include "charts/XyChart.h"

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <ostream>
#include <random>

namespace z5::charts {
namespace {

constexpr TColor kRed = 0x0000FF;

std::unique_ptr<XyChart> emptyChart() {
    auto chart = std::make_unique<XyChart>();
    for (int k = 1; k <= kChartChannels; ++k) {
        chart->Data[k].DATACOLOR = kDefaultChannelColours[k];
    }
    return chart;
}

bool isRed(QRgb pixel) {
    return qRed(pixel) > 200 && qGreen(pixel) < 120 && qBlue(pixel) < 120;
}

// At least a quarter covered by a red line.
bool isReddish(QRgb pixel) {
    return qRed(pixel) > 200 && qGreen(pixel) < 200 && qBlue(pixel) < 200;
}

double distanceToSegment(QPointF p, QPointF a, QPointF b) {
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    const double t =
        length2 == 0 ? 0 : std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0);
    const QPointF nearest = a + t * ab;
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

// A rising line, 200 log-spaced points from 20 Hz to 20 kHz, 20 dB to 80 dB.
void fillRisingLine(tdata& channel) {
    channel.DATAxCount = 200;
    for (int i = 0; i < 200; ++i) {
        const float f = 20.0f * std::pow(1000.0f, i / 199.0f);
        channel.DATAx[i] = f;
        channel.DATAy[i] = 20.0f + 20.0f * std::log10(f / 20.0f);
    }
}

TEST(ChartRender, CurvePixelsLieWhereTheTransformsSay) {
    auto chart = emptyChart();
    chart->LineColor = 0xFFFFFF; // no grid lines under the curve to blend with
    tdata& channel = chart->Data[1];
    fillRisingLine(channel);
    channel.DATACOLOR = kRed;
    ChartRenderer renderer('.');
    const QImage image = renderer.renderImage(*chart, 600, 499);

    std::vector<QPointF> expected;
    for (std::uint32_t i = 0; i < channel.DATAxCount; ++i) {
        const int x = chart->GetXlogF(channel.DATAx[i]);
        const int y = chart->GetyLIN(1, channel.DATAy[i]);
        EXPECT_TRUE(isRed(image.pixel(x, y))) << "point " << i << " at " << x << "," << y;
        expected.emplace_back(x, y);
    }
    // Every red pixel belongs to the line (antialiasing reaches one pixel beside it), and
    // every column of the frame has some.
    std::vector<bool> columnHit(chart->Stoppx + 1, false);
    for (int y = chart->Starty; y <= chart->Stoppy; ++y) {
        for (int x = chart->Startx; x <= chart->Stoppx; ++x) {
            if (!isReddish(image.pixel(x, y))) {
                continue;
            }
            columnHit[x] = true;
            double nearest = 1e9;
            for (std::size_t i = 1; i < expected.size(); ++i) {
                nearest = std::min(nearest,
                                   distanceToSegment(QPointF(x, y), expected[i - 1], expected[i]));
            }
            ASSERT_LE(nearest, 1.0) << "red pixel away from the line at " << x << "," << y;
        }
    }
    EXPECT_EQ(std::count(columnHit.begin() + chart->Startx, columnHit.end(), false), 0);
}

TEST(ChartRender, HiddenChannelDrawsNothing) {
    auto chart = emptyChart();
    chart->ShortTxtVisible = false; // the legend tells a channel with points by its unit
    ChartRenderer renderer('.');
    const QImage withoutData = renderer.renderImage(*chart, 600, 499);
    fillRisingLine(chart->Data[2]);
    chart->Data[2].DATAVISIBLE = false;
    EXPECT_TRUE(renderer.renderImage(*chart, 600, 499) == withoutData);
    chart->Data[2].DATAVISIBLE = true;
    EXPECT_FALSE(renderer.renderImage(*chart, 600, 499) == withoutData);
}

// A paint device that records the texts drawn on it and their top-left corners.
class TextRecorder : public QPaintDevice {
public:
    struct Text {
        QString text;
        QPoint topLeft;
        bool operator==(const Text&) const = default;
    };

    TextRecorder(int width, int height) : m_engine(*this), m_width(width), m_height(height) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    std::vector<Text> texts;

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return m_width;
        case PdmHeight:
            return m_height;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(TextRecorder& owner) : m_owner(owner) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        void drawTextItem(const QPointF& baseline, const QTextItem& item) override {
            const int ascent = QFontMetrics(item.font()).ascent();
            m_owner.texts.push_back(
                {item.text(), QPoint(qRound(baseline.x()), qRound(baseline.y()) - ascent)});
        }
        Type type() const override { return User; }

    private:
        TextRecorder& m_owner;
    };

    mutable Engine m_engine;
    int m_width;
    int m_height;
};

TEST(ChartRender, LegendShowsChannelTextsAndUnits) {
    auto chart = emptyChart();
    chart->Data[1].DATASHORTTXT = "Woofer";
    chart->Data[1].dataeinheit = "Z/Ohm";
    fillRisingLine(chart->Data[1]);
    chart->Data[4].DATASHORTTXT = "Tweeter";
    chart->Data[4].dataeinheit = "Phi/°";
    chart->Data[4].DATAMODE = 2;
    fillRisingLine(chart->Data[4]);
    chart->Longtxt = "Box A";

    TextRecorder device(600, 499);
    QPainter painter(&device);
    ChartRenderer('.').paint(*chart, painter, 600, 499);
    painter.end();

    const int top = 499 - 39; // the band's top row; columns are 100 pixels wide
    const std::vector<TextRecorder::Text> expected = {
        {"1:<Z/Ohm", {4, top + 3}},   {"Woofer", {4, 499 - 20 + 2}},
        {"4:Phi/°>", {304, top + 3}}, {"Tweeter", {304, 499 - 20 + 2}},
        {"2:", {104, top + 3}},       {"Box A", {41 + 40, 4}},
        {"f/Hz", {560 + 11, 425 - 1}}};
    for (const auto& text : expected) {
        EXPECT_NE(std::find(device.texts.begin(), device.texts.end(), text), device.texts.end())
            << text.text.toStdString() << " at " << text.topLeft.x() << "," << text.topLeft.y();
    }
}

// How a chart reaches the pixels: decimated straight into the image, decimated through
// QPainter (as on a printer; a clipped painter takes that path), or every point stroked.
enum class DrawPath { Raster, Painter, EveryPoint };

struct GapCase {
    DrawPath path;
    int pen;
};

void PrintTo(const GapCase& c, std::ostream* os) {
    const char* names[] = {"raster", "painter", "everypoint"};
    *os << names[static_cast<int>(c.path)] << "_pen" << c.pen;
}

class ChartRenderGaps : public ::testing::TestWithParam<GapCase> {};

TEST_P(ChartRenderGaps, PointsThatAreNotFiniteLeaveAGapInsideTheFrame) {
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const GapCase c = GetParam();
    auto chart = emptyChart();
    chart->LineColor = 0xFFFFFF;
    chart->ShortTxtVisible = false; // the legend band is drawn in the channel's colour
    tdata& channel = chart->Data[1];
    fillRisingLine(channel);
    channel.DATACOLOR = kRed;
    channel.DATAPENwidth = static_cast<std::uint8_t>(c.pen);
    std::fill(channel.DATAy.begin() + 80, channel.DATAy.begin() + 100, kNan); // many columns
    channel.DATAy[130] = kInf;
    channel.DATAy[131] = -kInf;
    channel.DATAx[160] = kNan;
    channel.DATAy[199] = kInf; // the last point

    ChartRenderer renderer('.');
    if (c.path == DrawPath::EveryPoint) {
        renderer.setDecimation(Decimation::None);
    }
    QImage image(600, 499, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&image);
        if (c.path == DrawPath::Painter) {
            painter.setClipRect(0, 0, 600, 499);
        }
        renderer.paint(*chart, painter, 600, 499);
    }

    // Nothing red beyond the frame (the pen reaches its width past a point at the edge).
    const int reach = c.pen;
    const QRect frame(QPoint(chart->Startx - reach, chart->Starty - reach),
                      QPoint(chart->Stoppx + reach, chart->Stoppy + reach));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ASSERT_TRUE(frame.contains(x, y) || !isReddish(image.pixel(x, y)))
                << "red pixel outside the frame at " << x << "," << y;
        }
    }
    // The finite points are drawn ...
    for (std::uint32_t i = 0; i < channel.DATAxCount; ++i) {
        if (std::isfinite(channel.DATAx[i]) && std::isfinite(channel.DATAy[i])) {
            const int x = chart->GetXlogF(channel.DATAx[i]);
            const int y = chart->GetyLIN(1, channel.DATAy[i]);
            EXPECT_TRUE(isRed(image.pixel(x, y))) << "point " << i << " at " << x << "," << y;
        }
    }
    // ... and the line breaks where the points are missing.
    const int gapFrom = chart->GetXlogF(channel.DATAx[79]) + reach + 1;
    const int gapTo = chart->GetXlogF(channel.DATAx[100]) - reach - 1;
    ASSERT_LT(gapFrom, gapTo);
    for (int x = gapFrom; x <= gapTo; ++x) {
        for (int y = 0; y < image.height(); ++y) {
            ASSERT_FALSE(isReddish(image.pixel(x, y))) << "ink in the gap at " << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    ChartDrawPaths, ChartRenderGaps,
    ::testing::Values(GapCase{DrawPath::Raster, 1}, GapCase{DrawPath::Raster, 3},
                      GapCase{DrawPath::Painter, 1}, GapCase{DrawPath::Painter, 3},
                      GapCase{DrawPath::EveryPoint, 1}, GapCase{DrawPath::EveryPoint, 3}));

int colourDistance(QRgb p, QRgb q) {
    return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                     std::abs(qBlue(p) - qBlue(q))});
}

// Whether `a`'s pixel at (x, y) has a match in `b` at most one pixel away: differences in
// single edge pixels and half-pixel shifts of an edge do not count.
bool matchedNearby(const QImage& a, const QImage& b, int x, int y) {
    constexpr int kTolerance = 64; // a quarter of the intensity
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint q(x + dx, y + dy);
            if (b.valid(q) && colourDistance(a.pixel(x, y), b.pixel(q)) <= kTolerance) {
                return true;
            }
        }
    }
    return false;
}

// Share of the pixels drawn in either picture that have no match near them in the other.
double differingShare(const QImage& a, const QImage& b) {
    int drawn = 0;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) == 0xFFFFFFFF && b.pixel(x, y) == 0xFFFFFFFF) {
                continue;
            }
            ++drawn;
            if (!matchedNearby(a, b, x, y) || !matchedNearby(b, a, x, y)) {
                ++differing;
            }
        }
    }
    return drawn == 0 ? 0.0 : double(differing) / drawn;
}

struct PenCase {
    int width;
    double tolerance; // share of the drawn pixels
};

void PrintTo(const PenCase& c, std::ostream* os) {
    *os << "pen" << c.width;
}

class ChartRenderDecimation : public ::testing::TestWithParam<PenCase> {};

TEST_P(ChartRenderDecimation, LooksLikeEveryPointDrawn) {
    auto chart = emptyChart();
    chart->YAchse[1].MIN = -60;
    chart->YAchse[1].MAX = 40;
    std::mt19937 generator(3);
    std::normal_distribution<float> noise(0.0f, 3.0f);
    for (int k = 1; k <= 3; ++k) {
        tdata& channel = chart->Data[k];
        channel.DATAxCount = kChartPoints;
        channel.DATAPENwidth = static_cast<std::uint8_t>(GetParam().width);
        for (std::uint32_t i = 0; i < kChartPoints; ++i) {
            const float f = 10.0f + 20000.0f * i / kChartPoints;
            channel.DATAx[i] = f;
            channel.DATAy[i] = 10.0f - 15.0f * k + 10.0f * std::sin(std::log(f) * k) +
                               (k == 2 ? noise(generator) : 0.0f);
        }
    }
    ChartRenderer renderer('.');
    const QImage decimated = renderer.renderImage(*chart, 1000, 700);
    renderer.setDecimation(Decimation::None);
    const QImage full = renderer.renderImage(*chart, 1000, 700);
    const double share = differingShare(decimated, full);
    EXPECT_LT(share, GetParam().tolerance);
}

// The 1-pixel pen matches all but single pixels. Wider pens are stroked with joins between
// every pair of points; the decimated picture's spikes in noise end a little differently.
INSTANTIATE_TEST_SUITE_P(ChartPenWidths, ChartRenderDecimation,
                         ::testing::Values(PenCase{1, 0.001}, PenCase{2, 0.04}));

} // namespace
} // namespace z5::charts
