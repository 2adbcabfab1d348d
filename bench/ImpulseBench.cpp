// Impulse responses from a 2^18-sample recording of a 2 s exponential sweep (one 2^19-point
// real-FFT convolution), and from one period of an order-16 maximum-length sequence (one
// 65536-point Hadamard transform).
#include "audio/dsp/ImpulseDeconvolution.h"
#include "audio/dsp/LogSweep.h"
#include "audio/dsp/MaximumLengthSequence.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

using namespace z5::audio::dsp;

void BM_SweepDeconvolution(benchmark::State& state) {
    LogSweepParameters p;
    p.seconds = 2.0;
    p.fadeInSeconds = 0.1;
    p.fadeOutSeconds = 0.0002;
    const LogSweep sweep(p);
    std::vector<double> recording(std::size_t{1} << 18, 0.0);
    for (std::size_t t = 0; t < sweep.length(); ++t) {
        recording[t + 100] = 0.5 * sweep.samples()[t];
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(deconvolveSweep(sweep, recording));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(recording.size()));
}
BENCHMARK(BM_SweepDeconvolution)->Unit(benchmark::kMillisecond);

void BM_MlsDeconvolution(benchmark::State& state) {
    const MaximumLengthSequence mls(16);
    std::vector<double> period(mls.values());
    for (auto _ : state) {
        benchmark::DoNotOptimize(mls.impulseResponse(period));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(period.size()));
}
BENCHMARK(BM_MlsDeconvolution)->Unit(benchmark::kMillisecond);

} // namespace
