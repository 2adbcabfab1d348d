/*
 * Measures the acoustic response and checks the noise input level. MessenAmpla reads the panel and
 * refreshes the reference voltage through SetUref. It then builds the analysis settings from the
 * selected points-per-octave pair and runs Mess_AMPLA on the channel's record. Mess_AMPLA runs the
 * noise analysis and shifts every curve point by the level from curveLevelDb and the power term,
 * less the system correction and, when enabled, the microphone correction. CheckAmplaSignal plays
 * the noise once and judges its peak against the window from pnoisemin to kNoisePeakMax. All of
 * these share the panel, the ini data and the error flags of the context's instrument.
 */
#include "procedures/AcousticResponse.h"

#include "audio/dsp/MathHelpers.h"
#include "core/ChartPort.h"
#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/Modes.h"
#include "core/NumberFormat.h"
#include "core/UiPort.h"
#include "procedures/AudioChain.h"
#include "procedures/ResponseMath.h"
#include "settings/NumberText.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <optional>

namespace z5::procedures {

namespace {

// The output word for the slider's 0 dB; lower slider settings scale it down as an amplitude.
constexpr double kFullLevelWord = 28672.0;
constexpr float kNoiseStartHz = 20.0f;
constexpr std::uint16_t kMutedLevel = 2; // a muted side of the input check, digits
constexpr std::uint32_t kColourGreen = 0x00FF00;
constexpr std::uint32_t kColourYellow = 0x00FFFF;
constexpr std::uint32_t kColourRed = 0x0000FF;
constexpr int kInRangePauseMs = 500;
constexpr const char* kMicCorrectionFile = "mic_default.tec";

} // namespace

// Clamps to -60..0 dB and rounds to the nearest digit, e.g. -6 dB gives 28672 × 0.5012 = 14370,
// and -60 dB gives 28.67, so 29.
std::uint16_t AcousticResponse::outputLevelWord(int sliderDb) {
    const double db = std::clamp(sliderDb, -60, 0);
    return static_cast<std::uint16_t>(std::nearbyint(kFullLevelWord * std::pow(10.0, db / 20.0)));
}

std::uint8_t AcousticResponse::outputSelection(bool mute1, bool mute2) {
    // The second mute wins when both are set: (true, true) gives 2, (true, false) gives 1, and
    // (false, false) gives 3.
    if (mute2) {
        return 2;
    }
    return mute1 ? 1 : 3;
}

core::TFilterMMIO AcousticResponse::noiseFilter() const {
    const core::Instrument& in = m_context.instrument;
    const auto item = static_cast<std::size_t>(
        std::clamp<int>(in.panel.trAmplaPo, 0, static_cast<int>(m_table.pairs.size()) - 1));
    const AmplaPair pair = m_table.pairs[item];
    const int upper = in.modeLimits.ModeFmax(core::kModeAMPLA);
    core::TFilterMMIO f;
    f.Q = pair.Q;
    // Fast measurement halves the recording count with integer division, e.g. N = 5 gives 2.
    f.N = static_cast<std::uint16_t>(in.inidata.Ampla.boFastMeas ? pair.N / 2 : pair.N);
    f.MStartFr = static_cast<std::uint32_t>(kNoiseStartHz);
    // The analysis spans from the fixed 20 Hz up to the mode's own maximum frequency.
    f.MStopFr = static_cast<std::uint32_t>(upper);
    f.StartFr = kNoiseStartHz;
    f.StopFr = static_cast<float>(upper);
    f.IIRCount_fum = 1;
    return f;
}

bool AcousticResponse::SetUref(const std::string& voltageText) {
    core::Instrument& in = m_context.instrument;
    const std::optional<double> volts = settings::readFieldNumber(voltageText, 2);
    const std::optional<double> metres = settings::readFieldNumber(in.panel.micabstand, 2);
    // If either field fails to read, the stored offset stays as it was and the voltage field is
    // reset to the last accepted voltage.
    if (!volts || !metres) {
        in.panel.Editvolt = core::formatFixedForUser(in.inidata.Ampla.PNOISE_lsp_uref, 2);
        m_context.ui.message(core::MsgDlgType::Error,
                             "\"U Lsp\" or \"Mic distance\" format wrong\nULsp=" + voltageText +
                                 "\nMic dist. :" + in.panel.micabstand +
                                 "\ncheck \"system calibration\" or \"value\" !",
                             core::kButtonAbort);
        return false;
    }
    in.inidata.Ampla.ampaoff2 = amplaOffsetDb(*volts, *metres);
    in.inidata.Ampla.PNOISE_lsp_uref = static_cast<float>(*volts);
    in.panel.Editvolt = core::formatFixedForUser(*volts, 2);
    return true;
}

bool AcousticResponse::MessenMLSAmpla(int, bool) {
    // Only toggles the busy cursor; nothing is played and the result is always false.
    m_context.ui.setBusyCursor(true);
    m_context.ui.setBusyCursor(false);
    return false;
}

bool AcousticResponse::MessenAmpla(int channel) {
    core::Instrument& in = m_context.instrument;
    core::UiPort& ui = m_context.ui;
    ui.setBusyCursor(true);
    // If normalising the decimal point yields "ERROR", the raw field goes to SetUref, which can
    // then refuse it with a box. The measurement still goes on with the previous offset, since
    // SetUref's result is not checked.
    const std::string volts = settings::SetDecimalPoint(in.panel.Editvolt, 2);
    SetUref(volts == "ERROR" ? in.panel.Editvolt : volts);

    const core::TFilterMMIO filter = noiseFilter();
    // At least 1, so a pair whose count was halved to 0 still gives the progress a range.
    m_context.audio.levels().setProgressEnd(std::max<int>(filter.N, 1));
    const int slot = core::modeInfo(core::kModeAMPLA)->slot;
    const bool ok = Mess_AMPLA(in.messdata(channel, slot), filter, in.inidata.boAkustikKanalLinks,
                               outputLevelWord(in.panel.ampla_wavpegel),
                               outputSelection(in.panel.amplaMute1, in.panel.amplaMute2));
    // The chart is updated before the result is returned, so a failed level check still shows its
    // curve.
    m_context.chart.showGrowingCurve(channel, slot);
    ui.setBusyCursor(false);
    return ok;
}

bool AcousticResponse::microphoneCorrectionAvailable() const {
    const core::Instrument& in = m_context.instrument;
    std::error_code error;
    // An empty path gives false without touching the file system; the error_code overload reports
    // failures as false instead of throwing.
    return !in.Pfad[0].empty() &&
           std::filesystem::exists(std::filesystem::path(in.Pfad[0]) / kMicCorrectionFile, error);
}

double AcousticResponse::curveLevelDb(int rms) const {
    const core::Instrument& in = m_context.instrument;
    const auto& ampla = in.inidata.Ampla;
    const audio::LevelAnalysis::NoiseResponse& response =
        m_context.audio.analysis().lastNoiseResponse();
    if (response.fromStimulus) {
        // The response to the noise played, referred to the voltage at the driver's terminals
        // (the output's calibrated volts per digit times the power amplifier's gain), so the
        // curve reads the level at the stated voltage whatever the amplifier does.
        AcousticChain chain{in.inidata.mv_digit, std::abs(in.inidata.siMicVu), in.inidata.siMicEmV,
                            in.inidata.OUT_mv_Digit, m_context.audio.amplifierGain()};
        // Volts per digit never calibrated (both still 1): a device that knows its own
        // converters (the virtual bench) gives them, so a first start reads true levels.
        const auto known = m_context.audio.knownVoltsPerDigit();
        // The device's own converter values replace the settings only while both settings are
        // exactly 1.0.
        if (known && in.inidata.mv_digit == 1.0f && in.inidata.OUT_mv_Digit == 1.0f) {
            chain.inputMvPerDigit = known->inputMv;
            chain.outputMvPerDigit = known->outputMv;
        }
        const std::optional<double> metres = settings::readFieldNumber(in.panel.micabstand, 2);
        // A distance that does not read, or is not above 0, counts as 1 m.
        return referredSplDb(response.topDb, chain, ampla.PNOISE_lsp_uref,
                             metres && *metres > 0.0 ? *metres : 1.0);
    }
    // Noise the program did not shape: the broadband level of the recording, normalised by
    // the offset. The preamplifier's gain taken out unrounded (a rounded R of 3 digits was
    // 0.55 dB off); a silent input counts as one digit.
    double R = rms / std::pow(10.0, std::abs(in.inidata.siMicVu) / 20.0);
    R = R > 0.0 ? R : 1.0;
    return broadbandSplDb(R, in.inidata.mv_digit, in.inidata.siMicEmV) + ampla.ampaoff2;
}

bool AcousticResponse::Mess_AMPLA(core::PDatentyp data, core::TFilterMMIO filter, bool viaLeft,
                                  std::uint16_t level, std::uint8_t outputs) {
    core::Instrument& in = m_context.instrument;
    AudioChain& audio = m_context.audio;
    // A missing record is refused before anything is played.
    if (data == nullptr) {
        return false;
    }
    const auto& ampla = in.inidata.Ampla;
    int rms = 0;
    bool analysed = false;
    // The analysis takes the session latency before each run.
    audio.analysis().latencyMs = audio.latencyMs();
    try {
        analysed = audio.analysis().PNoise(filter, data, viaLeft, ampla.pnoisemin, kNoisePeakMax,
                                           in.inidata.wNoiseTPFrequenz, level, rms, false,
                                           ampla.dauer_ms, in.inidata.iNoiseFadeInOut, outputs);
    } catch (const std::exception&) {
        // An exception from the analysis is logged and ends the measurement with false; the record
        // is not shifted.
        m_context.log.InsertLogEntry(core::MsgDlgType::Error,
                                     "Messen/Mess_Ampla:Fehler in Func PNOISE");
        return false;
    }
    if (!analysed) {
        return false;
    }
    data->bEinheitIndex = 1;
    const double L = curveLevelDb(rms);
    // Values below 1 count as 1, so the logarithm stays finite; 8 gives 0 dB and 4 gives -3.01 dB.
    const double powerTerm = 10.0 * std::log10(std::max<int>(ampla.splbezug_Z, 1) / 8.0);
    const core::TDatentyp& system = *in.korrekturdata(1);
    for (std::uint32_t k = 0; k < data->eintraege; ++k) {
        // Each point gets the same level shift, minus the system correction at its own frequency.
        data->yy[k] += static_cast<float>(L + powerTerm - GetYKorrektur(data->xx[k], system));
    }
    // The microphone correction is applied only when the panel asks for it, its file exists and
    // the curve has points.
    if (in.panel.amplamik && microphoneCorrectionAvailable() && data->eintraege > 0) {
        const core::TDatentyp& mic = *in.korrekturdata(2);
        for (std::uint32_t k = 0; k < data->eintraege; ++k) {
            data->yy[k] -= GetYKorrektur(data->xx[k], mic);
        }
    }
    // Cuts the curve to the points up to the system's maximum frequency.
    data->eintraege = noiseCurveCountAt(*data, in.inidata.dwSystemfmax);
    // A level fault makes the result false even though the curve has already been filled.
    return !in.fehler.signalunder && !in.fehler.signalover;
}

int AcousticResponse::CheckAmplaSignal(int& deltadb) {
    core::Instrument& in = m_context.instrument;
    core::UiPort& ui = m_context.ui;
    AudioChain& audio = m_context.audio;
    // The measurement's own window: the lowest peak it takes, and the converter's clipping.
    const int low = in.inidata.Ampla.pnoisemin;
    const int high = kNoisePeakMax;
    if (showModeHint) {
        showModeHint();
    }

    // Clamped to -60..0 before the narrowing cast, so the int8 cannot overflow.
    const auto slider = static_cast<std::int8_t>(std::clamp(in.panel.ampla_wavpegel, -60, 0));
    const std::int16_t level = audio::dsp::SetWord_dB(28672, slider);
    // A muted side plays kMutedLevel digits instead of the slider's level.
    const std::int16_t left = in.panel.amplaMute1 ? kMutedLevel : level;
    const std::int16_t right = in.panel.amplaMute2 ? kMutedLevel : level;
    int measured = 0;
    try {
        m_context.audio.announceMode(core::kModeAMPLA, false);
        // The noise is played here only when amplaSignalNoise is set; the peak is read in either
        // case.
        if (in.panel.amplaSignalNoise) {
            audio.engine().SetDurationRecPlay(in.inidata.Ampla.dauer_ms);
            // Noise levels: channel 1 plays the first level.
            audio.engine().WavePlayRec(1, 0, left, right, 0,
                                       static_cast<std::uint32_t>(in.inidata.iNoiseFadeInOut),
                                       in.inidata.LatenzDefault, audio.wdmFlag());
        }
        // Judged as the measurement judges its noise: the peak against the level window (the
        // RMS of pink noise lies a crest factor of about 3 below it, and failed the check
        // where the measurement passed).
        measured = static_cast<int>(
            std::nearbyint(audio.analysis().noiseLevel(in.inidata.boAkustikKanalLinks).peak));
    } catch (const std::exception& error) {
        // The device refused: nothing was measured, the check says why.
        m_context.log.InsertLogEntry(core::MsgDlgType::Error,
                                     std::string("Messen/CheckAmplaSignal: Fehler: ") +
                                         error.what());
        ui.showInfoLine(in.texts.stoppedByError(error.what()), core::InfoColour::Red);
        // A device failure is reported as too high by 10 dB, the same answer as a missing window.
        deltadb = 10;
        return -1;
    }
    // A zero peak counts as one digit, so the logarithms below stay finite; with a low limit of
    // 100 it gives -40 dB.
    measured = measured == 0 ? 1 : measured;
    ui.delay(1);

    int result = -1;
    int caption = 130;
    std::uint32_t colour = kColourRed;
    core::InfoColour lineColour = core::InfoColour::Red;
    double distance = 10.0;
    // A window with a limit of 0 or below keeps the defaults: -1, red, caption 130 and 10 dB.
    if (low <= 0 || high <= 0) {
        // No window to compare with: reported as too high, 10 dB.
    } else if (measured >= low && measured <= high) {
        // A reading within the window pauses 500 ms before the result is shown.
        ui.delay(kInRangePauseMs);
        result = 1;
        caption = 127;
        colour = kColourGreen;
        lineColour = core::InfoColour::Black;
        distance = 0.0;
    } else if (measured < low) {
        result = 0;
        caption = 129;
        colour = kColourYellow;
        lineColour = core::InfoColour::Yellow;
        // Negative, e.g. a peak of 5000 against a low limit of 10000 gives -6.02, so deltadb is
        // -6.
        distance = 20.0 * std::log10(static_cast<double>(measured) / low);
    } else {
        // Positive, e.g. a peak of 40000 against 31000 gives 2.21, so deltadb is 2.
        distance = 20.0 * std::log10(static_cast<double>(measured) / high);
    }
    ui.setSignalCheckGauge(measured, colour);
    const std::string captionText = in.texts.text(caption);
    ui.setSignalCheckCaption(captionText);
    deltadb = static_cast<int>(std::nearbyint(distance));
    ui.showInfoLine(captionText + " Level=" + core::formatFixedForUser(measured, 1) +
                        " Min=" + std::to_string(low),
                    lineColour);
    return result;
}

} // namespace z5::procedures
