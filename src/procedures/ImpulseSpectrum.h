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

} // namespace z5::procedures
