#pragma once

// The SIMD vocabulary of the FFT kernel, for FftKernel.cpp alone: that file compiles these
// templates once per instruction set, each forced inline into its entry points, so no vector
// crosses a real call (the reason it is built with -Wno-psabi). W is the number of lanes; W = 1
// is plain scalar code.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>
#include <utility>

namespace z5::audio::dsp::fftkernel {

template <typename T, int W> struct Simd {
    typedef T V __attribute__((vector_size(W * sizeof(T))));
    [[gnu::always_inline]] static V load(const T* p) {
        V v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    [[gnu::always_inline]] static void store(T* p, V v) { std::memcpy(p, &v, sizeof v); }
    [[gnu::always_inline]] static V splat(T x) { return V{} + x; }
};

template <typename T> struct Simd<T, 1> {
    using V = T;
    [[gnu::always_inline]] static V load(const T* p) { return *p; }
    [[gnu::always_inline]] static void store(T* p, V v) { *p = v; }
    [[gnu::always_inline]] static V splat(T x) { return x; }
};

template <typename T> struct Split {
    T* re;
    T* im;
    Split offset(std::size_t i) const { return {re + i, im + i}; }
};

template <class V> struct Cx {
    V re;
    V im;
};

template <typename T, int W>
[[gnu::always_inline]] inline Cx<typename Simd<T, W>::V> loadCx(Split<T> x, std::size_t i) {
    return {Simd<T, W>::load(x.re + i), Simd<T, W>::load(x.im + i)};
}

template <typename T, int W>
[[gnu::always_inline]] inline void storeCx(Split<T> y, std::size_t i,
                                           Cx<typename Simd<T, W>::V> v) {
    Simd<T, W>::store(y.re + i, v.re);
    Simd<T, W>::store(y.im + i, v.im);
}

template <class V> [[gnu::always_inline]] inline Cx<V> add(Cx<V> a, Cx<V> b) {
    return {a.re + b.re, a.im + b.im};
}
template <class V> [[gnu::always_inline]] inline Cx<V> sub(Cx<V> a, Cx<V> b) {
    return {a.re - b.re, a.im - b.im};
}
// x times (c - i s), i.e. by e^(-i angle) for c = cos, s = sin.
template <class V> [[gnu::always_inline]] inline Cx<V> rotate(Cx<V> x, V c, V s) {
    return {x.re * c + x.im * s, x.im * c - x.re * s};
}
template <class V> [[gnu::always_inline]] inline Cx<V> scaled(Cx<V> x, V factor) {
    return {x.re * factor, x.im * factor};
}

// --- Small DFTs ---------------------------------------------------------------------------

// x times e^(-2 pi i K / N), for the constant twiddles inside a small DFT: the quarter and
// eighth turns without multiplications where they can.
template <typename T, int K, int N, class V> [[gnu::always_inline]] inline Cx<V> rotateBy(Cx<V> x) {
    constexpr int k = K % N;
    if constexpr (k == 0) {
        return x;
    } else if constexpr (4 * k == N) {
        return {x.im, -x.re}; // -i
    } else if constexpr (8 * k == N) {
        const T h = static_cast<T>(std::numbers::sqrt2 / 2.0); // (1 - i) / sqrt 2
        return {(x.re + x.im) * h, (x.im - x.re) * h};
    } else if constexpr (8 * k == 3 * N) {
        const T h = static_cast<T>(std::numbers::sqrt2 / 2.0); // -(1 + i) / sqrt 2
        return {(x.im - x.re) * h, -(x.re + x.im) * h};
    } else {
        const double angle = 2.0 * std::numbers::pi * k / N;
        const V c = Simd<T, sizeof(V) / sizeof(T)>::splat(static_cast<T>(std::cos(angle)));
        const V sn = Simd<T, sizeof(V) / sizeof(T)>::splat(static_cast<T>(std::sin(angle)));
        return rotate(x, c, sn);
    }
}

// rows[j][k] times e^(-2 pi i j k / R).
template <typename T, int R, int J, class V, std::size_t N, std::size_t... K>
[[gnu::always_inline]] inline void rotateRow(std::array<Cx<V>, N>& row, std::index_sequence<K...>) {
    ((row[K] = rotateBy<T, J* static_cast<int>(K), R>(row[K])), ...);
}
template <typename T, int R, class V, std::size_t N, std::size_t M, std::size_t... J>
[[gnu::always_inline]] inline void rotateRows(std::array<std::array<Cx<V>, N>, M>& rows,
                                              std::index_sequence<J...>) {
    (rotateRow<T, R, static_cast<int>(J)>(rows[J], std::make_index_sequence<N>{}), ...);
}

// In place, e^(-i) direction, natural order. Radix 8 and 16 as two steps of smaller DFTs:
// x[j + A r] over r (A = R / B inputs each), rotated by e^(-2 pi i j k1 / R), then over j,
// giving X[k1 + B k2].
template <typename T, int R, class V>
[[gnu::always_inline]] inline void dft(std::array<Cx<V>, R>& x) {
    if constexpr (R == 2) {
        const Cx<V> a = x[0];
        x[0] = add(a, x[1]);
        x[1] = sub(a, x[1]);
    } else if constexpr (R == 4) {
        const Cx<V> t0 = add(x[0], x[2]);
        const Cx<V> t1 = sub(x[0], x[2]);
        const Cx<V> t2 = add(x[1], x[3]);
        const Cx<V> t3 = sub(x[1], x[3]);
        x[0] = add(t0, t2);
        x[1] = {t1.re + t3.im, t1.im - t3.re}; // t1 - i t3
        x[2] = sub(t0, t2);
        x[3] = {t1.re - t3.im, t1.im + t3.re}; // t1 + i t3
    } else {
        static_assert(R == 8 || R == 16);
        constexpr int kInner = R == 8 ? 2 : 4; // inputs of each first-step DFT
        constexpr int kOuter = R / kInner;     // first-step DFTs, inputs of each second-step one
        std::array<std::array<Cx<V>, kInner>, kOuter> first;
        for (int j = 0; j < kOuter; ++j) {
            for (int r = 0; r < kInner; ++r) {
                first[j][r] = x[j + kOuter * r];
            }
            dft<T, kInner>(first[j]);
        }
        rotateRows<T, R>(first, std::make_index_sequence<kOuter>{});
        for (int k1 = 0; k1 < kInner; ++k1) {
            std::array<Cx<V>, kOuter> second;
            for (int j = 0; j < kOuter; ++j) {
                second[j] = first[j][k1];
            }
            dft<T, kOuter>(second);
            for (int k2 = 0; k2 < kOuter; ++k2) {
                x[k1 + kInner * k2] = second[k2];
            }
        }
    }
}

// a0 b0 a1 b1 ... from the lower halves of a and b; zipHigh the same from the upper halves.
template <class V, std::size_t... I>
[[gnu::always_inline]] inline V zipLow(V a, V b, std::index_sequence<I...>) {
    constexpr std::size_t w = sizeof...(I);
    return __builtin_shufflevector(a, b, (I % 2 == 1 ? I / 2 + w : I / 2)...);
}
template <class V, std::size_t... I>
[[gnu::always_inline]] inline V zipHigh(V a, V b, std::index_sequence<I...>) {
    constexpr std::size_t w = sizeof...(I);
    return __builtin_shufflevector(a, b, (I % 2 == 1 ? w / 2 + I / 2 + w : w / 2 + I / 2)...);
}

// Transposes W vectors of W lanes in registers: afterwards v[j] holds lane j of every input.
// 128- and 256-bit vectors use the shuffles that stay inside 128-bit halves where they can
// (unpack, then 64-bit moves) and one exchange of halves at the end; 512-bit vectors, whose
// two-source permutes take one instruction, log2 W rounds of perfect shuffles.
template <int W, class V> [[gnu::always_inline]] inline void transposeSquare(std::array<V, W>& v) {
    if constexpr (sizeof(V) == 64) {
        constexpr auto lanes = std::make_index_sequence<W>{};
        for (int round = 1; round < W; round *= 2) {
            std::array<V, W> next;
            for (int k = 0; k < W / 2; ++k) {
                next[2 * k] = zipLow(v[k], v[k + W / 2], lanes);
                next[2 * k + 1] = zipHigh(v[k], v[k + W / 2], lanes);
            }
            v = next;
        }
    } else if constexpr (W == 2) {
        const V a = v[0];
        v[0] = __builtin_shufflevector(a, v[1], 0, 2);
        v[1] = __builtin_shufflevector(a, v[1], 1, 3);
    } else if constexpr (W == 4 && sizeof(V) == 16) {
        const V t0 = __builtin_shufflevector(v[0], v[1], 0, 4, 1, 5);
        const V t1 = __builtin_shufflevector(v[0], v[1], 2, 6, 3, 7);
        const V t2 = __builtin_shufflevector(v[2], v[3], 0, 4, 1, 5);
        const V t3 = __builtin_shufflevector(v[2], v[3], 2, 6, 3, 7);
        v[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
        v[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
        v[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
        v[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
    } else if constexpr (W == 4) {
        // Four doubles in two 128-bit halves.
        const V t0 = __builtin_shufflevector(v[0], v[1], 0, 4, 2, 6);
        const V t1 = __builtin_shufflevector(v[0], v[1], 1, 5, 3, 7);
        const V t2 = __builtin_shufflevector(v[2], v[3], 0, 4, 2, 6);
        const V t3 = __builtin_shufflevector(v[2], v[3], 1, 5, 3, 7);
        v[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
        v[1] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
        v[2] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
        v[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
    } else {
        static_assert(W == 8);
        std::array<V, 8> t;
        for (int i = 0; i < 4; ++i) {
            t[2 * i] = __builtin_shufflevector(v[2 * i], v[2 * i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
            t[2 * i + 1] =
                __builtin_shufflevector(v[2 * i], v[2 * i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
        }
        // u[j] holds lane j in its lower half and lane j + 4 in its upper half, for the inputs
        // 0..3 (j < 4) or 4..7 (j >= 4, lanes j - 4 and j).
        std::array<V, 8> u;
        for (int h = 0; h < 2; ++h) {
            const int o = 4 * h;
            u[o] = __builtin_shufflevector(t[o], t[o + 2], 0, 1, 8, 9, 4, 5, 12, 13);
            u[o + 1] = __builtin_shufflevector(t[o], t[o + 2], 2, 3, 10, 11, 6, 7, 14, 15);
            u[o + 2] = __builtin_shufflevector(t[o + 1], t[o + 3], 0, 1, 8, 9, 4, 5, 12, 13);
            u[o + 3] = __builtin_shufflevector(t[o + 1], t[o + 3], 2, 3, 10, 11, 6, 7, 14, 15);
        }
        for (int j = 0; j < 4; ++j) {
            v[j] = __builtin_shufflevector(u[j], u[j + 4], 0, 1, 2, 3, 8, 9, 10, 11);
            v[j + 4] = __builtin_shufflevector(u[j], u[j + 4], 4, 5, 6, 7, 12, 13, 14, 15);
        }
    }
}

// Writes the lanes of the R vectors v interleaved, out[l R + k] = v[k][l]: the rows in groups
// of W, each group transposed, the groups' columns side by side.
template <typename T, int W, int R, class V>
[[gnu::always_inline]] inline void storeInterleaved(const std::array<V, R>& v, T* out) {
    static_assert(R % W == 0);
    constexpr int kGroups = R / W;
    for (int g = 0; g < kGroups; ++g) {
        std::array<V, W> square;
        for (int i = 0; i < W; ++i) {
            square[i] = v[g * W + i];
        }
        transposeSquare<W>(square);
        for (int l = 0; l < W; ++l) {
            Simd<T, W>::store(out + (l * kGroups + g) * W, square[l]);
        }
    }
}

} // namespace z5::audio::dsp::fftkernel
