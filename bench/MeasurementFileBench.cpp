// Saving and loading a full store (36 curves of 65535 points) as a measurement file, beside a
// plain fprintf / strtod version of the same lines as the reference. The save includes the
// fsync and rename that keep the old file safe.
#include "files/MeasurementFileIo.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

using namespace z5;

namespace {

// Every benchmark file goes to the system temp directory, and the save and load benchmarks share
// one file name.
std::string benchPath(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

// Fills the store on the first call only and keeps it static, so every benchmark reuses the same
// data and filling stays outside the timed loops; seed 1 gives the same levels on every run.
core::CurveStore& fullStore() {
    static core::CurveStore store;
    static bool filled = false;
    if (!filled) {
        std::mt19937 random(1);
        std::uniform_real_distribution<float> level(-100.0f, 100.0f);
        for (int channel = 1; channel <= core::kChannelCount; ++channel) {
            for (int slot = 1; slot <= core::kSlotCount; ++slot) {
                core::TDatentyp& curve = *store(channel, slot);
                for (std::uint32_t i = 0; i < files::kMaxFilePoints; ++i) {
                    // Log-spaced frequencies: at i = 0, f = 20 Hz, and as i nears kMaxFilePoints,
                    // f nears 20 * 1000 = 20000 Hz.
                    const double f = 20.0 * std::pow(1000.0, i / double(files::kMaxFilePoints));
                    curve.append(static_cast<float>(f), level(random));
                }
            }
        }
        filled = true;
    }
    return store;
}

void BM_SaveFullStore(benchmark::State& state) {
    const core::CurveStore& store = fullStore();
    const std::string path = benchPath("z5_bench_full.mdt");
    for (auto _ : state) {
        // Each iteration rewrites the same path; a failed save ends the benchmark with the
        // returned error text.
        const files::SaveResult saved = files::Writevardo(path, store, {}, ',');
        if (!saved.ok) {
            state.SkipWithError(saved.error.c_str());
        }
    }
}
BENCHMARK(BM_SaveFullStore)->Unit(benchmark::kMillisecond);

void BM_LoadFullStore(benchmark::State& state) {
    const std::string path = benchPath("z5_bench_full.mdt");
    // Written once before the loop so only reading is timed; this result is not checked, so a
    // failed write shows up as "read failed".
    files::Writevardo(path, fullStore(), {}, ',');
    static core::CurveStore target;
    for (auto _ : state) {
        files::FileTexts texts;
        if (files::readvardo(path, target, texts).status != files::ReadStatus::Complete) {
            state.SkipWithError("read failed");
        }
    }
}
BENCHMARK(BM_LoadFullStore)->Unit(benchmark::kMillisecond);

// The reference: the same point lines with fprintf, no temporary file and no sync.
void BM_FprintfReference(benchmark::State& state) {
    const core::CurveStore& store = fullStore();
    const std::string path = benchPath("z5_bench_reference.txt");
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        // Slot is the outer loop and channel the inner one: each curve gets a header line, its
        // point lines, then an end line.
        for (int slot = 1; slot <= core::kSlotCount; ++slot) {
            for (int channel = 1; channel <= core::kChannelCount; ++channel) {
                const core::TDatentyp& curve = *store(channel, slot);
                std::fprintf(file, "#M%d;K%d;;1;\r\n", slot, channel);
                for (std::uint32_t i = 0; i < curve.eintraege; ++i) {
                    std::fprintf(file, "%.2f;%.2f\r\n", curve.xx[i], curve.yy[i]);
                }
                std::fputs("#END\r\n", file);
            }
        }
        std::fclose(file);
    }
}
BENCHMARK(BM_FprintfReference)->Unit(benchmark::kMillisecond);

void BM_StrtodReference(benchmark::State& state) {
    // Reads the file that BM_FprintfReference writes, so that benchmark must run first;
    // registration order gives this by default.
    const std::string path = benchPath("z5_bench_reference.txt");
    static core::CurveStore target;
    char line[256];
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        core::TDatentyp* curve = nullptr;
        while (std::fgets(line, sizeof line, file) != nullptr) {
            if (line[0] == '#') {
                // Takes the slot from character 2 and the channel from character 5, one digit
                // each: "#M3;K4;;1;" selects target(4, 3). An "#END" line sets curve to null, so
                // point lines are dropped until the next header.
                curve = line[1] == 'M' ? target(line[5] - '0', line[2] - '0') : nullptr;
                if (curve != nullptr) {
                    // Resetting the count makes every iteration overwrite the curve instead of
                    // appending to it.
                    curve->eintraege = 0;
                }
                continue;
            }
            char* end = nullptr;
            // strtod leaves end on the ';', so end + 1 is where y starts.
            const double x = std::strtod(line, &end);
            const double y = std::strtod(end + 1, nullptr);
            if (curve != nullptr) {
                curve->append(static_cast<float>(x), static_cast<float>(y));
            }
        }
        std::fclose(file);
    }
}
BENCHMARK(BM_StrtodReference)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
