#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace z5::audio::dsp {

// The 64-bit Mersenne Twister MT19937-64: the same sequence as std::mt19937_64 for the same
// seed (the standard fixes the engine's parameters, and its 10000th value from the default
// seed 5489 is 9981545732273789042). Kept here because the library's engine renews its state
// one word at a time, which made it the larger part of a Gaussian value's cost; this one
// renews the 312 words in vector loops (AVX2 where the CPU has it, chosen at run time).
// Not thread-safe.
class MersenneTwister64 {
public:
    static constexpr std::uint64_t kDefaultSeed = 5489;

    explicit MersenneTwister64(std::uint64_t seed = kDefaultSeed) { this->seed(seed); }

    void seed(std::uint64_t seed);

    std::uint64_t operator()() {
        if (m_index == kWords) {
            twist();
        }
        return temper(m_state[m_index++]);
    }

private:
    static constexpr std::size_t kWords = 312;

    static std::uint64_t temper(std::uint64_t y) {
        y ^= (y >> 29) & 0x5555555555555555ull;
        y ^= (y << 17) & 0x71D67FFFEDA60000ull;
        y ^= (y << 37) & 0xFFF7EEE000000000ull;
        return y ^ (y >> 43);
    }
    void twist();

    std::array<std::uint64_t, kWords> m_state{};
    std::size_t m_index = kWords;
};

} // namespace z5::audio::dsp
