/*
 * Tests the window and filter routines of DspBuffers and the free helpers from MathHelpers.
 * Windows are applied in place to the first values of DataReal, so each case refills them first.
 * Filter_Data runs the selected filter stages in place over the first given count of samples. It
 * is checked against measured sine gains and against the same stages built by hand.
 */
#include "audio/dsp/DspBuffers.h"

#include "audio/dsp/MathHelpers.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace z5::audio::dsp;

namespace {

TEST(DspWindows, HanningAndHammingFactors) {
    DspBuffers buffers;
    // The window multiplies in place, so the four values are reset to 2 before each window is
    // applied.
    const auto fill = [&] { std::fill_n(buffers.DataReal().begin(), 4, 2.0f); };
    fill();
    buffers.calc_fft_fenster(1, 4);
    const float hanning[] = {0.0f, 1.0f, 2.0f, 1.0f}; // 2 x (0, 0.5, 1, 0.5)
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(buffers.DataReal()[i], hanning[i], 1e-6f) << i;
    }
    fill();
    buffers.calc_fft_fenster(2, 4);
    // These are 0.54 - 0.46 cos(2 pi i / 4) for i = 0 to 3, which gives 0.08, 0.54, 1 and 0.54,
    // each times the fill value of 2.
    const float hamming[] = {2 * 0.08f, 2 * 0.54f, 2 * 1.0f, 2 * 0.54f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(buffers.DataReal()[i], hamming[i], 1e-6f) << i;
    }
    fill();
    buffers.calc_fft_fenster(0, 4);
    EXPECT_EQ(buffers.DataReal()[0], 2.0f) << "Rectangle leaves the data";
}

// Steady-state gain (dB) of the band-pass stage of Filter_Data for a sine of f Hz.
double bandPassGainDb(DspBuffers& buffers, double f, float fm, float Q, double rate) {
    // One second at 48 kHz; the peak is taken over the second half only, so the start-up transient
    // does not count.
    const std::size_t n = 48000;
    std::vector<float> data(n);
    for (std::size_t i = 0; i < n; ++i) {
        data[i] = static_cast<float>(std::sin(2 * std::numbers::pi * f * i / rate));
    }
    z5::core::TFilterMMIO filter;
    filter.bp = true;
    filter.fm = fm;
    filter.Q = Q;
    filter.N = 1;
    buffers.Filter_Data(data, filter, n, static_cast<float>(rate));
    double peak = 0;
    for (std::size_t i = n / 2; i < n; ++i) {
        peak = std::max(peak, std::abs(static_cast<double>(data[i])));
    }
    return 20 * std::log10(peak);
}

TEST(DspFilterData, BandPassHalfPowerPointsOfQualityQ) {
    DspBuffers buffers;
    const double fm = 1000, Q = 5, rate = 48000;
    // These are the half-power edges of a band of width fm / Q around fm: for Q = 5 the root is
    // sqrt(1.01), about 1.004988, which gives about 905 Hz and 1105 Hz, whose product is fm
    // squared.
    const double root = std::sqrt(1 + 1 / (4 * Q * Q));
    for (const double f : {fm * (root - 1 / (2 * Q)), fm * (root + 1 / (2 * Q))}) {
        // The bilinear design is exact at the prewarped edges; at 1 kHz / 48 kHz the warp
        // moves these analogue edges by well under 0.05 dB.
        EXPECT_NEAR(bandPassGainDb(buffers, f, 1000.0f, 5.0f, rate), -3.0103, 0.05) << f;
    }
    // At the centre frequency the sine must pass with unit gain.
    EXPECT_NEAR(bandPassGainDb(buffers, fm, 1000.0f, 5.0f, rate), 0.0, 0.01);
}

