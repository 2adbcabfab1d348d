#pragma once

#include "procedures/ProcedureContext.h"
#include "procedures/SteppedSineSweep.h"

#include <cstdint>
#include <vector>

namespace z5::core {
class ProcedureRegistry;
}

namespace z5::procedures {

// The level the electric phase measures at, digits.
inline constexpr std::uint16_t kPhaseLevel = 1280;

// The mean of phase readings (degrees) as angles: atan2 of the summed sines and cosines, so
// 179 and -179 average to 180, not 0. In -180..180.
double circularMeanDegrees(const std::vector<double>& degrees);

// The electric phase curve (mode PHIE): a stepped sine in the "AE" position, the phase of
// input 2 against input 1 (positive when it leads), `bPhaseNCount` readings averaged per
// frequency, less the "phi_e.dat" correction. Main thread.
class ElectricPhase {
public:
    explicit ElectricPhase(ProcedureContext context) : m_context(context), m_sweep(context) {}

    // The measurement of `channel` (1..6) into its slot 3; false when it failed or was stopped.
    bool MessenPhi_e(int channel);
    // The same over `range` (a calibration's fixed sweep).
    bool sweep(int channel, const SweepRange& range);

    // The group delay of the phase curve of `sourceChannel` (slot 3) into the slot 3 of the
    // channel the source remembers (`bSprungKanal`), else of the first channel with an empty
    // slot 3, which the source then remembers; shown on the chart as "tg(n) <source text>".
    // False when every channel holds a phase curve (the user is told so).
    bool MessenGruppenLaufzeit(int sourceChannel);

    void registerWith(core::ProcedureRegistry& registry);
    SteppedSineSweep& sweep() { return m_sweep; }

private:
    bool probeLevel();

    ProcedureContext m_context;
    SteppedSineSweep m_sweep;
};

} // namespace z5::procedures
