#include "procedures/ImpulseSpectrum.h"

#include "audio/dsp/RealFft.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <numbers>

namespace z5::procedures {

namespace {

constexpr double kFadeShare = 0.2;  // of the window that fades out
constexpr double kFloorDb = -200.0; // a bin with nothing in it
constexpr std::size_t kMinimumPoints = 2;

GatedSpectrumResult refused(const std::string& why) {
    return {std::nullopt, why};
}

} // namespace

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
    const std::size_t points =
        std::bit_ceil(std::max({length, request.minimumPoints, kMinimumPoints}));
    if (points > audio::dsp::RealFft::kMaxSize) {
        return refused("The time window is too long");
    }
    const std::ptrdiff_t start = static_cast<std::ptrdiff_t>(request.peakIndex) - lead;
    const auto fade =
        static_cast<std::size_t>(std::lround(kFadeShare * static_cast<double>(length)));
    std::vector<double> window(points, 0.0);
    for (std::size_t i = 0; i < length; ++i) {
        const std::ptrdiff_t at = start + static_cast<std::ptrdiff_t>(i);
        if (at < 0 || at >= static_cast<std::ptrdiff_t>(y.size())) {
            continue;
        }
        double gain = 1.0;
        if (fade > 0 && i + fade >= length) {
            // Half a Hann window: 1 at the fade's start, 0 one step after the window's end.
            const double t =
                static_cast<double>(i + fade + 1 - length) / static_cast<double>(fade + 1);
            gain = 0.5 * (1.0 + std::cos(std::numbers::pi * t));
        }
        window[i] = gain * static_cast<double>(y[static_cast<std::size_t>(at)]) / request.unitPeak;
    }
    const audio::dsp::RealFft fft(points);
    std::vector<double> re(fft.bins());
    std::vector<double> im(fft.bins());
    fft.forward(window, re, im);

    GatedSpectrum s;
    s.sampleRate = rate;
    s.points = points;
    s.lowestValidHz = 1000.0 / request.lengthMs;
    for (std::size_t k = 1; k < fft.bins(); ++k) {
        const std::complex<double> h(re[k], im[k]);
        const double magnitude = std::abs(h);
        s.frequency.push_back(rate * static_cast<double>(k) / static_cast<double>(points));
        s.levelDb.push_back(magnitude > 0 ? std::max(20.0 * std::log10(magnitude), kFloorDb)
                                          : kFloorDb);
        s.phaseDeg.push_back(std::arg(h) * 180.0 / std::numbers::pi);
    }
    return {std::move(s), {}};
}

} // namespace z5::procedures
