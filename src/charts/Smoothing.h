#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

// Fractional-octave smoothing of chart curves. Plain C++, no Qt; callable from any thread on
// data the caller owns.
namespace z5::charts {

// The "Smooth" box: item index -> 1/n octave ("off", "1/3", "1/6", "1/9", "1/12", "1/16",
// "1/32"); 0 for "off" and items outside the list.
inline constexpr std::array<int, 7> kSmoothingDivisors = {0, 3, 6, 9, 12, 16, 32};
int smoothingDivisor(int itemIndex);

// How the points of a band are averaged.
enum class BandAverage {
    Power,    // levels in dB: 10 log10 of the mean of 10^(y/10)
    Plain,    // linear units (Ohm, %, mV ...): the arithmetic mean
    Circular, // angles in degrees: the direction of the mean unit vector
};

// The average that suits a channel's unit text: "Phi..." angles circular, units with "dB"
// (dB, dBV, dBm, "A(SPL)/dB") by power, everything else plain.
BandAverage bandAverageOfUnit(std::string_view unitText);

enum class SmoothingStatus {
    Smoothed,    // the result holds the smoothed curve
    Unchanged,   // fewer than 3 points or no whole band inside the data: result = input
    NotPositive, // a frequency at or below 0 Hz: no octave bands (result = input)
};

// 1/n-octave smoothing of a curve with ascending x > 0: for band centres fc = x0 * 2^(k/n)
// (k = 1, 2, ...) whose band fc * 2^(-1/(2n)) .. fc * 2^(1/(2n)) lies within the data, the
// average of all points inside the band; bands without a point are left out. The first and
// last point are kept as they are. `x` and `y` have the same length; the result replaces
// `outX` / `outY`. Values at or below -999 (cleared peak-hold points) take no part in an
// average.
SmoothingStatus smoothOctaveBands(std::span<const float> x, std::span<const float> y, int n,
                                  BandAverage average, std::vector<float>& outX,
                                  std::vector<float>& outY);

} // namespace z5::charts
