#include "audio/dsp/MaximumLengthSequence.h"

#include <stdexcept>
#include <string>

namespace z5::audio::dsp {

namespace {

std::vector<int> taps(int order) {
    switch (order) {
    case 12:
        return {12, 6, 4, 1};
    case 13:
        return {13, 4, 3, 1};
    case 14:
        return {14, 5, 3, 1};
    case 15:
        return {15, 14};
    case 16:
        return {16, 15, 13, 4};
    default:
        throw std::invalid_argument("MaximumLengthSequence: order " + std::to_string(order) +
                                    " is not in 12 .. 16");
    }
}

// In-place Walsh-Hadamard transform (Sylvester order, unscaled):
// X[a] = sum_b x[b] (-1)^popcount(a & b).
void hadamard(std::vector<double>& x) {
    for (std::size_t half = 1; half < x.size(); half *= 2) {
        for (std::size_t block = 0; block < x.size(); block += 2 * half) {
            for (std::size_t i = block; i < block + half; ++i) {
                const double a = x[i];
                const double b = x[i + half];
                x[i] = a + b;
                x[i + half] = a - b;
            }
        }
    }
}

} // namespace

MaximumLengthSequence::MaximumLengthSequence(int order) : m_order(order) {
    const std::vector<int> feedback = taps(order);
    const std::size_t n = (std::size_t{1} << order) - 1;
    // State at k: bit i is b[k + i]. The next state shifts right and brings in b[k + n].
    std::vector<std::uint8_t> bits(n);
    m_statePosition.resize(n);
    std::vector<std::uint32_t> instantOfState(n + 1, 0);
    std::uint32_t state = 1;
    for (std::size_t k = 0; k < n; ++k) {
        m_statePosition[k] = state;
        instantOfState[state] = static_cast<std::uint32_t>(k);
        bits[k] = static_cast<std::uint8_t>(state & 1u);
        std::uint32_t in = 0;
        for (int t : feedback) {
            in ^= (state >> (order - t)) & 1u;
        }
        state = (state >> 1) | (in << (order - 1));
    }
    m_values.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        m_values[k] = bits[k] != 0 ? -1.0 : 1.0;
    }
    // b[k - j] is the parity of (state at k) & u_j, with bit i of u_j = b[k_i - j] where the
    // state at k_i is the single bit i: so (-1)^b[k - j] is the Hadamard kernel at (u_j, state).
    m_responseSource.resize(n);
    for (std::size_t j = 0; j < n; ++j) {
        std::uint32_t source = 0;
        for (int i = 0; i < order; ++i) {
            const std::size_t instant = instantOfState[std::uint32_t{1} << i];
            source |= static_cast<std::uint32_t>(bits[(instant + n - j) % n]) << i;
        }
        m_responseSource[j] = source;
    }
}

std::vector<double> MaximumLengthSequence::impulseResponse(std::span<const double> period) const {
    const std::size_t n = length();
    if (period.size() != n) {
        throw std::invalid_argument("MaximumLengthSequence: the period holds " +
                                    std::to_string(period.size()) + " samples, not " +
                                    std::to_string(n));
    }
    std::vector<double> transform(n + 1, 0.0);
    for (std::size_t k = 0; k < n; ++k) {
        transform[m_statePosition[k]] = period[k];
    }
    hadamard(transform); // transform[0] = sum_k y[k]
    std::vector<double> response(n);
    const double scale = 1.0 / static_cast<double>(n + 1);
    for (std::size_t j = 0; j < n; ++j) {
        response[j] = (transform[m_responseSource[j]] - transform[0]) * scale;
    }
    return response;
}

} // namespace z5::audio::dsp
