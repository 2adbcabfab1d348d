#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace z5::procedures {

// The cumulative spectral decay ("waterfall") of an impulse-response curve (x in ms from the
// curve's start, y in % of full scale): how each frequency dies away after the impulse, as a
// stack of spectra whose start moves later and later into the gated window while its end
// stays put. A resonance shows as a ridge that stays while the rest falls away.
//
// The window is the gated window of the impulse view (ImpulseSpectrum.h): the impulse's peak
// lies `leadMs` (ton) after the curve's start and the window runs [0, toff) from the start,
// toff = `lengthMs`: W[i] = y[i] / unitPeak for 0 <= i < L = round(toff fs / 1000), 0 beyond
// the curve, its last 20 % faded out with half a Hann window. fs is the curve's own sample
// rate, 1000 / (x[1] - x[0]). ton only has to fit (0 <= ton < toff): the measurement cut the
// curve ton before the peak, so the window starts at the curve's start.
//
// Slice j (0-based) starts o_j = j m samples into the window (m the step) at z = j m 1000 / fs
// ms and holds what remains of it, W[o_j .. L), zero-padded to the transform's N points.
// From slice 1 on, the first 0.1 ms of a slice fade in with half a Hann window (0 one step
// before the slice, 1 at the fade's end), so a start that cuts into the decay does not ring
// as a hard edge. Slice 0 keeps the window as it is: it is the gated response of the impulse
// view, the same numbers gatedSpectrum gives for the same ton and toff.
//
// Sizes:
// - Slices: Z = round(fs / 1000) (48 at 48 kHz, 44 at 44.1 kHz), so Z m samples span m ms;
//   at most 255 (what the waterfall chart holds). Above that the step widens to
//   m' = ceil(m Z / 255) so the 255 slices span (at least) the same time; `notice` says so.
// - Transform: N = 2^p, p = `fftExponent` clamped to 8..12. A window of fewer samples than
//   that is transformed at the power of two that holds all of it (zero-padding it no further:
//   the window, not N, sets the resolution) and `notice` says "max FFT=" N.
//   A window longer than N: each slice then takes only the first N samples of what remains,
//   a hard cut N samples after its start, before the window's fade-out. The slice misses the
//   decay after that cut and its spectrum carries the cut's ripple; `notice` says so. Choose
//   toff within N / fs to keep every slice whole.
// - Points: bins 1 .. up to min(`upperHz`, fs / 2), at most 4096 (a chart slice's capacity:
//   the lowest are kept), the same frequencies in every slice.
//
// Scale: dB re `unitPeak` (a delta of that height at a slice's start reads 0 dB), then re the
// reference R: R is slice 0's level at `referenceHz` (linear in dB between the two bins around
// it), every level is given as level - R. R = 0 when `referenceHz` lies outside the kept
// frequencies or the bins there are empty. An empty bin reads -200 dB, before and after the
// reference (never -inf or NaN): a silent curve is -200 dB everywhere.
//
// Refused (nullopt, `error` set for the user): a curve of fewer than 250 points or with
// x and y of different lengths ("Selected channel without data"), no time step, ton < 0,
// toff <= ton, unitPeak 0, a window of fewer than 2 samples or beyond the FFT's longest, an
// upper frequency below the first bin. A slice that starts past the window's end (Z m samples
// reach further than toff) is empty: -200 dB.
//
// Any thread; allocates its result and scratch of the window's and N's size per call.
struct WaterfallRequest {
    double leadMs = 0.333;     // ton: the impulse's peak lies this far after the curve's start
    double lengthMs = 2.4;     // toff: the window [0, toff) from the curve's start
    int fftExponent = 10;      // FFT length 2^p, p clamped to 8..12 (256..4096)
    int stepSamples = 3;       // slice step m in samples (clamped to 1..20)
    double referenceHz = 1000; // the frequency that reads 0 dB in slice 0 ("UpDownis0db")
    double unitPeak = 1;       // curve height of a unit-gain delta (as in GateRequest)
    double upperHz = 20000;    // highest frequency kept
};

struct WaterfallSlice {
    std::vector<float> hz; // ascending
    std::vector<float> db; // re the reference, -200 for an empty bin
    float zMs = 0;         // the slice's start after the window's start
};

struct Waterfall {
    std::vector<WaterfallSlice> slices; // Z of them, earliest first
    int stepSamples = 0;                // m, after widening for the 255-slice cap
    std::uint32_t fftLength = 0;        // N
    double sampleRate = 0;              // Hz, the curve's own
    double referenceDb = 0;             // R, dB re unitPeak
    double zMaxMs = 0;                  // Z m 1000 / fs: the depth the slices span
    std::string notice;                 // what was reduced, for the user; empty when nothing
};

// Fewer points than this count as no data (as for every impulse view).
inline constexpr std::size_t kLeastWaterfallPoints = 250;
// The most slices, and the most points a slice keeps: what the waterfall chart holds.
inline constexpr std::size_t kMostWaterfallSlices = 255;
inline constexpr std::size_t kMostWaterfallSlicePoints = 4096;

std::optional<Waterfall> computeWaterfall(std::span<const float> xMs, std::span<const float> y,
                                          const WaterfallRequest& request, std::string& error);

} // namespace z5::procedures
