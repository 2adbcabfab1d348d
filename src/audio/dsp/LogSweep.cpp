#include "audio/dsp/LogSweep.h"

#include "audio/dsp/RealFft.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>
#include <string>

namespace z5::audio::dsp {

namespace {

constexpr double kMaxSamples = 1 << 20;

void check(const LogSweepParameters& p) {
    const auto fail = [](const char* what) {
        throw std::invalid_argument(std::string("LogSweep: ") + what);
    };
    if (!(p.sampleRate > 0.0)) {
        fail("the sample rate must be positive");
    }
    if (!(p.startHz > 0.0) || !(p.stopHz > p.startHz) || !(p.stopHz <= p.sampleRate / 2.0)) {
        fail("the band must satisfy 0 < start < stop <= fs / 2");
    }
    const double samples = std::round(p.seconds * p.sampleRate);
    if (!(samples >= 2.0) || !(samples <= kMaxSamples)) {
        fail("the duration must span 2 .. 2^20 samples");
    }
    if (!(p.amplitude > 0.0)) {
        fail("the amplitude must be positive");
    }
    if (!(p.fadeInSeconds >= 0.0) || !(p.fadeOutSeconds >= 0.0) ||
        !(p.fadeInSeconds + p.fadeOutSeconds <= p.seconds)) {
        fail("the fades must be non-negative and fit in the sweep");
    }
}

// Raised cosine from 0 towards 1 over `count` samples, sample m of them.
double fadeGain(std::size_t m, std::size_t count) {
    return 0.5 * (1.0 - std::cos(std::numbers::pi * (static_cast<double>(m) + 0.5) /
                                 static_cast<double>(count)));
}

// Raised cosine from 0 at f1 to 1 at 2 f1: the band the flattened inverse keeps at its low end.
double lowEdge(double f, double f1) {
    if (f <= f1) {
        return 0.0;
    }
    if (f >= 2.0 * f1) {
        return 1.0;
    }
    return 0.5 * (1.0 - std::cos(std::numbers::pi * (f - f1) / f1));
}

// |d| below which the flattening stops dividing: where the fades leave less than half.
constexpr double kFlatteningFloor = 0.5;

} // namespace

void LogSweep::flattenInverse() {
    const LogSweepParameters& p = m_parameters;
    const std::size_t n = m_samples.size();
    const auto margin = static_cast<std::size_t>(std::ceil(2.0 / p.startHz * p.sampleRate));
    const std::size_t size = std::bit_ceil(2 * n + 2 * margin);
    if (size > RealFft::kMaxSize) {
        return;
    }
    const RealFft fft(size);
    const std::size_t bins = fft.bins();
    std::vector<double> padded(size, 0.0);
    std::vector<double> xRe(bins), xIm(bins), iRe(bins), iIm(bins);
    std::copy(m_samples.begin(), m_samples.end(), padded.begin());
    fft.forward(padded, xRe, xIm);
    std::fill(padded.begin(), padded.end(), 0.0);
    std::copy(m_inverse.begin(), m_inverse.end(), padded.begin());
    fft.forward(padded, iRe, iIm);
    for (std::size_t k = 0; k < bins; ++k) {
        const double w =
            2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(size);
        const std::complex<double> x(xRe[k], xIm[k]);
        const std::complex<double> inv(iRe[k], iIm[k]);
        // What sweep (*) inverse gives, its delay n - 1 taken out: 1 in the band, with the
        // ripple the sweep's start and end leave near f1 and f2.
        const std::complex<double> d = x * inv * std::polar(1.0, w * static_cast<double>(n - 1));
        const double f = static_cast<double>(k) * p.sampleRate / static_cast<double>(size);
        // 1 / d where the sweep carries at least half its level; where its fades leave less,
        // twice d's phase-corrected level (2 |d|, meeting 1 at |d| = 1/2): the edges' noise is
        // never amplified more than twice.
        const double magnitude = std::abs(d);
        const std::complex<double> correction =
            lowEdge(f, p.startHz) * std::conj(d) /
            std::max(magnitude * magnitude, kFlatteningFloor * magnitude);
        const std::complex<double> flat =
            inv * correction * std::polar(1.0, -w * static_cast<double>(margin));
        iRe[k] = flat.real();
        iIm[k] = flat.imag();
    }
    fft.inverse(iRe, iIm, padded);
    m_inverse.assign(padded.begin(), padded.begin() + static_cast<std::ptrdiff_t>(n + 2 * margin));
    for (double& v : m_inverse) {
        v /= static_cast<double>(size);
    }
    m_inverseLag = n - 1 + margin;
}

LogSweep::LogSweep(const LogSweepParameters& parameters)
    : m_parameters(parameters), m_rateSeconds(0.0) {
    check(parameters);
    const LogSweepParameters& p = m_parameters;
    const double fs = p.sampleRate;
    const double rate = p.seconds / std::log(p.stopHz / p.startHz);
    m_rateSeconds = rate;
    const auto n = static_cast<std::size_t>(std::round(p.seconds * fs));

    m_samples.resize(n);
    for (std::size_t m = 0; m < n; ++m) {
        const double t = static_cast<double>(m) / fs;
        m_samples[m] = p.amplitude *
                       std::sin(2.0 * std::numbers::pi * p.startHz * rate * std::expm1(t / rate));
    }
    const auto fadeIn = std::min(n, static_cast<std::size_t>(std::round(p.fadeInSeconds * fs)));
    const auto fadeOut =
        std::min(n - fadeIn, static_cast<std::size_t>(std::round(p.fadeOutSeconds * fs)));
    for (std::size_t m = 0; m < fadeIn; ++m) {
        m_samples[m] *= fadeGain(m, fadeIn);
    }
    for (std::size_t m = 0; m < fadeOut; ++m) {
        m_samples[n - 1 - m] *= fadeGain(m, fadeOut);
    }

    // |X(f)| = fs (A/2) sqrt(L/f) for the sweep; the envelope is f / fLast at the inverse's
    // sample that mirrors frequency f, so the product of the spectra is
    // scale fs^2 (A^2/4) L / fLast, made 1 by `scale`.
    const double lastHz = p.startHz * std::exp(static_cast<double>(n - 1) / (fs * rate));
    const double scale = 4.0 * lastHz / (fs * fs * p.amplitude * p.amplitude * rate);
    m_inverse.resize(n);
    for (std::size_t m = 0; m < n; ++m) {
        const double t = static_cast<double>(m) / fs;
        m_inverse[m] = scale * std::exp(-t / rate) * m_samples[n - 1 - m];
    }
    m_inverseLag = n - 1;
    flattenInverse();
}

double LogSweep::harmonicLeadSeconds(int order) const {
    if (order < 1) {
        throw std::invalid_argument("LogSweep: a harmonic order starts at 1");
    }
    return m_rateSeconds * std::log(static_cast<double>(order));
}

double LogSweep::harmonicLeadSamples(int order) const {
    return harmonicLeadSeconds(order) * m_parameters.sampleRate;
}

} // namespace z5::audio::dsp
