#include "audio/ToneAnalysis.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace z5::audio {

namespace {

constexpr double kToneThreshold = 0.5;     // of the peak: where the tone counts as present
constexpr double kSettleFraction = 0.5;    // of the tone span, left to the device to settle
constexpr double kSmallDigits = 10.0;      // a sample below this is near-silent
constexpr std::size_t kDropoutRun = 20;    // near-silent samples in a row that make a dropout
constexpr double kCrossingAllowance = 1.5; // times the run a zero crossing itself gives

// Whole periods between begin and end, aligned at end; the span itself when it holds none.
SampleWindow alignedAtEnd(std::size_t begin, std::size_t end, double period) {
    if (end <= begin || !(period > 0.0)) {
        return {begin, std::max(begin, end)};
    }
    const double periods = std::floor(static_cast<double>(end - begin) / period);
    if (periods < 1.0) {
        return {begin, end};
    }
    const auto length = static_cast<std::size_t>(std::nearbyint(periods * period));
    return {end - std::min(length, end - begin), end};
}

} // namespace

SampleWindow steadyToneWindow(std::span<const float> reference, double period) {
    const std::size_t n = reference.size();
    float peak = 0.0f;
    for (const float s : reference) {
        peak = std::max(peak, std::abs(s));
    }
    if (peak <= 0.0f) {
        return {0, n};
    }
    const float threshold = static_cast<float>(kToneThreshold) * peak;
    std::size_t on = 0;
    while (on < n && std::abs(reference[on]) < threshold) {
        ++on;
    }
    std::size_t off = n;
    while (off > on && std::abs(reference[off - 1]) < threshold) {
        --off;
    }
    const auto settled =
        on + static_cast<std::size_t>(kSettleFraction * static_cast<double>(off - on));
    const SampleWindow steady = alignedAtEnd(settled, off, period);
    return steady.size() >= period ? steady : alignedAtEnd(on, off, period);
}

std::complex<double> toneAmplitude(std::span<const float> x, SampleWindow window, double period) {
    const std::size_t end = std::min(window.end, x.size());
    if (end <= window.begin || !(period > 0.0)) {
        return {};
    }
    // The phasor is advanced by multiplication and renormalised now and then, so the sum costs
    // no sine per sample and does not drift over a million samples.
    const std::complex<double> step = std::polar(1.0, -2.0 * std::numbers::pi / period);
    std::complex<double> rotation =
        std::polar(1.0, -2.0 * std::numbers::pi *
                            std::fmod(static_cast<double>(window.begin), period) / period);
    std::complex<double> sum = 0.0;
    for (std::size_t i = window.begin; i < end; ++i) {
        sum += static_cast<double>(x[i]) * rotation;
        rotation *= step;
        if ((i & 1023u) == 0) {
            rotation /= std::abs(rotation);
        }
    }
    return 2.0 * sum / static_cast<double>(end - window.begin);
}

double windowRms(std::span<const float> x, SampleWindow window) {
    const std::size_t end = std::min(window.end, x.size());
    if (end <= window.begin) {
        return 0.0;
    }
    double sum = 0.0;
    for (std::size_t i = window.begin; i < end; ++i) {
        sum += static_cast<double>(x[i]) * x[i];
    }
    return std::sqrt(sum / static_cast<double>(end - window.begin));
}

bool hasDropout(std::span<const float> x, SampleWindow window, double period) {
    const std::size_t end = std::min(window.end, x.size());
    double allowed = static_cast<double>(kDropoutRun);
    if (period > 0.0) {
        float peak = 0.0f;
        for (std::size_t i = window.begin; i < end; ++i) {
            peak = std::max(peak, std::abs(x[i]));
        }
        if (peak < 2.0 * kSmallDigits) {
            return false;
        }
        // Around a zero crossing |A·sin| stays below the threshold for 2·asin(10/A) radians.
        const double crossing =
            2.0 * std::asin(kSmallDigits / peak) * period / (2.0 * std::numbers::pi);
        allowed = std::max(allowed, kCrossingAllowance * crossing + 2.0);
    }
    std::size_t run = 0;
    for (std::size_t i = window.begin; i < end; ++i) {
        run = std::abs(x[i]) < kSmallDigits ? run + 1 : 0;
        if (static_cast<double>(run) > allowed) {
            return true;
        }
    }
    return false;
}

} // namespace z5::audio
