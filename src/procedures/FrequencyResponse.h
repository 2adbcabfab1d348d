#pragma once

#include "procedures/AcousticResponse.h"
#include "procedures/AmplaSettings.h"
#include "procedures/ElectricResponse.h"
#include "procedures/ExternalResponse.h"
#include "procedures/ProcedureContext.h"

#include <string>
#include <vector>

namespace z5::core {
class ProcedureRegistry;
}

namespace z5::procedures {

// The frequency-response procedures (acoustic, electric, external) with the points-per-octave
// list they share, registered with the run driver for their modes.
class FrequencyResponse {
public:
    FrequencyResponse(ProcedureContext context, AmplaSettingsTable table = defaultAmplaSettings());

    // Registers the modes AMPLA, AMPLE and EXTERN. The procedures must outlive the registry's
    // use.
    void registerWith(core::ProcedureRegistry& registry);

    AcousticResponse& acoustic() { return m_acoustic; }
    ElectricResponse& electric() { return m_electric; }
    ExternalResponse& external() { return m_external; }
    const AmplaSettingsTable& amplaSettings() const { return m_table; }

private:
    ProcedureContext m_context;
    AmplaSettingsTable m_table;
    AcousticResponse m_acoustic;
    ElectricResponse m_electric;
    ExternalResponse m_external;
};

// The points-per-octave list: "po.lst" from the first of `folders` that holds it, else the
// shipped list.
AmplaSettingsTable loadAmplaSettings(const std::vector<std::string>& folders);

} // namespace z5::procedures
