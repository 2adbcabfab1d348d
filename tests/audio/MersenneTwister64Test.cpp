/*
 * Checks MersenneTwister64 against the standard's mt19937_64. It compares the value the standard
 * names for the 10000th call of a default-seeded engine. It also checks value-by-value agreement
 * with std::mt19937_64 for several seeds, including after reseeding.
 */
#include "audio/dsp/MersenneTwister64.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>

namespace {

using z5::audio::dsp::MersenneTwister64;

TEST(MersenneTwister64, TheStandardsTenThousandthValue) {
    // [rand.predef]: the 10000th invocation of a default-constructed mt19937_64 gives this.
    MersenneTwister64 engine;
    std::uint64_t value = 0;
    for (int i = 0; i < 10000; ++i) {
        value = engine();
    }
    EXPECT_EQ(value, 9981545732273789042ull);
}

TEST(MersenneTwister64, FollowsTheLibrarysEngineForAnySeed) {
    for (const std::uint64_t seed : {std::uint64_t{0}, std::uint64_t{1},
                                     std::uint64_t{0x9E3779B97F4A7C15ull}, ~std::uint64_t{0}}) {
        MersenneTwister64 ours(seed);
        std::mt19937_64 library(seed);
        // Across several renewals of the 312-word state.
        for (int i = 0; i < 2000; ++i) {
            ASSERT_EQ(ours(), library()) << "seed " << seed << ", value " << i;
        }
        // Reseeding must start a fresh sequence that again matches the library's.
        ours.seed(seed + 1);
        library.seed(seed + 1);
        EXPECT_EQ(ours(), library()) << "seed() starts over";
    }
}

} // namespace
