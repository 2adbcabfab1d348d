/*
 * Turns a phase curve into a group-delay curve from the phase slope between neighbouring points.
 */
#include "procedures/GroupDelay.h"

#include <cmath>

namespace z5::procedures {

void groupDelay(const core::TDatentyp& phase, core::TDatentyp& delay) {
    const std::uint32_t n = phase.eintraege;
    std::uint32_t out = 0;
    for (std::uint32_t i = 1; i < n; ++i) {
        const double df = static_cast<double>(phase.xx[i]) - phase.xx[i - 1];
        // Each skipped pair leaves the output one point shorter.
        if (df == 0.0) {
            continue; // two readings at one frequency: no slope
        }
        double dphi = static_cast<double>(phase.yy[i]) - phase.yy[i - 1];
        // Wraps the step into -180..180: a step of -350 gives round(-0.972) = -1, so dphi becomes
        // 10.
        dphi -= 360.0 * std::round(dphi / 360.0);
        delay.xx[out] =
            static_cast<float>((static_cast<double>(phase.xx[i]) + phase.xx[i - 1]) / 2);
        // Degrees over Hz give seconds; the factor 1000 stores milliseconds.
        delay.yy[out] = static_cast<float>(-dphi / (360.0 * df) * 1000.0);
        ++out;
    }
    delay.eintraege = out;
    delay.bEinheitIndex = kGroupDelayUnit;
}

} // namespace z5::procedures
