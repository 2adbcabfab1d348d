#pragma once

#include <span>
#include <vector>

namespace z5::audio::dsp {

// The energy-time curve of an impulse response h: its Hilbert envelope in dB relative to the
// envelope's maximum,
//   etc[t] = 20 log10(|a[t]| / max |a|),   a = h + i H{h} (the analytic signal),
// 0 dB at the maximum and floored at kFloorDb (also everywhere when h is all zeros). The
// Hilbert transform is taken through a RealFft with h zero-padded to the power of two at or
// above 2 h.size() (so the circular transform's wrap-around stays small): each bin between 0
// and Nyquist turned by -90 degrees (-i X[k]), bins 0 and Nyquist cleared. The envelope is
// smooth through the zero crossings of an oscillation: a decaying resonance reads a straight
// line of slope -20 log10(e) / tau dB per second. h: 1 .. RealFft::kMaxSize / 2 samples, else
// std::invalid_argument.
constexpr double kEnergyTimeFloorDb = -200.0;

std::vector<double> energyTimeCurve(std::span<const double> h);

} // namespace z5::audio::dsp
