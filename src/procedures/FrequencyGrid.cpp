#include "procedures/FrequencyGrid.h"

#include <algorithm>
#include <cmath>

namespace z5::procedures {

namespace {

double decadeBaseOf(std::uint32_t f) {
    if (f >= 10000) {
        return 10000.0;
    }
    if (f >= 1000) {
        return 1000.0;
    }
    if (f >= 100) {
        return 100.0;
    }
    return 10.0;
}

std::uint32_t roundedFrequency(double base, float exponent) {
    return static_cast<std::uint32_t>(std::nearbyint(base * std::pow(10.0, double(exponent))));
}

} // namespace

SteppedSineGrid::SteppedSineGrid(std::uint32_t fmin, std::uint32_t pointsPerDecade)
    : m_frequency(std::max(fmin, kLowestHz)), m_decadeBase(decadeBaseOf(m_frequency)),
      m_step(1.0f / static_cast<float>(std::max<std::uint32_t>(pointsPerDecade, 1))),
      m_exponent(static_cast<float>(std::log10(m_frequency / m_decadeBase)) + m_step) {}

std::uint32_t SteppedSineGrid::next() {
    std::uint32_t candidate = 0;
    do {
        // A step that reaches the end of the decade lands on its power of ten, so 100 Hz,
        // 1 kHz and 10 kHz are measured and no gap is twice as wide as the others. Half a step
        // of slack absorbs the single-precision sum of the steps.
        if (m_exponent >= 1.0f - m_step / 2.0f) {
            m_decadeBase *= 10.0;
            m_exponent = 0.0f;
        }
        candidate = roundedFrequency(m_decadeBase, m_exponent);
        m_exponent += m_step;
    } while (candidate <= m_frequency); // equal rounded neighbours are measured once
    m_frequency = candidate;
    return m_frequency;
}

std::vector<std::uint32_t> steppedSineFrequencies(std::uint32_t fmin, std::uint32_t fmax,
                                                  std::uint32_t pointsPerDecade) {
    SteppedSineGrid grid(fmin, pointsPerDecade);
    std::vector<std::uint32_t> frequencies{grid.current()};
    for (std::uint32_t f = grid.next(); f < fmax; f = grid.next()) {
        frequencies.push_back(f);
    }
    return frequencies;
}

} // namespace z5::procedures
