/*
 * Tests the exponential sine sweep and its inverse filter against closed-form expectations. The
 * first test compares chosen samples with the analytic sweep formula and checks both raised-cosine
 * fades. Two tests use SweepSpectra, which zero-pads the sweep and its inverse to 2^18 points and
 * transforms each once. They check that the product of the two spectra is a pure delay and that
 * the two spectral slopes mirror each other. The remaining tests check the harmonic lead times and
 * the parameter values the constructor rejects.
 */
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

// Shared parameters: 48 kHz, from 10 Hz up to the Nyquist frequency of 24 kHz, amplitude 0.5. Only
// the length and the fades vary between tests.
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
    // rate = T / ln(f2 / f1). For 1 s from 10 Hz to 24000 Hz this is 1 / ln(2400), about 0.128 s,
    // the time the sweep takes to rise in frequency by a factor of e.
    const double rate = p.seconds / std::log(p.stopHz / p.startHz);
    EXPECT_NEAR(sweep.rateSeconds(), rate, 1e-15);
    // The analytic sweep has phase 2 pi f1 L (exp(t / L) - 1), whose instantaneous frequency f1
    // exp(t / L) reaches 24 kHz at t = 1 s.
    const auto ideal = [&](std::size_t m) {
        const double t = static_cast<double>(m) / p.sampleRate;
        return p.amplitude * std::sin(2.0 * kPi * p.startHz * rate * (std::exp(t / rate) - 1.0));
    };
    // Every index here lies outside both fades. The fade-in covers 0.05 s = 2400 samples, and the
    // fade-out covers the last 0.01 s = 480 samples, starting at 47520, so 47519 is the last
    // unfaded sample.
    for (std::size_t m : {2400u, 10000u, 30000u, 47000u, 47519u}) {
        EXPECT_NEAR(sweep.samples()[m], ideal(m), 1e-9) << m;
    }
    // Raised-cosine fades: the half-way sample of each fade carries half the sweep.
    EXPECT_NEAR(sweep.samples()[1200], 0.5 * (1.0 - std::cos(kPi * 1200.5 / 2400.0)) * ideal(1200),
                1e-12);
    // The fade-out is the mirror of the fade-in: sample 47999 - 240 lies 240 samples from the end
    // and gets the half-sample-offset weight of position 240 in a 480-sample fade.
    EXPECT_NEAR(sweep.samples()[47999 - 240],
                0.5 * (1.0 - std::cos(kPi * 240.5 / 480.0)) * ideal(47999 - 240), 1e-12);
    // Both ends only need to be nearly silent, so they are bounded rather than compared with a
    // formula.
    EXPECT_LT(std::abs(sweep.samples().front()), 1e-6);
    EXPECT_LT(std::abs(sweep.samples().back()), 1e-5);
}

// The spectra of the sweep and its inverse filter, on a grid that holds their convolution.
struct SweepSpectra {
    // 2^18 = 262144 points exceed the full linear convolution of sweep and inverse (the next test
    // asserts this), so the product of the spectra has no circular wrap-around. The buffer is
    // cleared between the two transforms so that no sweep samples remain past the end of the
    // inverse.
    explicit SweepSpectra(const LogSweep& sweep) : fft(1u << 18) {
        std::vector<double> padded(fft.size(), 0.0);
        xRe.resize(fft.bins());
        xIm.resize(fft.bins());
        vRe.resize(fft.bins());
        vIm.resize(fft.bins());
        std::copy(sweep.samples().begin(), sweep.samples().end(), padded.begin());
        fft.forward(padded, xRe, xIm);
        std::fill(padded.begin(), padded.end(), 0.0);
        std::copy(sweep.inverse().begin(), sweep.inverse().end(), padded.begin());
        fft.forward(padded, vRe, vIm);
    }
    // Returns the nearest bin for a 48 kHz rate. Bins are 48000 / 262144, about 0.183 Hz, apart;
    // for example, 1000 Hz maps to bin lround(5461.33) = 5461.
    std::size_t bin(double hz) const {
        return static_cast<std::size_t>(std::lround(hz * fft.size() / 48000.0));
    }
    std::complex<double> sweepAt(double hz) const { return {xRe[bin(hz)], xIm[bin(hz)]}; }
    std::complex<double> inverseAt(double hz) const { return {vRe[bin(hz)], vIm[bin(hz)]}; }

