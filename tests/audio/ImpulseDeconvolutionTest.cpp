#include "audio/dsp/ImpulseDeconvolution.h"

#include "support/Biquad.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

using z5::audio::dsp::deconvolveSweep;
using z5::audio::dsp::LogSweep;
using z5::audio::dsp::LogSweepParameters;
using Complex = std::complex<double>;

constexpr double kPi = std::numbers::pi;
constexpr double kFs = 48000.0;

LogSweep makeSweep(double seconds, double amplitude = 1.0) {
    LogSweepParameters p;
    p.sampleRate = kFs;
    p.startHz = 10.0;
    p.stopHz = kFs / 2.0;
    p.seconds = seconds;
    p.amplitude = amplitude;
    p.fadeInSeconds = 0.1;
    p.fadeOutSeconds = 0.0002;
    return LogSweep(p);
}

// The sweep as a recording: `delay` samples of silence, the sweep, then `tail` samples.
std::vector<double> delayed(const std::vector<double>& signal, std::size_t delay,
                            std::size_t tail) {
    std::vector<double> out(delay, 0.0);
    out.insert(out.end(), signal.begin(), signal.end());
    out.resize(out.size() + tail, 0.0);
    return out;
}

// sum_t h[t] e^(-i w t) at w = 2 pi hz / fs.
Complex dtft(const std::vector<double>& h, double hz) {
    const double w = 2.0 * kPi * hz / kFs;
    Complex sum = 0.0;
    for (std::size_t t = 0; t < h.size(); ++t) {
        sum += h[t] * std::polar(1.0, -w * static_cast<double>(t));
    }
    return sum;
}

std::size_t peakIndex(const std::vector<double>& h) {
    return static_cast<std::size_t>(
        std::distance(h.begin(), std::max_element(h.begin(), h.end(), [](double a, double b) {
                          return std::abs(a) < std::abs(b);
                      })));
}

TEST(ImpulseDeconvolution, StraightWireReadsItsGainAtItsDelay) {
    const LogSweep sweep = makeSweep(1.0, 0.5);
    const struct {
        std::size_t delay;
        double gain;
    } cases[] = {{0, 1.0}, {7, 0.5}, {480, -0.25}, {4801, 2.0}};
    for (const auto& c : cases) {
        std::vector<double> recording = delayed(sweep.samples(), c.delay, 4800);
        for (double& v : recording) {
            v *= c.gain;
        }
        const auto response = deconvolveSweep(sweep, recording);
        ASSERT_EQ(response.linear.size(), recording.size());
        const std::size_t peak = peakIndex(response.linear);
        EXPECT_EQ(peak, c.delay);
        // A unit impulse limited to the sweep's band peaks at the share of 0 .. fs/2 that the
        // band covers: 2 f1 .. the fade-out's start, 0.998 here.
        EXPECT_NEAR(response.linear[peak] / c.gain, 1.0, 3e-3) << c.delay;
    }
}

TEST(ImpulseDeconvolution, FilterReadsItsTransferFunctionInMagnitudeAndPhase) {
    const LogSweep sweep = makeSweep(2.0);
    // The band-limited impulse rings ahead of its peak at the sweep's low edge: the response
    // arrives two periods of f1 after the recording starts, as a measurement would arrange.
    const std::size_t latency = 9600;
    for (double fc : {200.0, 3000.0}) {
        const z5::test::Biquad lowPass = z5::test::butterworthLowPass(fc, kFs);
        const auto response =
            deconvolveSweep(sweep, lowPass.filter(delayed(sweep.samples(), latency, 9600)));
        for (double hz = 50.0; hz <= 0.4 * kFs; hz *= 1.25) {
            // The latency's phase, -w latency, taken out.
            const Complex measured =
                dtft(response.linear, hz) * std::polar(1.0, 2.0 * kPi * hz / kFs * latency);
            const Complex expected = lowPass.response(hz, kFs);
            // The deconvolution's own error lies about 90 dB below the pass band: read the
            // stop band down to -60 dB.
            if (std::abs(expected) < 1e-3) {
                continue;
            }
            EXPECT_NEAR(20.0 * std::log10(std::abs(measured) / std::abs(expected)), 0.0, 0.05)
                << fc << " " << hz;
            EXPECT_NEAR(std::arg(measured / expected) * 180.0 / kPi, 0.0, 0.5) << fc << " " << hz;
        }
    }
}

