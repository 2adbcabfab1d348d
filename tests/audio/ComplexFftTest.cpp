/*
 * Checks ComplexFft against direct DFT sums. The forward transform uses e^(-i) and the inverse
 * uses e^(+i), and neither is scaled, so a round trip returns N times the input. Each test builds
 * a transform of one size, fills a buffer from a seeded random signal and transforms it in place.
 * The same object also accepts float spans. Sizes that are not accepted powers of two, and buffers
 * of the wrong length, must throw std::invalid_argument.
 */
#include "audio/dsp/ComplexFft.h"

#include <cmath>
#include <complex>
#include <cstddef>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

using z5::audio::dsp::ComplexFft;
using Complex = std::complex<double>;

// The real and imaginary parts are both uniform in [-1, 1] and are drawn in that order from a
// fixed seed, so each size gets the same signal on every run.
std::vector<Complex> randomSignal(std::size_t size, unsigned seed) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<Complex> x(size);
    for (Complex& v : x) {
        v = {value(engine), value(engine)};
    }
    return x;
}

// The textbook sum at every `step`-th bin (the others stay 0), each twiddle from the exact
// angle of (k n mod N).
std::vector<Complex> directDft(const std::vector<Complex>& x, double sign, std::size_t step) {
    const std::size_t n = x.size();
    std::vector<Complex> result(n);
    for (std::size_t k = 0; k < n; k += step) {
        Complex sum = 0.0;
        for (std::size_t t = 0; t < n; ++t) {
            // Reducing k t modulo N first keeps the angle below 2 pi, so large products lose no
            // precision; for N = 8, k = 3, t = 5 the index is 15 mod 8 = 7, giving an angle of
            // sign times 7 pi / 4.
            const double angle = sign * 2.0 * std::numbers::pi * static_cast<double>((k * t) % n) /
                                 static_cast<double>(n);
            sum += x[t] * std::polar(1.0, angle);
        }
        result[k] = sum;
    }
    return result;
}

// Only every step-th index is compared, which matches the bins directDft filled; the skipped bins
// hold zero there.
double maxDifference(const std::vector<Complex>& a, const std::vector<Complex>& b,
                     std::size_t step = 1) {
    double worst = 0.0;
    for (std::size_t i = 0; i < a.size(); i += step) {
        worst = std::max(worst, std::abs(a[i] - b[i]));
    }
    return worst;
}

class ComplexFftSizes : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ComplexFftSizes, MatchesDirectDftInBothDirections) {
    const std::size_t n = GetParam();
    const ComplexFft fft(n);
    const std::vector<Complex> x = randomSignal(n, static_cast<unsigned>(n));
    std::vector<Complex> forward = x;
    fft.forward(forward);
    std::vector<Complex> inverse = x;
    fft.inverse(inverse);
    // Every bin up to 1024 points; beyond, where stages run across cache blocks, a sample of
    // bins keeps the direct sums cheap.
    const std::size_t step = n <= 1024 ? 1 : 331;
    // Values reach about N; double rounding over log2 N stages stays far below 1e-12 N.
    const double tolerance = 1e-12 * static_cast<double>(n);
    // At 32768 points a step of 331 checks 99 bins, about 3.2 million products instead of over a
    // billion.
    EXPECT_LT(maxDifference(forward, directDft(x, -1.0, step), step), tolerance)
        << "forward is sum x[n] e^(-i 2 pi k n / N), unscaled";
    EXPECT_LT(maxDifference(inverse, directDft(x, +1.0, step), step), tolerance)
        << "inverse is sum X[k] e^(+i 2 pi k n / N), unscaled";
}

INSTANTIATE_TEST_SUITE_P(ComplexFft, ComplexFftSizes,
                         ::testing::Values(1, 2, 4, 8, 16, 32, 256, 1024, 32768));

TEST(ComplexFft, RoundTripAtTheLargestSizeGivesNTimesTheSignal) {
    const std::size_t n = ComplexFft::kMaxSize;
    const ComplexFft fft(n);
    const std::vector<Complex> x = randomSignal(n, 7);
    std::vector<Complex> y = x;
    fft.forward(y);
    fft.inverse(y);
    // Dividing by N undoes the factor N gained by the unscaled pair, so y should equal x up to
    // rounding.
    for (Complex& v : y) {
        v /= static_cast<double>(n);
    }
    EXPECT_LT(maxDifference(x, y), 1e-13) << "both directions unscaled: inverse(forward) = N x";
}

TEST(ComplexFft, KeepsParsevalsEnergy) {
    const std::size_t n = 4096;
    const std::vector<Complex> x = randomSignal(n, 3);
    std::vector<Complex> spectrum = x;
    ComplexFft(n).forward(spectrum);
    double timeEnergy = 0.0;
    double frequencyEnergy = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        timeEnergy += std::norm(x[i]);
        frequencyEnergy += std::norm(spectrum[i]);
    }
    // With both parts uniform in [-1, 1], each |x|^2 averages 2/3, so timeEnergy is near 2730 here
    // and the tolerance is taken relative to it.
    EXPECT_NEAR(frequencyEnergy / static_cast<double>(n), timeEnergy, 1e-10 * timeEnergy)
        << "sum |X|^2 = N sum |x|^2 for the unscaled forward transform";
}

TEST(ComplexFft, FloatTransformFollowsTheDoubleOne) {
    const std::size_t n = 4096;
    const std::vector<Complex> x = randomSignal(n, 11);
    std::vector<Complex> reference = x;
    const ComplexFft fft(n);
    fft.forward(reference);
    // The double signal is narrowed to float, and the same object transforms it through its
    // float-span overload.
    std::vector<std::complex<float>> y(x.begin(), x.end());
    fft.forward(std::span<std::complex<float>>(y));
    double worst = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        worst = std::max(worst, std::abs(Complex(y[i]) - reference[i]));
    }
    // |X| is about sqrt(N) = 64 on average; float keeps about 1e-7 relative per stage.
    EXPECT_LT(worst, 1e-4) << "float tables and arithmetic, same convention";
    fft.inverse(std::span<std::complex<float>>(y));
    for (std::size_t i = 0; i < n; ++i) {
        // Only the real parts are checked after the round trip, each divided by N in float.
        ASSERT_NEAR(y[i].real() / static_cast<float>(n), x[i].real(), 1e-5) << "round trip";
    }
}

TEST(ComplexFft, RejectsSizesThatAreNotPowersOfTwoUpTo2To20) {
    // Zero, odd sizes, other sizes that are not powers of two, and twice the largest size are each
    // refused both by isValidSize and by the constructor.
    for (const std::size_t size : {std::size_t{0}, std::size_t{3}, std::size_t{1000},
                                   std::size_t{48000}, ComplexFft::kMaxSize * 2}) {
        EXPECT_FALSE(ComplexFft::isValidSize(size)) << size;
        EXPECT_THROW(ComplexFft{size}, std::invalid_argument) << size;
    }
    // A 512-value buffer given to a 1024-point transform makes forward throw.
    std::vector<Complex> tooShort(512);
    EXPECT_THROW(ComplexFft(1024).forward(tooShort), std::invalid_argument)
        << "the buffer must hold exactly size() values";
}

} // namespace
