/*
 * Checks RealFft's forward transform against hand-worked four-point spectra and a direct DFT sum,
 * and checks that its inverse gives n times the input or the expected cosine. The forward output
 * holds bins 0 to n/2 in separate real and imaginary spans and is not scaled. The last test checks
 * which sizes and span lengths make construction or a call throw std::invalid_argument.
 */
#include "audio/dsp/RealFft.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using z5::audio::dsp::RealFft;
using Complex = std::complex<double>;

// The fixed engine seed makes each size's input the same on every run.
std::vector<double> randomSamples(std::size_t n, unsigned seed) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> x(n);
    for (double& v : x) {
        v = value(engine);
    }
    return x;
}

// X[k] = sum_t x[t] e^(-2 pi i k t / n) for k = 0 .. n/2, twiddles from exact angles.
std::vector<Complex> directDft(const std::vector<double>& x) {
    const std::size_t n = x.size();
    std::vector<Complex> result(n / 2 + 1);
    for (std::size_t k = 0; k <= n / 2; ++k) {
        Complex sum = 0.0;
        for (std::size_t t = 0; t < n; ++t) {
            // Reducing k*t modulo n keeps the angle inside one turn, so large products lose no
            // precision. For example, n = 8, k = 3, t = 5 gives 15 % 8 = 7.
            sum +=
                x[t] * std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>((k * t) % n) /
                                           static_cast<double>(n));
        }
        result[k] = sum;
    }
    return result;
}

TEST(RealFft, WorkedCasesOfFourPoints) {
    struct Case {
        std::vector<double> samples;
        std::vector<double> re;
        std::vector<double> im;
    };
    // Each row gives four samples, then the expected real and imaginary parts of bins 0, 1 and 2.
    const std::vector<Case> cases = {
        {{1, 0, 0, 0}, {1, 1, 1}, {0, 0, 0}},   // an impulse: flat
        {{1, 1, 1, 1}, {4, 0, 0}, {0, 0, 0}},   // a constant: DC only, unscaled
        {{0, 1, 0, -1}, {0, 0, 0}, {0, -2, 0}}, // sin(2 pi t / 4): -i n/2 at bin 1
        {{1, -1, 1, -1}, {0, 0, 4}, {0, 0, 0}}, // Nyquist
    };
    const RealFft fft(4);
    for (const Case& c : cases) {
        std::vector<double> re(3), im(3);
        fft.forward(c.samples, re, im);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(re[k], c.re[k], 1e-15) << "bin " << k;
            EXPECT_NEAR(im[k], c.im[k], 1e-15) << "bin " << k;
        }
    }
}

TEST(RealFft, MatchesTheDirectSumAndComesBackNTimes) {
    // Covers every power of two from 2 to 2048, eleven sizes, and seeds each input with its own n.
    for (std::size_t n = 2; n <= 2048; n *= 2) {
        SCOPED_TRACE("n = " + std::to_string(n));
        const RealFft fft(n);
        ASSERT_EQ(fft.bins(), n / 2 + 1);
        const std::vector<double> x = randomSamples(n, static_cast<unsigned>(n));
        std::vector<double> re(fft.bins()), im(fft.bins());
        fft.forward(x, re, im);
        const std::vector<Complex> want = directDft(x);
        double worst = 0.0;
        for (std::size_t k = 0; k < want.size(); ++k) {
            worst = std::max(worst, std::abs(Complex(re[k], im[k]) - want[k]));
        }
        // Values reach about sqrt(n); double rounding stays far below 1e-13 of that.
        EXPECT_LT(worst, 1e-13 * std::sqrt(static_cast<double>(n))) << "forward";
        std::vector<double> y(n);
        fft.inverse(re, im, y);
        double roundTrip = 0.0;
        for (std::size_t t = 0; t < n; ++t) {
            // Dividing by n undoes the unscaled inverse before comparing with the input.
            roundTrip = std::max(roundTrip, std::abs(y[t] / static_cast<double>(n) - x[t]));
        }
        EXPECT_LT(roundTrip, 1e-14) << "inverse(forward(x)) = n x";
    }
}

TEST(RealFft, InverseOfASingleBinIsItsCosine) {
    // Bin k of value A e^(i phi) (with its conjugate partner) is 2 A cos(2 pi k t / n + phi) in
    // time, unscaled: n times the sequence whose forward transform it is.
    const std::size_t n = std::size_t{1} << 21;
    const RealFft fft(n);
    const std::size_t k = 12345;
    const double amplitude = 0.75;
    const double phase = 0.3;
    // Every bin except k is zero, so the time signal must be a single cosine.
    std::vector<double> re(fft.bins(), 0.0), im(fft.bins(), 0.0);
    re[k] = amplitude * std::cos(phase);
    im[k] = amplitude * std::sin(phase);
    std::vector<double> y(n);
    fft.inverse(re, im, y);
    double worst = 0.0;
    // A stride of 997 checks about 2100 spread-out samples instead of all 2^21.
    for (std::size_t t = 0; t < n; t += 997) {
        const double angle =
            2.0 * std::numbers::pi * static_cast<double>((k * t) % n) / static_cast<double>(n);
        worst = std::max(worst, std::abs(y[t] - 2.0 * amplitude * std::cos(angle + phase)));
    }
    EXPECT_LT(worst, 1e-12) << "the largest size, 2^21";
}

TEST(RealFft, RejectsBadSizesAndSpans) {
    // The first four sizes are too small or not powers of two; the last is twice the allowed
    // maximum.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{3},
                                   std::size_t{48000}, RealFft::kMaxSize * 2}) {
        EXPECT_THROW(RealFft{size}, std::invalid_argument) << size;
    }
    const RealFft fft(16);
    std::vector<double> x(16), re(9), im(9), shortBins(8);
    // Sample spans must hold exactly n values and bin spans n/2 + 1, so 15 samples or 8 bins are
    // rejected.
    EXPECT_THROW(fft.forward(std::vector<double>(15), re, im), std::invalid_argument);
    EXPECT_THROW(fft.forward(x, shortBins, im), std::invalid_argument);
    EXPECT_THROW(fft.inverse(re, shortBins, x), std::invalid_argument);
}

} // namespace