    RealFft fft;
    std::vector<double> xRe, xIm, vRe, vIm;
};

TEST(LogSweep, InverseFilterMakesABandLimitedUnitImpulseAtItsLag) {
    const LogSweep sweep(parameters(1.0, 0.05, 0.001));
    const SweepSpectra spectra(sweep);
    ASSERT_GE(spectra.fft.size(), sweep.length() + sweep.inverse().size() - 1);
    // From 2.5 times the lowest frequency to the top of the band the product of the spectra is
    // 1 (within 0.01 dB) with the phase of a delay of inverseLag() samples alone.
    for (double hz = 2.5 * sweep.parameters().startHz; hz <= 20000.0; hz *= 1.05) {
        // w is the angular frequency of the bin actually read, not of hz, so the delay correction
        // matches the sampled spectra exactly.
        const double w = 2.0 * kPi * static_cast<double>(spectra.bin(hz)) /
                         static_cast<double>(spectra.fft.size());
        // Multiplying by exp(+i w lag) cancels the linear phase of a delay of inverseLag()
        // samples. What remains must have magnitude 1 and phase 0.
        const std::complex<double> undelayed =
            spectra.sweepAt(hz) * spectra.inverseAt(hz) *
            std::polar(1.0, w * static_cast<double>(sweep.inverseLag()));
        // A magnitude error of 1e-3 is about 0.0087 dB, inside the 0.01 dB stated above.
        EXPECT_NEAR(std::abs(undelayed), 1.0, 1e-3) << hz;
        EXPECT_NEAR(std::arg(undelayed), 0.0, 1e-3) << hz;
    }
}

// The sweep's spectrum falls 3 dB per octave (pink); its inverse rises as much, so that their
// product is white.
TEST(LogSweep, InverseFilterRisesThreeDecibelsPerOctave) {
    // A two-second sweep without fades.
    const LogSweep sweep(parameters(2.0, 0.0, 0.0));
    const SweepSpectra spectra(sweep);
    for (double hz : {100.0, 1000.0, 5000.0}) {
        // 20 log10 of the magnitude ratio across one octave. -3.0103 dB is 10 log10(1/2), a
        // halving of power per octave.
        const double sweepStep =
            20.0 * std::log10(std::abs(spectra.sweepAt(2 * hz)) / std::abs(spectra.sweepAt(hz)));
        const double inverseStep = 20.0 * std::log10(std::abs(spectra.inverseAt(2 * hz)) /
                                                     std::abs(spectra.inverseAt(hz)));
        EXPECT_NEAR(sweepStep, -3.0103, 0.1) << hz;
        EXPECT_NEAR(inverseStep, 3.0103, 0.1) << hz;
    }
}

TEST(LogSweep, HarmonicsLeadByRateTimesLogOfTheirOrder) {
    const LogSweepParameters p = parameters(2.0, 0.0, 0.0);
    const LogSweep sweep(p);
    // Same formula as above: 2 s / ln(24000 / 10).
    const double rate = 2.0 / std::log(2400.0);
    // A harmonic of order k reaches each frequency earlier by rate times ln k. The constants are
    // ln 2, ln 3 and ln 5, and order 1 leads by nothing.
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
    // Order 0 has no logarithm and is refused.
    EXPECT_THROW((void)sweep.harmonicLeadSeconds(0), std::invalid_argument);
}

TEST(LogSweep, RejectsParametersOutsideTheirRanges) {
    // Each case starts from valid parameters and changes one field, so each throw is due to that
    // change alone.
    const auto with = [](auto change) {
        LogSweepParameters p = parameters(1.0, 0.1, 0.1);
        change(p);
        return p;
    };
    // The changes are: zero rate, zero start, stop equal to start, stop above Nyquist, a
    // one-sample length, a 30 s length, zero amplitude, a negative fade-in, and a 0.95 s fade-out
    // that, added to the 0.1 s fade-in, exceeds the 1 s sweep.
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
