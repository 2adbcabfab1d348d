/*
 * Turns a sampled impulse curve into a waterfall of spectra. computeWaterfall first refuses
 * unusable input, then derives the sample rate and the window length from the curve's time step,
 * and picks the slice count, slice step and FFT size within fixed bounds, recording each
 * adjustment in the waterfall's notice. Each slice transforms the gated window from a later
 * offset, zero-padded, and keeps the bins above DC up to the upper frequency. Levels are stored
 * relative to slice 0's level at the reference frequency, never below the spectrum floor, and any
 * refusal leaves its reason in `error`.
 */
#include "procedures/Waterfall.h"

#include "audio/dsp/RealFft.h"
#include "procedures/ImpulseSpectrum.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace z5::procedures {

namespace {

constexpr int kLeastFftExponent = 8; // 256 points
constexpr int kMostFftExponent = 12; // 4096 points
constexpr int kMostStepSamples = 20;
constexpr double kFadeInMs = 0.1;     // of every slice after the first
constexpr double kSlicesPerHz = 1e-3; // one slice per millisecond's worth of samples

std::optional<Waterfall> refused(std::string& error, const char* why) {
    error = why;
    return std::nullopt;
}

void addNotice(std::string& notice, const std::string& text) {
    // Joins notices with ", ", so two adjustments read as "a, b".
    notice += (notice.empty() ? "" : ", ") + text;
}

// Half a Hann window rising over `fade` samples: 0 one step before the first, 1 one step
// after the last.
double fadeInGain(std::size_t i, std::size_t fade) {
    // With fade=5, i=0 gives t=1/6 and a gain of about 0.067, and i=4 gives t=5/6 and about 0.933;
    // the ends 0 and 1 fall just outside the faded samples.
    const double t = static_cast<double>(i + 1) / static_cast<double>(fade + 1);
    return 0.5 * (1.0 - std::cos(std::numbers::pi * t));
}

// Slice 0's level at `hz`, linear in dB between the bins around it; 0 when it lies outside
// them or either bin is empty.
double referenceLevel(std::span<const float> frequencies, std::span<const double> levels,
                      double hz) {
    // The negated test also returns 0 for a NaN frequency.
    if (!(hz >= frequencies.front() && hz <= frequencies.back())) {
        return 0.0;
    }
    const auto above = std::lower_bound(frequencies.begin(), frequencies.end(), hz);
    const auto k = static_cast<std::size_t>(above - frequencies.begin());
    const std::size_t below = k > 0 ? k - 1 : 0;
    const double lower = levels[below];
    const double upper = levels[k];
    // A bin at the floor carries no level, and interpolating from it would give a false reference.
    if (lower <= kSpectrumFloorDb || upper <= kSpectrumFloorDb) {
        return 0.0;
    }
    // k equals below only when hz equals the first bin, since lower_bound then returns the start.
    if (k == below) {
        return upper;
    }
    // Example: bins at 46.875 and 93.75 Hz holding -10 and -4 dB give -7 dB at 70.3125 Hz.
    const double share = (hz - frequencies[below]) / (frequencies[k] - frequencies[below]);
    return lower + share * (upper - lower);
}

} // namespace

