/*
 * Finds the highest spectrum level near a given frequency, or anywhere, measured against a
 * reference level. Used for harmonic levels.
 */
#include "procedures/HarmonicSearch.h"

#include <algorithm>

namespace z5::procedures {

namespace {
constexpr float kNothing = -9999.0f;
} // namespace

float GetTHDData(float& f, float reference, bool search, const core::TDatentyp& spectrum) {
    const long count = spectrum.eintraege;
    // Points are numbered from 1 here; point p is element p - 1.
    long lo = 1;
    // In search mode the last point is never looked at.
    long hi = count - 1;
    if (!search) {
        long c = 1;
        while (c <= count && spectrum.xx[static_cast<std::size_t>(c - 1)] < f) {
            ++c;
        }
        // c is the 1-based number of the first point at or above f, or count + 1 if none is; the
        // window is c-3..c+3, clipped at count. With f at point 5 the window is points 2..8; above
        // all points it is the last three.
        lo = c - 3;
        hi = c + 3;
        if (lo < 1) {
            return kNothing - reference;
        }
    }
    hi = std::min(hi, count);
    float best = kNothing;
    long bestPoint = 0;
    for (long p = lo; p <= hi; ++p) {
        const float y = spectrum.yy[static_cast<std::size_t>(p - 1)];
        // Strict comparison keeps the first of equal peaks. With no point above -9999 (an empty
        // spectrum, for instance), bestPoint stays 0 and f is left unchanged.
        if (y > best) {
            best = y;
            bestPoint = p;
        }
    }
    if (search && bestPoint > 0) {
        f = spectrum.xx[static_cast<std::size_t>(bestPoint - 1)];
    }
    return best - reference;
}

} // namespace z5::procedures
