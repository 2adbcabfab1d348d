#include "audio/dsp/Fft.h"

#include <cmath>
#include <complex>
#include <cstddef>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

using z5::audio::dsp::fft;
using z5::audio::dsp::kMaxFftSize;
using Complex = std::complex<double>;
using Transform = bool (*)(std::span<float>, std::span<float>, std::size_t, bool);

struct Buffers {
    std::vector<float> re;
    std::vector<float> im;
};

Buffers randomBuffers(std::size_t n, unsigned seed) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    Buffers b{std::vector<float>(n), std::vector<float>(n)};
    for (std::size_t i = 0; i < n; ++i) {
        b.re[i] = value(engine);
        b.im[i] = value(engine);
    }
    return b;
}

// Direct sum in double with the measurement convention: sign +1 and scale 1/n forward, sign -1
// and no scale inverse. Twiddles from an exact table indexed by (k m mod n).
std::vector<Complex> directDft(const Buffers& x, bool inverse) {
    const std::size_t n = x.re.size();
    const double sign = inverse ? -1.0 : 1.0;
    std::vector<Complex> twiddle(n);
    for (std::size_t t = 0; t < n; ++t) {
        twiddle[t] = std::polar(1.0, sign * 2.0 * std::numbers::pi * static_cast<double>(t) /
                                         static_cast<double>(n));
    }
    const double scale = inverse ? 1.0 : 1.0 / static_cast<double>(n);
    std::vector<Complex> result(n);
    for (std::size_t k = 0; k < n; ++k) {
        Complex sum = 0.0;
        for (std::size_t m = 0; m < n; ++m) {
            sum += Complex(x.re[m], x.im[m]) * twiddle[(k * m) % n];
        }
        result[k] = sum * scale;
    }
    return result;
}

double rms(const std::vector<Complex>& v) {
    double sum = 0.0;
    for (const Complex& c : v) {
        sum += std::norm(c);
    }
    return std::sqrt(sum / static_cast<double>(v.size()));
}

// Largest deviation from the reference, relative to the reference's RMS.
double relativeError(const Buffers& got, const std::vector<Complex>& want) {
    double worst = 0.0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        worst = std::max(worst, std::abs(Complex(got.re[i], got.im[i]) - want[i]));
    }
    return worst / rms(want);
}

// The worked cases of n = 8 that fix the sign and scale convention.
struct WorkedCase {
    const char* name;
    std::function<double(double)> signal; // of the phase 2 pi m / 8
    std::vector<Complex> bins;            // forward result, all 8 bins
};

TEST(Fft, WorkedCasesGiveTheStatedBinsAndSigns) {
    const std::vector<WorkedCase> cases = {
        {"constant 1", [](double) { return 1.0; }, {1, 0, 0, 0, 0, 0, 0, 0}},
        {"cos", [](double p) { return std::cos(p); }, {0, 0.5, 0, 0, 0, 0, 0, 0.5}},
        {"sin",
         [](double p) { return std::sin(p); },
         {0, Complex(0, 0.5), 0, 0, 0, 0, 0, Complex(0, -0.5)}},
    };
    constexpr std::size_t kN = 8;
    // Float rounding of the inputs and of three stages: a few 1e-8.
    constexpr double kTolerance = 1e-6;
    for (const WorkedCase& c : cases) {
        SCOPED_TRACE(c.name);
        Buffers x{std::vector<float>(kN), std::vector<float>(kN, 0.0f)};
        for (std::size_t m = 0; m < kN; ++m) {
            x.re[m] = static_cast<float>(c.signal(2.0 * std::numbers::pi * m / kN));
        }
        const std::vector<float> input = x.re;
        ASSERT_TRUE(fft(x.re, x.im, kN, false));
        for (std::size_t k = 0; k < kN; ++k) {
            EXPECT_NEAR(x.re[k], c.bins[k].real(), kTolerance) << "bin " << k;
            EXPECT_NEAR(x.im[k], c.bins[k].imag(), kTolerance) << "bin " << k;
        }
        ASSERT_TRUE(fft(x.re, x.im, kN, true));
        for (std::size_t m = 0; m < kN; ++m) {
            EXPECT_NEAR(x.re[m], input[m], kTolerance) << "sample " << m;
            EXPECT_NEAR(x.im[m], 0.0, kTolerance) << "sample " << m;
        }
    }
}

