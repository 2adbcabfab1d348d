#pragma once

#include "core/CurveRecord.h"

namespace z5::procedures {

// Level of a spectral peak: the largest y among the points around `f` (seven points centred
// on the first point at or above f) or, with `search`, among all points but the last, where
// `f` then moves to the peak's frequency. Returns the peak minus `reference`; -9999 minus it
// when f lies among the first three points.
float GetTHDData(float& f, float reference, bool search, const core::TDatentyp& spectrum);

} // namespace z5::procedures
