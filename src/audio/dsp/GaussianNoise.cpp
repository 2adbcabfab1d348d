#include "audio/dsp/GaussianNoise.h"

#include <array>
#include <cmath>
#include <cstdlib>

namespace z5::audio::dsp {

namespace {

// The ziggurat's tables for the standard normal density.
struct ZigguratTables {
    static constexpr double kTailStart = 3.442619855899; // r: where the base layer's tail begins
    static constexpr double kLayerArea = 9.91256303526217e-3;
    static constexpr double kTwo31 = 2147483648.0;

    std::array<std::int64_t, 128> k{}; // |hz| below k[i]: inside layer i's rectangle
    std::array<double, 128> w{};       // hz * w[i] is the candidate value
    std::array<double, 128> f{};       // density at the layers' edges

    ZigguratTables() {
        double d = kTailStart;
        double t = d;
        const double q = kLayerArea / std::exp(-0.5 * d * d);
        k[0] = static_cast<std::int64_t>(d / q * kTwo31);
        k[1] = 0;
        w[0] = q / kTwo31;
        w[127] = d / kTwo31;
        f[0] = 1.0;
        f[127] = std::exp(-0.5 * d * d);
        for (int i = 126; i >= 1; --i) {
            d = std::sqrt(-2.0 * std::log(kLayerArea / d + std::exp(-0.5 * d * d)));
            k[static_cast<std::size_t>(i + 1)] = static_cast<std::int64_t>(d / t * kTwo31);
            t = d;
            f[static_cast<std::size_t>(i)] = std::exp(-0.5 * d * d);
            w[static_cast<std::size_t>(i)] = d / kTwo31;
        }
    }
};

const ZigguratTables& tables() {
    static const ZigguratTables instance;
    return instance;
}

} // namespace

// The common case inline: a draw inside its layer's rectangle (about 99 %) is the value.
inline double GaussianNoise::draw() {
    const ZigguratTables& z = tables();
    const std::uint64_t bits = m_engine();
    const auto layer = static_cast<std::size_t>(bits & 127u);
    const auto hz = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 32));
    if (std::abs(static_cast<std::int64_t>(hz)) < z.k[layer]) {
        return hz * z.w[layer];
    }
    return drawOutside(layer, hz);
}

// A draw outside its rectangle: the base layer's tail, or the wedge beside the rectangle,
// accepted under the density; a rejected one starts over with the next draw.
double GaussianNoise::drawOutside(std::size_t layer, std::int32_t hz) {
    const ZigguratTables& z = tables();
    for (;;) {
        const double x = hz * z.w[layer];
        if (std::abs(static_cast<std::int64_t>(hz)) < z.k[layer]) {
            return x;
        }
        if (layer == 0) {
            return tail(hz > 0);
        }
        const double y = z.f[layer] + uniform() * (z.f[layer - 1] - z.f[layer]);
        if (y < std::exp(-0.5 * x * x)) {
            return x;
        }
        const std::uint64_t bits = m_engine();
        layer = static_cast<std::size_t>(bits & 127u);
        hz = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 32));
    }
}

double GaussianNoise::next() {
    return draw();
}

void GaussianNoise::addScaled(std::span<double> values, double scale) {
    for (double& v : values) {
        v += scale * draw();
    }
}

// Marsaglia's tail method beyond r.
double GaussianNoise::tail(bool positive) {
    constexpr double r = ZigguratTables::kTailStart;
    double x = 0.0, y = 0.0;
    do {
        x = -std::log(1.0 - uniform()) / r;
        y = -std::log(1.0 - uniform());
    } while (y + y < x * x);
    return positive ? r + x : -r - x;
}

// [0, 1) from the top 53 bits: defined by the engine alone.
double GaussianNoise::uniform() {
    return static_cast<double>(m_engine() >> 11) * 0x1.0p-53;
}

} // namespace z5::audio::dsp
