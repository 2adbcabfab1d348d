#pragma once

#include "core/CurveRecord.h"
#include "core/MeasurementRecords.h"
#include "procedures/AmplaSettings.h"
#include "procedures/ProcedureContext.h"

#include <cstdint>
#include <functional>
#include <string>

namespace z5::procedures {

// Upper peak limit of the noise recording, digits.
inline constexpr int kNoisePeakMax = 31000;

// The acoustic frequency response (mode AMPLA): pink noise through the loudspeaker, the
// microphone's band levels turned into a sound-pressure-level curve normalised to 2.83 V at
// 1 m and to 1 W into the reference impedance; and the input check of the noise level.
// Main thread.
class AcousticResponse {
public:
    AcousticResponse(ProcedureContext context, const AmplaSettingsTable& table)
        : m_context(context), m_table(table) {}

    // The measurement of `channel` (1..6) with the panel's settings; false on a level error
    // or a failed analysis. The curve goes to the chart whatever the result.
    bool MessenAmpla(int channel);
    // The "MLS" signal choice measures nothing.
    bool MessenMLSAmpla(int channel, bool calcOnly);
    // The measurement itself; `outputs`: 1 left silent, 2 right silent, 3 both play.
    bool Mess_AMPLA(core::PDatentyp data, core::TFilterMMIO filter, bool viaLeft,
                    std::uint16_t level, std::uint8_t outputs);
    // Recomputes the level offset from the loudspeaker voltage `voltageText` and the panel's
    // microphone distance; false (and an error box) when either does not read as a number.
    bool SetUref(const std::string& voltageText);
    // The noise input check: 1 within the window, 0 too low, -1 too high; `deltadb` the
    // distance from the violated limit, dB.
    int CheckAmplaSignal(int& deltadb);

    // The output level word of the "Output" slider (dB), digits.
    static std::uint16_t outputLevelWord(int sliderDb);
    // The output selection of the mute buttons: 3, 1 (left silent) or 2 (right silent).
    static std::uint8_t outputSelection(bool mute1, bool mute2);
    // The noise analysis settings of the selected points-per-octave item.
    core::TFilterMMIO noiseFilter() const;

    // Shows the mode's connection hint (the run driver's), returns nothing of interest here.
    std::function<void()> showModeHint;
    // Another points-per-octave item was selected: its system correction is to be loaded.
    std::function<void()> pointsPerOctaveChanged;

private:
    bool microphoneCorrectionAvailable() const;
    // The level (dB SPL) of the curve's 0 dB after the noise analysis; `rms` the recording's.
    double curveLevelDb(int rms) const;

    ProcedureContext m_context;
    const AmplaSettingsTable& m_table;
};

} // namespace z5::procedures
