#pragma once

#include "audio/dsp/MersenneTwister64.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace z5::audio::dsp {

// Standard normal values (mean 0, variance 1) from the std::mt19937_64 sequence
// (MersenneTwister64), by Marsaglia and Tsang's ziggurat (128 layers; Marsaglia's method beyond
// the base layer's edge at 3.4426). One value per call in a fixed order, so a sequence depends on
// the seed alone, not on how it is drawn in blocks, and the same seed gives the same values on
// every platform with IEEE doubles (the engine is specified by the standard; no library
// distribution is involved).
//
// Cost: one 64-bit draw per value in about 99 % of cases; the layer comes from the draw's low
// 7 bits and the value from its high 32, so the two are independent. Not thread-safe.
class GaussianNoise {
public:
    explicit GaussianNoise(std::uint64_t seed = 1) : m_engine(seed) {}

    void seed(std::uint64_t seed) { m_engine.seed(seed); }

    double next();
    // values[i] += scale * next(), in order.
    void addScaled(std::span<double> values, double scale);

private:
    double draw();
    [[gnu::noinline]] double drawOutside(std::size_t layer, std::int32_t hz);
    double tail(bool positive);
    double uniform();

    MersenneTwister64 m_engine;
};

} // namespace z5::audio::dsp
