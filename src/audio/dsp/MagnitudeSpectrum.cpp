#include "audio/dsp/MagnitudeSpectrum.h"

#include "audio/dsp/DspBuffers.h"

#include <algorithm>
#include <cmath>

namespace z5::audio::dsp {

MagnitudeSpectrum::MagnitudeSpectrum(std::size_t n, std::uint8_t window)
    : m_fft(n), m_window(n), m_work(n) {
    for (std::size_t i = 0; i < n; ++i) {
        m_window[i] = fftWindowWeight(window, i, n);
    }
}

void MagnitudeSpectrum::add(std::span<const double> samples, std::vector<double>& sum) {
    const std::size_t n = m_window.size();
    const std::size_t count = std::min(samples.size(), n);
    for (std::size_t i = 0; i < count; ++i) {
        m_work[i] = samples[i] * m_window[i];
    }
    std::fill(m_work.begin() + static_cast<std::ptrdiff_t>(count), m_work.end(),
              std::complex<double>());
    m_fft.forward(m_work);
    sum.resize(std::max(sum.size(), n / 2 + 1), 0.0);
    // The bin at n / 2 (half the rate) is taken too, so a spectrum's last point has a value.
    for (std::size_t k = 0; k <= n / 2; ++k) {
        // |X| without hypot's overflow care: a bin of n samples within +-1 stays below n.
        sum[k] += 2.0 * std::sqrt(std::norm(m_work[k]));
    }
}

} // namespace z5::audio::dsp
