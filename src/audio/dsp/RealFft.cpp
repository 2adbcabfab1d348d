/*
 * Checks sizes and span lengths for RealFft and hands raw pointers to the kernel's real-input
 * transforms. The kernel is given only log2 of the size, so every length check has to happen here
 * first.
 */
#include "audio/dsp/RealFft.h"

#include "audio/dsp/FftKernel.h"
#include "audio/dsp/FftTwiddles.h"

#include <bit>
#include <stdexcept>
#include <string>

namespace z5::audio::dsp {

// The real transform runs a complex one of n/2 points, so the kernel's largest size,
// 2^kMaxLog2Size, allows a real size twice as large.
static_assert(RealFft::kMaxSize == std::size_t{2} << fftkernel::kMaxLog2Size);

RealFft::RealFft(std::size_t size) : m_size(size), m_log2Size(0) {
    if (size < 2 || size > kMaxSize || !std::has_single_bit(size)) {
        throw std::invalid_argument("RealFft: size " + std::to_string(size) +
                                    " is not a power of two in [2, 2^21]");
    }
    // Exact for a power of two: a size of 1024 gives 10.
    m_log2Size = static_cast<unsigned>(std::countr_zero(size));
    fftkernel::quarterWave(m_log2Size); // the tables now, not in the first transform
}

namespace {

void requireLength(std::size_t got, std::size_t wanted, const char* what) {
    if (got != wanted) {
        throw std::invalid_argument(std::string("RealFft: ") + what + " holds " +
                                    std::to_string(got) + " values, not " + std::to_string(wanted));
    }
}

} // namespace

void RealFft::forward(std::span<const double> samples, std::span<double> re,
                      std::span<double> im) const {
    requireLength(samples.size(), m_size, "the sequence");
    requireLength(re.size(), bins(), "the real parts");
    requireLength(im.size(), bins(), "the imaginary parts");
    // All three lengths are checked before the call because the kernel writes through the pointers
    // without bounds.
    fftkernel::realForward(samples.data(), re.data(), im.data(), m_log2Size);
}

void RealFft::inverse(std::span<double> re, std::span<double> im, std::span<double> samples) const {
    requireLength(samples.size(), m_size, "the sequence");
    requireLength(re.size(), bins(), "the real parts");
    requireLength(im.size(), bins(), "the imaginary parts");
    fftkernel::realInverse(re.data(), im.data(), samples.data(), m_log2Size);
}

} // namespace z5::audio::dsp
