/*
 * Keeps one procedure per mode in an array indexed by the mode number, and find treats an empty
 * std::function as unregistered.
 */
#include "core/ProcedureRegistry.h"

#include <utility>

namespace z5::core {

void ProcedureRegistry::add(int mode, Procedure procedure) {
    if (isValidMode(mode)) {
        m_procedures[mode] = std::move(procedure);
    }
}

const Procedure* ProcedureRegistry::find(int mode) const {
    if (!isValidMode(mode) || !m_procedures[mode]) {
        return nullptr;
    }
    return &m_procedures[mode];
}

} // namespace z5::core
