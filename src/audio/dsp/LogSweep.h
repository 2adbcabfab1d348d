#pragma once

#include <cstddef>
#include <vector>

namespace z5::audio::dsp {

// An exponential (logarithmic) sine sweep and its inverse filter, for impulse responses by
// deconvolution.
//
// Units: frequencies in Hz, times in seconds, sample values relative to full scale (1.0).
// The sweep has n = round(T fs) samples, sample m at t = m / fs:
//   x[m] = A w[m] sin(2 pi f1 L (e^(t/L) - 1)),   L = T / ln(f2 / f1),
// so its instantaneous frequency is f1 e^(t/L): f1 at t = 0, f2 at t = T. w is a raised-cosine
// fade over the first and the last samples (w = 0.5 (1 - cos(pi (m + 0.5) / fadeIn)) for
// m < fadeIn, the same mirrored at the end), 1 elsewhere.
//
// The inverse filter starts as the sweep played backwards with the amplitude envelope
// e^(-t/L), t = m / fs: its level falls by 6 dB per octave of the sweep it mirrors, which
// turns the sweep's pink spectrum white, scaled from the stationary-phase spectrum of the sweep,
// |X(f)| = fs (A / 2) sqrt(L / f), so that the product of the two spectra is about 1. That
// approximation leaves a ripple where the sweep starts and ends (about +-2 dB from f1 to 2 f1,
// fading over the next octave, for a 1 s sweep from 10 Hz). So the filter is then flattened:
// multiplied in the frequency domain by T(f) conj(D) / max(|D|^2, |D| / 2), D being what
// sweep (*) filter gives (1 / D where |D| >= 1/2; in the fades, where less is left, the product
// becomes 2 |D| and noise there is amplified at most twice), and T a raised cosine from 0 at
// f1 to 1 at 2 f1 (1 above). Then
// sweep (*) inverse is a unit impulse limited to that band at lag inverseLag() (its phase is
// that of the delay alone), flat within 0.01 dB from 2 f1 to the fade-out. The flattening
// spreads the filter by 2 / f1 seconds on either side: it holds n + 2 margin samples and
// inverseLag() = n - 1 + margin, margin = ceil(2 fs / f1), unless that transform would exceed
// RealFft::kMaxSize (then the filter stays as it started: n samples, lag n - 1).
//
// A memoryless nonlinearity turns the sweep into harmonic sweeps sin(k phi(t)); the k-th of
// them runs L ln k seconds ahead of the sweep, so after deconvolution the impulse response of
// harmonic k arrives L ln k before the linear one.
struct LogSweepParameters {
    double sampleRate = 48000.0; // fs, Hz
    double startHz = 10.0;       // f1, > 0
    double stopHz = 24000.0;     // f2, > f1, at most fs / 2
    double seconds = 1.0;        // T, at least 2 samples long and at most 2^20 samples
    double amplitude = 1.0;      // A, > 0
    double fadeInSeconds = 0.0;  // >= 0; fade in and fade out together at most T
    double fadeOutSeconds = 0.0; // >= 0
};

class LogSweep {
public:
    // Throws std::invalid_argument for parameters outside the ranges above.
    explicit LogSweep(const LogSweepParameters& parameters);

    const LogSweepParameters& parameters() const { return m_parameters; }
    std::size_t length() const { return m_samples.size(); }
    // L = T / ln(f2 / f1), seconds.
    double rateSeconds() const { return m_rateSeconds; }

    const std::vector<double>& samples() const { return m_samples; }
    const std::vector<double>& inverse() const { return m_inverse; }
    // The lag of sweep (*) inverse where the unit impulse stands.
    std::size_t inverseLag() const { return m_inverseLag; }

    // L ln k: how long before the linear impulse response the one of harmonic k (>= 1) arrives.
    double harmonicLeadSeconds(int order) const;
    // The same in samples (not rounded).
    double harmonicLeadSamples(int order) const;

private:
    void flattenInverse();

    LogSweepParameters m_parameters;
    double m_rateSeconds;
    std::vector<double> m_samples;
    std::vector<double> m_inverse;
    std::size_t m_inverseLag = 0;
};

} // namespace z5::audio::dsp
