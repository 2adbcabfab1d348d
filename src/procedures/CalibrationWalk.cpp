/*
 * Runs the calibration as a guarded sequence. run refuses while a measurement is busy or no audio
 * device exists, asks before clearing stored curves, marks the system uncalibrated and then calls
 * steps. steps prompts the user, arranges the bench and calls the Calibration steps in a fixed
 * order, stopping at the first failure. levels sets m_measured, which run reads afterwards to
 * decide whether a cancel may restore the previous calibration flag. An exception from any step
 * ends the walk with a message, and the busy flag and the user's set-up are still reset.
 */
#include "procedures/CalibrationWalk.h"

#include "core/ChartPort.h"
#include "core/ClearData.h"
#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/NumberFormat.h"
#include "core/UiPort.h"
#include "procedures/Calibration.h"
#include "procedures/Corrections.h"

#include <cmath>
#include <exception>

namespace z5::procedures {

namespace {

// Values of calflag: 0 marks a completed calibration and 255 marks none. run writes 255 before any
// step, so an interrupted walk never leaves the system marked calibrated.
constexpr std::uint8_t kCalibrated = 0;
constexpr std::uint8_t kNotCalibrated = 255;

// True as soon as any channel and slot of the measurement store holds data. Channels and slots
// count from 1, and the result only decides whether run must ask before clearing.
bool storeHoldsCurves(const core::Instrument& in) {
    for (int channel = 1; channel <= core::kChannelCount; ++channel) {
        for (int slot = 1; slot <= core::kSlotCount; ++slot) {
            if (!in.messdata(channel, slot)->isEmpty()) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

CalibrationWalk::CalibrationWalk(ProcedureContext context, Calibration& calibration,
                                 std::function<void(CalibrationSetup)> arrange)
    : m_context(context), m_calibration(calibration), m_arrange(std::move(arrange)) {}

void CalibrationWalk::arrange(CalibrationSetup setup) {
    if (m_arrange) {
        m_arrange(setup);
    }
}

// Shows a translated information box with OK and Abort. Only OK continues, so aborting or closing
// the box ends the walk.
bool CalibrationWalk::prompt(const std::string& text) {
    return m_context.ui.message(core::MsgDlgType::Information,
                                m_context.instrument.texts.translate(text, 0),
                                core::kButtonOk | core::kButtonAbort) == core::kButtonOk;
}

bool CalibrationWalk::run() {
    core::Instrument& in = m_context.instrument;
    if (in.messenbusy) {
        return false;
    }
    if (in.fehler.no_soundkarte) {
        // The device asked for is not there: nothing is calibrated on a stand-in.
        core::FehlerMeldung(m_context.ui, in.fehler.soundkarteReason.empty()
                                              ? in.texts.translate("No audio interface found!", 0)
                                              : in.fehler.soundkarteReason);
        return false;
    }
    if (storeHoldsCurves(in) &&
        m_context.ui.message(
            core::MsgDlgType::Warning,
            in.texts.translate("The calibration clears all measurements. Continue?", 0),
            core::kButtonYes | core::kButtonNo) != core::kButtonYes) {
        return false;
    }
    // The store is cleared only after both refusals above, so a refusal leaves the store,
    // messenbusy and calflag untouched.
    core::cleardata(in, m_context.ui, m_context.chart, false, 0);
    in.messenbusy = true;
    // The previous flag is kept so that a cancel before anything was measured can give it back.
    const std::uint8_t before = in.inidata.calflag;
    in.inidata.calflag = kNotCalibrated;
    m_measured = false;
    m_context.log.InsertLogEntry(core::MsgDlgType::Information, "KAL: System calibration");
    bool done = false;
    try {
        done = steps();
    } catch (const std::exception& error) {
        // A device that went away mid-step: the calibration stops, the program stays.
        m_context.log.InsertLogEntry(core::MsgDlgType::Error,
                                     std::string("KAL: stopped by error: ") + error.what());
        core::FehlerMeldung(m_context.ui, error.what());
    }
    // Reached on success, failure and exception alike, so the user's set-up is restored on every
    // way out of steps.
    arrange(CalibrationSetup::Finished);
    // The calibration's own sweeps are no measurements of the user's.
    core::cleardata(in, m_context.ui, m_context.chart, false, 0);
    in.messenbusy = false;
    // There are three outcomes. Success sets kCalibrated. A failure before levels ran, with
    // kCalibrated before, restores the old flag. Anything else leaves 255 and shows a yellow
    // warning.
    if (done) {
        in.inidata.calflag = kCalibrated;
        const std::string finished = in.texts.translate("System calibration finished.", 0);
        m_context.ui.showInfoLine(finished, core::InfoColour::Black);
        m_context.ui.message(core::MsgDlgType::Information, finished, core::kButtonOk);
    } else if (!m_measured && before == kCalibrated) {
        // Cancelled before anything was measured: the levels and files are those of the
        // calibration that was there, which still holds.
        in.inidata.calflag = before;
        m_context.ui.showInfoLine(
            in.texts.translate("Calibration cancelled. The previous calibration stays.", 0),
            core::InfoColour::Black);
    } else {
        m_context.ui.showInfoLine(in.texts.translate("Software not calibrated!", 190),
                                  core::InfoColour::Yellow);
    }
    return done;
}

// Finds the reference level inside the ini's wavemin..wavemax window and stores it as wavepegel,
// then the levels of modes 2 and 1 in KALDATA, using the same window and start. m_measured is set
// on entry, so any failure from here on counts as after measuring.
bool CalibrationWalk::levels() {
    m_measured = true;
    core::Instrument& in = m_context.instrument;
    core::tinidata& ini = in.inidata;
    core::TSignal reference;
    reference.MIN = ini.wavemin;
    reference.MAX = ini.wavemax;
    reference.wavStart = ini.wavestart;
    const auto outOfRange = [&](const core::TSignal& window) {
        const std::string text =
            in.texts.translate(
                "Signal out of range! Check audio interface I/O level and cable connection", 0) +
            "\n" + std::to_string(window.MIN) + "<" + std::to_string(window.ueff) + "<" +
            std::to_string(window.MAX);
        m_context.log.InsertLogEntry(core::MsgDlgType::Error, text);
        m_context.ui.message(core::MsgDlgType::Error, text, core::kButtonOk);
        return false;
    };
    if (!m_calibration.kal_wavepegel(reference, 0)) {
        return outOfRange(reference);
    }
    ini.wavepegel = reference.wavvalue;
    // Mode 2 is measured before mode 1. For mode 2 the level found is divided by a positive
    // iZ_Pegel_Div, e.g. 18000 with divisor 3 gives 6000; a divisor of zero or less leaves it as
    // found.
    for (const int mode : {2, 1}) {
        core::TSignal& window = ini.KALDATA[static_cast<std::size_t>(mode)];
        window.MIN = reference.MIN;
        window.MAX = reference.MAX;
        window.wavStart = reference.wavStart;
        if (!m_calibration.kal_wavepegel(window, mode)) {
            return outOfRange(window);
        }
        if (mode == 2 && ini.iZ_Pegel_Div > 0) {
            window.wavvalue = static_cast<std::uint16_t>(window.wavvalue / ini.iZ_Pegel_Div);
        }
    }
    // Slot 4 takes a copy of the whole mode 1 window, including its level.
    ini.KALDATA[4] = ini.KALDATA[1];
    return true;
}

// Bench steps in order: open sockets for the levels and the volts per digit, the test resistor for
// the impedance, open again for gain and phase, then the noise calibration. Any false return,
// including Abort at a prompt, ends the walk before the later steps run.
bool CalibrationWalk::steps() {
    core::Instrument& in = m_context.instrument;
    const double Rtest = in.inidata.Rtest;

    if (!prompt("d5A front: Remove cable from In, Out and Gnd. Select \"Z\". Then press OK.")) {
        return false;
    }
    arrange(CalibrationSetup::Open);
    if (!levels()) {
        return false;
    }
    // Left out when no voltmeter was set; only a failed reading stops the walk.
    if (m_voltmeter && !m_calibration.kal_UDigit(m_voltmeter)) {
        const std::string text = m_context.instrument.texts.translate(
            "Signal out of range! Check audio interface I/O level and cable connection", 0);
        m_context.ui.message(core::MsgDlgType::Error, text, core::kButtonOk);
        return false;
    }

    // The resistor's value stands for "#" in the text, in either language.
    std::string connect = m_context.instrument.texts.translate(
        "d5A: Select \"Z\" and connect the test resistor with \"In\" and \"GND\", Test "
        "R(Ohm)=#. Then press OK.",
        0);
    connect.replace(connect.find('#'), 1, core::formatFixedForUser(Rtest, 1));
    if (!prompt(connect)) {
        return false;
    }
    arrange(CalibrationSetup::TestResistor);
    if (!m_calibration.Kal_PHIE_z_ae(kCorrectionZ, Rtest)) {
        return false;
    }

    arrange(CalibrationSetup::Open);
    // The gain value is the loss of the divider Rv in front of Rtest, in dB. For example Rtest 10
    // and Rv 90 give log10(0.1) = -1, so 20 is passed.
    const double g = std::log10(Rtest / (Rtest + in.inidata.Rv));
    if (!m_calibration.Kal_PHIE_z_ae(kCorrectionAe, std::fabs(20.0 * g))) {
        return false;
    }
    if (!m_calibration.Kal_PHIE_z_ae(kCorrectionPhase, 0.0)) {
        return false;
    }

    if (!prompt("d5A front: Remove cable from In, Out and Gnd. The noise calibration follows. "
                "Then press OK.")) {
        return false;
    }
    arrange(CalibrationSetup::Open);
    // The noise step comes last, so once the electric corrections have succeeded its result alone
    // decides whether the walk is done.
    return m_calibration.Kal_Ampla(0);
}

} // namespace z5::procedures
