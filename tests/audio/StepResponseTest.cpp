/*
 * Checks stepResponse, which turns an impulse response and the index where its impulse starts into
 * a step response, in both the Gain and Peak scalings. Each case builds an input whose answer is
 * known: an RC low-pass whose step is 1 - e^(-t/tau), a short hand-written response, and a pure
 * constant. Every case expects zeros before the start index, and expects a constant offset on the
 * input to leave no trace in the result.
 */
#include "audio/dsp/StepResponse.h"

#include <cmath>
#include <cstddef>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace {

using z5::audio::dsp::stepResponse;
using z5::audio::dsp::StepScale;

TEST(StepResponse, FirstOrderLowPassRisesAsOneMinusExponentialDespiteAnOffset) {
    constexpr double fs = 48000.0;
    constexpr double tau = 0.01;
    constexpr std::size_t start = 480;
    // y[t] = alpha x[t] + (1 - alpha) y[t-1], alpha = 1 - e^(-1/(tau fs)): an RC low-pass of
    // unity DC gain, h[t] = alpha (1 - alpha)^t from `start` on; plus a DC of 0.1 % of full
    // scale on every sample.
    const double alpha = 1.0 - std::exp(-1.0 / (tau * fs));
    // Half a second at 48 kHz is 24000 samples, or 50 time constants, so the tail has decayed far
    // below the final 1e-6 check. Every sample starts at the 0.001 offset before the decaying
    // impulse is added from `start` on.
    std::vector<double> h(static_cast<std::size_t>(0.5 * fs), 0.001);
    for (std::size_t t = start; t < h.size(); ++t) {
        h[t] += alpha * std::pow(1.0 - alpha, static_cast<double>(t - start));
    }
    for (StepScale scale : {StepScale::Gain, StepScale::Peak}) {
        const std::vector<double> step = stepResponse(h, start, scale);
        ASSERT_EQ(step.size(), h.size());
        for (std::size_t t = 0; t < start; ++t) {
            ASSERT_NEAR(step[t], 0.0, 1e-12) << t;
        }
        for (std::size_t t = start; t < h.size(); ++t) {
            const double seconds = static_cast<double>(t - start) / fs;
            // The discrete sum is already alpha, about 0.002, at t = start, where the continuous
            // curve is still 0; the 0.005 tolerance covers this gap between the sampled and the
            // continuous step.
            ASSERT_NEAR(step[t], 1.0 - std::exp(-seconds / tau), 0.005) << t;
        }
        EXPECT_NEAR(step.back(), 1.0, 1e-6);
    }
}

TEST(StepResponse, GainKeepsTheScaleAndPeakNormalises) {
    const std::vector<double> h = {0.0, 0.0, 2.0, -0.5, 0.0};
    const std::vector<double> gain = stepResponse(h, 2, StepScale::Gain);
    const std::vector<double> peak = stepResponse(h, 2, StepScale::Peak);
    // The running sum of h from index 2 is 2, then 2 - 0.5 = 1.5, and it stays 1.5 because the
    // last sample is 0; Peak expects the same curve divided by its largest value, 2.
    const std::vector<double> expectedGain = {0.0, 0.0, 2.0, 1.5, 1.5};
    for (std::size_t t = 0; t < h.size(); ++t) {
        EXPECT_DOUBLE_EQ(gain[t], expectedGain[t]);
        EXPECT_DOUBLE_EQ(peak[t], expectedGain[t] / 2.0);
    }
}

TEST(StepResponse, AnOffsetAloneGivesZerosInBothScales) {
    const std::vector<double> h(100, 0.25);
    for (StepScale scale : {StepScale::Gain, StepScale::Peak}) {
        for (double v : stepResponse(h, 10, scale)) {
            EXPECT_EQ(v, 0.0);
        }
    }
    // A start index past the end, 101 for 100 samples, must throw; this call leaves the scale at
    // its default.
    EXPECT_THROW((void)stepResponse(h, 101), std::invalid_argument);
}

} // namespace
