#pragma once

#include <complex>
#include <cstddef>
#include <span>

namespace z5::audio::dsp {

// In-place complex FFT of one power-of-two size (1 .. 2^20).
//
// Convention (both directions unscaled; the caller scales, usually the inverse by 1/N):
//   forward: X[k] = sum_n x[n] e^(-i 2 pi k n / N)
//   inverse: x[n] = sum_k X[k] e^(+i 2 pi k n / N)
// so inverse(forward(x)) = N x.
//
// A front of the program's one FFT kernel (FftKernel.h): the values are split into real and
// imaginary arrays (per-thread scratch, kept between calls up to a few MiB), transformed, and
// put back. Its twiddle tables (one set for double, one for float) are built on first use of a
// size and kept for the life of the program; building them is thread-safe. An instance is
// immutable, so one instance may transform different buffers on several threads at once.
// The float overloads use float tables and float arithmetic (relative error about 1e-7 x
// log2 N, against about 1e-16 x log2 N for double).
class ComplexFft {
public:
    static constexpr std::size_t kMaxSize = std::size_t{1} << 20;

    // Throws std::invalid_argument unless `size` is a power of two in [1, kMaxSize].
    explicit ComplexFft(std::size_t size);

    static bool isValidSize(std::size_t size);
    std::size_t size() const { return m_size; }

    // `data` must hold exactly size() values, else std::invalid_argument.
    void forward(std::span<std::complex<double>> data) const;
    void inverse(std::span<std::complex<double>> data) const;
    void forward(std::span<std::complex<float>> data) const;
    void inverse(std::span<std::complex<float>> data) const;

private:
    template <typename T, bool Inverse> void transform(std::span<std::complex<T>> data) const;

    std::size_t m_size;
    unsigned m_log2Size;
};

} // namespace z5::audio::dsp
