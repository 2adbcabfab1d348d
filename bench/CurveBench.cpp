// Copying a full curve record (correction curves are loaded this way), beside a plain memcpy
// of the same two arrays as the reference.
#include "core/CurveRecord.h"

#include <benchmark/benchmark.h>
#include <cstring>

using z5::core::kMaxCurvePoints;
using z5::core::TDatentyp;

static void BM_CurveCopyFull(benchmark::State& state) {
    // Filling every point (x = index, y = 1) makes copyFrom move a full record rather than an
    // empty one.
    auto source = TDatentyp::allocate(1);
    for (std::uint32_t i = 0; i < kMaxCurvePoints; ++i) {
        source->append(static_cast<float>(i), 1.0f);
    }
    auto target = TDatentyp::allocate(1);
    for (auto _ : state) {
        target->copyFrom(*source);
        benchmark::DoNotOptimize(target->yy.data());
    }
    // Bytes per iteration are the two float arrays of kMaxCurvePoints each, the same figure as the
    // memcpy reference, so their throughputs compare directly.
    state.SetBytesProcessed(state.iterations() * 2 * kMaxCurvePoints * sizeof(float));
}
BENCHMARK(BM_CurveCopyFull);

static void BM_MemcpyReference(benchmark::State& state) {
    auto source = TDatentyp::allocate(1);
    auto target = TDatentyp::allocate(1);
    // Zeroing the whole source arrays means the memcpy below reads defined values over their full
    // size.
    std::memset(source->xx.data(), 0, sizeof(source->xx));
    std::memset(source->yy.data(), 0, sizeof(source->yy));
    for (auto _ : state) {
        std::memcpy(target->xx.data(), source->xx.data(), sizeof(source->xx));
        std::memcpy(target->yy.data(), source->yy.data(), sizeof(source->yy));
        benchmark::DoNotOptimize(target->yy.data());
    }
    state.SetBytesProcessed(state.iterations() * 2 * kMaxCurvePoints * sizeof(float));
}
BENCHMARK(BM_MemcpyReference);
