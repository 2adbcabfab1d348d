#pragma once

// A session on the virtual bench with the frequency-response procedures registered, as the
// program wires them, for end-to-end tests of the frequency responses.

#include "core/ProcedureRegistry.h"
#include "procedures/AmplaSettings.h"
#include "procedures/FrequencyResponse.h"
#include "support/BenchRig.h"

namespace z5::test {

struct ResponseRig : BenchRig {
    explicit ResponseRig(
        const audio::bench::BenchSetup& setup = {},
        const procedures::AmplaSettingsTable& table = procedures::defaultAmplaSettings())
        : BenchRig(setup), procedures(context(), table) {
        procedures.registerWith(registry);
    }

    bool runProcedure(int mode, int channel) { return runMode(registry, mode, channel); }

    procedures::FrequencyResponse procedures;
    core::ProcedureRegistry registry;
};

} // namespace z5::test
