#pragma once

#include <cstdint>
#include <vector>

namespace z5::procedures {

// The logarithmic frequency grid of a stepped-sine sweep, `pointsPerDecade` steps per decade.
// The first decade is anchored at the start frequency, every later one at its power of ten,
// which is measured itself (100 Hz, 1 kHz, 10 kHz). Frequencies are whole Hz; a step that
// rounds to the frequency before it is skipped. The exponent is kept in single
// precision, so the grid is the same on every machine.
class SteppedSineGrid {
public:
    static constexpr std::uint32_t kLowestHz = 10;

    // Starts at `fmin` Hz (raised to 10 Hz).
    SteppedSineGrid(std::uint32_t fmin, std::uint32_t pointsPerDecade);

    std::uint32_t current() const { return m_frequency; }
    // Moves to the next frequency of the grid and returns it.
    std::uint32_t next();

private:
    std::uint32_t m_frequency;
    double m_decadeBase; // 10, 100, 1000 or 10000 Hz
    float m_step;        // 1 / points per decade
    float m_exponent;    // of the next point, relative to the decade base
};

// Every frequency of the grid from `fmin` while below `fmax` (the first one always).
std::vector<std::uint32_t> steppedSineFrequencies(std::uint32_t fmin, std::uint32_t fmax,
                                                  std::uint32_t pointsPerDecade);

} // namespace z5::procedures