TEST(ImpulseDeconvolution, HarmonicResponsesReadTheHarmonicsOfAStaticNonlinearity) {
    // y = x + a2 (T2(x) - T2(0)) + a3 T3(x) with the Chebyshev polynomials T2 = 2x^2 - 1,
    // T3 = 4x^3 - 3x: for x = sin(theta), T2 = -cos(2 theta) and T3 = -sin(3 theta), so a
    // full-scale sine gives harmonics of amplitude a2 and a3 and leaves the fundamental alone;
    // less T2(0), silence stays silent (no DC step where the sweep starts and ends).
    const double a2 = 0.01;
    const double a3 = 0.003;
    const LogSweep sweep = makeSweep(2.0);
    std::vector<double> recording = delayed(sweep.samples(), 0, 4800);
    for (double& x : recording) {
        x = x + a2 * (2.0 * x * x) + a3 * (4.0 * x * x * x - 3.0 * x);
    }
    const auto response = deconvolveSweep(sweep, recording);
    ASSERT_EQ(response.harmonics.size(), 4u);
    EXPECT_EQ(response.harmonics[0].order, 2);
    // The sweep at f made harmonic k at k f: the k-th window's spectrum at k f against the linear
    // response's at f is the harmonic's level relative to the fundamental.
    const struct {
        int order;
        double level;
    } cases[] = {{2, a2}, {3, a3}};
    for (double hz : {500.0, 1000.0, 2000.0}) {
        const double fundamental = std::abs(dtft(response.linear, hz));
        // The distortion's own DC (a2 x^2 averages a2 / 2) leaks 0.1 % into it.
        EXPECT_NEAR(fundamental, 1.0, 2e-3) << hz;
        for (const auto& c : cases) {
            const auto& harmonic = response.harmonics[static_cast<std::size_t>(c.order - 2)];
            const double level = std::abs(dtft(harmonic.samples, c.order * hz)) / fundamental;
            EXPECT_NEAR(level, c.level, 0.0005) << c.order << " " << hz;
        }
    }
    // Each harmonic's impulse peaks at its arrival.
    for (const auto& harmonic : response.harmonics) {
        if (harmonic.order <= 3) {
            EXPECT_NEAR(static_cast<double>(peakIndex(harmonic.samples)),
                        static_cast<double>(harmonic.arrival), 2.0)
                << harmonic.order;
        }
    }
}

// Peak power over the mean power of the noise in the response, in dB: the noise is what the
// added noise changed (the response of the clean recording taken away), so the deconvolution's
// own deterministic residue, some 90 dB down, does not count as noise.
double impulseToNoiseDb(double seconds, unsigned seed) {
    const LogSweep sweep = makeSweep(seconds);
    const std::vector<double> clean = delayed(sweep.samples(), 0, 24000);
    std::vector<double> recording = clean;
    std::mt19937 engine(seed);
    std::normal_distribution<double> noise(0.0, 1e-3); // -60 dBFS RMS
    for (double& v : recording) {
        v += noise(engine);
    }
    const auto response = deconvolveSweep(sweep, recording);
    const auto reference = deconvolveSweep(sweep, clean);
    // Where the whole inverse filter lies on the recording (the noise is stationary there):
    // `spread` samples of it reach ahead of the lag and after the sweep's length.
    const std::size_t spread = sweep.inverseLag() - (sweep.length() - 1);
    const std::size_t first = spread;
    const std::size_t last = clean.size() - sweep.length() - spread;
    double power = 0.0;
    for (std::size_t t = first; t < last; ++t) {
        const double n = response.linear[t] - reference.linear[t];
        power += n * n;
    }
    const double peak = reference.linear[0];
    return 10.0 * std::log10(peak * peak / (power / static_cast<double>(last - first)));
}

// Each doubling of the sweep's length doubles the energy played: 3 dB more impulse to noise.
TEST(ImpulseDeconvolution, DoublingTheSweepGainsThreeDecibelsOfImpulseToNoise) {
    const double one = impulseToNoiseDb(1.0, 7);
    const double two = impulseToNoiseDb(2.0, 8);
    const double four = impulseToNoiseDb(4.0, 9);
    EXPECT_NEAR(two - one, 3.0, 0.5);
    EXPECT_NEAR(four - two, 3.0, 0.5);
}

TEST(ImpulseDeconvolution, RejectsAnEmptyRecordingAndOrdersOutOfRange) {
    const LogSweep sweep = makeSweep(0.5);
    const std::vector<double> recording(100, 0.0);
    EXPECT_THROW((void)deconvolveSweep(sweep, {}), std::invalid_argument);
    EXPECT_THROW((void)deconvolveSweep(sweep, recording, 0), std::invalid_argument);
    EXPECT_THROW((void)deconvolveSweep(sweep, recording, 6), std::invalid_argument);
    EXPECT_TRUE(deconvolveSweep(sweep, recording, 1).harmonics.empty());
    const std::vector<double> tooLong(std::size_t{1} << 21, 0.0);
    EXPECT_THROW((void)deconvolveSweep(sweep, tooLong), std::invalid_argument);
}

} // namespace