struct Path {
    const char* name;
    Transform transform;
};

const std::vector<Path> kPaths = {
    {"dispatched", &fft},
    {"portable", &z5::audio::dsp::detail::fftPortable},
};

TEST(Fft, MatchesDirectDftInBothDirections) {
    // Float arithmetic: about 6e-8 per stage; 1e-5 of the RMS leaves a wide margin while any
    // wrong twiddle, sign or ordering is off by order 1.
    constexpr double kTolerance = 1e-5;
    for (const Path& path : kPaths) {
        for (std::size_t n = 1; n <= 4096; n *= 2) {
            SCOPED_TRACE(std::string(path.name) + " n=" + std::to_string(n));
            const Buffers x = randomBuffers(n, static_cast<unsigned>(n));
            for (const bool inverse : {false, true}) {
                Buffers y = x;
                ASSERT_TRUE(path.transform(y.re, y.im, n, inverse));
                EXPECT_LT(relativeError(y, directDft(x, inverse)), kTolerance)
                    << (inverse ? "inverse" : "forward");
            }
        }
    }
}

TEST(Fft, ForwardThenInverseReturnsTheInput) {
    // Relative to the input RMS (about 0.8): float rounding grows with log2 n; 1e-5 holds
    // up to 2^20 points.
    constexpr float kTolerance = 1e-5f;
    for (const std::size_t n : {std::size_t{2}, std::size_t{32}, std::size_t{2048},
                                std::size_t{1} << 15, std::size_t{1} << 17, kMaxFftSize}) {
        SCOPED_TRACE("n=" + std::to_string(n));
        const Buffers x = randomBuffers(n, 11);
        // Engine-sized arrays: the values after the first n must stay as they were.
        Buffers y{std::vector<float>(kMaxFftSize + 1, 3.0f),
                  std::vector<float>(kMaxFftSize + 1, 3.0f)};
        std::copy(x.re.begin(), x.re.end(), y.re.begin());
        std::copy(x.im.begin(), x.im.end(), y.im.begin());
        ASSERT_TRUE(fft(y.re, y.im, n, false));
        ASSERT_TRUE(fft(y.re, y.im, n, true));
        float worst = 0.0f;
        for (std::size_t i = 0; i < n; ++i) {
            worst = std::max({worst, std::abs(y.re[i] - x.re[i]), std::abs(y.im[i] - x.im[i])});
        }
        EXPECT_LT(worst, kTolerance);
        EXPECT_EQ(y.re[n], 3.0f);
        EXPECT_EQ(y.im[n], 3.0f);
        EXPECT_EQ(y.re[kMaxFftSize], 3.0f);
    }
}

TEST(Fft, RefusesInvalidSizesAndShortArraysWithoutTouchingThem) {
    struct Refusal {
        std::size_t n;
        std::size_t length; // of both arrays
        const char* why;
    };
    const std::vector<Refusal> refusals = {
        {0, 16, "empty"},
        {3, 16, "not a power of two"},
        {12, 16, "not a power of two"},
        {1000, 1024, "not a power of two"},
        {kMaxFftSize * 2, 16, "above 2^20"},
        {16, 8, "arrays shorter than n"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.why);
        std::vector<float> re(r.length, 1.0f);
        std::vector<float> im(r.length, 2.0f);
        EXPECT_FALSE(fft(re, im, r.n, false));
        EXPECT_FALSE(fft(re, im, r.n, true));
        EXPECT_EQ(re, std::vector<float>(r.length, 1.0f));
        EXPECT_EQ(im, std::vector<float>(r.length, 2.0f));
    }
}

} // namespace
