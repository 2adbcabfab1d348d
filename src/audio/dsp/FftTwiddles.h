#pragma once

#include <cstddef>

namespace z5::audio::dsp::fftkernel {

// The twiddle factors of the FFT kernel (FftKernel.h) and of its real-input front (RealFft),
// the program's one twiddle cache. Every table is built on first use from exact angles
// (computed in double, then rounded to the table's type) and kept for the life of the
// program; building is thread-safe, and the pointers stay valid.

// A radix-R stage of len = 2^log2Len points multiplies its output k at position p < len/R by
// e^(-2 pi i k p / len). Its table holds, for k = 1 .. R-1, the run of cos(2 pi k p / len)
// and then the run of sin(2 pi k p / len), p = 0 .. len/R - 1. log2Radix: 1 .. 4;
// log2Radix <= log2Len <= kMaxLog2Size (20).
template <typename T> const T* stageTwiddles(unsigned log2Len, unsigned log2Radix);

// cos(2 pi k / n) and sin(2 pi k / n) for k = 0 .. n/4 (n/4 + 1 values each), n = 2^log2Size,
// 2 <= log2Size <= 21: the twiddles that split a real sequence's spectrum off a half-size
// complex one. Exact (0 and 1) at k = n/4.
struct QuarterWave {
    const double* cos;
    const double* sin;
};
QuarterWave quarterWave(unsigned log2Size);

} // namespace z5::audio::dsp::fftkernel
