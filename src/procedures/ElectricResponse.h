#pragma once

#include "audio/dsp/DigitScale.h"
#include "core/UiPort.h"
#include "procedures/ProcedureContext.h"
#include "procedures/SteppedSineSweep.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace z5::procedures {

// The items of the electric unit choice "cbAmpleEinheit", in order.
inline constexpr std::array<std::string_view, 7> kAmpleUnitItems = {
    "----------", "mV trms", "dB", "dBV", "µW(Z)", "dBm(Z)", "%"};

// Highest RMS (digits) the electric inputs take before a point counts as overloaded.
inline constexpr int kElectricMaxDigits = audio::dsp::kLevelWindowTopDigits;

// The status line of a point against the electric level limits: `line` as it is, with
// ". Signal LOW, ..." appended (yellow) when both inputs lie below `minDigits`, or replaced by
// "Signal HIGH, ..." (red) when one exceeds kElectricMaxDigits. UL, UR: RMS digits.
struct LevelLine {
    std::string text;
    core::InfoColour colour = core::InfoColour::Black;
    bool overloaded = false;
};
LevelLine electricLevelLine(std::string line, int UL, int UR, int minDigits);

// The electric frequency response (mode AMPLE): a stepped sine on both outputs, the gain of
// input 2 over input 1 applied to a 1 kHz reference, or each input against full scale in the
// two-channel measurement. Main thread.
class ElectricResponse {
public:
    explicit ElectricResponse(ProcedureContext context) : m_context(context), m_sweep(context) {}

    // The measurement of `channel` (1..6); false when it failed or was stopped.
    bool MessenAmple(int channel);
    // One channel over `range` in the unit item `unit` (a calibration's fixed sweep).
    bool sweep(int channel, const SweepRange& range, int unit);
    // Plays 1000 Hz at the electric level and returns the RMS digits of input 1 (`left`) or
    // input 2; 0 when the analysis fails.
    int Get1kDigit(bool left);
    // The electric output level: the calibrated level scaled by the "Output level" slider
    // (unless the calibration wizard sets the level itself), digits.
    std::uint16_t outputLevel() const;

    SteppedSineSweep& sweep() { return m_sweep; }
    // The calibration wizard is open: the slider does not scale the level.
    bool wizardOpen = false;

private:
    ProcedureContext m_context;
    SteppedSineSweep m_sweep;
};

} // namespace z5::procedures
