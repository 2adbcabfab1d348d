#pragma once

#include "audio/dsp/ImpulseDeconvolution.h"
#include "audio/dsp/LogSweep.h"
#include "core/CurveRecord.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Harmonic distortion over frequency from one exponential-sweep recording: the harmonic impulse
// responses that deconvolveSweep separates, each read at the frequency of its harmonic against
// the linear response at the fundamental. Plain C++; callable from any thread on data the
// caller owns.
namespace z5::procedures {

// y unit of a distortion curve, "kx/%" (the stepped THD sweep's unit as well).
inline constexpr std::uint8_t kDistortionUnitIndex = 4;

// One distortion curve: hz[i] (the fundamental, Hz, rising) and percent[i] belong together.
struct DistortionCurve {
    std::vector<double> hz;
    std::vector<double> percent;
};

// At each frequency f of the grid:
//   k2(f)  = |H2(2f)| / |H1(f)| x 100 %,   k3(f) likewise with H3(3f),
//   THD(f) = sqrt(sum over k = 2 .. 5 of |Hk(k f)|^2) / |H1(f)| x 100 %,
// H1 the linear response's spectrum, Hk harmonic k's (as deconvolveSweep scales them, a
// harmonic of amplitude a for a unit sine reads a), over the harmonics the response holds.
//
// Band: what the sweep plays at full level, from where its fade-in ends, f1 e^(fade-in / L), to
// where its fade-out begins, fT = f2 e^(-fade-out / L) (f1 and f2 without fades; never above
// fs / 2), L = LogSweep::rateSeconds(). In the fade-out the inverse filter fades as well, so
// harmonic k read at k f above fT would fall with the fade while its fundamental, played earlier
// at full level, does not: a harmonic counts while k f < fT. So the k2 curve ends below fT / 2,
// the k3 curve below fT / 3, and THD sums what fits and ends with k2. Below the fade-in's end
// the drive is lower and the fundamental falls away; those frequencies are left out, as are
// points whose fundamental reads zero. Just above it the readings still scatter: the windows
// (below) resolve about fs / G Hz, and the impulses' ringing at the low edge outlasts the gaps
// between harmonics. A 2 s sweep from 20 Hz (fade-in 0.1 s, ending at 28.5 Hz) reads a k2 of
// 1 % as 1.23 % at 29 Hz and within 0.03 % from 40 Hz; a 1 s sweep from 10 Hz (fade-in over
// the first half octave) reads it within about 0.15 % from 35 Hz and 0.03 % from 60 Hz.
struct SweepDistortion {
    DistortionCurve k2;
    DistortionCurve k3;
    DistortionCurve thd;
};

// The stepped THD sweep's grid (steppedSineFrequencies: whole Hz, every decade anchored at its
// power of ten, from fmin while below fmax), so both methods give points at the same
// frequencies.
struct DistortionGrid {
    std::uint32_t fminHz = 20;
    std::uint32_t fmaxHz = 20000;
    std::uint32_t pointsPerDecade = 24;
};

// The linear response of the same recording with the lead-in that silence recorded before the
// sweep gives it (deconvolveSweep of the recording from `origin` samples before the sweep's
// first sample, in the same scale as the harmonics): samples[origin] is the time zero.
struct TimedLinearResponse {
    std::span<const double> samples;
    std::size_t origin = 0;
};

// Windows. The latency p is the distance from the time zero to the linear response's largest
// magnitude; harmonic k's impulse then lies at its `arrival` + p. Harmonic k is windowed over
// its cut moved by p (so the window reaches half-way to its neighbours' impulses on either side,
// as the cut does around the time zero), the linear response from its peak - G to its peak + G,
// G = half the lead of harmonic 2 (LogSweep::harmonicLeadSamples(2) / 2), the reach harmonic
// 2's window has towards it. Each window is flat around the impulse and falls to zero with a
// half-Hann fade over the outer half of either side, so the low-edge ringing of an impulse is
// tapered, not truncated, and a neighbour's tail hardly reaches in.
//
// Spectra. Each windowed response is zero-padded to the power of two at least 8 times its
// window (a bin every 1/8 of the window's resolution), transformed with RealFft, and its
// magnitude read at the exact frequency by linear interpolation between the two bins around it.
// Magnitudes, not complex values, are interpolated: the impulse sits inside its window, so the
// phase turns from bin to bin.
//
// The fundamental needs the lead of the linear response: the sweep's band-limited impulse rings
// before its peak at the band's edges (about two periods of f1 at the low edge). deconvolveSweep
// starts the linear response at the time zero, so a response with a latency of p samples holds
// only p samples of that lead. Pass `linear` with a lead-in of at least G + p samples to read
// the fundamental as exactly as the harmonics: for a 2 s sweep from 20 Hz at 48 kHz a k2 of 1 %
// then reads within 0.001 % from 100 Hz to fs / 6, at a latency of 0 or 100 samples alike.
// Without it the cut lead costs: at a latency between 0 and about 2 / f1 the low edge's ringing
// gives an error that falls as 1 / f, up to 7 % of the value at 100 Hz for a sweep from 20 Hz
// (4 % from 10 Hz), about 1 % above 300 Hz; at latency 0 half the top edge's ringing is lost
// instead, small for a sweep to fs / 2 (1.2 % with a 10 ms fade-out at 48 kHz) but 10 % for one
// that stops at 20 kHz.
//
// The latency must stay below the cut's reach after the impulse of the highest harmonic,
// L ln(k / (k - 1)) / 2 seconds (15 ms for k = 5 of a 1 s sweep from 20 Hz to 24 kHz).
// Throws std::invalid_argument when the linear response is empty (or its origin lies outside
// it), when the response holds no harmonic 2, when its harmonics are not 2, 3, ... in order, or
// when an impulse falls outside its harmonic's cut (the latency is too long for the sweep).
SweepDistortion sweepDistortion(const audio::dsp::LogSweep& sweep,
                                const audio::dsp::SweepImpulseResponse& response,
                                const DistortionGrid& grid, const TimedLinearResponse& linear);
// The same with the response's own linear part (time zero at its first sample).
SweepDistortion sweepDistortion(const audio::dsp::LogSweep& sweep,
                                const audio::dsp::SweepImpulseResponse& response,
                                const DistortionGrid& grid);

// `curve` into a data-slot 4 record: its points from 0 (as far as they fit), unit
// kDistortionUnitIndex; the record's text and step channel are left alone.
void writeDistortionCurve(const DistortionCurve& curve, core::TDatentyp& record);

} // namespace z5::procedures
