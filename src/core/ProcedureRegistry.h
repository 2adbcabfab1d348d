#pragma once

#include "core/Modes.h"

#include <array>
#include <functional>

namespace z5::core {

// What the run driver hands a measurement procedure for one pass.
struct ProcedureCall {
    int mode = 0;       // 1..12
    int channel = 0;    // 1..6, the channel the curve goes into
    int sampleRate = 0; // Hz, the rate of this series
};

// One pass of a measurement; true when it produced a valid curve.
using Procedure = std::function<bool(const ProcedureCall&)>;

// The procedure of each mode. Procedures register themselves when they are created.
class ProcedureRegistry {
public:
    // Registers (or replaces) the procedure of `mode`; ignored for an invalid mode.
    void add(int mode, Procedure procedure);
    // The procedure of `mode`, or nullptr when none is registered.
    const Procedure* find(int mode) const;

private:
    std::array<Procedure, kModeCount + 1> m_procedures; // index 0 unused
};

} // namespace z5::core
