#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace z5::audio::dsp {

// A maximum-length sequence of order n (12 .. 16): N = 2^n - 1 values of +1 or -1, and the
// circular impulse response of a system from one steady-state period of its response to the
// sequence played periodically.
//
// The bits come from a Fibonacci shift register: b[k + n] = xor of b[k + n - t] over the taps t
// of the primitive polynomial x^n + sum x^(n - t) ... + 1 of the order:
//   12: 12, 6, 4, 1    13: 13, 4, 3, 1    14: 14, 5, 3, 1    15: 15, 14    16: 16, 15, 13, 4
// started from b[0 .. n-1] = 1, 0, ..., 0. Value k is (-1)^b[k]: +1 for a 0 bit, -1 for a 1
// bit; the values sum to -1 and their circular autocorrelation is N at lag 0 and -1 elsewhere.
//
// Deconvolution: a steady-state period y[k] = sum_i h[i] v[(k - i) mod N] (k counted from a
// multiple of N samples after the first value was played) gives
//   h[j] = (sum_k y[k] v[(k - j) mod N] - sum_k y[k]) / (N + 1),
// exact for any h of up to N samples (longer ones fold onto the period). The correlation runs
// as one fast Hadamard transform of N + 1 points between two permutations: y[k] goes to the
// position of the register's state at k, and h[j] is read from the position whose bits are
// b[(k_i - j) mod N], k_i being the instant the state is the single bit i.
class MaximumLengthSequence {
public:
    static constexpr int kMinOrder = 12;
    static constexpr int kMaxOrder = 16;

    // Throws std::invalid_argument for an order outside 12 .. 16.
    explicit MaximumLengthSequence(int order);

    int order() const { return m_order; }
    std::size_t length() const { return m_values.size(); }
    const std::vector<double>& values() const { return m_values; }

    // `period`: length() samples, else std::invalid_argument. Returns length() samples.
    std::vector<double> impulseResponse(std::span<const double> period) const;

private:
    int m_order;
    std::vector<double> m_values;
    std::vector<std::uint32_t> m_statePosition;  // k -> the register's state at k
    std::vector<std::uint32_t> m_responseSource; // j -> where the transform holds h[j]
};

} // namespace z5::audio::dsp
