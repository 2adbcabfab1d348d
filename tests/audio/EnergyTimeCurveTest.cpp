#include "audio/dsp/EnergyTimeCurve.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <gtest/gtest.h>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace {

using z5::audio::dsp::energyTimeCurve;
using z5::audio::dsp::kEnergyTimeFloorDb;

TEST(EnergyTimeCurve, DecayingResonanceReadsAStraightLineOfItsDecayRate) {
    constexpr double fs = 48000.0;
    const struct {
        double tau;
        double hz;
    } cases[] = {{0.05, 1000.0}, {0.02, 2000.0}, {0.1, 5000.0}};
    for (const auto& c : cases) {
        // h = e^(-t/tau) sin(2 pi f0 t): its envelope falls 20 log10(e) / tau = 8.686 / tau dB/s.
        std::vector<double> h(static_cast<std::size_t>(8.0 * c.tau * fs));
        for (std::size_t i = 0; i < h.size(); ++i) {
            const double t = static_cast<double>(i) / fs;
            h[i] = std::exp(-t / c.tau) * std::sin(2.0 * std::numbers::pi * c.hz * t);
        }
        const std::vector<double> curve = energyTimeCurve(h);
        ASSERT_EQ(curve.size(), h.size());
        EXPECT_NEAR(*std::max_element(curve.begin(), curve.end()), 0.0, 1e-12);
        // Least-squares line over the decay from tau to 3 tau. The resonance's area, about
        // 1 / (2 pi f0), gives its Hilbert transform a tail of area / (pi t) that decays slower
        // than the envelope; up to 3 tau it stays below 1 % of it for these cases.
        const auto first = static_cast<std::size_t>(1.0 * c.tau * fs);
        const auto last = static_cast<std::size_t>(3.0 * c.tau * fs);
        double st = 0, sy = 0, stt = 0, sty = 0;
        const double count = static_cast<double>(last - first);
        for (std::size_t i = first; i < last; ++i) {
            const double t = static_cast<double>(i) / fs;
            st += t, sy += curve[i], stt += t * t, sty += t * curve[i];
        }
        const double slope = (count * sty - st * sy) / (count * stt - st * st);
        const double offset = (sy - slope * st) / count;
        const double expected = -20.0 * std::log10(std::numbers::e) / c.tau;
        EXPECT_NEAR(slope / expected, 1.0, 0.02) << c.tau;
        // Smooth: no dips where the oscillation crosses zero.
        double worst = 0.0;
        for (std::size_t i = first; i < last; ++i) {
            const double t = static_cast<double>(i) / fs;
            worst = std::max(worst, std::abs(curve[i] - (offset + slope * t)));
        }
        EXPECT_LT(worst, 0.2) << c.tau;
    }
}

TEST(EnergyTimeCurve, DeltaReadsZeroDecibelsAtItsIndex) {
    for (std::size_t index : {0u, 17u, 500u}) {
        std::vector<double> h(1000, 0.0);
        h[index] = -0.3;
        const std::vector<double> curve = energyTimeCurve(h);
        EXPECT_EQ(curve[index], 0.0) << index;
        EXPECT_EQ(std::max_element(curve.begin(), curve.end()) - curve.begin(),
                  static_cast<std::ptrdiff_t>(index));
    }
}

TEST(EnergyTimeCurve, SilenceSitsOnTheFloorAndAnEmptyResponseIsRejected) {
    const std::vector<double> silence(64, 0.0);
    for (double v : energyTimeCurve(silence)) {
        EXPECT_EQ(v, kEnergyTimeFloorDb);
    }
    EXPECT_THROW((void)energyTimeCurve({}), std::invalid_argument);
}

} // namespace
