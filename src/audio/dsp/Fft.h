#pragma once

#include <cstddef>
#include <span>

namespace z5::audio::dsp {

// The measurement FFT: in-place complex transform of the first n values of two separate float
// arrays (the engine's DataReal / DataImag, 1048577 values each).
//
// Sign and scale convention (the opposite of the common engineering one; every phase derived
// from the output relies on it):
//   forward (inverse == false): X[k] = (1/n) * sum_m x[m] * e^(+2 pi i k m / n)
//   inverse (inverse == true):  x[m] =         sum_k X[k] * e^(-2 pi i k m / n)
// so inverse(forward(x)) = x. Examples for n = 8: a constant 1.0 gives re[0] = 1 and zeros
// elsewhere; cos(2 pi m / 8) gives re[1] = re[7] = 0.5; sin(2 pi m / 8) gives im[1] = +0.5 and
// im[7] = -0.5.
//
// n must be a power of two in [1, kMaxFftSize] and both spans must hold at least n values;
// otherwise nothing is touched and the call returns false. Values from index n on are left
// unchanged.
//
// Radix-4 decimation in frequency (one radix-2 stage when log2 n is odd), large sizes worked
// through in cache-sized blocks, then a blocked bit-reversal permutation. Twiddle tables are
// built on first use of each size and kept for the life of the program; building them is
// thread-safe, and concurrent calls on different arrays are safe. No allocation after the first
// call of a size. On x86-64 CPUs with AVX2 and FMA a wider-vector build of the same code runs.
constexpr std::size_t kMaxFftSize = std::size_t{1} << 20;

bool fft(std::span<float> re, std::span<float> im, std::size_t n, bool inverse);

namespace detail {
// The same transform, always through the portable (baseline SSE2) build of the kernel, so tests
// can compare the two builds on a machine that would otherwise only run the wider one.
bool fftPortable(std::span<float> re, std::span<float> im, std::size_t n, bool inverse);
} // namespace detail

} // namespace z5::audio::dsp
