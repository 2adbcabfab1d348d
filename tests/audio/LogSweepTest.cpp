#include "audio/dsp/LogSweep.h"

#include "audio/dsp/RealFft.h"

#include <cmath>
#include <complex>
#include <cstddef>
#include <gtest/gtest.h>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace {

using z5::audio::dsp::LogSweep;
using z5::audio::dsp::LogSweepParameters;
using z5::audio::dsp::RealFft;

constexpr double kPi = std::numbers::pi;

LogSweepParameters parameters(double seconds, double fadeIn, double fadeOut) {
    LogSweepParameters p;
    p.sampleRate = 48000.0;
    p.startHz = 10.0;
    p.stopHz = 24000.0;
    p.seconds = seconds;
    p.amplitude = 0.5;
    p.fadeInSeconds = fadeIn;
    p.fadeOutSeconds = fadeOut;
    return p;
}

TEST(LogSweep, SamplesFollowTheExponentialSweepBetweenItsFades) {
    const LogSweepParameters p = parameters(1.0, 0.05, 0.01);
    const LogSweep sweep(p);
    ASSERT_EQ(sweep.length(), 48000u);
    const double rate = p.seconds / std::log(p.stopHz / p.startHz);
    EXPECT_NEAR(sweep.rateSeconds(), rate, 1e-15);
    const auto ideal = [&](std::size_t m) {
        const double t = static_cast<double>(m) / p.sampleRate;
        return p.amplitude * std::sin(2.0 * kPi * p.startHz * rate * (std::exp(t / rate) - 1.0));
    };
    for (std::size_t m : {2400u, 10000u, 30000u, 47000u, 47519u}) {
        EXPECT_NEAR(sweep.samples()[m], ideal(m), 1e-9) << m;
    }
    // Raised-cosine fades: the half-way sample of each fade carries half the sweep.
    EXPECT_NEAR(sweep.samples()[1200], 0.5 * (1.0 - std::cos(kPi * 1200.5 / 2400.0)) * ideal(1200),
                1e-12);
    EXPECT_NEAR(sweep.samples()[47999 - 240],
                0.5 * (1.0 - std::cos(kPi * 240.5 / 480.0)) * ideal(47999 - 240), 1e-12);
    EXPECT_LT(std::abs(sweep.samples().front()), 1e-6);
    EXPECT_LT(std::abs(sweep.samples().back()), 1e-5);
}

TEST(LogSweep, InverseFilterMakesABandLimitedUnitImpulseAtTheLastLag) {
    const LogSweep sweep(parameters(1.0, 0.05, 0.001));
    const std::size_t n = sweep.length();
    const std::size_t size = 1u << 17; // >= 2 n - 1: the linear convolution
    const RealFft fft(size);
    std::vector<double> padded(size, 0.0);
    std::vector<double> xRe(fft.bins()), xIm(fft.bins()), vRe(fft.bins()), vIm(fft.bins());
    std::copy(sweep.samples().begin(), sweep.samples().end(), padded.begin());
    fft.forward(padded, xRe, xIm);
    std::fill(padded.begin(), padded.end(), 0.0);
    std::copy(sweep.inverse().begin(), sweep.inverse().end(), padded.begin());
    fft.forward(padded, vRe, vIm);
    // Over the sweep's band clear of its fades the product of the spectra is 1 with the phase
    // of a delay of n - 1 samples: e^(-i w (n - 1)).
    for (double hz = 200.0; hz <= 20000.0; hz *= 1.1) {
        const auto k = static_cast<std::size_t>(std::lround(hz * size / 48000.0));
        const std::complex<double> product =
            std::complex<double>(xRe[k], xIm[k]) * std::complex<double>(vRe[k], vIm[k]);
        const double w = 2.0 * kPi * static_cast<double>(k) / static_cast<double>(size);
        const std::complex<double> undelayed =
            product * std::polar(1.0, w * static_cast<double>(n - 1));
        EXPECT_NEAR(std::abs(undelayed), 1.0, 1e-3) << hz;
        EXPECT_NEAR(std::arg(undelayed), 0.0, 1e-3) << hz;
    }
}

TEST(LogSweep, InverseFilterFallsSixDecibelsPerOctaveOfItsSweep) {
    const LogSweep sweep(parameters(2.0, 0.0, 0.0));
    // The inverse's sample m mirrors the sweep's sample n - 1 - m: their ratio is the envelope,
    // e^(-t/L), and one octave of the sweep lasts L ln 2.
    const auto envelope = [&](std::size_t m) {
        return sweep.inverse()[m] / sweep.samples()[sweep.length() - 1 - m];
    };
    const auto octave =
        static_cast<std::size_t>(std::lround(sweep.rateSeconds() * std::log(2.0) * 48000.0));
    for (std::size_t m : {1000u, 20000u, 50000u}) {
        EXPECT_NEAR(20.0 * std::log10(envelope(m + octave) / envelope(m)), -6.0206, 1e-3) << m;
    }
}

TEST(LogSweep, HarmonicsLeadByRateTimesLogOfTheirOrder) {
    const LogSweepParameters p = parameters(2.0, 0.0, 0.0);
    const LogSweep sweep(p);
    const double rate = 2.0 / std::log(2400.0);
    const struct {
        int order;
        double seconds;
    } cases[] = {{1, 0.0},
                 {2, rate * 0.693147180559945},
                 {3, rate * 1.09861228866811},
                 {5, rate * 1.6094379124341}};
    for (const auto& c : cases) {
        EXPECT_NEAR(sweep.harmonicLeadSeconds(c.order), c.seconds, 1e-12) << c.order;
        EXPECT_NEAR(sweep.harmonicLeadSamples(c.order), c.seconds * 48000.0, 1e-8) << c.order;
    }
    EXPECT_THROW((void)sweep.harmonicLeadSeconds(0), std::invalid_argument);
}

TEST(LogSweep, RejectsParametersOutsideTheirRanges) {
    const auto with = [](auto change) {
        LogSweepParameters p = parameters(1.0, 0.1, 0.1);
        change(p);
        return p;
    };
    const std::vector<LogSweepParameters> bad = {
        with([](LogSweepParameters& p) { p.sampleRate = 0.0; }),
        with([](LogSweepParameters& p) { p.startHz = 0.0; }),
        with([](LogSweepParameters& p) { p.stopHz = p.startHz; }),
        with([](LogSweepParameters& p) { p.stopHz = 24001.0; }),
        with([](LogSweepParameters& p) { p.seconds = 1.0 / 48000.0; }),
        with([](LogSweepParameters& p) { p.seconds = 30.0; }),
        with([](LogSweepParameters& p) { p.amplitude = 0.0; }),
        with([](LogSweepParameters& p) { p.fadeInSeconds = -0.1; }),
        with([](LogSweepParameters& p) { p.fadeOutSeconds = 0.95; }),
    };
    for (std::size_t i = 0; i < bad.size(); ++i) {
        EXPECT_THROW(LogSweep{bad[i]}, std::invalid_argument) << i;
    }
}

} // namespace
