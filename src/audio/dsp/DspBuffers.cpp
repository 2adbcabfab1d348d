/*
 * Windows the shared real buffer in place and runs the filter cascade through both buffers. Every
 * filter stage overwrites DataImag and DataReal, so nothing kept in them survives Filter_Data.
 */
#include "audio/dsp/DspBuffers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace z5::audio::dsp {

DspBuffers::DspBuffers() : m_real(kSize, 0.0f), m_imag(kSize, 0.0f) {}

// The periodic form puts the window's zero only at i = 0. For n = 4, i = 1 gives phase pi/2:
// Hanning 0.5, Hamming 0.54. An n of 0 is divided as 1 so the phase stays finite.
double fftWindowWeight(std::uint8_t window, std::size_t i, std::size_t n) {
    const double phase =
        2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n == 0 ? 1 : n);
    switch (static_cast<FftWindow>(window)) {
    case FftWindow::Hanning:
        return 0.5 * (1.0 - std::cos(phase));
    case FftWindow::Hamming:
        return 0.54 - 0.46 * std::cos(phase);
    case FftWindow::Rectangle:
    default:
        return 1.0;
    }
}

void DspBuffers::calc_fft_fenster(std::uint8_t window, std::size_t n) {
    n = std::min(n, m_real.size());
    // Any weight but Hanning's or Hamming's is 1, so the loop would only round each value through
    // double. It is skipped.
    if (static_cast<FftWindow>(window) != FftWindow::Hanning &&
        static_cast<FftWindow>(window) != FftWindow::Hamming) {
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        m_real[i] = static_cast<float>(fftWindowWeight(window, i, n) * m_real[i]);
    }
}

// A stage filters the copy in m_imag into m_real over the first frames values. It then copies the
// unfiltered tail across, so m_real holds the whole result before it goes back to data.
void DspBuffers::runStage(std::span<float> data, std::size_t frames,
                          void (*filter)(std::uint8_t, const IIRType&, std::span<float>,
                                         std::span<float>, std::size_t),
                          std::uint8_t passes, const IIRType& coefficients) {
    // The whole array goes through the work buffers, so samples beyond `frames` come back as
    // they were.
    const std::size_t count = std::min(data.size(), m_imag.size());
    std::copy_n(data.begin(), count, m_imag.begin());
    filter(passes, coefficients, m_imag, m_real, std::min(frames, count));
    if (frames < count) {
        std::copy(m_imag.begin() + static_cast<std::ptrdiff_t>(frames),
                  m_imag.begin() + static_cast<std::ptrdiff_t>(count),
                  m_real.begin() + static_cast<std::ptrdiff_t>(frames));
    }
    std::copy_n(m_real.begin(), count, data.begin());
}

void DspBuffers::Filter_Data(std::span<float> data, const core::TFilterMMIO& f, std::size_t frames,
                             float rate) {
    // A stage runs only when it is switched on, its frequency is positive and its pass count is
    // non-zero.
    if (f.hp && f.fu > 0 && f.IIRCount_fum != 0) {
        runStage(data, frames, IIR1Ord_Filter, f.IIRCount_fum,
                 CalcIIR1_TP_HP(f.fu, rate, f.IIRCount_fum, true));
    }
    if (f.tp && f.fo > 0 && f.IIRCount_fo != 0) {
        runStage(data, frames, IIR1Ord_Filter, f.IIRCount_fo,
                 CalcIIR1_TP_HP(f.fo, rate, f.IIRCount_fo, false));
    }
    if (f.bp && f.fm > 0 && f.N != 0 && f.Q > 0) {
        // The band-pass pass count is clamped to 255 to fit the uint8_t passes argument.
        runStage(data, frames, IIR2Ord_Filter, static_cast<std::uint8_t>(std::min<int>(f.N, 255)),
                 CalcIIRBandpass(f.Q, f.fm, rate));
    }
}

} // namespace z5::audio::dsp
