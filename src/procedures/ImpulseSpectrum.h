#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace z5::procedures {

// The frequency response of a time window of an impulse-response curve (x in ms, y in any
// unit): the gated, "quasi-anechoic" response of a loudspeaker measured in a room.
//
// The window starts `leadMs` before the impulse's peak (the impulse's start) and lasts
// `lengthMs` from there: W[i] = h[start + i] for 0 <= i < length, 0 outside the curve. Its last
// 20 % fade out with half a Hann window, so a response cut mid-way does not ring. It is padded
// with zeros to the next power of two (at least `minimumPoints`).
//
// Scale: `unitPeak` is the height a delta of unit gain has on the curve (for a recording at
// level L, L / 32767 x 100 %): such a delta reads 0 dB at every length. Phase: degrees, with
// the time origin at the window's start, e^(-i w t): a delay of d ms falls by 360 f d / 1000.
// The sample rate is the curve's own, 1000 / (x[1] - x[0]), whatever device is in use.
// Below 1000 / lengthMs Hz the window holds less than a period: `lowestValidHz` says so, and
// the caller greys or cuts the curve there.
struct GatedSpectrum {
    std::vector<double> frequency; // Hz, bins 1 .. n/2
    std::vector<double> levelDb;
    std::vector<double> phaseDeg; // -180 .. 180
    double sampleRate = 0;        // Hz
    double lowestValidHz = 0;
    std::size_t points = 0; // the transform's length
};

struct GateRequest {
    std::size_t peakIndex = 0;
    double leadMs = 0;
    double lengthMs = 0;
    double unitPeak = 1;
    std::size_t minimumPoints = 0;
};

struct GatedSpectrumResult {
    std::optional<GatedSpectrum> spectrum;
    std::string error; // why not, for the user
};

GatedSpectrumResult gatedSpectrum(std::span<const float> xMs, std::span<const float> y,
                                  const GateRequest& request);

// The two pieces gatedSpectrum is made of, for analyses that transform parts of the same window
// (the cumulative decay, Waterfall.h), so every spectrum of an impulse is gated alike.
//
// The gated window before its zero padding: window[i] = y[start + i] / unitPeak for
// 0 <= i < window.size(), 0 where start + i lies outside the curve (nothing outside it is
// read), the last 20 % faded out with half a Hann window (1 at the fade's start, 0 one step
// after the window's end). `unitPeak` must not be 0.
void fillGatedWindow(std::span<const float> y, std::ptrdiff_t start, double unitPeak,
                     std::span<double> window);
// The level of one bin, 20 log10 |re + i im| dB, never below kSpectrumFloorDb: an empty bin
// reads the floor, never -inf or NaN.
inline constexpr double kSpectrumFloorDb = -200.0;
double binLevelDb(double re, double im);

} // namespace z5::procedures
