#pragma once

#include "procedures/ProcedureContext.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace z5::procedures {

// Views derived from an impulse response (data slot 5: x in ms, y in % of full scale): its step
// response and its energy-time curve, each written into slot 5 of a channel of its own.
//
// Destination: the channel the source remembers for that view (`bSprungKanal` for the step
// response, `bEtcKanal` for the ETC) while its slot 5 is empty or still holds this source's
// view (its chart text begins "SR(n)" resp. "ETC(n)", n the source channel); otherwise the
// first other channel with an empty slot 5, which the source then remembers. So a second view
// of the same source replaces the first without a question, and a curve measured or loaded
// into a remembered channel since is never overwritten. No channel free: an error box (under
// remote control a log entry instead) and nothing written.
//
// A source of fewer than kImpulseViewMinimumPoints points holds no impulse: nothing happens
// and 0 is returned, the caller tells the user. Main thread.

inline constexpr std::uint32_t kImpulseViewMinimumPoints = 250;

// The impulse's start in h, sampled at `samplesPerMs`: the first sample whose |h| exceeds 10 %
// of the largest |h|, less 0.1 ms worth of samples, at least 0. 0 when h is all zeros.
std::size_t impulseStart(std::span<const double> h, double samplesPerMs);

// The step response of the impulse curve of `sourceChannel`: the running sum of the curve from
// which the mean before the impulse's start (a recorded DC) is taken out, in % of its largest
// excursion (unit 15, "Level/%"); chart text "SR(n) <source text>". Returns the destination
// channel, 0 when nothing was written.
int ZeigeSprungantwort(ProcedureContext& context, int sourceChannel);

// The energy-time curve of the impulse curve of `sourceChannel`: its Hilbert envelope in dB
// re its maximum, floored at -200 dB (unit 17, "Level/dB"); chart text "ETC(n) <source text>".
// Returns the destination channel, 0 when nothing was written.
int ZeigeETC(ProcedureContext& context, int sourceChannel);

} // namespace z5::procedures
