#include "audio/dsp/FftKernel.h"

#include "audio/dsp/FftTwiddles.h"
#include "audio/dsp/FftVectors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <numbers>
#include <utility>
#include <vector>

namespace z5::audio::dsp::fftkernel {

namespace {

// Up to 2^kStockhamMaxLog points (1 MiB of data and scratch) the transform runs as Stockham
// stages between the data and one scratch array, all in the L2 cache. Larger transforms first
// split into blocks of 2^kBlockLog points (16 KiB, so a block and its scratch stay in the L1
// cache) by decimation-in-frequency stages in place.
constexpr unsigned kStockhamMaxLogFloat = 16;
constexpr unsigned kBlockLogFloat = 11;
constexpr unsigned kStockhamMaxLogDouble = 15;
constexpr unsigned kBlockLogDouble = 10;

// --- Scratch ------------------------------------------------------------------------------

template <typename T> Scratch<T>& threadScratch() {
    thread_local Scratch<T> scratch;
    return scratch;
}

// --- Stages -------------------------------------------------------------------------------
//
// A Stockham radix-R stage of len points at stride s (n = len s) reads the R values
// x[q + s (p + r len/R)], r < R, and writes their DFT, output k rotated by
// e^(-2 pi i k p / len), to y[q + s (R p + k)], for p < len/R and q < s. After stages of
// len = n, n/R1, n/(R1 R2) ... the result is in natural order.

// Stride s >= W: the vectors run along q.
template <typename T, int W, int R, bool kScale>
[[gnu::always_inline]] inline void stageAlongStride(Split<T> x, Split<T> y, std::size_t n,
                                                    std::size_t s, const T* tw, T scale) {
    using S = Simd<T, W>;
    using V = typename S::V;
    const std::size_t part = n / R;
    const std::size_t m = part / s;
    const V factor = S::splat(scale);
    for (std::size_t p = 0; p < m; ++p) {
        const Split<T> in = x.offset(s * p);
        const Split<T> out = y.offset(R * s * p);
        for (std::size_t q = 0; q < s; q += W) {
            std::array<Cx<V>, R> v;
            for (std::size_t r = 0; r < R; ++r) {
                v[r] = loadCx<T, W>(in, q + r * part);
                if constexpr (kScale) {
                    v[r] = scaled(v[r], factor);
                }
            }
            dft<T, R>(v);
            storeCx<T, W>(out, q, v[0]);
            for (std::size_t k = 1; k < R; ++k) {
                const V c = S::splat(tw[(2 * k - 2) * m + p]);
                const V sn = S::splat(tw[(2 * k - 1) * m + p]);
                storeCx<T, W>(out, q + k * s, rotate(v[k], c, sn));
            }
        }
    }
}

// Stride 1 (the first stage): the vectors run along p, and the R outputs of a vector are
// interleaved before they are stored as R W contiguous values.
template <typename T, int W, int R, bool kScale>
[[gnu::always_inline]] inline void stageAlongPositions(Split<T> x, Split<T> y, std::size_t n,
                                                       const T* tw, T scale) {
    using S = Simd<T, W>;
    using V = typename S::V;
    const std::size_t part = n / R; // also the length of each twiddle run
    const V factor = S::splat(scale);
    for (std::size_t i = 0; i < part; i += W) {
        std::array<Cx<V>, R> v;
        for (std::size_t r = 0; r < R; ++r) {
            v[r] = loadCx<T, W>(x, i + r * part);
            if constexpr (kScale) {
                v[r] = scaled(v[r], factor);
            }
        }
        dft<T, R>(v);
        std::array<V, R> re;
        std::array<V, R> im;
        re[0] = v[0].re;
        im[0] = v[0].im;
        for (std::size_t k = 1; k < R; ++k) {
            const Cx<V> rotated = rotate(v[k], S::load(tw + (2 * k - 2) * part + i),
                                         S::load(tw + (2 * k - 1) * part + i));
            re[k] = rotated.re;
            im[k] = rotated.im;
        }
        storeInterleaved<T, W, R>(re, y.re + R * i);
        storeInterleaved<T, W, R>(im, y.im + R * i);
    }
}

// The last stage (len = R, stride n/R): no twiddles, and each output lands where its inputs
// were, so x may be y.
template <typename T, int W, int R, bool kScale>
[[gnu::always_inline]] inline void stageLast(Split<T> x, Split<T> y, std::size_t n, T scale) {
    using S = Simd<T, W>;
    using V = typename S::V;
    const std::size_t s = n / R;
    const V factor = S::splat(scale);
    for (std::size_t q = 0; q < s; q += W) {
        std::array<Cx<V>, R> v;
        for (std::size_t r = 0; r < R; ++r) {
            v[r] = loadCx<T, W>(x, q + r * s);
            if constexpr (kScale) {
                v[r] = scaled(v[r], factor);
            }
        }
        dft<T, R>(v);
        for (std::size_t k = 0; k < R; ++k) {
            storeCx<T, W>(y, q + k * s, v[k]);
        }
    }
}

// In-place decimation in frequency of radix R (2 or 4) over len points: part k ends up
// holding the sequence whose DFT gives the frequencies R j + k.
template <typename T, int W, int R, bool kScale>
[[gnu::always_inline]] inline void splitStage(Split<T> x, std::size_t len, const T* tw, T scale) {
    using S = Simd<T, W>;
    using V = typename S::V;
    const std::size_t part = len / R;
    const V factor = S::splat(scale);
    for (std::size_t j = 0; j < part; j += W) {
        std::array<Cx<V>, R> v;
        for (std::size_t r = 0; r < R; ++r) {
            v[r] = loadCx<T, W>(x, j + r * part);
            if constexpr (kScale) {
                v[r] = scaled(v[r], factor);
            }
        }
        dft<T, R>(v);
        storeCx<T, W>(x, j, v[0]);
        for (std::size_t k = 1; k < R; ++k) {
            const V c = S::load(tw + (2 * k - 2) * part + j);
            const V sn = S::load(tw + (2 * k - 1) * part + j);
            storeCx<T, W>(x, j + k * part, rotate(v[k], c, sn));
        }
    }
}

// --- Transforms ---------------------------------------------------------------------------

// log2 of the radices of a Stockham transform of 2^log2n points: a first radix of
// 2^log2First when that is more than 8 (the vector stage along positions interleaves whole
// squares of W lanes), then as few stages as radices up to 2^maxLog2 allow, the larger first,
// none below 4 but a lone 2.
struct StagePlan {
    std::array<unsigned, kMaxLog2Size> log2Radix{};
    std::size_t count = 0;
};

StagePlan stagePlan(unsigned log2n, unsigned log2First, unsigned maxLog2) {
    StagePlan plan;
    unsigned rest = log2n;
    if (log2First > 3 && log2n >= log2First + 2) {
        plan.log2Radix[plan.count++] = log2First;
        rest -= log2First;
    }
    if (rest == 0) {
        return plan;
    }
    const unsigned stages = (rest + maxLog2 - 1) / maxLog2;
    for (unsigned i = 0; i < stages; ++i) {
        plan.log2Radix[plan.count++] = rest / stages + (i < rest % stages ? 1 : 0);
    }
    return plan;
}

// The first radix for vectors of W lanes, and the smallest transform they run: the first stage
// needs n / radix >= W (and so does every later one, whose radix is no larger).
constexpr unsigned log2FirstRadix(int w) {
    return w > 8 ? 4 : 3;
}
constexpr std::size_t smallestVectorSize(int w) {
    return (w > 8 ? 16 : 8) * static_cast<std::size_t>(w);
}

// Radices above 8 in the stages along the stride only with 32 vector registers (512-bit
// builds): a radix-16 butterfly holds 32 vectors.
template <typename T, int W> constexpr unsigned maxLog2Radix() {
    return W * sizeof(T) == 64 ? 4 : 3;
}

// One Stockham stage of radix 2^log2Radix over 2^log2Len points from x to y.
template <typename T, int W, bool kScale>
[[gnu::always_inline]] inline void stockhamStage(Split<T> x, Split<T> y, std::size_t n,
                                                 unsigned log2Len, unsigned log2Radix, T scale) {
    constexpr bool kSixteen = maxLog2Radix<T, W>() == 4;
    const std::size_t s = n >> log2Len;
    if (log2Len == log2Radix) {
        switch (log2Radix) {
        case 4:
            if constexpr (kSixteen) {
                stageLast<T, W, 16, kScale>(x, y, n, scale);
            }
            return;
        case 3:
            stageLast<T, W, 8, kScale>(x, y, n, scale);
            return;
        case 2:
            stageLast<T, W, 4, kScale>(x, y, n, scale);
            return;
        default:
            stageLast<T, W, 2, kScale>(x, y, n, scale);
            return;
        }
    }
    const T* tw = stageTwiddles<T>(log2Len, log2Radix);
    if (s >= static_cast<std::size_t>(W)) {
        switch (log2Radix) {
        case 4:
            if constexpr (kSixteen) {
                stageAlongStride<T, W, 16, kScale>(x, y, n, s, tw, scale);
            }
            return;
        case 3:
            stageAlongStride<T, W, 8, kScale>(x, y, n, s, tw, scale);
            return;
        default:
            stageAlongStride<T, W, 4, kScale>(x, y, n, s, tw, scale);
            return;
        }
    }
    // Only the first stage (s = 1), whose radix is a multiple of W.
    switch (log2Radix) {
    case 4:
        if constexpr (kSixteen) {
            stageAlongPositions<T, W, 16, kScale>(x, y, n, tw, scale);
        }
        return;
    case 3:
        if constexpr (W > 1 && W <= 8) {
            stageAlongPositions<T, W, 8, kScale>(x, y, n, tw, scale);
        }
        return;
    default:
        if constexpr (W > 1 && W <= 4) {
            stageAlongPositions<T, W, 4, kScale>(x, y, n, tw, scale);
        }
        return;
    }
}

// The whole transform of 2^log2n points from src to dst (which may be src) through tmp.
// Passes alternate so that the last one writes dst; when src is dst and the number of stages
// is odd, the last stage (which needs no second buffer) runs in place.
template <typename T, int W>
[[gnu::always_inline]] inline void stockham(Split<T> src, Split<T> dst, Split<T> tmp,
                                            unsigned log2n, T scale, bool scaleFirst) {
    const std::size_t n = std::size_t{1} << log2n;
    const StagePlan plan =
        stagePlan(log2n, W > 1 ? log2FirstRadix(W) : 3, W > 1 ? maxLog2Radix<T, W>() : 3);
    Split<T> from = src;
    unsigned log2Len = log2n;
    for (std::size_t i = 0; i < plan.count; ++i) {
        const std::size_t left = plan.count - i; // this stage and the ones after it
        Split<T> to = dst;
        if (src.re == dst.re) {
            const bool inPlaceLast = plan.count % 2 == 1 && left == 1;
            to = inPlaceLast || (i % 2 == 1) ? dst : tmp;
        } else if (left > 1) {
            to = (left - 1) % 2 == 1 ? tmp : dst;
        }
        if (i == 0 && scaleFirst) {
            stockhamStage<T, W, true>(from, to, n, log2Len, plan.log2Radix[i], scale);
        } else {
            stockhamStage<T, W, false>(from, to, n, log2Len, plan.log2Radix[i], scale);
        }
        log2Len -= plan.log2Radix[i];
        from = to;
    }
}

// Digit reversal in base 4 over `digits` digits.
std::size_t reverseBase4(std::size_t value, unsigned digits) {
    std::size_t result = 0;
    for (unsigned d = 0; d < digits; ++d) {
        result = (result << 2) | (value & 3u);
        value >>= 2;
    }
    return result;
}

// After the splitting stages (one of radix 2^log2First, then `fours` of radix 4), block b holds
// the frequencies k R + r (R the number of blocks) where r's digits are b's reversed: the first
// stage's part is b's most significant digit and r's least significant one. The block of r:
std::size_t blockOfResidue(std::size_t r, unsigned log2First, unsigned fours) {
    const std::size_t first = r & ((std::size_t{1} << log2First) - 1);
    return (first << (2 * fours)) + reverseBase4(r >> log2First, fours);
}

// dst[k R + r] = src[b B + k] for the R blocks b of B values, b = blockOfResidue(r): a
// transposition, through W x W tiles in registers (W rows of W values each way, so neither
// side is read or written with a power-of-two stride within a tile).
template <typename T, int W>
[[gnu::always_inline]] inline void gatherBlocks(Split<T> src, Split<T> dst, std::size_t blocks,
                                                std::size_t blockSize, unsigned log2First,
                                                unsigned fours) {
    using S = Simd<T, W>;
    using V = typename S::V;
    // The splitting stages leave at least 2 blocks of 2^kBlockLog values; vectors of W lanes
    // need W of them.
    if constexpr (W > 1) {
        if (blocks < static_cast<std::size_t>(W)) {
            gatherBlocks<T, 1>(src, dst, blocks, blockSize, log2First, fours);
            return;
        }
    }
    std::array<std::size_t, W> starts{};
    for (std::size_t r0 = 0; r0 < blocks; r0 += W) {
        for (std::size_t r = 0; r < W; ++r) {
            starts[r] = blockOfResidue(r0 + r, log2First, fours) * blockSize;
        }
        for (std::size_t k0 = 0; k0 < blockSize; k0 += W) {
            const std::array<std::pair<const T*, T*>, 2> parts{
                {{src.re, dst.re}, {src.im, dst.im}}};
            for (const auto& [from, to] : parts) {
                std::array<V, W> tile;
                for (std::size_t r = 0; r < W; ++r) {
                    tile[r] = S::load(from + starts[r] + k0);
                }
                if constexpr (W > 1) {
                    transposeSquare<W>(tile);
                }
                for (std::size_t k = 0; k < W; ++k) {
                    S::store(to + (k0 + k) * blocks + r0, tile[k]);
                }
            }
        }
    }
}

template <typename T, int W>
[[gnu::always_inline]] inline void transform(T* re, T* im, unsigned log2n, T scale) {
    const std::size_t n = std::size_t{1} << log2n;
    const bool scaleFirst = scale != T(1);
    const Split<T> data{re, im};
    if (n == 1) {
        re[0] *= scale;
        im[0] *= scale;
        return;
    }
    Scratch<T>& scratch = threadScratch<T>();
    // The scratch arrays start three cache lines apart from a power-of-two offset, so the re and
    // im streams of a pass do not all fall into the same cache sets.
    constexpr std::size_t kPad = 64 / sizeof(T) * 3;
    constexpr bool kFloat = sizeof(T) == 4;
    constexpr unsigned kStockhamMaxLog = kFloat ? kStockhamMaxLogFloat : kStockhamMaxLogDouble;
    constexpr unsigned kBlockLog = kFloat ? kBlockLogFloat : kBlockLogDouble;
    if (log2n <= kStockhamMaxLog) {
        T* memory = scratch.reserve(2 * n + kPad);
        stockham<T, W>(data, data, {memory, memory + n + kPad}, log2n, scale, scaleFirst);
        scratch.trim();
        return;
    }
    // Splitting stages down to blocks (radix 4, the first radix 2 when the levels are odd),
    // depth first: before block b, every splitting stage whose range starts at it. Then the
    // block's own stages into `whole`, and at the end all blocks back into natural order.
    const unsigned blockLog = kBlockLog;
    const std::size_t blockSize = std::size_t{1} << blockLog;
    const unsigned log2First = (log2n - blockLog) % 2 == 1 ? 1 : 2;
    const unsigned fours = (log2n - blockLog - log2First) / 2;
    const std::size_t blocks = n >> blockLog;
    T* memory = scratch.reserve(2 * (n + blockSize) + 3 * kPad);
    const Split<T> whole{memory, memory + n + kPad};
    const Split<T> block{memory + 2 * n + 2 * kPad, memory + 2 * n + blockSize + 3 * kPad};
    bool scaleNext = scaleFirst;
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t start = b << blockLog;
        for (unsigned l = log2n; l > blockLog;) {
            const unsigned log2Radix = l == log2n ? log2First : 2;
            if ((start & ((std::size_t{1} << l) - 1)) == 0) {
                const T* tw = stageTwiddles<T>(l, log2Radix);
                const Split<T> at = data.offset(start);
                const std::size_t len = std::size_t{1} << l;
                if (log2Radix == 1) {
                    if (scaleNext) {
                        splitStage<T, W, 2, true>(at, len, tw, scale);
                    } else {
                        splitStage<T, W, 2, false>(at, len, tw, scale);
                    }
                } else if (scaleNext) {
                    splitStage<T, W, 4, true>(at, len, tw, scale);
                } else {
                    splitStage<T, W, 4, false>(at, len, tw, scale);
                }
                scaleNext = false;
            }
            l -= log2Radix;
        }
        stockham<T, W>(data.offset(start), whole.offset(start), block, blockLog, T(1), false);
    }
    gatherBlocks<T, W>(whole, data, blocks, blockSize, log2First, fours);
    scratch.trim();
}

// The widest vectors that the size allows.
template <typename T, int W>
[[gnu::always_inline]] inline void dispatch(T* re, T* im, unsigned log2n, T scale) {
    if constexpr (W == 1) {
        transform<T, 1>(re, im, log2n, scale);
    } else {
        if ((std::size_t{1} << log2n) >= smallestVectorSize(W)) {
            transform<T, W>(re, im, log2n, scale);
        } else {
            dispatch<T, W / 2>(re, im, log2n, scale);
        }
    }
}

// --- Real input -----------------------------------------------------------------------------

template <typename T, int W, class V, std::size_t... I>
[[gnu::always_inline]] inline V reversed(V v, std::index_sequence<I...>) {
    return __builtin_shufflevector(v, v, (W - 1 - I)...);
}
template <typename T, int W, class V> [[gnu::always_inline]] inline V loadReversed(const T* p) {
    return reversed<T, W>(Simd<T, W>::load(p), std::make_index_sequence<W>{});
}
template <typename T, int W, class V> [[gnu::always_inline]] inline void storeReversed(T* p, V v) {
    Simd<T, W>::store(p, reversed<T, W>(v, std::make_index_sequence<W>{}));
}
// The even and the odd lanes of the 2W values a, b.
template <class V, std::size_t... I>
[[gnu::always_inline]] inline V evenLanes(V a, V b, std::index_sequence<I...>) {
    return __builtin_shufflevector(a, b, (2 * I)...);
}
template <class V, std::size_t... I>
[[gnu::always_inline]] inline V oddLanes(V a, V b, std::index_sequence<I...>) {
    return __builtin_shufflevector(a, b, (2 * I + 1)...);
}

// re[m] = x[2m], im[m] = x[2m + 1] for m < h; and back.
template <int W>
[[gnu::always_inline]] inline void deinterleave(const double* x, double* re, double* im,
                                                std::size_t h) {
    using S = Simd<double, W>;
    std::size_t m = 0;
    if constexpr (W > 1) {
        constexpr auto lanes = std::make_index_sequence<W>{};
        for (; m + W <= h; m += W) {
            const typename S::V a = S::load(x + 2 * m);
            const typename S::V b = S::load(x + 2 * m + W);
            S::store(re + m, evenLanes(a, b, lanes));
            S::store(im + m, oddLanes(a, b, lanes));
        }
    }
    for (; m < h; ++m) {
        re[m] = x[2 * m];
        im[m] = x[2 * m + 1];
    }
}

template <int W>
[[gnu::always_inline]] inline void interleave(const double* re, const double* im, double* x,
                                              std::size_t h) {
    using S = Simd<double, W>;
    std::size_t m = 0;
    if constexpr (W > 1) {
        constexpr auto lanes = std::make_index_sequence<W>{};
        for (; m + W <= h; m += W) {
            const typename S::V a = S::load(re + m);
            const typename S::V b = S::load(im + m);
            S::store(x + 2 * m, zipLow(a, b, lanes));
            S::store(x + 2 * m + W, zipHigh(a, b, lanes));
        }
    }
    for (; m < h; ++m) {
        x[2 * m] = re[m];
        x[2 * m + 1] = im[m];
    }
}

// Bins k and h - k of the real spectrum from the half-size spectrum Z: with E = (Z[k] +
// conj Z[h-k]) / 2 (the even samples' spectrum) and iO = (Z[k] - conj Z[h-k]) / 2 (i times the
// odd ones'), X[k] = E + W^k O and X[h-k] = conj(E - W^k O), W = e^(-2 pi i / n). Vectors of
// k < h/2 pair with reversed vectors of h - k > h/2; the rest, and k = h/2, one by one.
template <int W>
[[gnu::always_inline]] inline void splitSpectrum(double* re, double* im, std::size_t h,
                                                 QuarterWave w) {
    using S = Simd<double, W>;
    using V = typename S::V;
    const double z0r = re[0];
    const double z0i = im[0];
    re[0] = z0r + z0i;
    im[0] = 0.0;
    re[h] = z0r - z0i;
    im[h] = 0.0;
    const V half = S::splat(0.5);
    std::size_t k = 1;
    for (; W > 1 && k + W <= h / 2; k += W) {
        const std::size_t mirror = h - k - (W - 1);
        const V ar = S::load(re + k), ai = S::load(im + k);
        const V br = loadReversed<double, W, V>(re + mirror);
        const V bi = -loadReversed<double, W, V>(im + mirror);
        const V er = half * (ar + br), ei = half * (ai + bi);
        const V dr = half * (ar - br), di = half * (ai - bi);
        const V c = S::load(w.cos + k), sn = S::load(w.sin + k);
        const V tr = c * di - sn * dr;
        const V ti = -c * dr - sn * di;
        S::store(re + k, er + tr);
        S::store(im + k, ei + ti);
        storeReversed<double, W>(re + mirror, er - tr);
        storeReversed<double, W>(im + mirror, ti - ei);
    }
    for (; k <= h / 2; ++k) {
        const double ar = re[k], ai = im[k];
        const double br = re[h - k], bi = -im[h - k];
        const double er = 0.5 * (ar + br), ei = 0.5 * (ai + bi);
        const double dr = 0.5 * (ar - br), di = 0.5 * (ai - bi);
        const double c = w.cos[k], sn = w.sin[k];
        const double tr = c * di - sn * dr;
        const double ti = -c * dr - sn * di;
        re[k] = er + tr;
        im[k] = ei + ti;
        re[h - k] = er - tr;
        im[h - k] = ti - ei;
    }
}

// The steps of splitSpectrum backwards, scaled by 2 so that the half-size inverse ends at
// n x the sequence: Z[k] = S + i U, Z[h-k] = conj(S) + i conj(U) with S = X[k] + conj X[h-k],
// U = (X[k] - conj X[h-k]) conj(W^k).
template <int W>
[[gnu::always_inline]] inline void joinSpectrum(double* re, double* im, std::size_t h,
                                                QuarterWave w) {
    using S = Simd<double, W>;
    using V = typename S::V;
    const double x0 = re[0];
    const double xh = re[h];
    re[0] = x0 + xh;
    im[0] = x0 - xh;
    std::size_t k = 1;
    for (; W > 1 && k + W <= h / 2; k += W) {
        const std::size_t mirror = h - k - (W - 1);
        const V ar = S::load(re + k), ai = S::load(im + k);
        const V br = loadReversed<double, W, V>(re + mirror);
        const V bi = -loadReversed<double, W, V>(im + mirror);
        const V sr = ar + br, si = ai + bi;
        const V dr = ar - br, di = ai - bi;
        const V c = S::load(w.cos + k), sn = S::load(w.sin + k);
        const V ur = dr * c - di * sn;
        const V ui = dr * sn + di * c;
        storeReversed<double, W>(re + mirror, sr + ui);
        storeReversed<double, W>(im + mirror, ur - si);
        S::store(re + k, sr - ui);
        S::store(im + k, si + ur);
    }
    for (; k <= h / 2; ++k) {
        const double ar = re[k], ai = im[k];
        const double br = re[h - k], bi = -im[h - k];
        const double sr = ar + br, si = ai + bi;
        const double dr = ar - br, di = ai - bi;
        const double c = w.cos[k], sn = w.sin[k];
        const double ur = dr * c - di * sn;
        const double ui = dr * sn + di * c;
        re[h - k] = sr + ui;
        im[h - k] = ur - si;
        re[k] = sr - ui;
        im[k] = si + ur;
    }
}

// --- Builds -------------------------------------------------------------------------------

// What a build runs, at its vector width in bytes.
template <typename T> struct ComplexForward {
    using Value = T;
    T* re;
    T* im;
    unsigned log2n;
    T scale;
    template <int kBytes> [[gnu::always_inline]] void run() const {
        dispatch<T, kBytes / static_cast<int>(sizeof(T))>(re, im, log2n, scale);
    }
};

struct RealForward {
    using Value = double;
    const double* samples;
    double* re;
    double* im;
    unsigned log2n;
    template <int kBytes> [[gnu::always_inline]] void run() const {
        constexpr int kLanes = kBytes / 8;
        const std::size_t h = std::size_t{1} << (log2n - 1);
        deinterleave<kLanes>(samples, re, im, h);
        dispatch<double, kLanes>(re, im, log2n - 1, 1.0);
        splitSpectrum<kLanes>(re, im, h, quarterWave(log2n));
    }
};

struct RealInverse {
    using Value = double;
    double* re;
    double* im;
    double* samples;
    unsigned log2n;
    template <int kBytes> [[gnu::always_inline]] void run() const {
        constexpr int kLanes = kBytes / 8;
        const std::size_t h = std::size_t{1} << (log2n - 1);
        joinSpectrum<kLanes>(re, im, h, quarterWave(log2n));
        // The e^(+i) transform is the e^(-i) one with re and im exchanged.
        dispatch<double, kLanes>(im, re, log2n - 1, 1.0);
        interleave<kLanes>(re, im, samples, h);
    }
};

// One build per instruction set: 128-bit vectors everywhere, 256-bit with AVX2 and FMA,
// 512-bit with AVX-512.
template <class Op> void runPortable(const Op& op) {
    op.template run<16>();
}

#if defined(__x86_64__) && defined(__GNUC__)
#define Z5_FFT_WIDE_KERNELS 1
// Clears the upper halves of the vector registers before returning to code built for SSE:
// left dirty, they make every later SSE instruction (libm's sin and cos, complex division in
// libgcc) several times slower until the next clear. GCC's own vzeroupper does not cover every
// exit of these large functions.
[[gnu::target("avx"), gnu::always_inline]] inline void leaveVectorState() {
    __builtin_ia32_vzeroupper();
}

template <class Op> [[gnu::target("avx2,fma")]] void runWide(const Op& op) {
    op.template run<32>();
    leaveVectorState();
}
template <class Op>
[[gnu::target("avx512f,avx512dq,avx512vl,avx512bw,avx2,fma")]] void runWidest(const Op& op) {
    op.template run<64>();
    leaveVectorState();
}

// The widest build this CPU runs.
Build bestBuild() {
    static const Build best = [] {
        const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
        if (avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw")) {
            return Build::Avx512;
        }
        return avx2 ? Build::Avx2 : Build::Portable;
    }();
    return best;
}
#else
Build bestBuild() {
    return Build::Portable;
}
#endif

template <class Op> void runWith(Build build, const Op& op) {
    switch (build) {
#ifdef Z5_FFT_WIDE_KERNELS
    case Build::Avx512:
        runWidest(op);
        return;
    case Build::Avx2:
        runWide(op);
        return;
#endif
    default:
        runPortable(op);
    }
}

} // namespace

bool available(Build build) {
    // The builds are ordered: a CPU that runs one runs the narrower ones.
    return static_cast<int>(build) <= static_cast<int>(bestBuild());
}

template <typename T> void forwardWith(Build build, T* re, T* im, unsigned log2Size, T scale) {
    runWith(build, ComplexForward<T>{re, im, log2Size, scale});
}

template <typename T> void forward(T* re, T* im, unsigned log2Size, T scale) {
    runWith(bestBuild(), ComplexForward<T>{re, im, log2Size, scale});
}

template void forward<float>(float*, float*, unsigned, float);
template void forward<double>(double*, double*, unsigned, double);
template void forwardWith<float>(Build, float*, float*, unsigned, float);
template void forwardWith<double>(Build, double*, double*, unsigned, double);

void realForward(const double* samples, double* re, double* im, unsigned log2Size) {
    runWith(bestBuild(), RealForward{samples, re, im, log2Size});
}

void realInverse(double* re, double* im, double* samples, unsigned log2Size) {
    runWith(bestBuild(), RealInverse{re, im, samples, log2Size});
}

} // namespace z5::audio::dsp::fftkernel
