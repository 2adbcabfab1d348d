#pragma once

#include <complex>
#include <cstddef>
#include <span>

namespace z5::audio {

// Kernels for analysing a recorded sine of known period: where it is steady, its complex
// amplitude and whether it drops out. Plain numbers in digits; no state.

// Samples [begin, end) of a recording.
struct SampleWindow {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t size() const { return end - begin; }
};

// The steady part of a played tone in `reference` (the input that carries the generator's
// signal): the tone's span is where |x| reaches half its peak; its first half is left to the
// device under test to settle, and the window is the whole periods of `period` samples that
// end where the tone ends. The generator stops a tone early at a zero crossing and the
// recording may hold silence after it, so the recording's end is no measure. A silent
// reference or a span shorter than one period gives the whole tone span or recording.
SampleWindow steadyToneWindow(std::span<const float> reference, double period);

// Complex amplitude (peak, digits) of the component of `period` samples in x over `window`,
// by a single-bin DFT: x[n] = A·cos(2πn/period + φ) gives A·e^(iφ), n counted from 0.
std::complex<double> toneAmplitude(std::span<const float> x, SampleWindow window, double period);

// RMS of x over `window`, digits.
double windowRms(std::span<const float> x, SampleWindow window);

// True when x drops out somewhere in `window`: a run of samples below 10 digits longer than
// 20 samples and longer than the signal's own zero crossings explain. period 0 (unknown) keeps
// the 20-sample rule alone. A signal whose peak stays near the threshold is too small to
// judge (it is an under-level, reported as such) and gives false.
bool hasDropout(std::span<const float> x, SampleWindow window, double period);

} // namespace z5::audio
