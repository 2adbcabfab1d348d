#pragma once

#include "core/IniData.h"
#include "procedures/AmplaSettings.h"
#include "procedures/ProcedureContext.h"
#include "procedures/SteppedSineSweep.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace z5::procedures {

class AcousticResponse;
class Corrections;
class ElectricPhase;
class ElectricResponse;
class ImpedanceResponse;

// The procedures a calibration measures with.
struct CalibrationParts {
    ProcedureContext context;
    Corrections& corrections;
    AcousticResponse& acoustic;
    ElectricResponse& electric;
    ImpedanceResponse& impedance;
    ElectricPhase& phase;
    const AmplaSettingsTable& amplaSettings;
};

// Highest RMS (digits) a calibrated sine level may give: below the analysis' overload
// threshold, so that a level found here never reads "Signal HIGH" later.
inline constexpr int kCalibratedLevelMax = 21900;

// The calibration of the signal chain: the sine levels of the modes, the electric phase,
// impedance and gain corrections, and the noise level and correction of the acoustic path.
// A correction file is written only by a calibration that succeeded with plausible values;
// after every failure the kind is loaded again from the file that is still there. Main
// thread; pumps events while it measures.
class Calibration {
public:
    explicit Calibration(CalibrationParts parts);

    // Finds the sine output level whose input-1 RMS at 100 Hz lies inside `window`
    // (`kal_wavepegel`); sets its `ueff`, `wavvalue` and `wavStart`. `mode`: for the log.
    bool kal_wavepegel(core::TSignal& window, int mode);
    // What a voltmeter on the adapter's output reads while a tone of `amplitude` digits
    // plays: RMS mV; none when there is no reading.
    using Voltmeter = std::function<std::optional<double>(std::uint16_t amplitude)>;
    // Volts per digit (`kal_UDigit`): a 100 Hz tone at `wavepegel` with "Z" selected and
    // nothing connected; with the voltmeter's reading V, `OUT_mv_Digit` = V / `wavepegel`
    // (RMS mV per digit of amplitude) and `mv_digit` = V / the input's RMS digits. False
    // (logged) when the input lies outside `wavemin`/3 .. `wavemax` or there is no reading.
    bool kal_UDigit(const Voltmeter& voltmeter);
    // The noise correction of the selected points-per-octave item (`Kal_Ampla`), normalised to
    // 0 dB as the mean over 100 Hz..1 kHz. Mode 0: the noise level of the acoustic measurement
    // is searched and the electric loop measured into "kal.dat". Mode 1: noise from an outside
    // source arrives at the microphone input while nothing plays; it is measured into
    // "mcin.dat".
    bool Kal_Ampla(int mode);
    // The electric corrections (`Kal_PHIE_z_ae`): kind 3 the phase ("phi_e.dat"), kind 4 the
    // impedance with the test resistor `value` ohms ("z.dat"), kind 5 the gain of the inputs
    // ("ae.dat").
    bool Kal_PHIE_z_ae(int kind, double value);
    // Selects the recording and playback devices.
    bool SetSoundkarte(int recordDevice, int playDevice);

    // The fixed sweep of the electric corrections: 20 Hz to 90 % of the system's highest
    // frequency.
    SweepRange calibrationRange() const;

private:
    int noiseRms(std::uint16_t level);
    void showNoiseWindow(int rms);
    bool findNoiseLevel(std::uint16_t& level, int& rms);
    bool findOutsideNoise(int& rms);
    bool failElectric(int kind, const std::string& why);
    bool measureElectric(int kind, double value);

    CalibrationParts m_parts;
    SteppedSineSweep m_sweep;
};

} // namespace z5::procedures
