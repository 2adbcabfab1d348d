// One 65536-point spectrum after its recording, as the FFT mode computes it: the window, the
// double-precision transform (MagnitudeSpectrum), the raw curve, the level curve in dB re full
// scale, the THD analysis and the copy into a chart channel. Beside it the transform alone;
// "x_fft" is the ratio of the two times (the goal: the overhead stays small next to the FFT,
// x_fft well under 2).
#include "audio/dsp/ComplexFft.h"
#include "audio/dsp/MagnitudeSpectrum.h"
#include "charts/ChartDisplay.h"
#include "charts/ChartTransfer.h"
#include "charts/XyChart.h"
#include "core/CurveStore.h"
#include "core/Instrument.h"
#include "procedures/ThdAnalysis.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {

using namespace z5;

constexpr std::size_t kN = 65536;
constexpr double kRate = 48000.0;
double g_fftSeconds = 0.0;

struct QuietDisplay : charts::ChartDisplay {
    void restoreIfMinimised() override {}
    void showChart() override {}
    void repaintChart() override {}
    void nudgeSize() override {}
    void closeChart() override {}
};

// A 1 kHz tone at -6 dB re full scale with 1 % k2 over noise at -100 dB.
std::vector<double> recording() {
    std::mt19937_64 random(1);
    std::normal_distribution<double> noise(0.0, 1e-5);
    std::vector<double> x(kN);
    for (std::size_t i = 0; i < kN; ++i) {
        const double t = 2.0 * std::numbers::pi * 1000.0 * static_cast<double>(i) / kRate;
        x[i] = 0.5 * (std::sin(t) + 0.01 * std::sin(2.0 * t)) + noise(random);
    }
    return x;
}

void FftAlone(benchmark::State& state) {
    const audio::dsp::ComplexFft fft(kN);
    const std::vector<double> x = recording();
    std::vector<std::complex<double>> work(kN);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::copy(x.begin(), x.end(), work.begin());
        fft.forward(work);
        benchmark::DoNotOptimize(work.data());
    }
    g_fftSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                   static_cast<double>(state.iterations());
}

void SpectrumToChart(benchmark::State& state) {
    const std::vector<double> x = recording();
    audio::dsp::MagnitudeSpectrum hann(kN, 1);
    std::vector<double> sum;
    auto in = std::make_unique<core::Instrument>();
    auto chart = std::make_unique<charts::XyChart>();
    QuietDisplay display;
    charts::ChartTransfer transfer(*in, *chart, display);
    auto raw = core::TDatentyp::allocate(1);
    core::TDatentyp& level = *in->messdata(1, core::kSlotAmplitude);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        sum.assign(kN / 2 + 1, 0.0);
        hann.add(x, sum);
        for (std::size_t i = 1; i <= kN / 2; ++i) {
            raw->xx[i - 1] = static_cast<float>(static_cast<double>(i) * kRate / kN);
            raw->yy[i - 1] = static_cast<float>(sum[i]);
        }
        raw->eintraege = kN / 2;
        const auto thd =
            procedures::analyseHarmonics(procedures::spectrumView(*raw, kN, kRate), 1000.0);
        procedures::levelSpectrum(*raw, kN, 1, 10.0, 20000.0, level);
        transfer.data_to_xym(level, 1, core::kSlotAmplitude);
        benchmark::DoNotOptimize(thd.thd);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
    if (g_fftSeconds > 0.0) {
        state.counters["x_fft"] = seconds / g_fftSeconds;
    }
}

} // namespace

BENCHMARK(FftAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(SpectrumToChart)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
