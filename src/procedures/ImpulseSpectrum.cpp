/*
 * Turns a stored impulse curve into a gated spectrum. gatedSpectrum checks the curve and the
 * window, then fillGatedWindow copies the window's samples, scaled to unit gain, with a half-Hann
 * fade over the last fifth. A real FFT of the next power-of-two length transforms it, and each bin
 * from 1 up gives a frequency, a level in dB from binLevelDb and a phase in degrees.
 */
#include "procedures/ImpulseSpectrum.h"

#include "audio/dsp/RealFft.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace z5::procedures {

namespace {

// Example: a 1000-sample window fades over its last 200 samples.
constexpr double kFadeShare = 0.2; // of the window that fades out
constexpr std::size_t kMinimumPoints = 2;

GatedSpectrumResult refused(const std::string& why) {
    return {std::nullopt, why};
}

} // namespace

void fillGatedWindow(std::span<const float> y, std::ptrdiff_t start, double unitPeak,
                     std::span<double> window) {
    const std::size_t length = window.size();
    const auto fade =
        static_cast<std::size_t>(std::lround(kFadeShare * static_cast<double>(length)));
    for (std::size_t i = 0; i < length; ++i) {
        const std::ptrdiff_t at = start + static_cast<std::ptrdiff_t>(i);
        // Samples outside the curve read as zero, so a lead reaching before the curve's start is
        // padded with silence.
        if (at < 0 || at >= static_cast<std::ptrdiff_t>(y.size())) {
            window[i] = 0.0;
            continue;
        }
        double gain = 1.0;
        if (fade > 0 && i + fade >= length) {
            // Half a Hann window: 1 at the fade's start, 0 one step after the window's end.
            const double t =
                static_cast<double>(i + fade + 1 - length) / static_cast<double>(fade + 1);
            gain = 0.5 * (1.0 + std::cos(std::numbers::pi * t));
        }
        window[i] = gain * static_cast<double>(y[static_cast<std::size_t>(at)]) / unitPeak;
    }
}

double binLevelDb(double re, double im) {
    // From the power, not |re + i im|: no square root per bin (a waterfall takes half a million
    // of them). Squares of the curve's sizes neither overflow nor, above the floor, underflow.
    const double power = re * re + im * im;
    return power > 0 ? std::max(10.0 * std::log10(power), kSpectrumFloorDb) : kSpectrumFloorDb;
}

GatedSpectrumResult gatedSpectrum(std::span<const float> xMs, std::span<const float> y,
                                  const GateRequest& request) {
    if (xMs.size() < 2 || y.size() != xMs.size()) {
        return refused("The impulse curve holds too few points");
    }
    const double stepMs = static_cast<double>(xMs[1]) - static_cast<double>(xMs[0]);
    if (!(stepMs > 0)) {
        return refused("The impulse curve has no time step");
    }
    if (!(request.leadMs >= 0)) {
        return refused("ton must not be negative");
    }
    if (!(request.lengthMs > request.leadMs)) {
        return refused("toff must lie after ton: the window would end before the impulse's peak");
    }
    if (!(request.unitPeak != 0) || request.peakIndex >= y.size()) {
        return refused("The impulse curve holds no impulse");
    }
    const double rate = 1000.0 / stepMs;
    const auto lead = static_cast<std::ptrdiff_t>(std::lround(request.leadMs / stepMs));
    const auto length = static_cast<std::size_t>(std::lround(request.lengthMs / stepMs));
    // Example: a 1000-sample window is transformed with 1024 points; only the first `length`
    // samples are filled, and the rest stay zero.
    const std::size_t points =
        std::bit_ceil(std::max({length, request.minimumPoints, kMinimumPoints}));
    if (points > audio::dsp::RealFft::kMaxSize) {
        return refused("The time window is too long");
    }
    // A negative start is allowed; fillGatedWindow zeroes the samples before the curve.
    const std::ptrdiff_t start = static_cast<std::ptrdiff_t>(request.peakIndex) - lead;
    std::vector<double> window(points, 0.0);
    fillGatedWindow(y, start, request.unitPeak, std::span<double>(window).first(length));
    const audio::dsp::RealFft fft(points);
    std::vector<double> re(fft.bins());
    std::vector<double> im(fft.bins());
    fft.forward(window, re, im);

    GatedSpectrum s;
    s.sampleRate = rate;
    s.points = points;
    // Example: a 5 ms window is valid from 200 Hz.
    s.lowestValidHz = 1000.0 / request.lengthMs;
    // Bin 0 (DC) is skipped, so every stored frequency is positive.
    for (std::size_t k = 1; k < fft.bins(); ++k) {
        s.frequency.push_back(rate * static_cast<double>(k) / static_cast<double>(points));
        s.levelDb.push_back(binLevelDb(re[k], im[k]));
        s.phaseDeg.push_back(std::atan2(im[k], re[k]) * 180.0 / std::numbers::pi);
    }
    return {std::move(s), {}};
}

} // namespace z5::procedures
