#include "audio/dsp/FftKernel.h"

#include "audio/dsp/FftTwiddles.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

namespace kernel = z5::audio::dsp::fftkernel;
using Complex = std::complex<double>;

struct BuildCase {
    const char* name;
    kernel::Build build;
};

const std::vector<BuildCase> kBuilds = {
    {"128-bit", kernel::Build::Portable},
    {"AVX2", kernel::Build::Avx2},
    {"AVX-512", kernel::Build::Avx512},
};

template <typename T> struct Signal {
    std::vector<T> re;
    std::vector<T> im;
};

template <typename T> Signal<T> randomSignal(std::size_t n, unsigned seed) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    Signal<T> x{std::vector<T>(n), std::vector<T>(n)};
    for (std::size_t i = 0; i < n; ++i) {
        x.re[i] = static_cast<T>(value(engine));
        x.im[i] = static_cast<T>(value(engine));
    }
    return x;
}

// The textbook sum X[k] = sum_m x[m] e^(-2 pi i k m / n) in double at the listed bins, each
// twiddle from the exact angle of (k m mod n).
template <typename T>
std::vector<Complex> directDft(const Signal<T>& x, const std::vector<std::size_t>& bins) {
    const std::size_t n = x.re.size();
    std::vector<Complex> twiddle(n);
    for (std::size_t t = 0; t < n; ++t) {
        twiddle[t] = std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(t) /
                                         static_cast<double>(n));
    }
    std::vector<Complex> result;
    for (const std::size_t k : bins) {
        Complex sum = 0.0;
        for (std::size_t m = 0; m < n; ++m) {
            sum += Complex(x.re[m], x.im[m]) * twiddle[(k * m) % n];
        }
        result.push_back(sum);
    }
    return result;
}

// Every bin up to 4096 points; beyond, the ends and a spread of bins between (the splitting
// stages and the final transposition of large sizes misplace whole groups of bins, so a
// spread catches them).
std::vector<std::size_t> binsToCheck(std::size_t n) {
    std::vector<std::size_t> bins;
    if (n <= 4096) {
        for (std::size_t k = 0; k < n; ++k) {
            bins.push_back(k);
        }
        return bins;
    }
    for (std::size_t k : {std::size_t{0}, std::size_t{1}, n / 2, n - 1}) {
        bins.push_back(k);
    }
    for (std::size_t k = 7; k < n; k += n / 29 + 3) {
        bins.push_back(k);
    }
    return bins;
}

template <typename T> void checkAgainstDirectSums(unsigned log2Size, double tolerance) {
    const std::size_t n = std::size_t{1} << log2Size;
    const Signal<T> x = randomSignal<T>(n, log2Size + 1);
    const std::vector<std::size_t> bins = binsToCheck(n);
    const std::vector<Complex> want = directDft(x, bins);
    for (const BuildCase& b : kBuilds) {
        if (!kernel::available(b.build)) {
            continue;
        }
        SCOPED_TRACE(std::string(b.name) + ", n = " + std::to_string(n));
        Signal<T> y = x;
        kernel::forwardWith(b.build, y.re.data(), y.im.data(), log2Size, T(1));
        double worst = 0.0;
        for (std::size_t i = 0; i < bins.size(); ++i) {
            worst = std::max(worst, std::abs(Complex(y.re[bins[i]], y.im[bins[i]]) - want[i]));
        }
        // |X| is about sqrt(n) on average for values of RMS 0.8.
        EXPECT_LT(worst / std::sqrt(static_cast<double>(n)), tolerance);
    }
}

TEST(FftKernel, EveryBuildMatchesTheDirectSumsInSinglePrecision) {
    // Float arithmetic: about 6e-8 per stage relative to |X|; 2e-5 leaves a wide margin while
    // a wrong twiddle, sign or order is off by order 1.
    for (unsigned log2Size = 0; log2Size <= 12; ++log2Size) {
        checkAgainstDirectSums<float>(log2Size, 2e-5);
    }
    // The largest single Stockham pass, the first split sizes (odd and even), the largest.
    for (unsigned log2Size : {16u, 17u, 18u, 20u}) {
        checkAgainstDirectSums<float>(log2Size, 2e-5);
    }
}

TEST(FftKernel, EveryBuildMatchesTheDirectSumsInDoublePrecision) {
    // Double rounding over log2 n stages: about 1e-15 of |X|.
    for (unsigned log2Size = 0; log2Size <= 12; ++log2Size) {
        checkAgainstDirectSums<double>(log2Size, 1e-12);
    }
    for (unsigned log2Size : {15u, 16u, 17u, 20u}) {
        checkAgainstDirectSums<double>(log2Size, 1e-12);
    }
}

TEST(FftKernel, ScalesAndRunsBackwardsWithReAndImExchanged) {
    // The e^(+i) transform of the e^(-i) one, with 1/n, gives the input back: the convention
    // the fronts build on.
    for (unsigned log2Size : {3u, 10u, 17u}) {
        const std::size_t n = std::size_t{1} << log2Size;
        const Signal<double> x = randomSignal<double>(n, 5);
        Signal<double> y = x;
        kernel::forward(y.re.data(), y.im.data(), log2Size, 1.0);
        kernel::forward(y.im.data(), y.re.data(), log2Size, 1.0 / static_cast<double>(n));
        double worst = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            worst = std::max({worst, std::abs(y.re[i] - x.re[i]), std::abs(y.im[i] - x.im[i])});
        }
        EXPECT_LT(worst, 1e-13) << "n = " << n;
    }
}

TEST(FftKernel, QuarterWaveTablesHoldTheCosineAndSine) {
    const unsigned log2Size = 12;
    const std::size_t n = std::size_t{1} << log2Size;
    const kernel::QuarterWave w = kernel::quarterWave(log2Size);
    for (std::size_t k = 0; k <= n / 4; k += 37) {
        const double angle = 2.0 * std::numbers::pi * static_cast<double>(k) / n;
        EXPECT_NEAR(w.cos[k], std::cos(angle), 1e-15) << k;
        EXPECT_NEAR(w.sin[k], std::sin(angle), 1e-15) << k;
    }
    EXPECT_EQ(w.cos[n / 4], 0.0) << "exact at the quarter wave";
    EXPECT_EQ(w.sin[n / 4], 1.0) << "exact at the quarter wave";
}

} // namespace
