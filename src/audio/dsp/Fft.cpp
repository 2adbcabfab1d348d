#include "audio/dsp/Fft.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <numbers>
#include <utility>
#include <vector>

namespace z5::audio::dsp {

namespace {

constexpr unsigned kMaxLog2 = 20;
static_assert(kMaxFftSize == std::size_t{1} << kMaxLog2);

// Radix-4 stages of blocks up to 2^kBlockLog points (32 KiB of re + im) run breadth first inside
// the block, which then stays in the L1/L2 cache; larger stages run depth first, so each block
// of a large transform is finished before the next one is loaded. Even, so the blocks split
// into radix-4 stages without a remainder.
constexpr unsigned kBlockLog = 12;

// The bit reversal moves 2^kTileBits x 2^kTileBits tiles through small local buffers, so the
// power-of-two strides between the rows of a tile never thrash one cache set.
constexpr unsigned kTileBits = 5;
constexpr std::size_t kTile = std::size_t{1} << kTileBits;

// Twiddle tables, built once per stage size. Angles in double, stored as float.
//   radix-4 stage of N points (q = N/4): cos/sin of 2 pi k j / N for k = 1, 2, 3, j < q,
//     laid out as six runs of q values: c1, s1, c2, s2, c3, s3;
//   radix-2 stage of N points (h = N/2): cos, sin of 2 pi j / N, two runs of h values.
// The kernel multiplies by cos - i sin, i.e. e^(-2 pi i k j / N).
struct TwiddleCache {
    std::array<std::once_flag, kMaxLog2 + 1> radix4Once;
    std::array<std::once_flag, kMaxLog2 + 1> radix2Once;
    std::array<std::vector<float>, kMaxLog2 + 1> radix4;
    std::array<std::vector<float>, kMaxLog2 + 1> radix2;
    std::array<std::once_flag, kMaxLog2 + 1> swapOnce;
    std::array<std::vector<std::uint32_t>, kMaxLog2 + 1> swaps;
};

TwiddleCache& twiddleCache() {
    static TwiddleCache cache;
    return cache;
}

const float* radix4Twiddles(unsigned log2Size) {
    TwiddleCache& cache = twiddleCache();
    std::call_once(cache.radix4Once[log2Size], [&cache, log2Size] {
        const std::size_t size = std::size_t{1} << log2Size;
        const std::size_t quarter = size / 4;
        std::vector<float>& table = cache.radix4[log2Size];
        table.resize(6 * quarter);
        const double step = 2.0 * std::numbers::pi / static_cast<double>(size);
        for (std::size_t k = 1; k <= 3; ++k) {
            float* c = table.data() + (2 * k - 2) * quarter;
            float* s = c + quarter;
            for (std::size_t j = 0; j < quarter; ++j) {
                // k * j < size, so the angle stays below 2 pi and keeps its precision.
                const double angle = step * static_cast<double>(k * j);
                c[j] = static_cast<float>(std::cos(angle));
                s[j] = static_cast<float>(std::sin(angle));
            }
        }
    });
    return cache.radix4[log2Size].data();
}

const float* radix2Twiddles(unsigned log2Size) {
    TwiddleCache& cache = twiddleCache();
    std::call_once(cache.radix2Once[log2Size], [&cache, log2Size] {
        const std::size_t size = std::size_t{1} << log2Size;
        const std::size_t half = size / 2;
        std::vector<float>& table = cache.radix2[log2Size];
        table.resize(2 * half);
        const double step = 2.0 * std::numbers::pi / static_cast<double>(size);
        for (std::size_t j = 0; j < half; ++j) {
            const double angle = step * static_cast<double>(j);
            table[j] = static_cast<float>(std::cos(angle));
            table[half + j] = static_cast<float>(std::sin(angle));
        }
    });
    return cache.radix2[log2Size].data();
}

// Up to this size the bit reversal walks a cached list of index pairs (i, rev i), i < rev i:
// the data sits in the L1/L2 cache, and the list costs 4 bytes per point. Larger sizes use the
// tiled permutation, which needs no table and keeps memory traffic to one read and one write.
constexpr unsigned kSwapListMaxLog = 12;

std::uint32_t reverseBits(std::uint32_t value, unsigned bits) {
    std::uint32_t result = 0;
    for (unsigned b = 0; b < bits; ++b) {
        result = (result << 1) | ((value >> b) & 1u);
    }
    return result;
}

const std::vector<std::uint32_t>& swapList(unsigned log2Size) {
    TwiddleCache& cache = twiddleCache();
    std::call_once(cache.swapOnce[log2Size], [&cache, log2Size] {
        const std::uint32_t size = std::uint32_t{1} << log2Size;
        std::vector<std::uint32_t>& list = cache.swaps[log2Size];
        for (std::uint32_t i = 1; i < size; ++i) {
            const std::uint32_t j = reverseBits(i, log2Size);
            if (i < j) {
                list.push_back(i);
                list.push_back(j);
            }
        }
    });
    return cache.swaps[log2Size];
}

struct Plan {
    unsigned log2Size = 0;
    std::array<const float*, kMaxLog2 + 1> radix4{};   // by log2 of the stage size, from 4
    const float* radix2 = nullptr;                     // only when log2Size is odd
    const std::vector<std::uint32_t>* swaps = nullptr; // only up to kSwapListMaxLog
};

Plan makePlan(unsigned log2Size) {
    Plan plan;
    plan.log2Size = log2Size;
    const unsigned evenLog = log2Size & ~1u;
    for (unsigned l = 4; l <= evenLog; l += 2) {
        plan.radix4[l] = radix4Twiddles(l);
    }
    for (unsigned l = 5; l < log2Size; l += 2) {
        plan.radix4[l] = radix4Twiddles(l);
    }
    if (log2Size % 2 == 1) {
        plan.radix2 = radix2Twiddles(log2Size);
    }
    if (log2Size <= kSwapListMaxLog) {
        plan.swaps = &swapList(log2Size);
    }
    return plan;
}

// All kernel pieces are forced inline, so the whole transform is compiled once per instruction
// set below and every loop is vectorised for that set. The kernel computes the e^(-i) transform;
// the e^(+i) one is the same kernel with re and im swapped on input and output.

// Radix-2 decimation-in-frequency stage over 2 * half points; the (a - b) half is rotated.
// The halves are passed as separate restrict parameters: GCC only trusts restrict on
// parameters (kept through inlining), and without it the loops are not vectorised.
template <bool kScale>
[[gnu::always_inline]] inline void
radix2Loop(float* __restrict r0, float* __restrict i0, float* __restrict r1, float* __restrict i1,
           const float* __restrict c, const float* __restrict s, std::size_t half, float scale) {
    for (std::size_t j = 0; j < half; ++j) {
        float ar = r0[j], ai = i0[j], br = r1[j], bi = i1[j];
        if constexpr (kScale) {
            ar *= scale, ai *= scale, br *= scale, bi *= scale;
        }
        const float dr = ar - br;
        const float di = ai - bi;
        r0[j] = ar + br;
        i0[j] = ai + bi;
        r1[j] = dr * c[j] + di * s[j];
        i1[j] = di * c[j] - dr * s[j];
    }
}

template <bool kScale>
[[gnu::always_inline]] inline void radix2Stage(float* re, float* im, std::size_t half,
                                               const float* twiddles, float scale) {
    radix2Loop<kScale>(re, im, re + half, im + half, twiddles, twiddles + half, half, scale);
}

// Radix-4 decimation-in-frequency stage over 4 * quarter points. The outputs for frequencies
// 4k, 4k+2, 4k+1, 4k+3 go to quarters 0, 1, 2, 3 (two radix-2 digits reversed), so after all
// stages the result is in bit-reversed order.
template <bool kScale>
[[gnu::always_inline]] inline void
radix4Loop(float* __restrict r0, float* __restrict r1, float* __restrict r2, float* __restrict r3,
           float* __restrict i0, float* __restrict i1, float* __restrict i2, float* __restrict i3,
           const float* __restrict c1, const float* __restrict s1, const float* __restrict c2,
           const float* __restrict s2, const float* __restrict c3, const float* __restrict s3,
           std::size_t quarter, float scale) {
    for (std::size_t j = 0; j < quarter; ++j) {
        float ar = r0[j], ai = i0[j], br = r1[j], bi = i1[j];
        float cr = r2[j], ci = i2[j], dr = r3[j], di = i3[j];
        if constexpr (kScale) {
            ar *= scale, ai *= scale, br *= scale, bi *= scale;
            cr *= scale, ci *= scale, dr *= scale, di *= scale;
        }
        const float t0r = ar + cr, t0i = ai + ci;
        const float t1r = ar - cr, t1i = ai - ci;
        const float t2r = br + dr, t2i = bi + di;
        const float t3r = br - dr, t3i = bi - di;
        const float x1r = t1r + t3i, x1i = t1i - t3r; // t1 - i t3
        const float x2r = t0r - t2r, x2i = t0i - t2i;
        const float x3r = t1r - t3i, x3i = t1i + t3r; // t1 + i t3
        r0[j] = t0r + t2r;
        i0[j] = t0i + t2i;
        r1[j] = x2r * c2[j] + x2i * s2[j];
        i1[j] = x2i * c2[j] - x2r * s2[j];
        r2[j] = x1r * c1[j] + x1i * s1[j];
        i2[j] = x1i * c1[j] - x1r * s1[j];
        r3[j] = x3r * c3[j] + x3i * s3[j];
        i3[j] = x3i * c3[j] - x3r * s3[j];
    }
}

template <bool kScale>
[[gnu::always_inline]] inline void radix4Stage(float* re, float* im, std::size_t quarter,
                                               const float* twiddles, float scale) {
    const std::size_t q = quarter;
    const float* t = twiddles;
    radix4Loop<kScale>(re, re + q, re + 2 * q, re + 3 * q, im, im + q, im + 2 * q, im + 3 * q, t,
                       t + q, t + 2 * q, t + 3 * q, t + 4 * q, t + 5 * q, quarter, scale);
}

// The last radix-4 stage: groups of four neighbours, no rotation.
template <bool kScale>
[[gnu::always_inline]] inline void radix4LastStage(float* __restrict re, float* __restrict im,
                                                   std::size_t groups, float scale) {
    for (std::size_t g = 0; g < groups; ++g) {
        float* __restrict r = re + 4 * g;
        float* __restrict i = im + 4 * g;
        float ar = r[0], ai = i[0], br = r[1], bi = i[1];
        float cr = r[2], ci = i[2], dr = r[3], di = i[3];
        if constexpr (kScale) {
            ar *= scale, ai *= scale, br *= scale, bi *= scale;
            cr *= scale, ci *= scale, dr *= scale, di *= scale;
        }
        const float t0r = ar + cr, t0i = ai + ci;
        const float t1r = ar - cr, t1i = ai - ci;
        const float t2r = br + dr, t2i = bi + di;
        const float t3r = br - dr, t3i = bi - di;
        r[0] = t0r + t2r;
        i[0] = t0i + t2i;
        r[1] = t0r - t2r;
        i[1] = t0i - t2i;
        r[2] = t1r + t3i;
        i[2] = t1i - t3r;
        r[3] = t1r - t3i;
        i[3] = t1i + t3r;
    }
}

// `scaleNext` is true until the first stage has run; that stage multiplies its inputs by
// `scale`, so the forward 1/n costs no extra pass over memory.
[[gnu::always_inline]] inline void radix4Dispatch(float* re, float* im, unsigned log2Size,
                                                  const Plan& plan, float scale, bool& scaleNext) {
    const std::size_t quarter = std::size_t{1} << (log2Size - 2);
    if (scaleNext) {
        radix4Stage<true>(re, im, quarter, plan.radix4[log2Size], scale);
        scaleNext = false;
    } else {
        radix4Stage<false>(re, im, quarter, plan.radix4[log2Size], scale);
    }
}

// All remaining radix-4 stages of one cache block of 2^log2Size points, breadth first.
[[gnu::always_inline]] inline void transformBlock(float* re, float* im, unsigned log2Size,
                                                  const Plan& plan, float scale, bool& scaleNext) {
    const std::size_t size = std::size_t{1} << log2Size;
    for (unsigned l = log2Size; l >= 4; l -= 2) {
        const std::size_t stageSize = std::size_t{1} << l;
        for (std::size_t offset = 0; offset < size; offset += stageSize) {
            radix4Dispatch(re + offset, im + offset, l, plan, scale, scaleNext);
        }
    }
    if (log2Size >= 2) {
        if (scaleNext) {
            radix4LastStage<true>(re, im, size / 4, scale);
            scaleNext = false;
        } else {
            radix4LastStage<false>(re, im, size / 4, scale);
        }
    }
}

// In-place bit-reversal permutation of 2^log2Size points. An index is split into high, middle
// and low fields (the outer two of tileBits bits); reversal maps tile (middle m) onto tile
// (middle reversed m) with high and low swapped and reversed, so tiles move pairwise through
// local buffers with contiguous rows.
void bitReverse(float* re, float* im, unsigned log2Size) {
    const unsigned tileBits = std::min(kTileBits, log2Size / 2);
    const std::size_t tile = std::size_t{1} << tileBits;
    const unsigned middleBits = log2Size - 2 * tileBits;
    const unsigned highShift = log2Size - tileBits;
    std::array<std::uint32_t, kTile> reversedLow{};
    for (std::uint32_t i = 0; i < tile; ++i) {
        reversedLow[i] = reverseBits(i, tileBits);
    }
    // Transposed, bit-reversed copies of the tiles: row a holds what goes to row a.
    std::array<float, kTile * kTile> firstRe, firstIm, secondRe, secondIm;
    const auto load = [&](std::size_t middle, float* bufRe, float* bufIm) {
        for (std::size_t a = 0; a < tile; ++a) {
            const std::size_t row = (a << highShift) | (middle << tileBits);
            const std::size_t ra = reversedLow[a];
            for (std::size_t c = 0; c < tile; ++c) {
                bufRe[reversedLow[c] * tile + ra] = re[row + c];
                bufIm[reversedLow[c] * tile + ra] = im[row + c];
            }
        }
    };
    const auto store = [&](std::size_t middle, const float* bufRe, const float* bufIm) {
        for (std::size_t a = 0; a < tile; ++a) {
            const std::size_t row = (a << highShift) | (middle << tileBits);
            std::copy_n(bufRe + a * tile, tile, re + row);
            std::copy_n(bufIm + a * tile, tile, im + row);
        }
    };
    const std::size_t middleCount = std::size_t{1} << middleBits;
    for (std::size_t m = 0; m < middleCount; ++m) {
        const std::size_t mr = reverseBits(static_cast<std::uint32_t>(m), middleBits);
        if (mr < m) {
            continue;
        }
        load(m, firstRe.data(), firstIm.data());
        if (mr == m) {
            store(m, firstRe.data(), firstIm.data());
        } else {
            load(mr, secondRe.data(), secondIm.data());
            store(m, secondRe.data(), secondIm.data());
            store(mr, firstRe.data(), firstIm.data());
        }
    }
}

// The e^(-i) transform of 2^plan.log2Size points, unscaled unless `doScale`.
[[gnu::always_inline]] inline void kernel(float* re, float* im, const Plan& plan, float scale,
                                          bool doScale) {
    const unsigned log2Size = plan.log2Size;
    bool scaleNext = doScale;
    unsigned topLog = log2Size;
    std::size_t tops = 1;
    if (log2Size % 2 == 1) {
        const std::size_t half = std::size_t{1} << (log2Size - 1);
        if (scaleNext) {
            radix2Stage<true>(re, im, half, plan.radix2, scale);
        } else {
            radix2Stage<false>(re, im, half, plan.radix2, scale);
        }
        scaleNext = false;
        topLog = log2Size - 1;
        tops = 2;
    }
    const unsigned blockLog = std::min(topLog, kBlockLog);
    const std::size_t blocks = std::size_t{1} << (topLog - blockLog);
    for (std::size_t t = 0; t < tops; ++t) {
        float* topRe = re + (t << topLog);
        float* topIm = im + (t << topLog);
        // Depth first: before block b, run every larger stage whose sub-transform starts at b.
        for (std::size_t b = 0; b < blocks; ++b) {
            const std::size_t offset = b << blockLog;
            for (unsigned l = topLog; l > blockLog; l -= 2) {
                if ((offset & ((std::size_t{1} << l) - 1)) == 0) {
                    radix4Dispatch(topRe + offset, topIm + offset, l, plan, scale, scaleNext);
                }
            }
            transformBlock(topRe + offset, topIm + offset, blockLog, plan, scale, scaleNext);
        }
    }
    if (plan.swaps != nullptr) {
        const std::uint32_t* pairs = plan.swaps->data();
        const std::size_t count = plan.swaps->size();
        for (std::size_t p = 0; p < count; p += 2) {
            std::swap(re[pairs[p]], re[pairs[p + 1]]);
            std::swap(im[pairs[p]], im[pairs[p + 1]]);
        }
    } else {
        bitReverse(re, im, log2Size);
    }
}

void kernelPortable(float* re, float* im, const Plan& plan, float scale, bool doScale) {
    kernel(re, im, plan, scale, doScale);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define Z5_FFT_WIDE_KERNEL 1
[[gnu::target("avx2,fma")]] void kernelWide(float* re, float* im, const Plan& plan, float scale,
                                            bool doScale) {
    kernel(re, im, plan, scale, doScale);
}

bool cpuHasWideKernel() {
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has;
}
#endif

bool isValidSize(std::size_t n) {
    return n >= 1 && n <= kMaxFftSize && std::has_single_bit(n);
}

bool transform(std::span<float> re, std::span<float> im, std::size_t n, bool inverse,
               bool allowWide) {
    if (!isValidSize(n) || re.size() < n || im.size() < n) {
        return false;
    }
    const unsigned log2Size = static_cast<unsigned>(std::countr_zero(n));
    const Plan plan = makePlan(log2Size);
    // Swapping re and im turns the e^(-i) kernel into the e^(+i) transform.
    float* first = inverse ? re.data() : im.data();
    float* second = inverse ? im.data() : re.data();
    const float scale = inverse ? 1.0f : 1.0f / static_cast<float>(n); // exact: n = 2^k
#ifdef Z5_FFT_WIDE_KERNEL
    if (allowWide && cpuHasWideKernel()) {
        kernelWide(first, second, plan, scale, !inverse);
        return true;
    }
#else
    (void)allowWide;
#endif
    kernelPortable(first, second, plan, scale, !inverse);
    return true;
}

} // namespace

bool fft(std::span<float> re, std::span<float> im, std::size_t n, bool inverse) {
    return transform(re, im, n, inverse, true);
}

namespace detail {
bool fftPortable(std::span<float> re, std::span<float> im, std::size_t n, bool inverse) {
    return transform(re, im, n, inverse, false);
}
} // namespace detail

} // namespace z5::audio::dsp
