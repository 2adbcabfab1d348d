#include "audio/dsp/LogSweep.h"

#include <algorithm>
#include <cmath>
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

} // namespace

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
