#pragma once

#include <cstddef>
#include <memory>

namespace z5::audio::dsp::fftkernel {

// The complex FFT kernel behind every transform of the program: the measurement FFT (Fft.h),
// ComplexFft and RealFft are thin fronts over it.
//
// forward() computes, in place on split arrays re/im of n = 2^log2Size points,
//   X[k] = scale * sum_m x[m] e^(-2 pi i k m / n)
// The e^(+2 pi i) transform is the same call with re and im exchanged (conj(x) = swap re/im).
// log2Size <= kMaxLog2Size; both arrays must hold n values; nothing else is checked.
//
// Stockham stages (autosort: no bit-reversal pass) as few as radices of 16 (512-bit builds,
// whose 32 registers hold a radix-16 butterfly), 8 and 4 allow, vectorised across whole SIMD
// registers in every stage. Above 2^16 float or 2^15 double points, radix-4 (and one radix-2)
// decimation-in-frequency stages split the data in place into blocks of 16 KiB (depth first,
// block by block), each block runs the Stockham stages into a scratch array, and one tiled
// transposition puts the blocks' bins into natural order.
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

// Working memory a transform keeps on its thread: grown to the largest request, given back
// after one that needed more than kKeptScratchBytes. Each user keeps its own thread_local one.
template <typename T> class Scratch {
public:
    T* reserve(std::size_t count) {
        if (count > m_capacity) {
            m_values = std::make_unique_for_overwrite<T[]>(count);
            m_capacity = count;
        }
        return m_values.get();
    }
    void trim() {
        if (m_capacity * sizeof(T) > kKeptScratchBytes) {
            m_values.reset();
            m_capacity = 0;
        }
    }

private:
    std::unique_ptr<T[]> m_values;
    std::size_t m_capacity = 0;
};

enum class Build { Portable, Avx2, Avx512 };
// Whether this CPU runs `build`.
bool available(Build build);
// forward() through one build, so tests can check each build the machine runs. `build` must be
// available().
template <typename T> void forwardWith(Build build, T* re, T* im, unsigned log2Size, T scale);

// The FFT of n = 2^log2Size real samples (1 <= log2Size <= kMaxLog2Size + 1) in double
// precision, through forward() at n/2 points: the even samples as real and the odd ones as
// imaginary parts, then one pass that splits the two spectra apart. re and im receive bins
// 0 .. n/2 (n/2 + 1 values each) of X[k] = sum_t x[t] e^(-2 pi i k t / n), unscaled.
void realForward(const double* samples, double* re, double* im, unsigned log2Size);
// The inverse: bins 0 .. n/2 in re and im (used as scratch) to n x the samples; the imaginary
// parts of bins 0 and n/2 are taken as 0. samples must not overlap re or im.
void realInverse(double* re, double* im, double* samples, unsigned log2Size);

} // namespace z5::audio::dsp::fftkernel