TEST(DspFilterData, StagesCascadeAndLeaveTheTailAlone) {
    DspBuffers buffers;
    std::vector<float> data(1000, 1.0f);
    z5::core::TFilterMMIO filter;
    filter.hp = true;
    filter.fu = 100;
    filter.IIRCount_fum = 1;
    filter.tp = true;
    filter.fo = 1000;
    filter.IIRCount_fo = 2;
    buffers.Filter_Data(data, filter, 800, 48000.0f);

    // The same stages by hand.
    std::vector<float> x(1000, 1.0f), y(1000, 0.0f);
    // The high-pass stage at 100 Hz runs first, and its output, copied back into x, feeds the 1000
    // Hz stage; y is cleared between the stages.
    IIR1Ord_Filter(1, CalcIIR1_TP_HP(100, 48000, 1, true), x, y, 800);
    std::copy_n(y.begin(), 800, x.begin());
    std::fill(y.begin(), y.end(), 0.0f);
    IIR1Ord_Filter(2, CalcIIR1_TP_HP(1000, 48000, 2, false), x, y, 800);
    // Every 37th sample of the 800 filtered ones is compared.
    for (std::size_t i = 0; i < 800; i += 37) {
        EXPECT_FLOAT_EQ(data[i], y[i]) << i;
    }
    EXPECT_EQ(data[900], 1.0f) << "samples beyond the recording stay as they were";

    std::vector<float> untouched(10, 3.0f);
    buffers.Filter_Data(untouched, z5::core::TFilterMMIO{}, 10, 48000.0f);
    EXPECT_EQ(untouched[5], 3.0f) << "no stage selected";
}

TEST(DspMath, Helpers) {
    // 28672 times 10^(-6/20), about 0.5012, is 14370; 30000 raised by 6 dB would be about 59858,
    // which is above the 16-bit limit.
    EXPECT_EQ(SetWord_dB(28672, -6), 14370);
    EXPECT_EQ(SetWord_dB(1000, 0), 1000);
    EXPECT_EQ(SetWord_dB(30000, 6), 32767) << "clamped to a 16-bit sample";
    // The expectations fit the second argument raised to the first: 3^2 = 9, and a zero base
    // replaced by 0.01 gives 0.01^2.
    EXPECT_FLOAT_EQ(bhoche(2.0f, 3.0f), 9.0f);
    EXPECT_NEAR(bhoche(2.0f, 0.0f), 1e-4f, 1e-9f) << "a zero base counts as 0.01";
    bool ok = true;
    // This is a base-10 logarithm that returns -10 and clears ok for zero input.
    EXPECT_EQ(log(0.0, ok), -10.0);
    EXPECT_FALSE(ok);
    EXPECT_DOUBLE_EQ(log(1000.0, ok), 3.0);
    EXPECT_TRUE(ok);
    EXPECT_NEAR(bg(std::numbers::pi), 180.0, 1e-12);
    // BitCheck takes a bit index and a word; index 16 lies outside the 16 bits of 0xFFFF.
    EXPECT_TRUE(BitCheck(0, 1));
    EXPECT_TRUE(BitCheck(15, 0x8000));
    EXPECT_FALSE(BitCheck(3, 0xFFF7));
    EXPECT_FALSE(BitCheck(16, 0xFFFF));

    // The numbers fit a line through (1, 2) and (3, 6), with the first pair holding the x values:
    // the slope is 4 / 2 = 2 and the intercept is 2 - 2 = 0. The second line has equal x values,
    // so ok is cleared and m is set to 1e-8.
    geradentyp line{{1.0f, 3.0f}, {2.0f, 6.0f}};
    calc_gerade(line, ok);
    EXPECT_TRUE(ok);
    EXPECT_FLOAT_EQ(line.m, 2.0f);
    EXPECT_FLOAT_EQ(line.b, 0.0f);
    geradentypDouble vertical{{2.0, 2.0}, {1.0, 5.0}};
    calc_gerade(vertical, ok);
    EXPECT_FALSE(ok);
    EXPECT_DOUBLE_EQ(vertical.m, 1e-8);
}

} // namespace
