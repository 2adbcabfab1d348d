// The virtual bench against real time: a 2 s stereo run at 48 kHz through the acoustic path
// (driver, amplifier with harmonics, microphone, noise, latency). The goal is 1/200 of real
// time (10 ms per run) for a whole run, the way a measurement uses it: a new simulator (FIR
// design included) and process(). Block mode (1024 frames, as a paced demonstration streams)
// is measured beside it.
//
// Counters: run_ms = wall time per 2 s run; x_realtime = that time / 2 s (goal <= 0.005).
#include "audio/device/bench/BenchModel.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <span>
#include <vector>

namespace {

using namespace z5::audio::bench;

constexpr int kRate = 48000;
constexpr std::size_t kFrames = 2 * kRate;
constexpr double kRunSeconds = static_cast<double>(kFrames) / kRate;

BenchSetup acousticSetup() {
    BenchSetup setup;
    setup.position = AdapterPosition::Acoustic;
    setup.load.kind = LoadKind::Driver;
    setup.amplifier.gainDb = 20.0;
    setup.amplifier.harmonicDb = {-50.0, -60.0, -200.0, -200.0, -200.0, -200.0};
    setup.microphone.preampGainDb = 20.0;
    setup.converter.sampleRate = kRate;
    setup.converter.latencySamples = 2400; // 50 ms
    setup.converter.noiseFloorDbfs = -90.0;
    return setup;
}

// A logarithmic sweep 20 Hz .. 20 kHz at -6 dBFS, what a response measurement plays.
std::vector<float> sweep() {
    std::vector<float> x(kFrames);
    const double k = std::log(20000.0 / 20.0);
    for (std::size_t t = 0; t < kFrames; ++t) {
        const double s = static_cast<double>(t) / kRate;
        const double phase =
            2.0 * std::numbers::pi * 20.0 * kRunSeconds / k * (std::exp(s / kRunSeconds * k) - 1);
        x[t] = static_cast<float>(16384.0 * std::sin(phase));
    }
    return x;
}

// Plain counters from the loop's own wall time: benchmark's rate counters would print the
// ratio with a time unit.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void reportAgainstRealTime(benchmark::State& state, double loopSeconds) {
    const double perRun = loopSeconds / static_cast<double>(state.iterations());
    state.counters["run_ms"] = perRun * 1e3;
    state.counters["x_realtime"] = perRun / kRunSeconds;
}

void BM_BenchWholeRun(benchmark::State& state) {
    const BenchSetup setup = acousticSetup();
    const std::vector<float> out = sweep();
    std::vector<float> in1(kFrames), in2(kFrames);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        BenchSimulator simulator(setup);
        simulator.process(out, out, in1, in2);
        benchmark::DoNotOptimize(in1.data());
        benchmark::DoNotOptimize(in2.data());
    }
    reportAgainstRealTime(state, secondsSince(start));
}
BENCHMARK(BM_BenchWholeRun)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BenchBlocksOf1024(benchmark::State& state) {
    constexpr std::size_t kBlock = 1024;
    const BenchSetup setup = acousticSetup();
    const std::vector<float> out = sweep();
    std::vector<float> in1(kFrames), in2(kFrames);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        BenchSimulator simulator(setup);
        for (std::size_t first = 0; first < kFrames; first += kBlock) {
            const std::size_t count = std::min(kBlock, kFrames - first);
            const std::span<const float> block(out.data() + first, count);
            simulator.processBlock(block, block, std::span(in1).subspan(first, count),
                                   std::span(in2).subspan(first, count));
        }
        benchmark::DoNotOptimize(in1.data());
        benchmark::DoNotOptimize(in2.data());
    }
    reportAgainstRealTime(state, secondsSince(start));
}
BENCHMARK(BM_BenchBlocksOf1024)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
