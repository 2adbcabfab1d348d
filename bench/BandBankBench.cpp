// The pink-noise analyses of one 2 s recording at 48 kHz against real time: the response to the
// periodic noise (two periods of 32768 samples transformed, 88 bands of Q 12 averaged; goal:
// well under the run's signal time, at most 1/1000 of it), beside the former band bank (88
// band-passes over the usable part of the recording) and the band-by-band filter.
#include "audio/dsp/BandPassBank.h"
#include "audio/dsp/PeriodicTransfer.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <random>
#include <vector>

using namespace z5::audio::dsp;

namespace {

constexpr double kRecordingSeconds = 2.0;
// Only 92 % of the 2 s recording is used: 0.92 × 96000 = 88320 frames. The x_realtime counters
// below still divide by the full 2 s of kRecordingSeconds.
constexpr std::size_t kFrames = 88320; // 92 % of 2 s at 48 kHz

// The fixed seed gives every benchmark the same uniform samples in [-0.5, 0.5), so their timings
// compare like for like.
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
    // Band centres are spaced geometrically, each 13/12 of the last (20, 21.67, 23.47 Hz …). The
    // loop stops once a centre's lower edge, fm × 11/12, passes 20 kHz.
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
    // The invariant rate is iterations × 2 s / time, and kInvert turns it into time per run over 2
    // s. A value of 0.001 means a thousandth of real time.
    state.counters["x_realtime"] =
        benchmark::Counter(kRecordingSeconds, benchmark::Counter::kIsIterationInvariantRate |
                                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_BandBank)->Unit(benchmark::kMillisecond);

void BM_PeriodicNoiseResponse(benchmark::State& state) {
    constexpr std::size_t kPeriod = 32768;
    const auto x = noise();
    // The stimulus is the first 32768 samples of the same noise the recording is made from.
    const std::vector<float> stimulus(x.begin(), x.begin() + kPeriod);
    PeriodicTransfer transfer;
    std::vector<double> levels;
    for (auto _ : state) {
        // Resetting inside the loop makes every iteration time the stimulus setup, the recording
        // and all band means from scratch.
        transfer.reset();
        transfer.setStimulus(stimulus, 1.0);
        transfer.addRecording(x, 12000, 2);
        levels.clear();
        // This uses the same centre sequence as bands(), so levels gets as many entries as the
        // band bank has bands.
        for (double fm = 20; fm * (1 - 1 / 12.0) <= 20000; fm += fm / 12) {
            // The edges sit at fm divided and multiplied by √(13/12) ≈ 1.0408, for example 960.8
            // .. 1040.8 Hz around 1 kHz.
            const double half = std::sqrt(1.0 + 1.0 / 12.0);
            levels.push_back(transfer.bandMean(fm / half, fm * half, 48000.0));
        }
        benchmark::DoNotOptimize(levels.data());
    }
    state.counters["bands"] = static_cast<double>(levels.size());
    state.counters["x_realtime"] =
        benchmark::Counter(kRecordingSeconds, benchmark::Counter::kIsIterationInvariantRate |
                                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_PeriodicNoiseResponse)->Unit(benchmark::kMillisecond);

void BM_BandByBandReference(benchmark::State& state) {
    const auto input = noise();
    const auto coefficients = bands();
    std::vector<float> x(kFrames), y(kFrames);
    for (auto _ : state) {
        for (const IIRType& c : coefficients) {
            // x is refilled from the noise before every band, and that copy is counted in the
            // timed work.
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
