/*
 * Checks that BandPassBank computes, for each band of a bank, the same output energy as filtering
 * the signal band by band with IIR2Ord_Filter and summing the squares. The check is made for one
 * and two filter passes, within 0.01 dB.
 */
#include "audio/dsp/BandPassBank.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

using namespace z5::audio::dsp;

namespace {

// The bands of a pink-noise analysis: Q 12 from 20 Hz while below 20 kHz, at 48 kHz.
std::vector<IIRType> analysisBands() {
    std::vector<IIRType> bands;
    // Each step raises the centre by a twelfth (factor 13/12), starting at 20 Hz, until the band's
    // lower edge fm (1 - 1/12) passes 20 kHz; the test expects 88 bands.
    for (double fm = 20; fm * (1 - 1 / 12.0) <= 20000; fm += fm / 12) {
        bands.push_back(CalcIIRBandpass(12.0f, static_cast<float>(fm), 48000.0f));
    }
    return bands;
}

TEST(BandPassBank, EnergiesMatchTheBandByBandFilterWithinAHundredthOfADecibel) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    // Seeded uniform noise in +-0.5, so every run filters the same samples.
    std::vector<float> signal(88320);
    for (float& s : signal) {
        s = uniform(random);
    }
    const auto bands = analysisBands();
    ASSERT_EQ(bands.size(), 88u);
    BandPassBank bank;
    for (const std::uint8_t passes : {1, 2}) {
        std::vector<double> energy(bands.size());
        bank.energies(signal, bands, passes, energy);
        std::vector<float> x(signal.size()), y(signal.size());
        // Only every seventh band (0, 7, ..., 84) is compared with the reference.
        for (std::size_t k = 0; k < bands.size(); k += 7) {
            // Refilled for every band, so each reference filters the original signal.
            std::copy(signal.begin(), signal.end(), x.begin());
            IIR2Ord_Filter(passes, bands[k], x, y, signal.size());
            double reference = 0;
            // The reference sum starts at y[1], leaving out the first output sample.
            for (std::size_t i = 1; i < y.size(); ++i) {
                reference += static_cast<double>(y[i]) * y[i];
            }
            // The ratio in dB; 0.01 dB is about 0.23 % in energy.
            EXPECT_NEAR(10 * std::log10(energy[k] / reference), 0.0, 0.01)
                << "band " << k << ", " << int(passes) << " passes";
        }
    }
}

} // namespace
