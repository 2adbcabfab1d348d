// Impulse responses from a 2^18-sample recording of a 2 s exponential sweep (one 2^19-point
// real-FFT convolution), and from one period of an order-16 maximum-length sequence (one
// 65536-point Hadamard transform).
//
// Beside the sweep's deconvolution, the same linear convolution of the same recording with the
// same inverse filter through FFTW in double precision: both zero-padded to the 2^19 points
// deconvolveSweep uses, two r2c transforms, the scaled product of the spectra, one c2r
// transform and the lags copied out, every step inside the loop as ours does it. The plans are
// made once, outside the timing, with FFTW_MEASURE. Goal: ours at most 20 ms per deconvolution
// in a release build; its ratio to FFTW's time is the counter "x_fftw".
//
// The waterfall (cumulative spectral decay) at its largest: 255 slices of 4096 points from a
// 10 ms window of a 384 kHz impulse curve (step 5 samples). Beside it, the same 255 4096-point
// transforms through FFTW's double r2c and their 2048 levels in dB, planned with FFTW_MEASURE
// outside the timing. Goal: at most 50 ms per waterfall in a release build; its ratio to the
// bare transforms is the counter "x_fftw".
#include "audio/dsp/ImpulseDeconvolution.h"
#include "audio/dsp/LogSweep.h"
#include "audio/dsp/MaximumLengthSequence.h"
#include "procedures/Waterfall.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <fftw3.h>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace z5::audio::dsp;

constexpr std::size_t kRecordingLength = std::size_t{1} << 18;

LogSweep benchSweep() {
    LogSweepParameters p;
    p.seconds = 2.0;
    p.fadeInSeconds = 0.1;
    p.fadeOutSeconds = 0.0002;
    return LogSweep(p);
}

// The sweep at half scale, 100 samples late, in 2^18 samples.
std::vector<double> benchRecording(const LogSweep& sweep) {
    std::vector<double> recording(kRecordingLength, 0.0);
    for (std::size_t t = 0; t < sweep.length(); ++t) {
        recording[t + 100] = 0.5 * sweep.samples()[t];
    }
    return recording;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds per convolution of the FFTW run, for the ratio ours reports.
double& fftwSecondsPerConvolution() {
    static double seconds = 0.0;
    return seconds;
}

struct FftwFree {
    void operator()(void* p) const { fftw_free(p); }
};
struct FftwPlanDestroy {
    void operator()(fftw_plan_s* p) const { fftw_destroy_plan(p); }
};

template <typename T> std::unique_ptr<T[], FftwFree> fftwArray(std::size_t n) {
    return std::unique_ptr<T[], FftwFree>(static_cast<T*>(fftw_malloc(sizeof(T) * n)));
}

void BM_FftwSweepConvolution(benchmark::State& state) {
    const LogSweep sweep = benchSweep();
    const std::vector<double> recording = benchRecording(sweep);
    const std::vector<double>& inverse = sweep.inverse();
    const std::size_t lags = recording.size() + inverse.size() - 1;
    const std::size_t n = std::bit_ceil(lags);
    const std::size_t bins = n / 2 + 1;
    auto samples = fftwArray<double>(n);
    auto a = fftwArray<fftw_complex>(bins);
    auto b = fftwArray<fftw_complex>(bins);
    // Planning with FFTW_MEASURE overwrites the arrays; they are filled afterwards.
    std::unique_ptr<fftw_plan_s, FftwPlanDestroy> forward(
        fftw_plan_dft_r2c_1d(static_cast<int>(n), samples.get(), a.get(), FFTW_MEASURE));
    std::unique_ptr<fftw_plan_s, FftwPlanDestroy> backward(
        fftw_plan_dft_c2r_1d(static_cast<int>(n), a.get(), samples.get(), FFTW_MEASURE));
    const double scale = 1.0 / static_cast<double>(n);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::fill_n(std::copy(recording.begin(), recording.end(), samples.get()),
                    n - recording.size(), 0.0);
        fftw_execute_dft_r2c(forward.get(), samples.get(), a.get());
        std::fill_n(std::copy(inverse.begin(), inverse.end(), samples.get()), n - inverse.size(),
                    0.0);
        fftw_execute_dft_r2c(forward.get(), samples.get(), b.get());
        for (std::size_t k = 0; k < bins; ++k) {
            const double re = a[k][0] * b[k][0] - a[k][1] * b[k][1];
            const double im = a[k][0] * b[k][1] + a[k][1] * b[k][0];
            a[k][0] = re * scale;
            a[k][1] = im * scale;
        }
        fftw_execute_dft_c2r(backward.get(), a.get(), samples.get());
        std::vector<double> result(samples.get(), samples.get() + lags);
        benchmark::DoNotOptimize(result.data());
        benchmark::ClobberMemory();
    }
    fftwSecondsPerConvolution() = secondsSince(start) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * static_cast<long>(recording.size()));
}

