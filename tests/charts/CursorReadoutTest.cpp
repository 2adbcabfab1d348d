/*
 * These tests cover the cursor readout. One function reads a channel's y at a given x by
 * interpolating along the segment that holds x, on a log or a linear x scale. Another finds the x
 * where the curve reaches a y level, choosing the crossing nearest a given x. A third formats both
 * values as text with a chosen decimal separator. The `channel` helper builds the test curves.
 */
#include "charts/CursorReadout.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using namespace z5::charts;

namespace {

// Appends each pair in order at index DATAxCount and then raises the count, so the count always
// equals the number of points given.
std::unique_ptr<tdata> channel(std::initializer_list<std::pair<float, float>> points) {
    auto c = std::make_unique<tdata>();
    for (const auto& [x, y] : points) {
        c->DATAx[c->DATAxCount] = x;
        c->DATAy[c->DATAxCount] = y;
        ++c->DATAxCount;
    }
    return c;
}

} // namespace

TEST(CursorReadout, YAtXFollowsTheSegmentAsDrawn) {
    const auto c = channel({{100, 60}, {1000, 80}});
    // Half a decade on a log axis is half the segment: 70 dB at 316 Hz.
    EXPECT_NEAR(*channelYAtX(*c, std::sqrt(100.0f * 1000.0f), true), 70.0f, 1e-3);
    // On a linear x scale, 550 lies halfway between 100 and 1000, so it reads 60 + 0.5 * 20 = 70.
    EXPECT_NEAR(*channelYAtX(*c, 550.0f, false), 70.0f, 1e-4);
    // At a stored x the stored y comes back exactly, with no rounding from the interpolation.
    EXPECT_EQ(*channelYAtX(*c, 100.0f, true), 60.0f);
    EXPECT_EQ(*channelYAtX(*c, 1000.0f, true), 80.0f);
    // Outside the curve's x range the result is an empty optional.
    EXPECT_FALSE(channelYAtX(*c, 99.0f, true)) << "before the first point: no reading";
    EXPECT_FALSE(channelYAtX(*c, 1001.0f, true)) << "after the last point";
    EXPECT_FALSE(channelYAtX(tdata{}, 500.0f, true));
}

TEST(CursorReadout, XAtYOnFallingAndRisingCurves) {
    // 85 -> 70 dB: 75 dB is two thirds of the way down, 10^(2 + 2/3) = 464 Hz.
    const auto falling = channel({{100, 85}, {1000, 70}});
    EXPECT_NEAR(*channelXAtY(*falling, 75.0f, 500.0f, true), 464.16f, 0.05f);
    EXPECT_FALSE(channelXAtY(*falling, 90.0f, 500.0f, true)) << "never reached";

    // Up and down again: the crossing nearest the mouse.
    const auto hill = channel({{100, 60}, {1000, 80}, {10000, 60}});
    // The hill crosses 70 dB twice: at 316 Hz on the rise and at 3162 Hz on the fall. The third
    // argument picks the crossing nearer to it, so 200 gives 316 and 5000 gives 3162.
    EXPECT_NEAR(*channelXAtY(*hill, 70.0f, 200.0f, true), 316.23f, 0.05f);
    EXPECT_NEAR(*channelXAtY(*hill, 70.0f, 5000.0f, true), 3162.3f, 0.5f);
    // With linear x, the rising crossing lies halfway along 100..1000, which is 550.
    EXPECT_NEAR(*channelXAtY(*hill, 70.0f, 200.0f, false), 550.0f, 0.01f);
}

TEST(CursorReadout, TextLeavesMissingValuesBlank) {
    EXPECT_EQ(cursorReadoutText({1000.0f, 85.24f}, "f/Hz", "dB", '.'), "x=1000.0 f/Hz   y=85.2 dB");
    // A missing y prints "-" with no unit, and the comma separator reaches the x value.
    EXPECT_EQ(cursorReadoutText({1000.0f, std::nullopt}, "f/Hz", "dB", ','), "x=1000,0 f/Hz   y=-");
    // The expectations show dB levels with one decimal and volts with two.
    EXPECT_EQ(cursorReadoutText({std::nullopt, 3.5f}, "ms", "V", '.'), "x=-   y=3.50 V");
}
