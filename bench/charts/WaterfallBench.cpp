// Drawing a full waterfall, 255 slices of 4096 points, into a 1600 x 900 image: the renderer
// (fills left out where nearer fills cover them, written with the curves straight into the
// pixels) beside the same slices through plain QPainter, a polygon and a polyline each.
// Goal: at most 30 ms a frame (Release).
#include "charts/WaterfallChart.h"
#include "charts/WaterfallRenderer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using z5::charts::WaterfallChart;
using z5::charts::WaterfallRenderer;
using z5::charts::waterfall::kSlicePoints;
using z5::charts::waterfall::kSlices;
using z5::charts::waterfall::WaterfallSlice;

constexpr int kWidth = 1600;
constexpr int kHeight = 900;
constexpr double kSampleRate = 48000.0; // Hz

// A loudspeaker's decay: FFT bins from 0 Hz to half the sample rate on a 20 Hz .. 20 kHz log
// axis (hundreds of bins share a column at the top), a response with resonances, each slice
// 0.3 dB lower and the high frequencies dying first.
std::unique_ptr<WaterfallChart> benchChart() {
    std::vector<WaterfallSlice> slices(kSlices);
    const double step = kSampleRate / 2.0 / kSlicePoints;
    for (int j = 0; j < kSlices; ++j) {
        WaterfallSlice& slice = slices[static_cast<std::size_t>(j)];
        slice.z = static_cast<float>(j * 0.02);
        slice.hz.resize(kSlicePoints);
        slice.db.resize(kSlicePoints);
        for (std::uint32_t i = 0; i < kSlicePoints; ++i) {
            const double f = i * step;
            const double decay = 0.3 * j * (1.0 + f / 5000.0);
            slice.hz[i] = static_cast<float>(f);
            slice.db[i] = static_cast<float>(8.0 * std::sin(std::log(f + 30.0) * 3.0) +
                                             4.0 * std::sin(f / 700.0) - decay);
        }
    }
    auto chart = std::make_unique<WaterfallChart>();
    chart->setSlices(slices, {20.0f, 20000.0f, static_cast<float>(kSlices * 0.02)});
    chart->versionsinfo = "z5Analyzer";
    return chart;
}

void paintFrames(benchmark::State& state, bool painted, bool withSlices) {
    const auto chart = benchChart();
    if (!withSlices) {
        chart->xyzdataZLines = 0;
    }
    WaterfallRenderer renderer('.');
    renderer.setPaintedSlices(painted);
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        renderer.paint(*chart, painter, kWidth, kHeight);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The renderer as the window draws.
void BM_WaterfallFrame(benchmark::State& state) {
    paintFrames(state, false, true);
}

// The reference: every slice's fill polygon and curve through QPainter.
void BM_WaterfallFramePlainQPainter(benchmark::State& state) {
    paintFrames(state, true, true);
}

// Background, planes, grids and labels alone: what a frame costs before the slices.
void BM_WaterfallFrameNoSlices(benchmark::State& state) {
    paintFrames(state, false, false);
}

BENCHMARK(BM_WaterfallFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaterfallFramePlainQPainter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaterfallFrameNoSlices)->Unit(benchmark::kMillisecond);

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
