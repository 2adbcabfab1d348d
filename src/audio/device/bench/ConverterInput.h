#pragma once

#include "audio/device/bench/BenchSetup.h"
#include "audio/dsp/GaussianNoise.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace z5::audio::bench {

// What the converter adds to one input after the analog path, in this order (the numbers in
// BenchSimulator.h): latency, Gaussian noise, an outside tone, clipping to the digit range and
// rounding to the converter's resolution. Stateful, so that blocks join up; reset() starts the
// same sequence again. Not thread-safe.
class ConverterInput {
public:
    // `input`: 1 or 2.
    ConverterInput(const Converter& converter, const ExternalSource& external, int input);

    void reset();
    // `in`: the analog path's samples in digits, used as scratch (overwritten); `out`: the
    // recorded samples, as many.
    void run(std::span<double> in, std::span<float> out);

private:
    void delay(std::span<double> in);

    // Golden-ratio increment: the inputs' generators never share a seed for nearby seeds.
    static constexpr std::uint64_t kSeedOffset = 0x9E3779B97F4A7C15ull;

    double m_toneAmplitude; // digits, peak of the outside tone on this input
    double m_toneStep;      // rad per sample
    double m_tonePhase = 0.0;
    std::size_t m_latency;
    std::uint64_t m_seed;
    double m_noiseRms;           // digits
    double m_stepsPerDigit;      // 1 (16 bit) or 256 (24 bit)
    std::vector<double> m_delay; // the last m_latency samples in, oldest first
    std::vector<double> m_spare; // as long, for the next delay line
    dsp::GaussianNoise m_noise;
};

} // namespace z5::audio::bench
