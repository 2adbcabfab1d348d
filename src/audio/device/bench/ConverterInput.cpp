#include "audio/device/bench/ConverterInput.h"

#include "audio/device/bench/BenchPhysics.h"
#include "audio/dsp/DigitScale.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace z5::audio::bench {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Noise levels at or below this (the settings' default) are off, not merely tiny, so a clean
// bench stays exactly clean.
constexpr double kOffDb = -200.0;

} // namespace

ConverterInput::ConverterInput(const Converter& c, const ExternalSource& external, int input)
    : m_toneAmplitude(external.frequencyHz > 0.0 && external.input == input
                          ? external.rmsDigits * std::numbers::sqrt2
                          : 0.0),
      m_toneStep(kTwoPi * external.frequencyHz / c.sampleRate),
      m_latency(static_cast<std::size_t>(c.latencySamples)),
      m_seed(c.seed + static_cast<std::uint64_t>(input) * kSeedOffset),
      m_noiseRms(c.noiseFloorDbfs > kOffDb ? dsp::kFullScaleDigits * dbToGain(c.noiseFloorDbfs)
                                           : 0.0),
      m_stepsPerDigit(c.bits == 24 ? 256.0 : 1.0), m_delay(m_latency), m_spare(m_latency) {
    reset();
}

void ConverterInput::reset() {
    std::fill(m_delay.begin(), m_delay.end(), 0.0);
    m_noise.seed(m_seed);
    m_tonePhase = 0.0;
}

// The samples come out m_latency later: the delay line holds the last m_latency samples in,
// oldest first, and goes out before them.
void ConverterInput::delay(std::span<double> in) {
    const std::size_t n = in.size();
    const std::size_t l = m_latency;
    if (n >= l) {
        std::copy(in.end() - static_cast<std::ptrdiff_t>(l), in.end(), m_spare.begin());
        std::copy_backward(in.begin(), in.end() - static_cast<std::ptrdiff_t>(l), in.end());
        std::copy(m_delay.begin(), m_delay.end(), in.begin());
        std::swap(m_delay, m_spare);
    } else {
        std::copy(in.begin(), in.end(), m_spare.begin());
        std::copy_n(m_delay.begin(), n, in.begin());
        std::copy(m_delay.begin() + static_cast<std::ptrdiff_t>(n), m_delay.end(), m_delay.begin());
        std::copy_n(m_spare.begin(), n, m_delay.end() - static_cast<std::ptrdiff_t>(n));
    }
}

void ConverterInput::run(std::span<double> in, std::span<float> out) {
    if (m_latency > 0) {
        delay(in);
    }
    if (m_noiseRms > 0) {
        m_noise.addScaled(in, m_noiseRms);
    }
    if (m_toneAmplitude > 0) {
        for (double& v : in) {
            v += m_toneAmplitude * std::sin(m_tonePhase);
            m_tonePhase = std::fmod(m_tonePhase + m_toneStep, kTwoPi);
        }
    }
    // Rounds to nearest (ties to even) for |x| < 2^51: adding 1.5 x 2^52 leaves no fraction
    // bits. Cheaper than nearbyint per sample.
    constexpr double kRoundMagic = 6755399441055744.0;
    constexpr double kClipLow = dsp::kLowestDigit;
    constexpr double kClipHigh = dsp::kFullScaleDigits;
    for (std::size_t t = 0; t < in.size(); ++t) {
        double v = std::clamp(in[t], kClipLow, kClipHigh) * m_stepsPerDigit;
        v = (v + kRoundMagic) - kRoundMagic;
        out[t] = static_cast<float>(v / m_stepsPerDigit);
    }
}

} // namespace z5::audio::bench
