#pragma once

#include "audio/dsp/Filters.h"
#include "core/MeasurementRecords.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace z5::audio::dsp {

// FFT windows by their item in the user's choice.
enum class FftWindow : std::uint8_t { Rectangle = 0, Hanning = 1, Hamming = 2 };

// Weight of sample i of an n-point window (periodic: 2 pi i / n); 1 for the rectangle and any
// unknown item.
double fftWindowWeight(std::uint8_t window, std::size_t i, std::size_t n);

// The engine's two shared sample buffers (real part / filter output, imaginary part / filter
// input) with the windows and the filter cascade that work on them in place. Allocated once
// (2 x 4 MiB) and reused; main thread only.
class DspBuffers {
public:
    static constexpr std::size_t kSize = 1048577; // values per buffer
    static constexpr std::uint64_t FFTn = 1048576;

    DspBuffers();

    std::span<float> DataReal() { return m_real; }
    std::span<float> DataImag() { return m_imag; }

    // Multiplies DataReal[0..n-1] by the window (Rectangle leaves it as it is).
    void calc_fft_fenster(std::uint8_t window, std::size_t n);

    // Filters `data` in place with the stages f selects, in this order: high-pass at fu
    // (IIRCount_fum passes), low-pass at fo (IIRCount_fo passes), band-pass at fm with quality
    // Q (N passes); each over `frames` samples at `rate` Hz (the usable part of the last
    // recording). Each stage works through DataImag/DataReal and copies the result back, so
    // the stages cascade.
    void Filter_Data(std::span<float> data, const core::TFilterMMIO& f, std::size_t frames,
                     float rate);

private:
    void runStage(std::span<float> data, std::size_t frames,
                  void (*filter)(std::uint8_t, const IIRType&, std::span<float>, std::span<float>,
                                 std::size_t),
                  std::uint8_t passes, const IIRType& coefficients);

    std::vector<float> m_real;
    std::vector<float> m_imag;
};

} // namespace z5::audio::dsp
