/*
 * Calibrates the measuring chain through the adapter: kal_wavepegel finds the sine level that
 * lands in a window, kal_UDigit derives millivolts per digit from an outside voltmeter, Kal_Ampla
 * finds a noise level and writes a noise correction, and Kal_PHIE_z_ae writes a phase, impedance
 * or gain correction. All of them work through the shared CalibrationParts context (instrument
 * settings, UI, log, audio chain) and a sweep helper built on the same context. A correction
 * procedure loads its corrections with a second argument of true before measuring, writes its
 * result through Corrections, and loads them again without that argument afterwards, on success
 * and on failure alike. The level searches rescale the output with proportionalLevel until the
 * measured RMS falls inside a window, with a capped number of attempts.
 */
#include "procedures/Calibration.h"

#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/Modes.h"
#include "core/NumberFormat.h"
#include "core/UiPort.h"
#include "procedures/AcousticResponse.h"
#include "procedures/AudioChain.h"
#include "procedures/Corrections.h"
#include "procedures/ElectricPhase.h"
#include "procedures/ElectricResponse.h"
#include "procedures/ImpedanceResponse.h"
#include "procedures/ResponseMath.h"
#include "procedures/StatusText.h"

#include <algorithm>
#include <cmath>

namespace z5::procedures {

namespace {

constexpr std::uint32_t kLevelToneHz = 100;
constexpr int kLevelAttempts = 20;
constexpr int kHighestLevel = 32512;
// An RMS reading below this many digits counts as no signal coming back, and the searches stop
// instead of rescaling.
constexpr int kNoSignalDigits = 5;
constexpr std::uint32_t kCalibrationPointsPerDecade = 30;
constexpr int kNoiseAttempts = 16;
constexpr int kHighestNoiseLevel = 32128;
constexpr int kFirstNoiseLevel = 384;
constexpr int kNoiseRepeats = 5; // the user's "Repeat" at most this often
constexpr int kOutsideNoiseAttempts = 3;
// The band a system correction is normalised over: where a sound card's response is flat,
// away from its AC coupling and anti-aliasing filter.
constexpr double kNormaliseFromHz = 100.0;
constexpr double kNormaliseToHz = 1000.0;
constexpr double kAeReferenceHz = 1000.0;
constexpr int kAeMinDigits = 1000;

// Every user-facing message goes through the instrument's translation table.
std::string text(const core::Instrument& in, const std::string& english) {
    return in.texts.translate(english, 0);
}

// The level that brings `measured` to `target`, from `level`, within 1..`highest`.
int proportionalLevel(int level, double measured, double target, int highest) {
    // Scales linearly from the last reading: level 1000 reading 500 toward target 2000 gives 4000;
    // a reading of 0 or less jumps straight to `highest`.
    const double next = measured > 0.0 ? level * target / measured : highest;
    // Rounded to the nearest integer and kept within 1..`highest`, so a search can never ask for
    // level 0.
    return static_cast<int>(std::clamp(std::nearbyint(next), 1.0, static_cast<double>(highest)));
}

} // namespace

// The sweep helper is built on the same context, so its tones share this object's audio chain and
// settings.
Calibration::Calibration(CalibrationParts parts) : m_parts(parts), m_sweep(parts.context) {}

SweepRange Calibration::calibrationRange() const {
    // Up to 90 % of the system's highest frequency: a tone closer to half the sample rate has
    // too few samples per period for the level analysis (at 23.3 kHz of 48 kHz it reads
    // thousands of times too high).
    const auto top = m_parts.context.instrument.inidata.dwSystemfmax;
    // A system maximum of 20 Hz or less is taken as 20000, giving 18000 Hz; a maximum of 24000
    // gives 21600 Hz.
    const auto fmax = static_cast<std::uint32_t>(0.9 * (top > 20 ? top : 20000));
    return {20, fmax, kCalibrationPointsPerDecade};
}

bool Calibration::kal_wavepegel(core::TSignal& window, int mode) {
    core::Instrument& in = m_parts.context.instrument;
    core::LogSink& log = m_parts.context.log;
    log.InsertLogEntry(core::MsgDlgType::Information, "CAL/KAL_WAVEPEGEL");
    // Every sine level is taken with the adapter in "Z" and nothing connected, as the prompts
    // before it ask: input 1 is then the output itself, whatever mode the window showed.
    m_parts.context.audio.announceMode(core::kModeZ, false);
    const double low = window.MIN;
    // Target is the middle of the window, with the top capped at kCalibratedLevelMax: window
    // 1000..3000 with a higher cap aims at 2000.
    const double high = std::min<double>(window.MAX, kCalibratedLevelMax);
    const double target = (low + high) / 2.0;
    // Starts from two thirds of the stored level or the window's last start, whichever is higher:
    // a stored 9000 and a start of 5000 give 6000.
    int level = std::max(static_cast<int>(std::nearbyint(2.0 * in.inidata.wavepegel / 3.0)),
                         static_cast<int>(window.wavStart));
    level = std::clamp(level, 1, kHighestLevel);
    core::TMesswerte values;
    bool found = false;
    // Ends on a reading inside the window, on a break below, or after kLevelAttempts tones, with
    // `found` still false in the last two cases.
    for (int attempt = 1; attempt <= kLevelAttempts && !found; ++attempt) {
        const auto result = m_sweep.measureTone(kLevelToneHz, static_cast<std::uint16_t>(level),
                                                kLevelToneHz, values);
        // A tone that did not play or could not be analysed ends the search as a failure.
        if (!result.played || !result.analysed) {
            break;
        }
        m_parts.context.ui.showInfoLine(
            "L (Hz):" + std::to_string(roundedDigits(values.FrequenzL)) + "  UeffL " +
                std::to_string(roundedDigits(values.UeffL)) + "  UeffR " +
                std::to_string(roundedDigits(values.UeffR)) +
                " UeffMin=" + std::to_string(window.MIN),
            core::InfoColour::Black);
        // Both window bounds are exclusive.
        if (values.UeffL > low && values.UeffL < high) {
            found = true;
        } else if (values.UeffL < kNoSignalDigits ||
                   (level == kHighestLevel && values.UeffL <= low)) {
            break; // nothing comes back, or the output cannot go higher
        } else {
            // Otherwise the level is rescaled; a reading above the window at level 1 keeps landing
            // on 1 until the attempts run out.
            level = proportionalLevel(level, values.UeffL, target, kHighestLevel);
        }
    }
    // Input 2/R must carry at least half the window's minimum; if not, an otherwise good level is
    // refused as a cable fault.
    if (found && values.UeffR < window.MIN / 2.0) {
        m_parts.context.ui.message(
            core::MsgDlgType::Error,
            text(in, "Signal error audio interface input 2/R. Check the cable between the audio "
                     "interface and d5A!"),
            core::kButtonOk);
        found = false;
    }
    // Built from the last reading whether or not the search succeeded, so the failure log shows
    // where it stopped.
    const std::string figures = "Ueffl=" + std::to_string(roundedDigits(values.UeffL)) +
                                "UeffR=" + std::to_string(roundedDigits(values.UeffR)) +
                                " Levelmin=" + std::to_string(window.MIN) + "   " +
                                "Levelmax=" + std::to_string(window.MAX) + "   " +
                                "  VALUE=" + std::to_string(level) +
                                "  Mode=" + std::to_string(mode);
    if (!found) {
        log.InsertLogEntry(core::MsgDlgType::Error, "cal/WAVEPEGEL: Fehler, " + figures);
        return false;
    }
    // The level is stored both as the value in use and as the start of the next search on this
    // window.
    window.ueff = static_cast<std::uint16_t>(roundedDigits(values.UeffL));
    window.wavvalue = static_cast<std::uint16_t>(level);
    window.wavStart = static_cast<std::uint16_t>(level);
    log.InsertLogEntry(core::MsgDlgType::Information, "CAL/PEGEL: ok, " + figures);
    return true;
}

bool Calibration::kal_UDigit(const Voltmeter& voltmeter) {
    core::Instrument& in = m_parts.context.instrument;
    core::LogSink& log = m_parts.context.log;
    m_parts.context.audio.announceMode(core::kModeZ, false);
    const std::uint16_t level = in.inidata.wavepegel;
    core::TMesswerte values;
    // Plays once at the stored level, with no search; level 0 is refused after the tone.
    const auto result = m_sweep.measureTone(kLevelToneHz, level, kLevelToneHz, values);
    if (!result.played || !result.analysed || level == 0) {
        return false;
    }
    // The accepted window is wider at the bottom than the stored one: a third of wavemin up to
    // wavemax.
    const double lowest = in.inidata.wavemin / 3.0;
    const double highest = in.inidata.wavemax;
    if (values.UeffL < lowest || values.UeffL > highest) {
        log.InsertLogEntry(core::MsgDlgType::Error,
                           "Kal. U AC (100Hz) nicht im zul. Intervall :" +
                               std::to_string(roundedDigits(values.UeffL)) +
                               " Min=" + std::to_string(static_cast<int>(lowest)) +
                               " Max=" + std::to_string(static_cast<int>(highest)));
        return false;
    }
    // An empty voltmeter callable counts as no reading.
    const std::optional<double> millivolts = voltmeter ? voltmeter(level) : std::nullopt;
    if (!millivolts || *millivolts <= 0.0) {
        log.InsertLogEntry(core::MsgDlgType::Error, "KAL, UmV: no voltage reading");
        return false;
    }
    // The input's RMS unrounded: a rounded reading would put up to half a digit into mV_Digit.
    in.inidata.OUT_mv_Digit = static_cast<float>(*millivolts / level);
    // Millivolts per input digit: the same 500 mV read as 2500 digits gives 0.2.
    in.inidata.mv_digit = static_cast<float>(*millivolts / values.UeffL);
    log.InsertLogEntry(core::MsgDlgType::Information,
                       "KAL, UmV=" + core::formatFixedForUser(*millivolts, 1) +
                           " Digit eff.:" + std::to_string(roundedDigits(values.UeffL)));
    return true;
}

void Calibration::showNoiseWindow(int rms) {
    const auto& ampla = m_parts.context.instrument.inidata.Ampla;
    m_parts.context.ui.showInfoLine(std::to_string(ampla.pnoisemin) + "< " + std::to_string(rms) +
                                        " <" + std::to_string(ampla.pnoisemax) + ", please wait...",
                                    core::InfoColour::Black);
}

int Calibration::noiseRms(std::uint16_t level) {
    core::Instrument& in = m_parts.context.instrument;
    AudioChain& audio = m_parts.context.audio;
    // The recording length is set before every play, from the Ampla settings.
    audio.engine().SetDurationRecPlay(in.inidata.Ampla.dauer_ms);
    const auto l = static_cast<std::int16_t>(level);
    audio.engine().WavePlayRec(1, 0, l, l, 0,
                               static_cast<std::uint32_t>(in.inidata.iNoiseFadeInOut),
                               in.inidata.LatenzDefault, audio.wdmFlag());
    core::TMesswerte values;
    // Analysed with a default filter; only the left channel's RMS is returned, rounded to whole
    // digits.
    audio.analysis().AnalogMesswerte(values, core::TFilterMMIO{});
    return roundedDigits(values.UeffL);
}

bool Calibration::findNoiseLevel(std::uint16_t& level, int& rms) {
    core::Instrument& in = m_parts.context.instrument;
    const int low = in.inidata.Ampla.pnoisemin;
    const int high = in.inidata.Ampla.pnoisemax;
    // The target is the window's geometric mean: 100..10000 aims at 1000.
    const double target = std::sqrt(static_cast<double>(low) * high);
    int r = kFirstNoiseLevel;
    for (int attempt = 0; attempt < kNoiseAttempts; ++attempt) {
        rms = noiseRms(static_cast<std::uint16_t>(r));
        showNoiseWindow(rms);
        // Bounds are exclusive; `level` is written only here, so it keeps its entry value on
        // failure.
        if (rms > low && rms < high) {
            level = static_cast<std::uint16_t>(r);
            return true;
        }
        // Stops when nothing comes back, when the top level still reads low, or when level 1 still
        // reads high.
        if (rms < kNoSignalDigits || (r == kHighestNoiseLevel && rms <= low) ||
            (r == 1 && rms >= high)) {
            return false;
        }
        r = proportionalLevel(r, rms, target, kHighestNoiseLevel);
    }
    return false;
}

// The outside source's noise, recorded while the outputs are silent: nothing to adjust, so a
// few looks at it.
bool Calibration::findOutsideNoise(int& rms) {
    core::Instrument& in = m_parts.context.instrument;
    const int low = in.inidata.Ampla.pnoisemin;
    const int high = in.inidata.Ampla.pnoisemax;
    for (int attempt = 0; attempt < kOutsideNoiseAttempts; ++attempt) {
        rms = noiseRms(0);
        showNoiseWindow(rms);
        if (rms > low && rms < high) {
            return true;
        }
    }
    return false;
}

// Mode 0 adjusts the adapter's own noise and writes the system correction; mode 1 takes an outside
// source's noise and writes the microphone input correction; any other mode does nothing.
bool Calibration::Kal_Ampla(int mode) {
    core::Instrument& in = m_parts.context.instrument;
    core::UiPort& ui = m_parts.context.ui;
    core::LogSink& log = m_parts.context.log;
    Corrections& corrections = m_parts.corrections;
    // Every failure after the loading below calls this, so the three corrections are back as they
    // are on disk.
    const auto reloadAll = [&] {
        for (const int kind : {kCorrectionSystem, kCorrectionMic, kCorrectionMicInput}) {
            corrections.LadeKorrektur(kind);
        }
    };
    if (mode != 0 && mode != 1) {
        return false;
    }
    const bool outside = mode == 1;
    const int kind = outside ? kCorrectionMicInput : kCorrectionSystem;
    const std::string path = corrections.path(kind);
    log.InsertLogEntry(core::MsgDlgType::Information, "KAL: START Pegel PNOISE, Mode WAVE File ");
    // The noise goes through the electric loop of the adapter, not through a loudspeaker.
    m_parts.context.audio.announceMode(core::kModeAMPLE, false);
    for (const int kind : {kCorrectionSystem, kCorrectionMic, kCorrectionMicInput}) {
        corrections.LadeKorrektur(kind, true);
    }
    ui.showInfoLine(text(in, "Calibrating NOISE Pegel, please wait..."), core::InfoColour::Black);

    const int low = in.inidata.Ampla.pnoisemin;
    const int high = in.inidata.Ampla.pnoisemax;
    std::uint16_t level = 0;
    int rms = 0;
    int repeats = 0;
    // Each failed search asks the user; the fifth failed search ends the procedure even when the
    // answer is Yes.
    while (outside ? !findOutsideNoise(rms) : !findNoiseLevel(level, rms)) {
        log.InsertLogEntry(core::MsgDlgType::Error,
                           "KAL: Level PNOISE Fehler, Signal:" + std::to_string(rms) +
                               " Min=" + std::to_string(low) + " Max=" + std::to_string(high));
        const auto answer = ui.message(
            core::MsgDlgType::Confirmation,
            text(in, "Noise signal error. Repeat measurement?") + "\nLevel=" + std::to_string(rms) +
                "\nMin   =" + std::to_string(low) + "\nMax   =" + std::to_string(high),
            core::kButtonYes | core::kButtonNo);
        if (answer != core::kButtonYes || ++repeats == kNoiseRepeats) {
            reloadAll();
            return false;
        }
    }
    // In outside mode `level` stays 0, so PNOISE_Pegel_DIG keeps its value and the log shows level
    // 0.
    if (outside) {
        log.InsertLogEntry(core::MsgDlgType::Information,
                           "KAL: Pegel Noise CD over Mic, Signal:" + std::to_string(rms) +
                               " Min=" + std::to_string(low) + " Max=" + std::to_string(high));
    } else {
        in.inidata.Ampla.PNOISE_Pegel_DIG = level;
        log.InsertLogEntry(core::MsgDlgType::Information,
                           "KAL: Pegel PNOISE Signal:" + std::to_string(rms) +
                               " Min=" + std::to_string(low) + " Max=" + std::to_string(high) +
                               " NOISE dig. Pegel=" + std::to_string(level));
    }
    log.InsertLogEntry(core::MsgDlgType::Information,
                       "KAL: Pegel PNOISE ok, Messung:" + std::to_string(rms) +
                           " Noise digital pegel:" + std::to_string(level) +
                           " siehe Eintrag vorher");

    // The correction of the selected points-per-octave item, measured into a record of its
    // own: the user's curves stay as they are.
    const AmplaSettingsTable& table = m_parts.amplaSettings;
    // The panel's selection is clamped to the table, so a stale index picks the last pair.
    const auto item = static_cast<std::size_t>(
        std::clamp<int>(in.panel.trAmplaPo, 0, static_cast<int>(table.pairs.size()) - 1));
    core::TFilterMMIO filter;
    // Analysed from 20 Hz up to the system maximum, with the Q and N of the selected pair.
    filter.MStartFr = 20;
    filter.MStopFr = in.inidata.dwSystemfmax;
    filter.StartFr = 20.0f;
    filter.StopFr = static_cast<float>(in.inidata.dwSystemfmax);
    filter.Q = table.pairs[item].Q;
    filter.N = static_cast<std::uint16_t>(table.pairs[item].N);
    filter.IIRCount_fum = 1;
    ui.showInfoLine(text(in, "measurement ongoing, please wait..."), core::InfoColour::Black);
    const auto curve = core::TDatentyp::allocate(1);
    // Level 0 plays and records nothing more: the outside noise is analysed from the search's
    // last recording, made with the outputs silent.
    if (!m_parts.acoustic.Mess_AMPLA(curve.get(), filter, true, level, 3) || curve->eintraege < 2) {
        log.InsertLogEntry(core::MsgDlgType::Error, "cal/Kal_Ampla: PNOISE: Mess_ampla");
        core::FehlerMeldung(ui, text(in, "Can not write NOISE correction file:") + path);
        reloadAll();
        return false;
    }
    // 0 dB is the mean over the flat band; the absolute level comes from the volts per digit.
    double sum = 0.0;
    int count = 0;
    for (std::uint32_t i = 0; i < curve->eintraege; ++i) {
        if (curve->xx[i] >= kNormaliseFromHz && curve->xx[i] <= kNormaliseToHz) {
            sum += curve->yy[i];
            ++count;
        }
    }
    // With no point between 100 and 1000 Hz, the first point becomes the reference.
    const double reference = count > 0 ? sum / count : curve->yy[0];
    for (std::uint32_t i = 0; i < curve->eintraege; ++i) {
        curve->yy[i] = static_cast<float>(curve->yy[i] - reference);
    }
    const files::SaveResult saved = corrections.writeCorrection(
        kind, *curve, m_parts.context.audio.analysis().lastNoiseResponse().fromStimulus);
    if (!saved.ok) {
        log.InsertLogEntry(core::MsgDlgType::Error,
                           "cal/KALAmpla: Pegel PNOISE, Fehler schreiben " + path);
        core::FehlerMeldung(ui, text(in, "Can not write NOISE correction file:") + path + "\n" +
                                    saved.error);
        reloadAll();
        return false;
    }
    // Reloaded after the write so the loaded correction is the file just written.
    reloadAll();
    log.InsertLogEntry(core::MsgDlgType::Information, "KAL: ENDE Pegel PNOISE ohne Fehler, " +
                                                          correctionPlace(kind, 0).file +
                                                          " geschrieben");
    ui.showInfoLine("Ready. Click \">\" ", core::InfoColour::Black);
    return true;
}

// Reloads only the one correction kind and returns false, so callers can end with `return
// failElectric(...)`.
bool Calibration::failElectric(int kind, const std::string& why) {
    m_parts.context.log.InsertLogEntry(core::MsgDlgType::Error, "CAL/PHIE_Z_AE: " + why);
    m_parts.corrections.LadeKorrektur(kind); // the file on disk stays what it was
    return false;
}

bool Calibration::Kal_PHIE_z_ae(int kind, double value) {
    // Only the phase, impedance and gain corrections are measured here.
    if (kind != kCorrectionPhase && kind != kCorrectionZ && kind != kCorrectionAe) {
        return false;
    }
    m_parts.context.log.InsertLogEntry(core::MsgDlgType::Information,
                                       "KAL PHIE_Z_AE: START " + std::to_string(kind));
    m_parts.corrections.LadeKorrektur(kind, true);
    // The busy cursor is cleared on every outcome, because measureElectric returns rather than
    // throws.
    m_parts.context.ui.setBusyCursor(true);
    const bool ok = measureElectric(kind, value);
    m_parts.context.ui.setBusyCursor(false);
    if (ok) {
        m_parts.context.log.InsertLogEntry(core::MsgDlgType::Information,
                                           "CAL/PHIE_Z_AE: Ende, ok");
    }
    return ok;
}

bool Calibration::measureElectric(int kind, double Rt) {
    core::Instrument& in = m_parts.context.instrument;
    core::UiPort& ui = m_parts.context.ui;
    AudioChain& audio = m_parts.context.audio;
    const SweepRange range = calibrationRange();
    // `slot` names which of the instrument's stored measurements the sweep fills; the curve is
    // read from there below.
    int slot = 1;
    bool swept = false;
    // The phase and gain corrections are of the sockets alone: "Z" selected and nothing
    // connected, so that input 2 sees what input 1 sees, without a device under test.
    if (kind == kCorrectionPhase) {
        audio.announceMode(core::kModeZ, false);
        slot = core::kSlotPhase;
        swept = m_parts.phase.sweep(1, range);
    } else if (kind == kCorrectionZ) {
        audio.announceMode(core::kModeZ, false);
        slot = core::kSlotImpedance;
        const double R = m_parts.impedance.GetRtest(true, 0);
        m_parts.context.log.InsertLogEntry(core::MsgDlgType::Information,
                                           "CAL/Kal_PHIE_z_Ae: Messergebnis Test R =" +
                                               core::formatFixedForUser(R, 2));
        // The test resistor is accepted only strictly between half and twice `Rt`: Rt 10 accepts 5
        // < R < 20.
        if (R <= Rt / 2.0 || R >= 2.0 * Rt) {
            ui.message(core::MsgDlgType::Error,
                       text(in, "Can not find 10R test resistor! Check cable.") +
                           "\nR=" + core::formatFixedForUser(R, 2),
                       core::kButtonAbort);
            return failElectric(kind, "Test R " + core::formatFixedForUser(R, 2));
        }
        // The offset is stored in thousandths: Rt 10 and a second reading of 9.98 give 20.
        in.inidata.iROffset10Hz = static_cast<int>(
            std::nearbyint((Rt - m_parts.impedance.GetRtest(false, 100)) * 1000.0));
        swept = m_parts.impedance.sweep(1, range);
    } else {
        audio.announceMode(core::kModeZ, false);
        ui.message(core::MsgDlgType::Warning,
                   text(in, "d5A: Select mode Z. Disconnect the resistor"), core::kButtonOk);
        // The level slider is set to 0 while the gain curve is measured and restored on both
        // exits.
        const int keptLevel = in.panel.TrackBarlae;
        in.panel.TrackBarlae = 0;
        int V = m_parts.electric.Get1kDigit(false);
        // Repeats until the 1 kHz reading reaches kAeMinDigits or the user answers anything other
        // than Retry.
        while (V < kAeMinDigits) {
            const auto answer =
                ui.message(core::MsgDlgType::Error,
                           text(in, "Signal error") + "\n" +
                               text(in, "d5A: Select mode \"Z\" and disconnect the resistor.") +
                               " " + std::to_string(V),
                           core::kButtonAbort | core::kButtonRetry);
            if (answer != core::kButtonRetry) {
                in.panel.TrackBarlae = keptLevel;
                return failElectric(kind, "Signal " + std::to_string(V));
            }
            V = m_parts.electric.Get1kDigit(false);
        }
        slot = core::kSlotAmplitude;
        swept = m_parts.electric.sweep(1, range, kUnitRaw);
        in.panel.TrackBarlae = keptLevel;
    }
    // A reference into the instrument's stored measurement: the corrections below rewrite that
    // curve in place.
    core::TDatentyp& curve = *in.messdata(1, slot);
    if (!swept || curve.eintraege < 2) {
        ui.message(core::MsgDlgType::Error,
                   text(in, "Calibration failed: Check cables and audio interface I/O level"),
                   core::kButtonOk);
        return failElectric(kind, "Stop, mess_phie_ae_z mit Fehler");
    }

    // The curve as a correction, refused when it cannot be one.
    if (kind == kCorrectionZ) {
        double sum = 0.0;
        for (std::uint32_t i = 0; i < curve.eintraege; ++i) {
            curve.yy[i] = static_cast<float>(curve.yy[i] - Rt);
            // Each point's offset from `Rt` must be under Rt/2 in magnitude; the negated test also
            // refuses NaN. Rt 10 and a reading of 10.3 leave 0.3.
            if (!(std::fabs(curve.yy[i]) < Rt / 2.0)) {
                ui.message(core::MsgDlgType::Error,
                           text(in, "Calibration failed: Check cables and audio interface I/O "
                                    "level") +
                               "\nR=" + core::formatFixedForUser(curve.yy[i] + Rt, 2) + " at " +
                               core::formatFixedForUser(curve.xx[i], 0) + " Hz",
                           core::kButtonOk);
                return failElectric(kind, "Z offset out of range");
            }
            sum += curve.yy[i];
        }
        // The mean offset over all points is kept in the settings next to the curve.
        in.inidata.siROffsetMitel = static_cast<float>(sum / curve.eintraege);
    } else if (kind == kCorrectionAe) {
        double G = 1.0;
        for (std::uint32_t i = 0; i < curve.eintraege; ++i) {
            // The reference gain is the first point above 1 kHz; if none lies above, it stays 1.0.
            if (curve.xx[i] > kAeReferenceHz) {
                G = curve.yy[i];
                break;
            }
        }
        for (std::uint32_t i = 0; i < curve.eintraege; ++i) {
            // A reference of 0 or less makes every ratio 0, which the range test below refuses.
            const double ratio = G > 0.0 ? curve.yy[i] / G : 0.0;
            // Example: reference 0.8 and a point at 1.2 give 1.5, accepted; 0.3 gives 0.375,
            // refused.
            if (!(ratio >= 0.5 && ratio <= 2.0)) {
                ui.message(core::MsgDlgType::Error,
                           text(in, "Calibration failed: Check cables and audio interface I/O "
                                    "level"),
                           core::kButtonOk);
                return failElectric(kind, "AE ratio out of range");
            }
            curve.yy[i] = static_cast<float>(ratio);
        }
    }
    const files::SaveResult saved = m_parts.corrections.writeCorrection(kind, curve);
    if (!saved.ok) {
        core::FehlerMeldung(ui, saved.error);
        return failElectric(kind, ", Fehler schreiben " + m_parts.corrections.path(kind));
    }
    // Loaded again so the correction in use is the one just written.
    m_parts.corrections.LadeKorrektur(kind);
    return true;
}

bool Calibration::SetSoundkarte(int recordDevice, int playDevice) {
    // Always reports success; the device ids go to the audio chain unchecked and are only logged.
    m_parts.context.audio.setSoundkarte(recordDevice, playDevice);
    m_parts.context.log.InsertLogEntry(
        core::MsgDlgType::Information,
        "cal; Soundkarte gefunden, RecId=" + std::to_string(recordDevice) +
            " PlayId=" + std::to_string(playDevice));
    return true;
}

} // namespace z5::procedures
