/*
 * Tests the uniformly partitioned FIR convolver against a direct time-domain sum. streamed feeds
 * one input through process in blocks whose sizes cycle through a pattern, so each FIR is checked
 * with blocks shorter than, equal to and longer than a partition. The convolver keeps its state
 * between process calls. reset returns it to its starting state, and the tests call reset before
 * each new stream.
 */
#include "audio/dsp/PartitionedConvolver.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <gtest/gtest.h>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using z5::audio::dsp::PartitionedConvolver;
using z5::audio::dsp::PartitionedFir;

std::vector<double> randomValues(std::size_t n, unsigned seed, double amplitude) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> value(-amplitude, amplitude);
    std::vector<double> x(n);
    for (double& v : x) {
        v = value(engine);
    }
    return x;
}

// y[t] = sum_k h[k] x[t - k], x = 0 before t = 0: the textbook sum.
std::vector<double> directConvolution(const std::vector<double>& h, const std::vector<double>& x) {
    std::vector<double> y(x.size(), 0.0);
    for (std::size_t t = 0; t < x.size(); ++t) {
        for (std::size_t k = 0; k < h.size() && k <= t; ++k) {
            y[t] += h[k] * x[t - k];
        }
    }
    return y;
}

// The last block is cut to whatever remains, so any pattern covers x exactly. Each process call
// writes into the matching slice of y.
std::vector<double> streamed(PartitionedConvolver& convolver, const std::vector<double>& x,
                             const std::vector<std::size_t>& pattern) {
    std::vector<double> y(x.size());
    std::size_t start = 0;
    for (std::size_t i = 0; start < x.size(); ++i) {
        const std::size_t count = std::min(pattern[i % pattern.size()], x.size() - start);
        convolver.process(std::span(x).subspan(start, count), std::span(y).subspan(start, count));
        start += count;
    }
    return y;
}

TEST(PartitionedConvolver, EqualsTheDirectConvolutionForAnyBlocks) {
    struct FirCase {
        const char* name;
        std::size_t taps;
        std::size_t partition;
    };
    const std::vector<FirCase> firs = {
        {"one tap", 1, 64},
        {"shorter than a partition", 40, 64},
        {"whole partitions", 256, 64},
        {"a ragged last partition", 300, 64},
        {"the default partition", 3000, PartitionedFir::kDefaultPartition},
    };
    const std::vector<std::vector<std::size_t>> patterns = {
        {1}, {5}, {64}, {1000}, {3, 64, 1, 200, 31, 33, 127, 500}};
    // Large input values make the rounding bound below meaningful in absolute terms.
    const std::vector<double> x = randomValues(5000, 1, 20000.0);
    for (const FirCase& f : firs) {
        const std::vector<double> h = randomValues(f.taps, 2, 1.0);
        const std::vector<double> want = directConvolution(h, x);
        double scale = 0.0; // sum |h| max |x|: what rounding is relative to
        for (const double tap : h) {
            scale += std::abs(tap) * 20000.0;
        }
        const PartitionedFir fir(h, f.partition);
        // Partitions round up: 300 taps at 64 per partition give 5, with 44 taps in the last one.
        ASSERT_EQ(fir.partitions(), (f.taps + f.partition - 1) / f.partition) << f.name;
        PartitionedConvolver convolver(fir);
        for (const auto& pattern : patterns) {
            convolver.reset();
            const std::vector<double> got = streamed(convolver, x, pattern);
            double worst = 0.0;
            for (std::size_t t = 0; t < x.size(); ++t) {
                worst = std::max(worst, std::abs(got[t] - want[t]));
            }
            // The bound scales with sum |h| times max |x|, the largest possible output magnitude,
            // which FFT rounding grows with.
            EXPECT_LT(worst, 1e-12 * scale) << f.name << ", blocks of " << pattern.front()
                                            << (pattern.size() > 1 ? " and others" : "");
        }
    }
}

TEST(PartitionedConvolver, ResetForgetsThePast) {
    const std::vector<double> h = randomValues(500, 3, 1.0);
    const PartitionedFir fir(h, 128);
    PartitionedConvolver convolver(fir);
    const std::vector<double> x = randomValues(1000, 4, 1.0);
    const std::vector<double> first = streamed(convolver, x, {100});
    convolver.reset();
    const std::vector<double> again = streamed(convolver, x, {100});
    // After reset the same input must give bit-identical output.
    EXPECT_EQ(first, again);
}

TEST(PartitionedConvolver, RejectsWhatItCannotConvolve) {
    // No taps.
    EXPECT_THROW(PartitionedFir(std::vector<double>{}), std::invalid_argument) << "no taps";
    // 100 is not a power of two.
    EXPECT_THROW(PartitionedFir(std::vector<double>(10, 1.0), 100), std::invalid_argument)
        << "partition not a power of two";
    const PartitionedFir fir(std::vector<double>(10, 1.0), 8);
    PartitionedConvolver convolver(fir);
    // Input and output spans must have equal length.
    std::vector<double> in(10), out(9);
    EXPECT_THROW(convolver.process(in, out), std::invalid_argument) << "lengths differ";
}

} // namespace
