// The pink-noise analysis's band bank: 88 band-passes (Q 12, 20 Hz .. 20 kHz) over the usable
// part of a 2 s recording at 48 kHz, against real time (goal: at most 1/1000 of it), with the
// band-by-band filter beside it.
#include "audio/dsp/BandPassBank.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

using namespace z5::audio::dsp;

namespace {

constexpr double kRecordingSeconds = 2.0;
constexpr std::size_t kFrames = 88320; // 92 % of 2 s at 48 kHz

std::vector<float> noise() {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    std::vector<float> x(kFrames);
    for (float& s : x) {
        s = uniform(random);
    }
    return x;
}

std::vector<IIRType> bands() {
    std::vector<IIRType> result;
    for (double fm = 20; fm * (1 - 1 / 12.0) <= 20000; fm += fm / 12) {
        result.push_back(CalcIIRBandpass(12.0f, static_cast<float>(fm), 48000.0f));
    }
    return result;
}

void BM_BandBank(benchmark::State& state) {
    const auto x = noise();
    const auto coefficients = bands();
    std::vector<double> energy(coefficients.size());
    BandPassBank bank;
    for (auto _ : state) {
        bank.energies(x, coefficients, 1, energy);
        benchmark::DoNotOptimize(energy.data());
    }
    state.counters["bands"] = static_cast<double>(coefficients.size());
    state.counters["x_realtime"] =
        benchmark::Counter(kRecordingSeconds, benchmark::Counter::kIsIterationInvariantRate |
                                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_BandBank)->Unit(benchmark::kMillisecond);

void BM_BandByBandReference(benchmark::State& state) {
    const auto input = noise();
    const auto coefficients = bands();
    std::vector<float> x(kFrames), y(kFrames);
    for (auto _ : state) {
        for (const IIRType& c : coefficients) {
            std::copy(input.begin(), input.end(), x.begin());
            IIR2Ord_Filter(1, c, x, y, kFrames);
        }
        benchmark::DoNotOptimize(y.data());
    }
    state.counters["x_realtime"] =
        benchmark::Counter(kRecordingSeconds, benchmark::Counter::kIsIterationInvariantRate |
                                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_BandByBandReference)->Unit(benchmark::kMillisecond);

} // namespace
