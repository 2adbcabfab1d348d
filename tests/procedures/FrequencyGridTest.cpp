#include "procedures/FrequencyGrid.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using z5::procedures::steppedSineFrequencies;

namespace {

std::vector<std::uint32_t> head(std::vector<std::uint32_t> v, std::size_t n) {
    v.resize(std::min(n, v.size()));
    return v;
}

} // namespace

TEST(SteppedSineGrid, FirstDecadeAnchoredAtTheStartLaterOnesAtPowersOfTen) {
    // 1 kHz is the reference frequency of audio: every decade frequency is a grid point.
    const auto grid = steppedSineFrequencies(20, 20000, 10);
    EXPECT_EQ(head(grid, 18),
              (std::vector<std::uint32_t>{20, 25, 32, 40, 50, 63, 80, 100, 126, 158, 200, 251, 316,
                                          398, 501, 631, 794, 1000}));
    for (const std::uint32_t decade : {100u, 1000u, 10000u}) {
        EXPECT_NE(std::find(grid.begin(), grid.end(), decade), grid.end()) << decade;
    }
    // Uniform steps: each ratio is 10^(1/10) within the rounding to whole hertz (the largest
    // relative rounding error is 0.5 Hz at 20 Hz, 2.5 %).
    for (std::size_t i = 1; i < grid.size(); ++i) {
        const double ratio = double(grid[i]) / double(grid[i - 1]);
        EXPECT_NEAR(std::log10(ratio), 0.1, 0.011) << grid[i - 1] << " -> " << grid[i];
    }
}

TEST(SteppedSineGrid, AStartNearTheDecadeEndGoesOnAtTheDecade) {
    // 89 Hz + one step would lie above 100 Hz: the grid continues at 100 Hz, never backwards.
    EXPECT_EQ(head(steppedSineFrequencies(89, 20000, 10), 4),
              (std::vector<std::uint32_t>{89, 100, 126, 158}));
    EXPECT_EQ(head(steppedSineFrequencies(1000, 20000, 10), 3),
              (std::vector<std::uint32_t>{1000, 1259, 1585}));
}

TEST(SteppedSineGrid, EqualRoundedNeighboursAreSkipped) {
    const auto grid = steppedSineFrequencies(10, 20000, 30);
    EXPECT_EQ(head(grid, 14),
              (std::vector<std::uint32_t>{10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 22, 23, 25, 27}));
    for (std::size_t i = 1; i < grid.size(); ++i) {
        EXPECT_LT(grid[i - 1], grid[i]) << "at " << i;
    }
    EXPECT_LT(grid.back(), 20000u);
    EXPECT_GT(grid.back(), 19000u);
}

TEST(SteppedSineGrid, StartsAtTenHertzAtTheLowestAndEndsBelowTheUpperFrequency) {
    struct Case {
        std::uint32_t fmin, fmax, perDecade;
        std::uint32_t first, last;
    };
    const Case cases[] = {
        {3, 100, 10, 10, 79},         // raised to 10 Hz
        {0, 30, 10, 10, 25},          // 0 as well
        {1000, 1000, 10, 1000, 1000}, // the first point is always measured
        {1000, 1300, 10, 1000, 1259},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fmin << ".." << c.fmax);
        const auto grid = steppedSineFrequencies(c.fmin, c.fmax, c.perDecade);
        EXPECT_EQ(grid.front(), c.first);
        EXPECT_EQ(grid.back(), c.last);
    }
}
