#include "audio/dsp/Fft.h"

#include "audio/dsp/FftKernel.h"

#include <bit>

namespace z5::audio::dsp {

namespace {

bool isValidSize(std::size_t n) {
    return n >= 1 && n <= kMaxFftSize && std::has_single_bit(n);
}

using Kernel = void (*)(float*, float*, unsigned, float);

bool transform(std::span<float> re, std::span<float> im, std::size_t n, bool inverse,
               Kernel kernel) {
    if (!isValidSize(n) || re.size() < n || im.size() < n) {
        return false;
    }
    const auto log2Size = static_cast<unsigned>(std::countr_zero(n));
    // The kernel computes the e^(-i) transform, the inverse here; with re and im exchanged it
    // gives the e^(+i) one, the forward transform, scaled by 1/n (exact: n = 2^k).
    if (inverse) {
        kernel(re.data(), im.data(), log2Size, 1.0f);
    } else {
        kernel(im.data(), re.data(), log2Size, 1.0f / static_cast<float>(n));
    }
    return true;
}

} // namespace

static_assert(kMaxFftSize == std::size_t{1} << fftkernel::kMaxLog2Size);

bool fft(std::span<float> re, std::span<float> im, std::size_t n, bool inverse) {
    return transform(re, im, n, inverse, &fftkernel::forward<float>);
}

namespace detail {
bool fftPortable(std::span<float> re, std::span<float> im, std::size_t n, bool inverse) {
    return transform(re, im, n, inverse, [](float* r, float* i, unsigned log2Size, float scale) {
        fftkernel::forwardWith(fftkernel::Build::Portable, r, i, log2Size, scale);
    });
}
} // namespace detail

} // namespace z5::audio::dsp
