#pragma once

#include <cstddef>
#include <span>

namespace z5::audio::dsp {

// FFT of a real sequence of n points (a power of two, 2 .. kMaxSize) in double precision,
// through the program's complex FFT kernel (FftKernel.h) at n/2 points plus one O(n) pass.
//
// The spectrum is kept as split arrays of bins() = n/2 + 1 values, bins 0 .. n/2 (the others
// are their conjugates):
//   forward: X[k] = sum_t x[t] e^(-2 pi i k t / n)            (unscaled; im of bins 0 and n/2
//                                                              is 0)
//   inverse: y[t] = sum_{k=0..n-1} X[k] e^(+2 pi i k t / n)     (unscaled: inverse(forward(x))
//                                                              = n x; im of bins 0 and n/2 is
//                                                              taken as 0)
// Example for n = 4: x = {1, 0, 0, 0} gives re = {1, 1, 1}, im = {0, 0, 0}; x = {0, 1, 0, -1}
// gives re = {0, 0, 0}, im = {0, -2, 0}.
//
// Spans of the wrong length throw std::invalid_argument; the constructor throws for sizes that
// are not a power of two in [2, kMaxSize]. An instance is immutable and may be used on several
// threads at once; the kernel's scratch is per thread. No allocation after the first call of a
// size on a thread (up to the kernel's kept scratch).
class RealFft {
public:
    static constexpr std::size_t kMaxSize = std::size_t{1} << 21;

    explicit RealFft(std::size_t size);

    std::size_t size() const { return m_size; }
    std::size_t bins() const { return m_size / 2 + 1; }

    // `samples`: size() values; `re`, `im`: bins() values each, written.
    void forward(std::span<const double> samples, std::span<double> re, std::span<double> im) const;
    // `re`, `im`: bins() values each, used as scratch (their contents are lost); `samples`:
    // size() values, written. `samples` must not overlap `re` or `im`.
    void inverse(std::span<double> re, std::span<double> im, std::span<double> samples) const;

private:
    std::size_t m_size;
    unsigned m_log2Size;
};

} // namespace z5::audio::dsp
