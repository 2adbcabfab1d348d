// The measurement FFT (forward, split re/im float arrays, in place) beside FFTW's single
// precision complex in-place transform (interleaved, FFTW_MEASURE plan) at the same sizes.
// Goal: at most 1.5x FFTW's time for 2^10 .. 2^16 points, at most 2x for 2^18 .. 2^20.
// Each FFTW run is registered just before ours of the same size; ours reports the ratio of the
// two per-transform times as the counter "x_fftw".
//
// Beside them, for information, the same kernel's double-precision real-input front (RealFft,
// what the virtual bench convolves with) against FFTW's r2c transform of the same size.
#include "audio/dsp/Fft.h"
#include "audio/dsp/RealFft.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstddef>
#include <fftw3.h>
#include <map>
#include <memory>
#include <random>
#include <vector>
#include <xmmintrin.h>

namespace {

// Repeated in-place transforms shrink the data (ours scales by 1/n) or grow it (FFTW does
// not scale); flushing denormals to zero keeps either from hitting the slow denormal path, so
// both are timed on their arithmetic alone.
void flushDenormals() {
    _mm_setcsr(_mm_getcsr() | 0x8040);
}

std::map<std::size_t, double>& fftwSecondsPerTransform() {
    static std::map<std::size_t, double> seconds;
    return seconds;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct FftwFree {
    void operator()(fftwf_complex* p) const { fftwf_free(p); }
};
struct FftwPlanDestroy {
    void operator()(fftwf_plan_s* p) const { fftwf_destroy_plan(p); }
};
struct FftwDoubleFree {
    void operator()(void* p) const { fftw_free(p); }
};
struct FftwDoublePlanDestroy {
    void operator()(fftw_plan_s* p) const { fftw_destroy_plan(p); }
};

void BM_FftwForward(benchmark::State& state) {
    flushDenormals();
    const auto n = static_cast<std::size_t>(state.range(0));
    std::unique_ptr<fftwf_complex[], FftwFree> data(
        static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * n)));
    std::unique_ptr<fftwf_plan_s, FftwPlanDestroy> plan(
        fftwf_plan_dft_1d(static_cast<int>(n), data.get(), data.get(), FFTW_FORWARD, FFTW_MEASURE));
    std::mt19937 engine(1);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (std::size_t i = 0; i < n; ++i) {
        data[i][0] = value(engine);
        data[i][1] = value(engine);
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        fftwf_execute(plan.get());
        benchmark::DoNotOptimize(data.get());
        benchmark::ClobberMemory();
    }
    fftwSecondsPerTransform()[n] = secondsSince(start) / static_cast<double>(state.iterations());
}

void BM_Z5Forward(benchmark::State& state) {
    flushDenormals();
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<float> re(z5::audio::dsp::kMaxFftSize + 1);
    std::vector<float> im(z5::audio::dsp::kMaxFftSize + 1);
    std::mt19937 engine(1);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (std::size_t i = 0; i < n; ++i) {
        re[i] = value(engine);
        im[i] = value(engine);
    }
    z5::audio::dsp::fft(re, im, n, false); // builds the tables outside the timing
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        z5::audio::dsp::fft(re, im, n, false);
        benchmark::DoNotOptimize(re.data());
        benchmark::DoNotOptimize(im.data());
        benchmark::ClobberMemory();
    }
    const double ours = secondsSince(start) / static_cast<double>(state.iterations());
    const auto fftw = fftwSecondsPerTransform().find(n);
    if (fftw != fftwSecondsPerTransform().end() && fftw->second > 0.0) {
        state.counters["x_fftw"] = ours / fftw->second;
    }
}

std::map<std::size_t, double>& fftwRealSecondsPerTransform() {
    static std::map<std::size_t, double> seconds;
    return seconds;
}

std::vector<double> randomSamples(std::size_t n) {
    std::mt19937 engine(2);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> x(n);
    for (double& v : x) {
        v = value(engine);
    }
    return x;
}

void BM_FftwRealForward(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    std::unique_ptr<double, FftwDoubleFree> in(
        static_cast<double*>(fftw_malloc(sizeof(double) * n)));
    std::unique_ptr<fftw_complex, FftwDoubleFree> out(
        static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * (n / 2 + 1))));
    std::unique_ptr<fftw_plan_s, FftwDoublePlanDestroy> plan(
        fftw_plan_dft_r2c_1d(static_cast<int>(n), in.get(), out.get(), FFTW_MEASURE));
    const std::vector<double> x = randomSamples(n);
    std::copy(x.begin(), x.end(), in.get());
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        fftw_execute(plan.get());
        benchmark::DoNotOptimize(out.get());
        benchmark::ClobberMemory();
    }
    fftwRealSecondsPerTransform()[n] =
        secondsSince(start) / static_cast<double>(state.iterations());
}

void BM_Z5RealForward(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const z5::audio::dsp::RealFft fft(n);
    const std::vector<double> x = randomSamples(n);
    std::vector<double> re(fft.bins()), im(fft.bins());
    fft.forward(x, re, im); // the tables and scratch outside the timing
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        fft.forward(x, re, im);
        benchmark::DoNotOptimize(re.data());
        benchmark::DoNotOptimize(im.data());
        benchmark::ClobberMemory();
    }
    const double ours = secondsSince(start) / static_cast<double>(state.iterations());
    const auto fftw = fftwRealSecondsPerTransform().find(n);
    if (fftw != fftwRealSecondsPerTransform().end() && fftw->second > 0.0) {
        state.counters["x_fftw"] = ours / fftw->second;
    }
}

} // namespace

// Interleaved registration (FFTW then ours, per size) so each ratio compares neighbours in
// time on the same machine state.
static const bool kRegistered = [] {
    for (int log2Size = 10; log2Size <= 20; log2Size += 2) {
        benchmark::RegisterBenchmark("BM_FftwForward", BM_FftwForward)->Arg(1 << log2Size);
        benchmark::RegisterBenchmark("BM_Z5Forward", BM_Z5Forward)->Arg(1 << log2Size);
    }
    // The bench's FIR design (2^15 at 48 kHz) and a 2 s run's convolution (2^17).
    for (const int log2Size : {15, 17}) {
        benchmark::RegisterBenchmark("BM_FftwRealForward", BM_FftwRealForward)->Arg(1 << log2Size);
        benchmark::RegisterBenchmark("BM_Z5RealForward", BM_Z5RealForward)->Arg(1 << log2Size);
    }
    return true;
}();
