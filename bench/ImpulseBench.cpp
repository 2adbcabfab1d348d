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
#include "audio/dsp/ImpulseDeconvolution.h"
#include "audio/dsp/LogSweep.h"
#include "audio/dsp/MaximumLengthSequence.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <fftw3.h>
#include <memory>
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

} // namespace

// FFTW first, so ours can report the ratio of the two.
BENCHMARK(BM_FftwSweepConvolution)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SweepDeconvolution)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MlsDeconvolution)->Unit(benchmark::kMillisecond);
