/*
 * Builds the Hilbert partner of h through a zero-padded real FFT, adds its square to h's for the
 * envelope power, and expresses that power in dB against its peak.
 */
#include "audio/dsp/EnergyTimeCurve.h"

#include "audio/dsp/RealFft.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>

namespace z5::audio::dsp {

std::vector<double> energyTimeCurve(std::span<const double> h) {
    // The 2^19 upper bound keeps 2 h.size() within RealFft's limit.
    if (h.empty() || h.size() > RealFft::kMaxSize / 2) {
        throw std::invalid_argument("energyTimeCurve: the response must hold 1 .. 2^20 samples");
    }
    // For example, 3 samples pad to bit_ceil(6) = 8.
    const RealFft fft(std::bit_ceil(2 * h.size()));
    std::vector<double> padded(fft.size(), 0.0);
    std::copy(h.begin(), h.end(), padded.begin());
    std::vector<double> re(fft.bins()), im(fft.bins());
    fft.forward(padded, re, im);
    // -i X[k]: (re, im) -> (im, -re); scaled by 1/size for the unscaled inverse.
    const double scale = 1.0 / static_cast<double>(fft.size());
    for (std::size_t k = 0; k < fft.bins(); ++k) {
        const double r = re[k];
        re[k] = im[k] * scale;
        im[k] = -r * scale;
    }
    re.front() = im.front() = re.back() = im.back() = 0.0;
    std::vector<double> hilbert(fft.size());
    fft.inverse(re, im, hilbert);

    std::vector<double> power(h.size());
    for (std::size_t t = 0; t < h.size(); ++t) {
        power[t] = h[t] * h[t] + hilbert[t] * hilbert[t];
    }
    const double peak = *std::max_element(power.begin(), power.end());
    // The ratio is of power, so 10 log10 gives the same dB as 20 log10 of the magnitude. A floor
    // of -200 dB is a power ratio of 1e-20.
    const double floorRatio = std::pow(10.0, kEnergyTimeFloorDb / 10.0);
    std::vector<double> curve(h.size(), kEnergyTimeFloorDb);
    // An all-zero h has zero peak power and returns the floor everywhere.
    if (peak <= 0.0) {
        return curve;
    }
    for (std::size_t t = 0; t < h.size(); ++t) {
        const double ratio = power[t] / peak;
        curve[t] = ratio > floorRatio ? 10.0 * std::log10(ratio) : kEnergyTimeFloorDb;
    }
    return curve;
}

} // namespace z5::audio::dsp
