#include "audio/dsp/BandPassBank.h"

#include "audio/dsp/CpuClones.h"

#include <algorithm>
#include <array>

namespace z5::audio::dsp {

namespace {

constexpr std::size_t kGroup = 32;   // bands filtered together
constexpr std::size_t kChunk = 1024; // samples whose energy is summed in float first

struct Group {
    std::array<float, kGroup> a0{}, a1{}, a2{}, b1{}, b2{};
    std::array<double, kGroup> total{};
};

// One pass of all bands of the group over n samples. `input(i, k)` gives the section's input;
// outputs go to `work` (interleaved) when `store`, energies (from sample 1) when `measure`.
template <typename Input>
[[gnu::always_inline]] inline void runPass(Group& g, std::size_t n, Input input,
                                           float* __restrict work, bool store, bool measure) {
    // Coefficients and state live in locals, so they can stay in registers.
    const std::array<float, kGroup> a0 = g.a0, a1 = g.a1, a2 = g.a2, b1 = g.b1, b2 = g.b2;
    std::array<float, kGroup> x1{}, x2{}, y1{}, y2{}, chunk{};
    std::array<double, kGroup> total{};
    // Chunks of samples: the energy is summed in float within a chunk, in double across them.
    for (std::size_t start = 0; start < n; start += kChunk) {
        const std::size_t end = std::min(n, start + kChunk);
        for (std::size_t i = start; i < end; ++i) {
            std::array<float, kGroup> out;
            for (std::size_t k = 0; k < kGroup; ++k) {
                const float x0 = input(i, k);
                out[k] = a0[k] * x0 + a1[k] * x1[k] + a2[k] * x2[k] - b1[k] * y1[k] - b2[k] * y2[k];
                x2[k] = x1[k];
                x1[k] = x0;
                y2[k] = y1[k];
                y1[k] = out[k];
            }
            if (store) {
                for (std::size_t k = 0; k < kGroup; ++k) {
                    work[i * kGroup + k] = out[k];
                }
            }
            if (measure && i >= 1) {
                for (std::size_t k = 0; k < kGroup; ++k) {
                    chunk[k] += out[k] * out[k];
                }
            }
        }
        for (std::size_t k = 0; k < kGroup; ++k) {
            total[k] += chunk[k];
            chunk[k] = 0.0f;
        }
    }
    for (std::size_t k = 0; k < kGroup; ++k) {
        g.total[k] = total[k] + chunk[k];
    }
}

// All passes of one group; compiled once per instruction set so that machines with AVX2 filter
// twice as many bands per instruction (chosen when the program loads).
Z5_AVX2_CLONES void filterGroup(Group& g, const float* x, std::size_t n, std::uint8_t passes,
                                float* work) {
    const auto fromSignal = [x](std::size_t i, std::size_t) { return x[i]; };
    const auto fromWork = [work](std::size_t i, std::size_t k) { return work[i * kGroup + k]; };
    runPass(g, n, fromSignal, work, passes > 1, passes == 1);
    for (std::uint8_t pass = 1; pass < passes; ++pass) {
        runPass(g, n, fromWork, work, true, pass + 1 == passes);
    }
}

} // namespace

void BandPassBank::energies(std::span<const float> x, std::span<const IIRType> coefficients,
                            std::uint8_t passes, std::span<double> energy) {
    const std::size_t n = x.size();
    const std::size_t bands = std::min(coefficients.size(), energy.size());
    passes = std::max<std::uint8_t>(passes, 1);
    if (passes > 1) {
        m_work.resize(n * kGroup);
    }
    for (std::size_t first = 0; first < bands; first += kGroup) {
        Group g;
        const std::size_t count = std::min(kGroup, bands - first);
        for (std::size_t k = 0; k < count; ++k) {
            const IIRType& c = coefficients[first + k];
            g.a0[k] = c.a0;
            g.a1[k] = c.a1;
            g.a2[k] = c.a2;
            g.b1[k] = c.b1;
            g.b2[k] = c.b2;
        }
        filterGroup(g, x.data(), n, passes, m_work.data());
        for (std::size_t k = 0; k < count; ++k) {
            energy[first + k] = g.total[k];
        }
    }
}

} // namespace z5::audio::dsp
