// Drawing six chart channels of 32768 points into a 1600 x 900 image with antialiasing: the
// chart renderer (min/max per pixel column) beside a plain QPainter::drawPolyline of every
// point. Goal: the renderer draws a frame in at most 5 ms. And a mouse move of the cursor
// over that chart: at most 1 ms.
#include "charts/ChartRenderer.h"
#include "charts/CursorTracker.h"
#include "charts/XyChart.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <string>

namespace {

using z5::charts::ChartRenderer;
using z5::charts::Decimation;
using z5::charts::kChartChannels;
using z5::charts::kChartPoints;
using z5::charts::XyChart;

constexpr int kWidth = 1600;
constexpr int kHeight = 900;

// Linearly spaced frequencies 10 Hz .. 20 kHz on a 20 Hz .. 20 kHz log axis (so dozens of
// points share a column at the top): a smooth response, dB, plus `noiseDb` of Gaussian noise
// (3 dB: an FFT spectrum's noise, a band 100 pixels high at the top; 0: a frequency response).
std::unique_ptr<XyChart> benchChart(int penWidth, float noiseDb = 0.0f) {
    auto chart = std::make_unique<XyChart>();
    chart->SetxAchseMinMax(20, 20000, true);
    chart->YAchse[1].MIN = -60;
    chart->YAchse[1].MAX = 40;
    std::mt19937 generator(1);
    std::normal_distribution<float> noise(0.0f, std::max(noiseDb, 1e-6f));
    for (int k = 1; k <= kChartChannels; ++k) {
        auto& channel = chart->Data[k];
        channel.DATAxCount = kChartPoints;
        channel.DATAPENwidth = static_cast<std::uint8_t>(penWidth);
        for (std::uint32_t i = 0; i < kChartPoints; ++i) {
            const float f = 10.0f + 20000.0f * i / kChartPoints;
            channel.DATAx[i] = f;
            channel.DATAy[i] =
                20.0f - 8.0f * k + 10.0f * std::sin(std::log(f) * k) + noise(generator);
        }
    }
    return chart;
}

// Whole frames of `chart` into one image, as the window paints them.
void paintFrames(benchmark::State& state, XyChart& chart, Decimation decimation) {
    ChartRenderer renderer('.');
    renderer.setDecimation(decimation);
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        renderer.paint(chart, painter, kWidth, kHeight);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void renderFrames(benchmark::State& state, Decimation decimation) {
    const auto chart = benchChart(static_cast<int>(state.range(0)), float(state.range(1)));
    paintFrames(state, *chart, decimation);
}

void BM_ChartRendererDecimated(benchmark::State& state) {
    renderFrames(state, Decimation::MinMaxPerColumn);
}

void BM_ChartRendererAllPoints(benchmark::State& state) {
    renderFrames(state, Decimation::None);
}

// Background, frame, grid and texts alone: what a frame costs before any curve.
void BM_ChartRendererNoCurves(benchmark::State& state) {
    const auto chart = benchChart(1);
    for (int k = 1; k <= kChartChannels; ++k) {
        chart->Data[k].DATAVISIBLE = false;
    }
    paintFrames(state, *chart, Decimation::MinMaxPerColumn);
}

// The reference: every point as it is, transformed once outside the loop; only the
// background and the six polylines are drawn per frame.
void BM_PlainDrawPolyline(benchmark::State& state) {
    const auto chart = benchChart(static_cast<int>(state.range(0)), float(state.range(1)));
    chart->setPaintSize(kWidth, kHeight);
    std::vector<std::vector<QPointF>> lines(kChartChannels + 1);
    for (int k = 1; k <= kChartChannels; ++k) {
        const auto& channel = chart->Data[k];
        for (std::uint32_t i = 0; i < channel.DATAxCount; ++i) {
            lines[k].emplace_back(chart->xPixel(channel.DATAx[i]) + 0.5,
                                  chart->GetyLIN(1, channel.DATAy[i]) + 0.5);
        }
    }
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        for (int k = 1; k <= kChartChannels; ++k) {
            painter.setPen(QPen(Qt::red, static_cast<qreal>(state.range(0))));
            painter.drawPolyline(lines[k].data(), static_cast<int>(lines[k].size()));
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// One mouse move of the chart cursor over six noisy channels of 32768 points, as the canvas
// handles it: the read-out (y at the mouse's x of the cursor channel) and the tracking line,
// then the repaint of the strips under the old and the new line from the finished chart's
// image. Goal: at most 1 ms per move, beside the full frame above. The mouse sweeps across the
// frame column by column.
void BM_CursorMove(benchmark::State& state) {
    const auto chart = benchChart(1, 3.0f);
    ChartRenderer renderer('.');
    QImage finished(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&finished);
        renderer.paint(*chart, painter, kWidth, kHeight);
    }
    QImage screen = finished;
    chart->xyCursor.mode = 1;
    z5::charts::CursorTracker tracker(*chart);
    std::optional<z5::charts::TrackingLine> previous;
    int column = chart->Startx;
    std::string readout;
    for (auto _ : state) {
        column = column >= chart->Stoppx ? chart->Startx : column + 1;
        const auto view = tracker.move(column, (chart->Starty + chart->Stoppy) / 2);
        readout = z5::charts::cursorReadoutText(view->reading, "f/Hz", "dB", '.');
        QPainter painter(&screen);
        for (const auto& line : {previous, view->line}) {
            if (line) {
                const QRect strip = QRect(
                    QPoint(std::min(line->x1, line->x2) - 2, std::min(line->y1, line->y2) - 2),
                    QPoint(std::max(line->x1, line->x2) + 2, std::max(line->y1, line->y2) + 2));
                painter.drawImage(strip, finished, strip);
            }
        }
        if (view->line) {
            QPen pen(Qt::red, 1);
            pen.setStyle(Qt::DotLine);
            painter.setPen(pen);
            painter.drawLine(view->line->x1, view->line->y1, view->line->x2, view->line->y2);
        }
        painter.end();
        previous = view->line;
        benchmark::DoNotOptimize(readout.data());
        benchmark::DoNotOptimize(screen.constBits());
    }
}

BENCHMARK(BM_CursorMove)->Unit(benchmark::kMicrosecond);
// Arguments: pen width (pixels), noise (dB).
BENCHMARK(BM_ChartRendererDecimated)
    ->ArgsProduct({{1, 2}, {0, 3}})
    ->ArgNames({"pen", "noise"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartRendererNoCurves)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartRendererAllPoints)
    ->ArgsProduct({{1}, {0, 3}})
    ->ArgNames({"pen", "noise"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainDrawPolyline)
    ->ArgsProduct({{1, 2}, {0, 3}})
    ->ArgNames({"pen", "noise"})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
