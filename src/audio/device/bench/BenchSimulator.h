#pragma once

#include "audio/device/bench/BenchSetup.h"

#include <cstddef>
#include <memory>
#include <span>

namespace z5::audio::bench {

// The converter's own delay, samples: its anti-alias filtering (flat to 0.46 x the sample
// rate, zero at Nyquist) needs it to stay causal. Recordings lag playback by this plus the
// set latency.
inline constexpr std::size_t kConverterDelaySamples = 128;

// Runs signals through the bench. Linear parts are applied as FIR filters designed from the
// exact frequency response (their impulse responses are long enough to decay), convolved
// linearly; the amplifier's harmonics in the time domain; then latency, noise, quantisation
// to the converter's resolution and clipping at full scale. One instance per run or stream;
// not thread-safe.
//
// The numbers the rest of the program may rely on:
// - Samples are digits as floats: +-32767 is full scale on outputs and inputs, and the
//   recordings are whole digits (16 bit) or multiples of 1/256 digit (24 bit) in
//   [-32768, 32767].
// - Every connected input (reference or device under test; see benchResponse) is an FIR of N
//   taps, N = the power of two >= 0.5 s at the sample rate and >= 16384 (32768 at 44.1 and
//   48 kHz, 65536 at 96 kHz, 131072 at 192 kHz), longer for a driver whose resonance rings
//   longer (ringingSeconds(), up to 8 s): benchResponse sampled at the N bins k * rate / N (DC
//   as the limit), times the converter's band limit (flat to 0.46 x rate, then a quintic
//   smoothstep to 0 at Nyquist) and its delay of kConverterDelaySamples = 128 samples,
//   inverse transformed. Below the band limit the recorded responses match benchResponse
//   within about 0.01 dB; ratios of the two inputs match it exactly there (same delay).
//   Everything linear, including the converter's AC coupling, roll-off and tilt and the
//   microphone's shelf, is part of that response: no filter runs sample by sample.
// - So a recording lags playback by latencySamples + 128 samples on both inputs: with latency
//   0 an impulse on output 1 appears on the reference input at sample 128.
// - process() convolves the whole run in one FFT (the next power of two >= length + N - 1);
//   runs too long for that (over 2^21 samples with the FIR) go through the streaming path.
//   processBlock() uses uniformly partitioned overlap-save (1024-sample partitions) without
//   added delay. The two agree to about 1e-9 digits before quantisation.
// - The amplifier's harmonics distort output 1 before the linear path, in digits:
//   y = x + sum_k h_k A (T_k(x / A) - T_k(0)), A = 32767, h_k = 10^(dB/20), T_k Chebyshev.
//   The amplifier's gain belongs to the linear path, so this equals distorting after the gain
//   with A scaled by it. Subtracting T_k(0) keeps silence silent (even orders would otherwise
//   add a DC offset at rest). Applied in Acoustic, and in AE when amplifier.inAePath; never to
//   a reference input.
// - Then per input (ConverterInput): latency (input t = processed t - latencySamples, zeros
//   before), Gaussian noise of RMS 32767 x 10^(noiseFloorDbfs / 20) digits (re the full-scale
//   peak; -90 dBFS is 1.04 digits RMS) from dsp::GaussianNoise seeded with converter.seed +
//   input x 0x9E37..7C15, the outside tone, clipping to [-32768, 32767], rounding to whole
//   digits (16 bit) or 1/256 digit (24 bit), half-way cases to even. Levels at or below
//   -200 dB (the default) mean no noise and no harmonic.
// - process() always starts from the reset state and leaves the stream untouched, so it gives
//   the same recording every time; processBlock() continues the stream that the constructor
//   or reset() started, with the same noise sequence as process().
// - The constructor throws std::invalid_argument for a setup that makes no bench (bits other
//   than 16 or 24, a sample rate <= 0, a negative latency, or what benchResponse rejects);
//   process() and processBlock() for spans of different lengths.
class BenchSimulator {
public:
    explicit BenchSimulator(const BenchSetup& setup);
    ~BenchSimulator();
    BenchSimulator(const BenchSimulator&) = delete;
    BenchSimulator& operator=(const BenchSimulator&) = delete;

    // A whole run: the two outputs in, the two inputs out (same length as the outputs).
    void process(std::span<const float> out1, std::span<const float> out2, std::span<float> in1,
                 std::span<float> in2);

    // Streaming: the same processing block by block (any block sizes); the concatenated
    // results equal those of process() on the concatenated outputs.
    void reset();
    void processBlock(std::span<const float> out1, std::span<const float> out2,
                      std::span<float> in1, std::span<float> in2);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace z5::audio::bench
