#include "audio/dsp/MersenneTwister64.h"

#include "audio/dsp/CpuClones.h"

namespace z5::audio::dsp {

namespace {

constexpr std::size_t kShift = 156; // m: the word each new word mixes in
constexpr std::uint64_t kMatrix = 0xB5026F5AA96619E9ull;
constexpr std::uint64_t kUpper = 0xFFFFFFFF80000000ull; // the top 33 bits
constexpr std::uint64_t kLower = 0x000000007FFFFFFFull; // the low 31 bits

// A word from the top bits of `upper`, the low bits of `lower` and the word `mixed` in.
// Branch-free (the matrix applies when the combined word is odd), so the loops vectorise.
inline std::uint64_t next(std::uint64_t upper, std::uint64_t lower, std::uint64_t mixed) {
    const std::uint64_t y = (upper & kUpper) | (lower & kLower);
    return mixed ^ (y >> 1) ^ (kMatrix & (0 - (y & 1u)));
}

} // namespace

void MersenneTwister64::seed(std::uint64_t seed) {
    m_state[0] = seed;
    for (std::size_t i = 1; i < kWords; ++i) {
        const std::uint64_t previous = m_state[i - 1];
        m_state[i] = 6364136223846793005ull * (previous ^ (previous >> 62)) + i;
    }
    m_index = kWords;
}

// Word k from words k, k + 1 and k + m of the old state, taken modulo 312; the first 156 new
// words only read old ones, the next 155 read the first ones new (k + m - 312), so each part is
// one loop without dependencies between its iterations.
Z5_AVX2_CLONES void MersenneTwister64::twist() {
    std::uint64_t* s = m_state.data();
    for (std::size_t k = 0; k < kWords - kShift; ++k) {
        s[k] = next(s[k], s[k + 1], s[k + kShift]);
    }
    for (std::size_t k = kWords - kShift; k < kWords - 1; ++k) {
        s[k] = next(s[k], s[k + 1], s[k + kShift - kWords]);
    }
    s[kWords - 1] = next(s[kWords - 1], s[0], s[kShift - 1]);
    m_index = 0;
}

} // namespace z5::audio::dsp
