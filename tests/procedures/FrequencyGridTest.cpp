#include "procedures/FrequencyGrid.h"

#include <gtest/gtest.h>

using z5::procedures::steppedSineFrequencies;

namespace {

std::vector<std::uint32_t> head(std::vector<std::uint32_t> v, std::size_t n) {
    v.resize(std::min(n, v.size()));
    return v;
}

} // namespace

TEST(SteppedSineGrid, FirstDecadeAnchoredAtTheStartLaterOnesAtPowersOfTen) {
    // The decade frequencies themselves (100, 1000) are not measured: the exponent restarts
    // one step above them.
    EXPECT_EQ(head(steppedSineFrequencies(20, 20000, 10), 16),
              (std::vector<std::uint32_t>{20, 25, 32, 40, 50, 63, 80, 126, 158, 200, 251, 316, 398,
                                          501, 631, 794}));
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