void BM_SweepDeconvolution(benchmark::State& state) {
    const LogSweep sweep = benchSweep();
    const std::vector<double> recording = benchRecording(sweep);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(deconvolveSweep(sweep, recording));
    }
    const double ours = secondsSince(start) / static_cast<double>(state.iterations());
    if (fftwSecondsPerConvolution() > 0.0) {
        state.counters["x_fftw"] = ours / fftwSecondsPerConvolution();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(recording.size()));
}

void BM_MlsDeconvolution(benchmark::State& state) {
    const MaximumLengthSequence mls(16);
    std::vector<double> period(mls.values());
    for (auto _ : state) {
        benchmark::DoNotOptimize(mls.impulseResponse(period));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(period.size()));
}

constexpr double kWaterfallRate = 384000.0;
constexpr std::size_t kWaterfallPoints = 4096;

// A 1 kHz resonance (Q 10) ringing from 0.333 ms on, in 8192 points at 384 kHz, x in ms.
struct WaterfallCurve {
    WaterfallCurve() : x(8192), y(8192, 0.0f) {
        const double tau = 10.0 / (std::numbers::pi * 1000.0);
        const auto start = static_cast<std::size_t>(std::lround(0.333e-3 * kWaterfallRate));
        for (std::size_t i = 0; i < x.size(); ++i) {
            x[i] = static_cast<float>(1000.0 * static_cast<double>(i) / kWaterfallRate);
            if (i >= start) {
                const double t = static_cast<double>(i - start) / kWaterfallRate;
                y[i] = static_cast<float>(50.0 * std::exp(-t / tau) *
                                          std::cos(2 * std::numbers::pi * 1000.0 * t));
            }
        }
    }
    std::vector<float> x;
    std::vector<float> y;
};

z5::procedures::WaterfallRequest waterfallRequest() {
    z5::procedures::WaterfallRequest r;
    r.lengthMs = 10.0; // 3840 samples: transformed at 4096 points
    r.fftExponent = 12;
    r.stepSamples = 3; // 384 slices at 3 samples would be asked: 255 at 5
    r.unitPeak = 50.0;
    r.upperHz = kWaterfallRate / 2;
    return r;
}

double& fftwSecondsPerWaterfall() {
    static double seconds = 0.0;
    return seconds;
}

void BM_FftwWaterfallTransforms(benchmark::State& state) {
    const WaterfallCurve curve;
    const std::size_t window = 3840;
    const std::size_t step = 5;
    const std::size_t bins = kWaterfallPoints / 2 + 1;
    auto samples = fftwArray<double>(kWaterfallPoints);
    auto spectrum = fftwArray<fftw_complex>(bins);
    std::unique_ptr<fftw_plan_s, FftwPlanDestroy> plan(fftw_plan_dft_r2c_1d(
        static_cast<int>(kWaterfallPoints), samples.get(), spectrum.get(), FFTW_MEASURE));
    std::vector<float> levels(255 * (bins - 1));
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (std::size_t j = 0; j < 255; ++j) {
            const std::size_t offset = j * step;
            const std::size_t count = window - offset;
            std::fill_n(std::copy_n(curve.y.begin() + static_cast<std::ptrdiff_t>(offset), count,
                                    samples.get()),
                        kWaterfallPoints - count, 0.0);
            fftw_execute_dft_r2c(plan.get(), samples.get(), spectrum.get());
            for (std::size_t k = 1; k < bins; ++k) {
                const double power =
                    spectrum[k][0] * spectrum[k][0] + spectrum[k][1] * spectrum[k][1];
                levels[j * (bins - 1) + k - 1] = static_cast<float>(10.0 * std::log10(power));
            }
        }
        benchmark::DoNotOptimize(levels.data());
        benchmark::ClobberMemory();
    }
    fftwSecondsPerWaterfall() = secondsSince(start) / static_cast<double>(state.iterations());
}

void BM_Waterfall255(benchmark::State& state) {
    const WaterfallCurve curve;
    const z5::procedures::WaterfallRequest request = waterfallRequest();
    std::string error;
    const auto check = z5::procedures::computeWaterfall(curve.x, curve.y, request, error);
    if (!check || check->slices.size() != 255 || check->fftLength != kWaterfallPoints) {
        state.SkipWithError(("not a 255-slice 4096-point waterfall: " + error).c_str());
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            z5::procedures::computeWaterfall(curve.x, curve.y, request, error));
    }
    const double ours = secondsSince(start) / static_cast<double>(state.iterations());
    if (fftwSecondsPerWaterfall() > 0.0) {
        state.counters["x_fftw"] = ours / fftwSecondsPerWaterfall();
    }
    state.counters["slices"] = static_cast<double>(check->slices.size());
}

} // namespace

// FFTW first, so ours can report the ratio of the two.
BENCHMARK(BM_FftwSweepConvolution)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SweepDeconvolution)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MlsDeconvolution)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FftwWaterfallTransforms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Waterfall255)->Unit(benchmark::kMillisecond);