std::optional<Waterfall> computeWaterfall(std::span<const float> xMs, std::span<const float> y,
                                          const WaterfallRequest& request, std::string& error) {
    if (y.size() < kLeastWaterfallPoints || xMs.size() != y.size()) {
        return refused(error, "Selected channel without data");
    }
    const double stepMs = static_cast<double>(xMs[1]) - static_cast<double>(xMs[0]);
    // The negated test refuses a NaN step as well as repeated or falling times.
    if (!(stepMs > 0)) {
        return refused(error, "The impulse curve has no time step");
    }
    if (!(request.leadMs >= 0)) {
        return refused(error, "ton must not be negative");
    }
    if (!(request.lengthMs > request.leadMs)) {
        return refused(error,
                       "toff must lie after ton: the window would end before the impulse's peak");
    }
    if (!(request.unitPeak != 0) || !std::isfinite(request.unitPeak)) {
        return refused(error, "The impulse curve holds no impulse");
    }
    // This check comes before the lround cast below, so a huge or NaN ratio is refused before it
    // is converted to a size.
    if (!(request.lengthMs / stepMs <= static_cast<double>(audio::dsp::RealFft::kMaxSize))) {
        return refused(error, "The time window is too long");
    }
    // A step of 1/48 ms gives 48000 samples per second.
    const double rate = 1000.0 / stepMs;
    const auto length = static_cast<std::size_t>(std::lround(request.lengthMs / stepMs));
    if (length < 2) {
        return refused(error, "The time window is too short");
    }

    Waterfall w;
    w.sampleRate = rate;
    auto step = static_cast<std::size_t>(std::clamp(request.stepSamples, 1, kMostStepSamples));
    // (Bounded before rounding: a curve with an absurdly fine step still counts.)
    auto sliceCount =
        static_cast<std::size_t>(std::max(1L, std::lround(std::min(rate * kSlicesPerHz, 1e6))));
    if (sliceCount > kMostWaterfallSlices) {
        // This is a ceiling division, so the new step times the capped count still covers at least
        // the span of the original step times the original count.
        step = (step * sliceCount + kMostWaterfallSlices - 1) / kMostWaterfallSlices;
        sliceCount = kMostWaterfallSlices;
        addNotice(w.notice, std::to_string(sliceCount) + " slices, step=" + std::to_string(step));
    }
    std::size_t points = std::size_t{1}
                         << std::clamp(request.fftExponent, kLeastFftExponent, kMostFftExponent);
    if (length < points) {
        // Shrinks the FFT to the smallest power of two that holds the window, at least 2. Example:
        // a length of 300 with 4096 points becomes 512.
        const std::size_t whole = std::max<std::size_t>(2, std::bit_ceil(length));
        if (whole < points) {
            points = whole;
            addNotice(w.notice, "max FFT=" + std::to_string(points));
        }
    } else if (length > points) {
        addNotice(w.notice, "slices cut at FFT=" + std::to_string(points));
    }

    std::size_t kept = 0;
    const double upperHz = std::min(request.upperHz, rate / 2);
    const double binHz = rate / static_cast<double>(points);
    // Counts bins from 1 and skips DC. At 48 kHz with 1024 points, bins are 46.875 Hz apart, and
    // an upper frequency of 20 kHz keeps 426 of them.
    while (kept < points / 2 && kept < kMostWaterfallSlicePoints &&
           binHz * static_cast<double>(kept + 1) <= upperHz) {
        ++kept;
    }
    if (kept == 0) {
        return refused(error, "No frequency of the spectrum lies below the upper frequency");
    }
    std::vector<float> frequencies(kept);
    for (std::size_t k = 0; k < kept; ++k) {
        frequencies[k] = static_cast<float>(binHz * static_cast<double>(k + 1));
    }

    std::vector<double> window(length);
    fillGatedWindow(y, 0, request.unitPeak, window);
    // At 48 kHz, 0.1 ms is about 4.8 steps, so 5 samples are faded in.
    const auto fadeIn = static_cast<std::size_t>(std::lround(kFadeInMs / stepMs));
    const audio::dsp::RealFft fft(points);
    std::vector<double> samples(points);
    std::vector<double> re(fft.bins());
    std::vector<double> im(fft.bins());
    std::vector<double> levels(kept);
    // Slice j's levels re unitPeak into `levels`.
    const auto transform = [&](std::size_t j) {
        const std::size_t offset = j * step;
        // A slice whose offset lies past the window gets a count of 0 and becomes all zeros.
        const std::size_t count = offset < length ? std::min(length - offset, points) : 0;
        auto end = samples.begin();
        if (count > 0) {
            end = std::copy_n(window.begin() + static_cast<std::ptrdiff_t>(offset), count, end);
        }
        std::fill(end, samples.end(), 0.0);
        // Slice 0 starts at the window's start. Later slices start partway through the curve, and
        // the fade softens that hard cut.
        if (j > 0) {
            for (std::size_t i = 0; i < std::min(fadeIn, count); ++i) {
                samples[i] *= fadeInGain(i, fadeIn);
            }
        }
        fft.forward(samples, re, im);
        for (std::size_t k = 0; k < kept; ++k) {
            levels[k] = binLevelDb(re[k + 1], im[k + 1]);
        }
    };

    w.slices.resize(sliceCount);
    for (std::size_t j = 0; j < sliceCount; ++j) {
        transform(j);
        // The reference is taken before slice 0's own levels are stored, so every slice, the first
        // included, is relative to it.
        if (j == 0) {
            w.referenceDb = referenceLevel(frequencies, levels, request.referenceHz);
        }
        WaterfallSlice& slice = w.slices[j];
        slice.hz = frequencies;
        slice.db.resize(kept);
        for (std::size_t k = 0; k < kept; ++k) {
            // Bins already at the floor stay at the floor instead of being shifted by the
            // reference.
            slice.db[k] =
                static_cast<float>(levels[k] <= kSpectrumFloorDb
                                       ? kSpectrumFloorDb
                                       : std::max(levels[k] - w.referenceDb, kSpectrumFloorDb));
        }
        slice.zMs = static_cast<float>(static_cast<double>(j * step) * stepMs);
    }
    w.stepSamples = static_cast<int>(step);
    w.fftLength = static_cast<std::uint32_t>(points);
    // This is the time one step past the last slice's start.
    w.zMaxMs = static_cast<double>(sliceCount * step) * stepMs;
    // Clearing the error on success means no message from an earlier refusal is left behind.
    error.clear();
    return w;
}

} // namespace z5::procedures
