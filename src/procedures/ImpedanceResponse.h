#pragma once

#include "procedures/ProcedureContext.h"
#include "procedures/SteppedSineSweep.h"

#include <cstdint>

namespace z5::core {
class ProcedureRegistry;
}

namespace z5::procedures {

// Highest impedance a curve stores, Ohm.
inline constexpr double kMaxImpedance = 999.0;

// The impedance correction: the resistance `W` (Ohm) the calibration measured above the test
// resistor is the set-up's own gain error at that frequency, so a reading X becomes
// X * Rtest / (Rtest + W); with no correction (W = 0) it stays X.
double correctedImpedance(double X, double W, double Rtest);

// The impedance curve (mode Z) on the stepped-sine engine, and the single test-resistance
// reading the calibration, the Thiele-Small procedure and the RLC meter use. The load sits
// behind the series resistor Rv: input 1 before it, input 2 across the load. Main thread.
class ImpedanceResponse {
public:
    explicit ImpedanceResponse(ProcedureContext context) : m_context(context), m_sweep(context) {}

    // The measurement of `channel` (1..6) into its slot 2; false when it failed or was stopped.
    bool MessenZ(int channel);
    // The same over `range` (a calibration's fixed sweep).
    bool sweep(int channel, const SweepRange& range);
    // One resistance reading, Ohm (corrected as the curve is): at 1000 Hz when `strict`, else
    // at `f` (outside 100..1000 Hz: 100 Hz). 0 when nothing could be measured.
    double GetRtest(bool strict, std::uint32_t f);
    // The impedance level: the calibrated level divided by the level divider, digits.
    std::uint16_t outputLevel() const;

    void registerWith(core::ProcedureRegistry& registry);

private:
    ProcedureContext m_context;
    SteppedSineSweep m_sweep;
};

} // namespace z5::procedures
