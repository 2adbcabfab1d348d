#include "audio/dsp/RealFft.h"

#include "audio/dsp/FftKernel.h"
#include "audio/dsp/FftTwiddles.h"

#include <bit>
#include <stdexcept>
#include <string>

namespace z5::audio::dsp {

static_assert(RealFft::kMaxSize == std::size_t{2} << fftkernel::kMaxLog2Size);

RealFft::RealFft(std::size_t size) : m_size(size), m_log2Size(0) {
    if (size < 2 || size > kMaxSize || !std::has_single_bit(size)) {
        throw std::invalid_argument("RealFft: size " + std::to_string(size) +
                                    " is not a power of two in [2, 2^21]");
    }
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

// The even samples go in as the real parts, the odd ones as the imaginary parts of a half-size
// sequence z. With Z its spectrum, E = (Z[k] + conj Z[h-k]) / 2 is the even samples' spectrum
// and O = (Z[k] - conj Z[h-k]) / 2i the odd ones', and X[k] = E + W^k O, X[h-k] =
// conj(E - W^k O) with W = e^(-2 pi i / n), h = n/2.
void RealFft::forward(std::span<const double> samples, std::span<double> re,
                      std::span<double> im) const {
    requireLength(samples.size(), m_size, "the sequence");
    requireLength(re.size(), bins(), "the real parts");
    requireLength(im.size(), bins(), "the imaginary parts");
    const std::size_t h = m_size / 2;
    for (std::size_t m = 0; m < h; ++m) {
        re[m] = samples[2 * m];
        im[m] = samples[2 * m + 1];
    }
    fftkernel::forward(re.data(), im.data(), m_log2Size - 1, 1.0);
    const double z0r = re[0];
    const double z0i = im[0];
    re[0] = z0r + z0i;
    im[0] = 0.0;
    re[h] = z0r - z0i;
    im[h] = 0.0;
    const fftkernel::QuarterWave w = fftkernel::quarterWave(m_log2Size);
    for (std::size_t k = 1; k <= h / 2; ++k) {
        const double ar = re[k], ai = im[k];
        const double br = re[h - k], bi = -im[h - k];
        const double er = 0.5 * (ar + br), ei = 0.5 * (ai + bi); // E
        const double dr = 0.5 * (ar - br), di = 0.5 * (ai - bi); // i O
        // t = W^k O = (c - i s)(di - i dr)
        const double c = w.cos[k], s = w.sin[k];
        const double tr = c * di - s * dr;
        const double ti = -c * dr - s * di;
        re[k] = er + tr;
        im[k] = ei + ti;
        re[h - k] = er - tr;
        im[h - k] = -(ei - ti);
    }
}

// The steps of forward() backwards, each scaled by 2 so that the half-size inverse ends at
// n x the sequence: Z[k] = (X[k] + conj X[h-k]) + i W^-k (X[k] - conj X[h-k]).
void RealFft::inverse(std::span<double> re, std::span<double> im, std::span<double> samples) const {
    requireLength(samples.size(), m_size, "the sequence");
    requireLength(re.size(), bins(), "the real parts");
    requireLength(im.size(), bins(), "the imaginary parts");
    const std::size_t h = m_size / 2;
    const double x0 = re[0];
    const double xh = re[h];
    re[0] = x0 + xh;
    im[0] = x0 - xh;
    const fftkernel::QuarterWave w = fftkernel::quarterWave(m_log2Size);
    for (std::size_t k = 1; k <= h / 2; ++k) {
        const double ar = re[k], ai = im[k];
        const double br = re[h - k], bi = -im[h - k];
        const double sr = ar + br, si = ai + bi; // sum
        const double dr = ar - br, di = ai - bi; // difference
        // u = difference x conj(W^k) = (dr + i di)(c + i s)
        const double c = w.cos[k], s = w.sin[k];
        const double ur = dr * c - di * s;
        const double ui = dr * s + di * c;
        // Z[h-k] = conj(sum) + i conj(u); Z[k] = sum + i u.
        re[h - k] = sr + ui;
        im[h - k] = -si + ur;
        re[k] = sr - ui;
        im[k] = si + ur;
    }
    // The e^(+i) transform is the kernel's with re and im exchanged.
    fftkernel::forward(im.data(), re.data(), m_log2Size - 1, 1.0);
    for (std::size_t m = 0; m < h; ++m) {
        samples[2 * m] = re[m];
        samples[2 * m + 1] = im[m];
    }
}

} // namespace z5::audio::dsp
