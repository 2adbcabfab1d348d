/*
 * Runs in-place complex FFTs of a fixed power-of-two size in float or double. Each call checks the
 * length, copies the interleaved values into a split real/imaginary scratch buffer kept per
 * thread, runs the shared forward kernel on it and writes the result back. The inverse direction
 * uses the same kernel with the real and imaginary arrays exchanged.
 */
#include "audio/dsp/ComplexFft.h"

#include "audio/dsp/FftKernel.h"

#include <bit>
#include <memory>
#include <stdexcept>
#include <string>

namespace z5::audio::dsp {

namespace {

// Ties the class's size limit to the kernel's, so every size isValidSize accepts is one the kernel
// handles.
static_assert(ComplexFft::kMaxSize == std::size_t{1} << fftkernel::kMaxLog2Size);

// The split copy of the values, per thread (the kernel keeps its own scratch beside it).
template <typename T> fftkernel::Scratch<T>& splitBuffer() {
    // One buffer per thread lets transform stay const and be called on one object from several
    // threads.
    thread_local fftkernel::Scratch<T> buffer;
    return buffer;
}

} // namespace

bool ComplexFft::isValidSize(std::size_t size) {
    return size >= 1 && size <= kMaxSize && std::has_single_bit(size);
}

ComplexFft::ComplexFft(std::size_t size) : m_size(size), m_log2Size(0) {
    if (!isValidSize(size)) {
        throw std::invalid_argument("ComplexFft: size " + std::to_string(size) +
                                    " is not a power of two in [1, 2^20]");
    }
    // For a power of two the trailing zero count is its log2, e.g. 1024 gives 10.
    m_log2Size = static_cast<unsigned>(std::countr_zero(size));
}

template <typename T, bool Inverse>
void ComplexFft::transform(std::span<std::complex<T>> data) const {
    if (data.size() != m_size) {
        throw std::invalid_argument("ComplexFft: " + std::to_string(data.size()) +
                                    " values for a size of " + std::to_string(m_size));
    }
    // A one-point transform is the value itself, so nothing is computed.
    if (m_size < 2) {
        return;
    }
    fftkernel::Scratch<T>& buffer = splitBuffer<T>();
    // One block of 2 * m_size: the real parts in its first half, the imaginary parts in the
    // second.
    T* re = buffer.reserve(2 * m_size);
    T* im = re + m_size;
    // std::complex<T> is layout-compatible with T[2].
    T* values = reinterpret_cast<T*>(data.data());
    for (std::size_t i = 0; i < m_size; ++i) {
        re[i] = values[2 * i];
        im[i] = values[2 * i + 1];
    }
    // The kernel computes the e^(-i) direction; exchanging re and im gives the e^(+i) one.
    if (Inverse) {
        // Swapping the parts on the way in and out conjugates around the kernel, turning its
        // e^(-i) transform into the e^(+i) one.
        fftkernel::forward<T>(im, re, m_log2Size, T(1));
    } else {
        fftkernel::forward<T>(re, im, m_log2Size, T(1));
    }
    for (std::size_t i = 0; i < m_size; ++i) {
        values[2 * i] = re[i];
        values[2 * i + 1] = im[i];
    }
    buffer.trim();
}

void ComplexFft::forward(std::span<std::complex<double>> data) const {
    transform<double, false>(data);
}
void ComplexFft::inverse(std::span<std::complex<double>> data) const {
    transform<double, true>(data);
}
void ComplexFft::forward(std::span<std::complex<float>> data) const {
    transform<float, false>(data);
}
void ComplexFft::inverse(std::span<std::complex<float>> data) const {
    transform<float, true>(data);
}

} // namespace z5::audio::dsp
