#include "procedures/ImpulseWavCurve.h"

#include <cmath>
#include <limits>

namespace z5::procedures {

namespace {
constexpr double kPercentOfFullScale = 100.0;
constexpr double kMsPerSecond = 1000.0;
} // namespace

std::optional<int> impulseCurveRate(std::span<const float> xMs) {
    if (xMs.size() < 2) {
        return std::nullopt;
    }
    const double span = static_cast<double>(xMs.back()) - static_cast<double>(xMs.front());
    if (!(span > 0.0)) {
        return std::nullopt;
    }
    // The whole span rather than the first step: a float x carries the step with 24 bits, the
    // span keeps the error of one point over all of them.
    const double rate = std::round(static_cast<double>(xMs.size() - 1) * kMsPerSecond / span);
    if (!(rate >= 1.0 && rate <= std::numeric_limits<int>::max())) {
        return std::nullopt;
    }
    return static_cast<int>(rate);
}

std::vector<float> impulseCurveSamples(std::span<const float> yPercent) {
    std::vector<float> samples(yPercent.size());
    for (std::size_t i = 0; i < yPercent.size(); ++i) {
        samples[i] = static_cast<float>(static_cast<double>(yPercent[i]) / kPercentOfFullScale);
    }
    return samples;
}

void impulseCurveFromSamples(std::span<const float> samples, int sampleRate, std::span<float> x,
                             std::span<float> y) {
    const double stepMs = kMsPerSecond / sampleRate;
    for (std::size_t i = 0; i < samples.size() && i < x.size() && i < y.size(); ++i) {
        x[i] = static_cast<float>(static_cast<double>(i) * stepMs);
        y[i] = static_cast<float>(static_cast<double>(samples[i]) * kPercentOfFullScale);
    }
}

} // namespace z5::procedures
