#include "audio/dsp/ComplexFft.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace z5::audio::dsp {

namespace {

constexpr unsigned kMaxLog2Size = 20;
static_assert(ComplexFft::kMaxSize == std::size_t{1} << kMaxLog2Size);

// Stages whose butterflies stay inside blocks of this many points run block by block, so a
// block (64 KiB of complex double) stays in the L2 cache for all those stages instead of the
// whole array streaming through memory once per stage.
constexpr std::size_t kCacheBlock = 4096;

// The butterflies of one stage, spans of `half` points apart, on interleaved (re, im) data.
// `w` holds the stage's `half` forward twiddles e^(-i pi k / half), also interleaved. Plain
// scalar arithmetic instead of std::complex: its operator* checks for NaN/inf (a library call)
// and blocks vectorisation.
template <typename T, bool Inverse>
void butterflyStage(T* data, std::size_t count, std::size_t half, const T* w) {
    for (std::size_t group = 0; group < count; group += 2 * half) {
        T* __restrict a = data + 2 * group;
        T* __restrict b = a + 2 * half;
        for (std::size_t k = 0; k < half; ++k) {
            const T wr = w[2 * k];
            const T wi = Inverse ? -w[2 * k + 1] : w[2 * k + 1];
            const T br = b[2 * k];
            const T bi = b[2 * k + 1];
            const T tr = wr * br - wi * bi;
            const T ti = wr * bi + wi * br;
            const T ar = a[2 * k];
            const T ai = a[2 * k + 1];
            a[2 * k] = ar + tr;
            a[2 * k + 1] = ai + ti;
            b[2 * k] = ar - tr;
            b[2 * k + 1] = ai - ti;
        }
    }
}

// Spans 1 and 2 together: their twiddles are 1 and -i (+i inverse), no multiplications.
template <typename T, bool Inverse> void firstStages(T* data, std::size_t count) {
    if (count == 2) {
        const T r0 = data[0], i0 = data[1], r1 = data[2], i1 = data[3];
        data[0] = r0 + r1;
        data[1] = i0 + i1;
        data[2] = r0 - r1;
        data[3] = i0 - i1;
        return;
    }
    for (std::size_t q = 0; q < count; q += 4) {
        T* x = data + 2 * q;
        // Span 1.
        const T ar = x[0] + x[2], ai = x[1] + x[3];
        const T br = x[0] - x[2], bi = x[1] - x[3];
        const T cr = x[4] + x[6], ci = x[5] + x[7];
        const T dr = x[4] - x[6], di = x[5] - x[7];
        // Span 2: d is multiplied by -i (forward) or +i (inverse).
        const T tr = Inverse ? -di : di;
        const T ti = Inverse ? dr : -dr;
        x[0] = ar + cr;
        x[1] = ai + ci;
        x[4] = ar - cr;
        x[5] = ai - ci;
        x[2] = br + tr;
        x[3] = bi + ti;
        x[6] = br - tr;
        x[7] = bi - ti;
    }
}

} // namespace

template <typename T> struct ComplexFft::Tables {
    // Index pairs (i < j) exchanged by the bit-reversal permutation.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> swaps;
    // Interleaved (re, im) twiddles of every span: span h starts at (h - 1) complex values and
    // holds e^(-i pi k / h), k = 0 .. h-1; size - 1 complex values in all.
    std::vector<T> twiddles;

    explicit Tables(unsigned log2Size) {
        const std::size_t n = std::size_t{1} << log2Size;
        for (std::uint32_t i = 0; i < n; ++i) {
            std::uint32_t reversed = 0;
            for (unsigned bit = 0; bit < log2Size; ++bit) {
                reversed |= ((i >> bit) & 1u) << (log2Size - 1 - bit);
            }
            if (i < reversed) {
                swaps.emplace_back(i, reversed);
            }
        }
        // Each value from its own angle, in double, so errors do not accumulate along a table.
        twiddles.resize(2 * (n > 1 ? n - 1 : 0));
        for (std::size_t half = 1; half < n; half *= 2) {
            T* w = twiddles.data() + 2 * (half - 1);
            for (std::size_t k = 0; k < half; ++k) {
                const double angle =
                    -std::numbers::pi * static_cast<double>(k) / static_cast<double>(half);
                w[2 * k] = static_cast<T>(std::cos(angle));
                w[2 * k + 1] = static_cast<T>(std::sin(angle));
            }
        }
    }
};

template <typename T> const ComplexFft::Tables<T>& ComplexFft::tables(unsigned log2Size) {
    // Never freed: sizes in use are few, and instances then need no ownership of the tables.
    struct Slot {
        std::once_flag once;
        std::unique_ptr<const Tables<T>> tables;
    };
    static std::array<Slot, kMaxLog2Size + 1> slots;
    Slot& slot = slots[log2Size];
    std::call_once(slot.once, [&] { slot.tables = std::make_unique<const Tables<T>>(log2Size); });
    return *slot.tables;
}

bool ComplexFft::isValidSize(std::size_t size) {
    return size >= 1 && size <= kMaxSize && std::has_single_bit(size);
}

ComplexFft::ComplexFft(std::size_t size) : m_size(size), m_log2Size(0) {
    if (!isValidSize(size)) {
        throw std::invalid_argument("ComplexFft: size " + std::to_string(size) +
                                    " is not a power of two in [1, 2^20]");
    }
    m_log2Size = static_cast<unsigned>(std::countr_zero(size));
    // Build the double tables now, so the first transform is not the slow one.
    tables<double>(m_log2Size);
}

template <typename T, bool Inverse>
void ComplexFft::transform(std::span<std::complex<T>> data) const {
    if (data.size() != m_size) {
        throw std::invalid_argument("ComplexFft: " + std::to_string(data.size()) +
                                    " values for a size of " + std::to_string(m_size));
    }
    if (m_size < 2) {
        return;
    }
    const Tables<T>& t = tables<T>(m_log2Size);
    for (const auto& [i, j] : t.swaps) {
        std::swap(data[i], data[j]);
    }
    // std::complex<T> is layout-compatible with T[2].
    T* d = reinterpret_cast<T*>(data.data());
    const T* w = t.twiddles.data();
    const std::size_t block = std::min(m_size, kCacheBlock);
    for (std::size_t start = 0; start < m_size; start += block) {
        T* blockData = d + 2 * start;
        firstStages<T, Inverse>(blockData, block);
        for (std::size_t half = 4; half < block; half *= 2) {
            butterflyStage<T, Inverse>(blockData, block, half, w + 2 * (half - 1));
        }
    }
    for (std::size_t half = block; half < m_size; half *= 2) {
        butterflyStage<T, Inverse>(d, m_size, half, w + 2 * (half - 1));
    }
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
