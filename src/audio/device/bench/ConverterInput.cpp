#include "audio/device/bench/ConverterInput.h"

#include "audio/device/bench/BenchPhysics.h"
#include "audio/dsp/DigitScale.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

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
      m_stepsPerDigit(c.bits == 24 ? 256.0 : 1.0), m_delay(m_latency) {
    reset();
}

void ConverterInput::reset() {
    std::fill(m_delay.begin(), m_delay.end(), 0.0);
    m_delayPos = 0;
    m_noise.seed(m_seed);
    m_tonePhase = 0.0;
}

void ConverterInput::run(std::span<double> in, std::span<float> out) {
    if (m_latency > 0) {
        for (double& v : in) {
            std::swap(v, m_delay[m_delayPos]);
            m_delayPos = m_delayPos + 1 == m_latency ? 0 : m_delayPos + 1;
        }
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
