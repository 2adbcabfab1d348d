/*
 * Turns a sweep recording into impulse responses. linearConvolution convolves the recording with
 * the sweep's inverse filter through one zero-padded transform. deconvolveSweep then uses cut to
 * copy windows out of that convolution: the linear response starts at the sweep's inverseLag, and
 * each harmonic window is placed by its lead from LogSweep::harmonicLeadSamples.
 */
#include "audio/dsp/ImpulseDeconvolution.h"

#include "audio/dsp/RealFft.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>

namespace z5::audio::dsp {

namespace {

// Upper bound of `highestHarmonic`, checked in deconvolveSweep.
constexpr int kMaxHarmonic = 5;

// recording (*) inverse, all recording + inverse - 1 lags.
std::vector<double> linearConvolution(std::span<const double> recording,
                                      std::span<const double> inverse) {
    const std::size_t lags = recording.size() + inverse.size() - 1;
    // The check comes before any allocation, so an oversized request throws without building the
    // transform.
    if (lags > RealFft::kMaxSize) {
        throw std::invalid_argument("deconvolveSweep: the recording is too long for the sweep");
    }
    // This is the smallest power of two holding every lag, so the circular product does not wrap:
    // 1000 + 500 samples give 1499 lags and a size of 2048. Two single samples give 1 lag and a
    // size of 2.
    const std::size_t size = std::max<std::size_t>(2, std::bit_ceil(lags));
    const RealFft fft(size);
    std::vector<double> padded(size, 0.0);
    std::vector<double> aRe(fft.bins()), aIm(fft.bins()), bRe(fft.bins()), bIm(fft.bins());
    std::copy(recording.begin(), recording.end(), padded.begin());
    fft.forward(padded, aRe, aIm);
    std::fill(padded.begin(), padded.end(), 0.0);
    std::copy(inverse.begin(), inverse.end(), padded.begin());
    fft.forward(padded, bRe, bIm);
    // The 1/size factor is applied to the product bins, before the single inverse transform.
    const double scale = 1.0 / static_cast<double>(size);
    for (std::size_t k = 0; k < fft.bins(); ++k) {
        const double re = aRe[k] * bRe[k] - aIm[k] * bIm[k];
        const double im = aRe[k] * bIm[k] + aIm[k] * bRe[k];
        aRe[k] = re * scale;
        aIm[k] = im * scale;
    }
    fft.inverse(aRe, aIm, padded);
    // Lags past the true convolution are dropped.
    padded.resize(lags);
    return padded;
}

// lags [first, last) of the convolution, zeros where they fall outside it.
std::vector<double> cut(const std::vector<double>& lags, long first, long last) {
    // Lags below 0 or past the end become zeros: first = -3, last = 2 gives 5 values, with lags 0
    // and 1 at out[3] and out[4].
    std::vector<double> out(static_cast<std::size_t>(std::max(0L, last - first)), 0.0);
    for (long t = std::max(0L, first); t < std::min(last, static_cast<long>(lags.size())); ++t) {
        out[static_cast<std::size_t>(t - first)] = lags[static_cast<std::size_t>(t)];
    }
    return out;
}

} // namespace

SweepImpulseResponse deconvolveSweep(const LogSweep& sweep, std::span<const double> recording,
                                     int highestHarmonic) {
    if (recording.empty()) {
        throw std::invalid_argument("deconvolveSweep: the recording is empty");
    }
    if (highestHarmonic < 1 || highestHarmonic > kMaxHarmonic) {
        throw std::invalid_argument("deconvolveSweep: the highest harmonic must be 1 .. 5");
    }
    const std::vector<double> lags = linearConvolution(recording, sweep.inverse());
    const auto linearLag = static_cast<long>(sweep.inverseLag());

    SweepImpulseResponse result;
    // Starting at inverseLag makes index 0 the sweep's first played sample.
    result.linear = cut(lags, linearLag, linearLag + static_cast<long>(recording.size()));
    for (int k = 2; k <= highestHarmonic; ++k) {
        const double arrival = static_cast<double>(linearLag) - sweep.harmonicLeadSamples(k);
        // With L fs = 4800 and k = 2, the leads are 3327.1 for k = 2 and 5273.4 for k = 3, which
        // gives before = 973.1. For k = 2, lead(1) is 0, so after = 1663.6 reaches half-way to the
        // linear response.
        const double before = (sweep.harmonicLeadSamples(k + 1) - sweep.harmonicLeadSamples(k)) / 2;
        const double after = (sweep.harmonicLeadSamples(k) - sweep.harmonicLeadSamples(k - 1)) / 2;
        const auto first = static_cast<long>(std::floor(arrival - before));
        const auto last = static_cast<long>(std::floor(arrival + after));
        HarmonicResponse harmonic;
        harmonic.order = k;
        // The offset is taken from `first`, so it indexes into `samples`.
        harmonic.arrival = static_cast<std::size_t>(std::lround(arrival) - first);
        harmonic.samples = cut(lags, first, last);
        result.harmonics.push_back(std::move(harmonic));
    }
    return result;
}

} // namespace z5::audio::dsp
