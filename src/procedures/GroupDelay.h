#pragma once

#include "core/CurveRecord.h"

namespace z5::procedures {

// The unit index of a group-delay curve ("ms").
inline constexpr std::uint8_t kGroupDelayUnit = 16;

// The group delay of a phase curve (degrees over Hz, the phase of input 2 against input 1,
// positive when it leads): for each pair of neighbouring points the delay
//   tau = -dphi / (360 * df)   seconds, stored in ms,
// at their mid frequency, with the phase step taken as the shortest way round the circle
// (dphi - 360 * round(dphi / 360)), so a reading that wraps from +180 to -180 is no jump.
// `delay` gets n - 1 points for n phase points (none for fewer than two) and the unit "ms".
// The grid limits what can be shown: a delay of 1 / (2 df) or more turns the phase by half a
// circle between two points and reads as a shorter (or negative) one.
void groupDelay(const core::TDatentyp& phase, core::TDatentyp& delay);

} // namespace z5::procedures
