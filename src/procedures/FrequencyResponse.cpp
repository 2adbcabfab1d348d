/*
 * Binds the three frequency-response procedures to their run modes and picks the points-per-octave
 * table they share. Each registered lambda first announces its mode on the audio chain and then
 * hands the call's channel to one procedure. Members are built in declaration order, so m_table
 * already holds the moved-in table when m_acoustic's constructor receives it.
 */
#include "procedures/FrequencyResponse.h"

#include "core/Instrument.h"
#include "core/ProcedureRegistry.h"
#include "procedures/AudioChain.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace z5::procedures {

FrequencyResponse::FrequencyResponse(ProcedureContext context, AmplaSettingsTable table)
    : m_context(context), m_table(std::move(table)), m_acoustic(context, m_table),
      m_electric(context), m_external(context) {}

void FrequencyResponse::registerWith(core::ProcedureRegistry& registry) {
    AudioChain& audio = m_context.audio;
    registry.add(core::kModeAMPLA, [this, &audio](const core::ProcedureCall& call) {
        audio.announceMode(call.mode, false);
        // AMPLA chooses between two acoustic measurements by the panel's signal-noise switch: the
        // MLS variant when it is off, MessenAmpla when it is on. Only EXTERN announces its mode
        // with true.
        if (!m_context.instrument.panel.amplaSignalNoise) {
            return m_acoustic.MessenMLSAmpla(call.channel, false);
        }
        return m_acoustic.MessenAmpla(call.channel);
    });
    registry.add(core::kModeAMPLE, [this, &audio](const core::ProcedureCall& call) {
        audio.announceMode(call.mode, false);
        return m_electric.MessenAmple(call.channel);
    });
    registry.add(core::kModeEXTERN, [this, &audio](const core::ProcedureCall& call) {
        audio.announceMode(call.mode, true);
        return m_external.MessenExternFrequenzgang(call.channel);
    });
}

AmplaSettingsTable loadAmplaSettings(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        if (folder.empty()) {
            continue;
        }
        // The first folder whose file opens wins: the whole file is read as bytes and parsed, and
        // later folders are not tried even if parsing finds nothing usable. Empty folder names are
        // skipped, and the shipped defaults apply only when no file opens.
        std::ifstream file(std::filesystem::path(folder) / "po.lst", std::ios::binary);
        if (!file) {
            continue;
        }
        std::ostringstream text;
        text << file.rdbuf();
        return parseAmplaSettings(text.str());
    }
    return defaultAmplaSettings();
}

} // namespace z5::procedures
