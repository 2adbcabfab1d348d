#pragma once

#include "audio/dsp/ComplexFft.h"

#include <complex>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace z5::audio::dsp {

// Magnitude spectra of real samples through one FFT window (by its item, see FftWindow), in
// double precision: the round-off of a float transform (about -130 dB re a full-scale tone)
// would hide the floor of a 24-bit converter. One instance per length and window; not shared
// between threads.
class MagnitudeSpectrum {
public:
    // `n`: a power of two from 2 to ComplexFft::kMaxSize, else std::invalid_argument.
    MagnitudeSpectrum(std::size_t n, std::uint8_t window);

    std::size_t size() const { return m_window.size(); }
    // Adds 2|X[k]| of the unscaled transform (the e^(-i) direction) to sum[k] for k = 0..n/2;
    // `samples` (at most n, zero-padded to n) go through the window first. `sum` grows to
    // n/2 + 1 values when shorter.
    void add(std::span<const double> samples, std::vector<double>& sum);

private:
    ComplexFft m_fft;
    std::vector<double> m_window;
    std::vector<std::complex<double>> m_work;
};

} // namespace z5::audio::dsp
