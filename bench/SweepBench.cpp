// The electric and the impedance stepped-sine sweeps on the instant virtual bench against the
// time the same sweeps need on a real card: the sum of their signal durations. Goal: the
// computing adds at most 5 % to that.

#include "audio/InterfaceSelection.h"
#include "audio/device/Mixer.h"
#include "audio/device/bench/VirtualBench.h"
#include "core/ChartPort.h"
#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/Modes.h"
#include "core/ProcedureRegistry.h"
#include "procedures/AudioChain.h"
#include "procedures/FrequencyGrid.h"
#include "procedures/FrequencyResponse.h"
#include "procedures/ImpedanceResponse.h"
#include "support/FakeUi.h"

#include <benchmark/benchmark.h>

namespace {

using namespace z5;

constexpr std::uint32_t kRate = 48000;
constexpr std::uint32_t kPointsPerDecade = 30;
constexpr std::uint32_t kImpedancePointsPerDecade = 40;

// The play/record time of the sweep on a card: every grid point for its duration, and the
// 1 kHz reference, ms.
double signalMilliseconds() {
    double ms = audio::SetDauer_msToFrequencyRecPlay(50, kRate, audio::DevicePath::Streams, {});
    for (std::uint32_t f : procedures::steppedSineFrequencies(20, 20000, kPointsPerDecade)) {
        ms += audio::SetDauer_msToFrequencyRecPlay(f / 2, kRate, audio::DevicePath::Streams, {});
    }
    return ms;
}

void BM_ElectricSweepOnTheBench(benchmark::State& state) {
    core::Instrument in;
    in.inidata.KALDATA[1].wavvalue = 20000;
    in.panel.TrackBarlae = 0;
    in.panel.TrackBarnae = kPointsPerDecade;
    audio::bench::BenchSetup setup;
    setup.twoPort.lowPassOrder = 2;
    setup.twoPort.lowPassHz = 5000.0;
    audio::bench::VirtualBench bench(setup);
    audio::device::NullMixer mixer;
    test::FakeUi ui; // answers at once and never waits
    core::NoChart chart;
    core::DiscardLog log;
    procedures::AudioChain chain(in, bench.exclusiveDevices(), bench.callbackHost(), mixer);
    chain.attachUi(&ui);
    chain.applySampleRate(kRate, 50);
    procedures::FrequencyResponse responses({in, ui, chart, log, chain});
    in.mode.Index = std::to_string(core::kModeAMPLE); // the electric tab
    for (auto _ : state) {
        benchmark::DoNotOptimize(responses.electric().MessenAmple(1));
    }
    const double signalMs = signalMilliseconds();
    state.counters["signal_ms"] = signalMs;
    state.counters["share_of_signal_time"] =
        benchmark::Counter(signalMs / 1000.0, benchmark::Counter::kIsIterationInvariantRate |
                                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_ElectricSweepOnTheBench)->Unit(benchmark::kMillisecond)->UseRealTime();

// The impedance sweep's play/record time on a card: each point's tone is chosen for f / 4.
double impedanceSignalMilliseconds() {
    double ms = 0;
    for (std::uint32_t f :
         procedures::steppedSineFrequencies(20, 20000, kImpedancePointsPerDecade)) {
        ms += audio::SetDauer_msToFrequencyRecPlay(std::max(f / 4, 1u), kRate,
                                                   audio::DevicePath::Streams, {});
    }
    return ms;
}

// A driver (the bench's default) behind Rv, 40 points per decade.
void BM_ImpedanceSweepOnTheBench(benchmark::State& state) {
    core::Instrument in;
    in.inidata.KALDATA[2].wavvalue = 20000;
    in.panel.TrackBarnz = kImpedancePointsPerDecade;
    audio::bench::BenchSetup setup;
    setup.position = audio::bench::AdapterPosition::Z;
    setup.positionFollowsMode = false;
    setup.load.kind = audio::bench::LoadKind::Driver;
    audio::bench::VirtualBench bench(setup);
    audio::device::NullMixer mixer;
    test::FakeUi ui;
    core::NoChart chart;
    core::DiscardLog log;
    procedures::AudioChain chain(in, bench.exclusiveDevices(), bench.callbackHost(), mixer);
    chain.attachUi(&ui);
    chain.applySampleRate(kRate, 50);
    procedures::ImpedanceResponse impedance({in, ui, chart, log, chain});
    in.mode.Index = std::to_string(core::kModeZ);
    for (auto _ : state) {
        benchmark::DoNotOptimize(impedance.MessenZ(1));
    }
    const double signalMs = impedanceSignalMilliseconds();
    state.counters["signal_ms"] = signalMs;
    state.counters["share_of_signal_time"] =
        benchmark::Counter(signalMs / 1000.0, benchmark::Counter::kIsIterationInvariantRate |
                                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_ImpedanceSweepOnTheBench)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
