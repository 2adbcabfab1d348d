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
// A front of the program's one FFT kernel (FftKernel.h: Stockham stages of radix 16/8/4,
// cache-blocked above 2^16 points, builds for 128-, 256- and 512-bit vectors chosen at run
// time). The forward 1/n is applied in the first stage, costing no extra pass. Twiddle tables
// are built on first use of each size and kept for the life of the program; building them is
// thread-safe, and concurrent calls on different arrays are safe. Scratch is per thread: no
// allocation after the first call of a size on a thread (up to a few MiB kept). Accuracy: about
// 1e-7 x log2 n relative to the spectrum's RMS (float arithmetic, twiddles from exact angles).
constexpr std::size_t kMaxFftSize = std::size_t{1} << 20;

bool fft(std::span<float> re, std::span<float> im, std::size_t n, bool inverse);

namespace detail {
// The same transform, always through the portable (128-bit) build of the kernel, so tests can
// compare the builds on a machine that would otherwise only run a wider one.
bool fftPortable(std::span<float> re, std::span<float> im, std::size_t n, bool inverse);
} // namespace detail

} // namespace z5::audio::dsp
