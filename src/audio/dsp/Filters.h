#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace z5::audio::dsp {

// Coefficients of a first- or second-order recursive filter:
//   y[i] = a0·x[i] + a1·x[i-1] + a2·x[i-2] - b1·y[i-1] - b2·y[i-2]
// A first-order filter uses a0, a1, b1 and keeps a2 = b2 = 0.
struct IIRType {
    float a0 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
};

// First-order low-pass (hp false) or high-pass (hp true) with its -3 dB corner at fc Hz for the
// sample rate `rate` Hz (bilinear transform with the corner prewarped, so the corner is exact).
// `order` is carried for the caller and does not enter the formula. With fc <= 0 or rate <= 0
// no coefficient is computed and the result stays all zero; callers test fc > 0 first.
IIRType CalcIIR1_TP_HP(float fc, float rate, std::uint8_t order, bool hp);

// Second-order band-pass of centre fm Hz and quality Q for the sample rate `rate` Hz: its -3 dB
// edges lie where the analogue prototype puts them, fm·(sqrt(1 + 1/4Q²) ∓ 1/2Q), at every
// centre below Nyquist; unity gain at the geometric centre of the edges. With Q, fm or
// rate <= 0 the result stays all zero.
IIRType CalcIIRBandpass(float Q, float fm, float rate);

// Both filters read the input x (the engine's DataImag) and write the output y (DataReal) over
// the first n samples, `passes` times in cascade: between passes y is copied to x, so after the
// last pass y holds the result and x holds the input of the last pass. Samples before index 0
// count as 0. n is cut to the shorter span. Main thread; no allocation.
void IIR1Ord_Filter(std::uint8_t passes, const IIRType& c, std::span<float> x, std::span<float> y,
                    std::size_t n);
void IIR2Ord_Filter(std::uint8_t passes, const IIRType& c, std::span<float> x, std::span<float> y,
                    std::size_t n);

} // namespace z5::audio::dsp
