/*
 * Checks a seeded Gaussian noise generator statistically and for reproducibility. Two of the tests
 * draw 2^21 values from a fixed seed and compare the first four sample moments, and the
 * frequencies of several tails, with the standard normal within five standard errors. The third
 * shows that the seed alone fixes the sequence, whether values come one at a time from next() or
 * are added in scaled blocks by addScaled(), and that seed() starts it over.
 */
#include "audio/dsp/GaussianNoise.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <span>
#include <vector>

namespace {

using z5::audio::dsp::GaussianNoise;

// 2^21 values: the standard errors below are about 1/1448 of sigma for the mean, 1/1024 for
// the variance; the tolerances are five of them.
constexpr std::size_t kCount = std::size_t{1} << 21;

// Each call builds a fresh generator, so every returned vector starts at the seed's first value;
// the comparisons between separate draws rely on this.
std::vector<double> draw(std::uint64_t seed, std::size_t count) {
    GaussianNoise noise(seed);
    std::vector<double> x(count);
    for (double& v : x) {
        v = noise.next();
    }
    return x;
}

TEST(GaussianNoise, MomentsAreThoseOfTheStandardNormal) {
    const std::vector<double> x = draw(1, kCount);
    double sum = 0.0, squares = 0.0, cubes = 0.0, fourths = 0.0;
    for (const double v : x) {
        sum += v;
        squares += v * v;
        cubes += v * v * v;
        fourths += v * v * v * v;
    }
    const double n = static_cast<double>(kCount);
    const double sigmaOfMean = 1.0 / std::sqrt(n);
    EXPECT_NEAR(sum / n, 0.0, 5 * sigmaOfMean) << "mean 0";
    EXPECT_NEAR(squares / n, 1.0, 5 * std::sqrt(2.0 / n)) << "variance 1 (var of x^2 is 2)";
    EXPECT_NEAR(cubes / n, 0.0, 5 * std::sqrt(15.0 / n)) << "symmetric (var of x^3 is 15)";
    // For example, the fourth-moment tolerance is 5·sqrt(96 / 2^21) ≈ 0.034 around 3.
    EXPECT_NEAR(fourths / n, 3.0, 5 * std::sqrt(96.0 / n)) << "kurtosis 3 (var of x^4 is 96)";
}

TEST(GaussianNoise, TailsHoldTheNormalProbabilities) {
    const std::vector<double> x = draw(2, kCount);
    struct Tail {
        double beyond;      // |x| > beyond
        double probability; // erfc(beyond / sqrt 2)
    };
    // 3.4426 is where the ziggurat's base layer hands over to its tail method.
    const Tail tails[] = {{1.0, std::erfc(1.0 / std::sqrt(2.0))},
                          {2.0, std::erfc(2.0 / std::sqrt(2.0))},
                          {3.0, std::erfc(3.0 / std::sqrt(2.0))},
                          {3.4426, std::erfc(3.4426 / std::sqrt(2.0))},
                          {4.0, std::erfc(4.0 / std::sqrt(2.0))}};
    const double n = static_cast<double>(kCount);
    for (const Tail& t : tails) {
        std::size_t count = 0;
        for (const double v : x) {
            count += std::abs(v) > t.beyond ? 1 : 0;
        }
        // Binomial standard error of a frequency: at 1.0, p ≈ 0.3173 gives sigma ≈ 3.2e-4, so the
        // tolerance is about 0.0016.
        const double sigma = std::sqrt(t.probability * (1.0 - t.probability) / n);
        EXPECT_NEAR(static_cast<double>(count) / n, t.probability, 5 * sigma)
            << "P(|x| > " << t.beyond << ")";
    }
    // About 130 of the 2^21 values lie beyond |x| > 4, around 66 of them positive, so a maximum
    // below 4 is practically impossible for a correct tail.
    const double extreme = *std::max_element(x.begin(), x.end());
    EXPECT_GT(extreme, 4.0) << "the tail beyond the base layer is drawn at all";
}

TEST(GaussianNoise, TheSeedAloneFixesTheSequence) {
    const std::vector<double> first = draw(7, 1000);
    EXPECT_EQ(first, draw(7, 1000)) << "same seed, same values";
    EXPECT_NE(first, draw(8, 1000)) << "another seed, other values";

    // Drawn in blocks and added with a scale: the same values in the same order.
    GaussianNoise noise(7);
    std::vector<double> blocks(1000, 1.0);
    // Blocks of 300, 300, 300 and 100; the min trims the last block to what is left of the 1000.
    for (std::size_t start = 0; start < blocks.size(); start += 300) {
        const std::size_t count = std::min<std::size_t>(300, blocks.size() - start);
        noise.addScaled(std::span(blocks).subspan(start, count), 2.0);
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // Exact equality: each element is its 1.0 plus twice the value next() gave at the same
        // position, with nothing skipped or reordered at block boundaries.
        ASSERT_EQ(blocks[i], 1.0 + 2.0 * first[i]) << i;
    }
    // After 1000 draws, reseeding brings the generator back to the sequence's first value.
    noise.seed(7);
    EXPECT_EQ(noise.next(), first[0]) << "seed() restarts the sequence";
}

} // namespace
