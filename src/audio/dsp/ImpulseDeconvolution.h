#pragma once

#include "audio/dsp/LogSweep.h"

#include <cstddef>
#include <span>
#include <vector>

namespace z5::audio::dsp {

// Impulse responses from the recording of a LogSweep: the recording convolved with the
// sweep's inverse filter (LogSweep::inverse()), linearly, through one zero-padded RealFft of
// the smallest power of two that holds the whole convolution (recording + sweep - 1 samples).
//
// Alignment: the linear response's index 0 is the instant the sweep's first sample was played,
// taken as the recording's first sample: a straight wire of gain g and a delay of d samples
// gives a peak of g at index d (the convolution's lag sweep length - 1 + d). It holds as many
// samples as the recording.
//
// Scaling: a straight wire of gain g gives the sweep's band-limited unit impulse times g, so
// the response's spectrum (forward DFT, e^(-i w t)) is the system's transfer function within
// the sweep's band, phase included (a delay d reads -w d). The peak of that band-limited
// impulse is the share of 0 .. fs/2 that the sweep covers (within 0.1 % of 1 for a sweep from
// 10 Hz to fs/2 with a fade-out of a few samples). It rings ahead of its peak at the band's low
// edge: the transfer function is read to 0.05 dB when the response arrives about two periods of
// f1 after the recording starts (what comes earlier is cut off).
//
// Why a convolution and not a regularised spectral division: the inverse filter whitens the
// sweep without dividing by its small values at the band edges, so noise is never amplified
// there, and its result is the same band-limited impulse whatever the recording holds.
//
// Harmonic k (2 .. highest) of a memoryless nonlinearity arrives L ln k before the linear
// response (LogSweep::harmonicLeadSamples). Its response is cut out of the convolution from
// half-way to harmonic k + 1 to half-way to harmonic k - 1 (the linear response for k = 2);
// `arrival` is the index in it where its time zero falls (rounded). Its spectrum at k f reads
// the k-th harmonic that the sweep at f caused, relative to the sweep's level: a harmonic of
// amplitude a at k f for an input sine of amplitude 1 at f reads a (the linear response's
// spectrum at f reads the fundamental the same way). The harmonic sweeps carry a constant
// phase of their own, so only their magnitudes are meaningful.
struct HarmonicResponse {
    int order = 0;
    std::size_t arrival = 0;
    std::vector<double> samples;
};

struct SweepImpulseResponse {
    std::vector<double> linear;
    std::vector<HarmonicResponse> harmonics; // orders 2 .. highest, in order
};

// `recording`: at least one sample; recording + sweep - 1 at most RealFft::kMaxSize samples;
// `highestHarmonic`: 1 (none) .. 5. Otherwise std::invalid_argument.
SweepImpulseResponse deconvolveSweep(const LogSweep& sweep, std::span<const double> recording,
                                     int highestHarmonic = 5);

} // namespace z5::audio::dsp
