#pragma once

#include <cstddef>

namespace z5::audio::dsp::fftkernel {

// The complex FFT kernel behind every transform of the program: the measurement FFT (Fft.h),
// ComplexFft and RealFft are thin fronts over it, and it owns the one twiddle cache.
//
// forward() computes, in place on split arrays re/im of n = 2^log2Size points,
//   X[k] = scale * sum_m x[m] e^(-2 pi i k m / n)
// The e^(+2 pi i) transform is the same call with re and im exchanged (conj(x) = swap re/im).
// log2Size <= kMaxLog2Size; both arrays must hold n values; nothing else is checked.
//
// Radix-4 Stockham stages (autosort: no bit-reversal pass), one radix-2 stage when log2 n is
// odd, vectorised across whole SIMD registers in every stage. Sizes above the cache block run
// radix-4 decimation-in-frequency stages in place first (depth first, block by block), then
// each block through the Stockham stages, then one tiled transposition into natural order.
// Twiddles come from the one cache in FftTwiddles.h. Scratch memory is per thread,
// allocated on the first call of a size on that thread and kept up to kKeptScratchBytes, so
// concurrent calls on different arrays are safe.
//
// The kernel is compiled three times: with 128-bit vectors (any x86-64 or other CPU), with
// 256-bit vectors for AVX2 and FMA, and with 512-bit vectors for AVX-512; forward() runs the
// widest one the CPU has. The builds agree to rounding (FMA and the order of the stages
// differ), not bit for bit.
inline constexpr unsigned kMaxLog2Size = 20;
inline constexpr std::size_t kKeptScratchBytes = std::size_t{8} << 20;

template <typename T> void forward(T* re, T* im, unsigned log2Size, T scale);

enum class Build { Portable, Avx2, Avx512 };
// Whether this CPU runs `build`.
bool available(Build build);
// forward() through one build, so tests can check each build the machine runs. `build` must be
// available().
template <typename T> void forwardWith(Build build, T* re, T* im, unsigned log2Size, T scale);

} // namespace z5::audio::dsp::fftkernel
