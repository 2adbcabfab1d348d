/*
 * Runs a measurement series for the current mode and channel, from a Start request to the
 * re-enabled Start button. MessenStart blocks re-entry with `m_starting`, remembers the mode and
 * wraps runSeries in errorOf, so an exception ends in endAfterError rather than leaving the call.
 * runSeries first refuses a missing device, a lost device or a short callback-host buffer. It then
 * checks the inputs, prepares the chart and mixers, and repeats runPass and reportPass while Auto
 * Repeat and Start stay down, no ESC came and nothing threw. Each pass backs up its slot with
 * SlotBackup and puts it back when the procedure throws. `m_lastInfo` mirrors the information
 * line, so the series result and the calibration notice can reuse its text.
 */
#include "core/RunDriver.h"

#include "audio/device/Mixer.h"
#include "core/AudioPort.h"
#include "core/ChartPort.h"
#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/NumberFormat.h"
#include "core/ParseNumber.h"
#include "core/ProcedureRegistry.h"
#include "core/Units.h"

#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <vector>

namespace z5::core {

namespace {

// runSeries refuses to start on the callback-host path when the buffer holds fewer frames than
// this.
constexpr int kMinAsioBufferFrames = 1024;
// Passed with the sample rate to applySampleRate before each series.
constexpr int kGeneratorBlockLength = 50;
constexpr int kRecordDurationMs = 20;
// Unit texts are cut to this many characters before they go to the chart.
constexpr std::size_t kMaxUnitTextLength = 100;
constexpr const char* kNoAudioInterfaceText = "No audio interface found!";

// Strips spaces and tabs at both ends only; an empty or all-blank text gives an empty string.
// Example: "  20\t" has first = 2 and last = 3, so substr(2, 2) gives "20".
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Modes whose result is shown as a slot of the chart after each pass.
bool showsSlotAfterPass(int mode) {
    // THD, IS, SPL and RLC results are not shown as a chart slot, neither after a good pass nor
    // after a failed one.
    return mode != kModeTHD && mode != kModeIS && mode != kModeSPL && mode != kModeRLC;
}

// The curves of one data slot in all channels (valid points and fields), to put back when a
// pass ends in an error: a procedure may have written part of a curve, or the next channel's
// curve, before the device or the analysis failed.
class SlotBackup {
public:
    // Copies only the first `eintraege` points of each channel's curve in `slot`; a channel with
    // no curve keeps a default Saved. The backup holds a reference to the store, so the store must
    // outlive it.
    SlotBackup(const CurveStore& store, int slot) : m_store(store), m_slot(slot) {
        for (int channel = 1; channel <= kChannelCount; ++channel) {
            const TDatentyp* curve = store(channel, slot);
            Saved& saved = m_saved[static_cast<std::size_t>(channel - 1)];
            if (curve == nullptr) {
                continue;
            }
            saved.xx.assign(curve->xx.begin(), curve->xx.begin() + curve->eintraege);
            saved.yy.assign(curve->yy.begin(), curve->yy.begin() + curve->eintraege);
            saved.bEinheitIndex = curve->bEinheitIndex;
            saved.sttag = curve->sttag;
            saved.bSprungKanal = curve->bSprungKanal;
            saved.bEtcKanal = curve->bEtcKanal;
        }
    }

    // Writes the saved points back and sets `eintraege` to their count, so points the pass
    // appended beyond them no longer count. A channel that had no curve at backup but has one now
    // gets zero points and the default fields.
    void restore() const {
        for (int channel = 1; channel <= kChannelCount; ++channel) {
            TDatentyp* curve = m_store(channel, m_slot);
            const Saved& saved = m_saved[static_cast<std::size_t>(channel - 1)];
            if (curve == nullptr) {
                continue;
            }
            std::copy(saved.xx.begin(), saved.xx.end(), curve->xx.begin());
            std::copy(saved.yy.begin(), saved.yy.end(), curve->yy.begin());
            curve->eintraege = static_cast<std::uint32_t>(saved.xx.size());
            curve->bEinheitIndex = saved.bEinheitIndex;
            curve->sttag = saved.sttag;
            curve->bSprungKanal = saved.bSprungKanal;
            curve->bEtcKanal = saved.bEtcKanal;
        }
    }

private:
    struct Saved {
        std::vector<float> xx;
        std::vector<float> yy;
        std::uint8_t bEinheitIndex = 1;
        std::string sttag;
        std::uint8_t bSprungKanal = 0;
        std::uint8_t bEtcKanal = 0;
    };
    const CurveStore& m_store;
    int m_slot;
    std::array<Saved, kChannelCount> m_saved;
};

// The text of an exception, whatever was thrown (empty when it has none).
template <typename Action> std::optional<std::string> errorOf(Action&& action) {
    try {
        action();
    } catch (const std::exception& error) {
        return std::string(error.what());
    } catch (...) {
        return std::string();
    }
    return std::nullopt;
}

} // namespace

RunDriver::RunDriver(Instrument& instrument, const ProcedureRegistry& procedures, Ports ports)
    : m_instrument(instrument), m_procedures(procedures), m_ports(ports) {}

std::string RunDriver::text(int number) const {
    return m_instrument.texts.text(number);
}

// Start released: Auto Repeat is unchecked and nothing runs. Start pressed while busy is ignored;
// MessenStart also ignores a call while it is already starting.
void RunDriver::MessTaste() {
    if (!m_ports.ui.isStartDown()) {
        m_ports.ui.setAutoChecked(false);
        return;
    }
    if (!m_instrument.messenbusy) {
        MessenStart();
    }
}

// Remembers the text and colour before showing them; processEvents lets queued UI handlers run
// inside this call.
void RunDriver::ShowInfoString(const std::string& st, InfoColour zeigecode) {
    m_lastInfo = st.empty() ? std::string(kDefaultStatusText) : st;
    m_lastInfoColour = zeigecode;
    m_ports.ui.showInfoLine(m_lastInfo, zeigecode);
    m_ports.ui.processEvents();
}

std::string RunDriver::microphoneInputText() const {
    return m_instrument.inidata.boAkustikKanalLinks ? "Mic. input channel Left/1"
                                                    : "Mic. input channel Right/2";
}

// Dialogs need `MeldungOn1`, no remote session, box type 1, 3 or 4 and the box's automatic mode
// off; runSeries passes false, so only the status line changes there.
int RunDriver::Modehinweis(int mindex, bool MeldungOn1) {
    const auto& box = m_instrument.vardobox;
    const bool boxWantsHints = box.BoxType == 1 || box.BoxType == 3 || box.BoxType == 4;
    const bool dialogs = MeldungOn1 && !m_instrument.ddeback.online && boxWantsHints && !box.AutoOn;

    const std::string mic = microphoneInputText();
    const std::string acousticDialog = text(159) + " => " + mic;
    std::string status;
    std::string dialog;
    InfoColour colour = InfoColour::Black;
    // Electric hints show the same text in the status line and the dialog.
    const auto electric = [&](int number) { status = dialog = text(number); };
    const auto acoustic = [&] {
        status = mic;
        dialog = acousticDialog;
    };
    const PanelState& panel = m_instrument.panel;

    // EXTERN sets only a status, so it never opens a dialog; THS and RLC show nothing at all.
    switch (mindex) {
    case kModeAMPLA:
        status = text(158);
        dialog = acousticDialog;
        break;
    case kModePHIA:
    case kModeIS:
    case kModeSPL:
        acoustic();
        break;
    case kModeAMPLE:
        electric(160);
        break;
    case kModePHIE:
        electric(panel.phaseImpedanceDown ? 161 : 160);
        break;
    case kModeZ:
        electric(161);
        break;
    case kModeTHD:
        // THD on line-in gets the electric hint, otherwise the microphone channel.
        panel.thdLineIn ? electric(160) : acoustic();
        break;
    case kModeFFT:
        // FFT on line-in shows the electric hint in yellow.
        if (panel.fftLineIn) {
            electric(160);
            colour = InfoColour::Yellow;
        } else {
            acoustic();
        }
        break;
    case kModeEXTERN:
        status = text(162);
        break;
    default: // THS, RLC: no hint
        break;
    }

    if (!status.empty()) {
        ShowInfoString(status, colour);
    }
    if (dialogs && !dialog.empty()) {
        m_ports.ui.message(MsgDlgType::Information, dialog, kButtonOk);
    }
    // A mode without an entry yields slot 0; the slot is logged either way.
    const ModeInfo* info = modeInfo(mindex);
    const int slot = info != nullptr ? info->slot : 0;
    m_ports.log.InsertLogEntry(MsgDlgType::Information,
                               "Main_f/ModeHinweis: Setze Index=" + std::to_string(slot));
    return slot;
}

// An empty or blank field returns the fallback and leaves the field as it is; a text parseNumber
// rejects is overwritten with the fallback. Example: fmax "abc" becomes "20000" and 20000 is
// returned.
int RunDriver::readFrequency(bool upper) {
    const int fallback = upper ? 20000 : 20;
    const std::string current = upper ? m_ports.ui.fmaxText() : m_ports.ui.fminText();
    if (trimmed(current).empty()) {
        return fallback;
    }
    int value = 0;
    if (parseNumber(trimmed(current), value)) {
        return value;
    }
    const std::string reset = std::to_string(fallback);
    upper ? m_ports.ui.setFmaxText(reset) : m_ports.ui.setFminText(reset);
    return fallback;
}

int RunDriver::Getfmin() {
    return readFrequency(false);
}
int RunDriver::Getfmax() {
    return readFrequency(true);
}

// Does nothing outside the callback-host path. The mixer is enabled and reloaded, each playback
// device is switched, and the mixer is disabled again; every switch pumps events.
void RunDriver::ASIOMixerAll(bool boPlayON, bool boRecOn) {
    if (!m_ports.audio.isAsioPath()) {
        return;
    }
    auto& mixer = m_ports.mixer;
    mixer.WDMMixerEnabled(1);
    mixer.ReloadAllMixerData();
    // At most 256 devices, so the index given to MMPlayOn stays within 0..255 and fits its byte.
    const int devices = std::clamp(m_ports.audio.playbackDeviceCount(), 0, 256);
    for (int device = 0; device < devices; ++device) {
        if (boPlayON) {
            mixer.WaveOutEinDLL();
            m_ports.ui.processEvents();
        }
        if (boRecOn) {
            mixer.MMPlayOn(static_cast<std::uint8_t>(device));
            m_ports.ui.processEvents();
        }
        // Neither playback nor recording: each device's output is switched off.
        if (!boPlayON && !boRecOn) {
            mixer.WaveOutAusDLL();
            m_ports.ui.processEvents();
        }
    }
    mixer.WDMMixerEnabled(0);
}

// Acts only in FFT mode with the peak view on. The peak-hold curve lives in the amplitude slot of
// the channel after `lspindex`; its valid points are set to kClearedPeakLevel.
void RunDriver::FFT_ClearPeakMessung() {
    if (m_instrument.currentMode() != kModeFFT || !m_instrument.inidata.boFFTViewPeak) {
        return;
    }
    // Shows the FFT hint in the status line without dialogs.
    Modehinweis(kModeFFT, false);
    const PDatentyp peak =
        m_instrument.messdata(nextChannel(m_instrument.mode.lspindex), kSlotAmplitude);
    if (peak != nullptr && !peak->isEmpty()) {
        std::fill_n(peak->yy.begin(), peak->eintraege, kClearedPeakLevel);
    }
}

// An invalid channel changes nothing. `lspindex` is set first because FFT_ClearPeakMessung derives
// the peak channel from it.
void RunDriver::k1Click(int channel) {
    if (!isValidChannel(channel)) {
        return;
    }
    m_instrument.mode.lspindex = static_cast<std::uint8_t>(channel);
    FFT_ClearPeakMessung();
}

// Only sets the flag; runPass clears it at the start of each pass, so it acts on the pass in
// progress and ends the repeat loop.
void RunDriver::abortByUser() {
    m_instrument.MessAbruch = true;
}

// Empty fields get a warning and their defaults. Then a minimum at or above the maximum resets
// both, e.g. 5000 / 1000 becomes 20 / 20000.
void RunDriver::checkFrequencyInputs() {
    UiPort& ui = m_ports.ui;
    if (trimmed(ui.fminText()).empty()) {
        ui.message(MsgDlgType::Warning, text(168), kButtonOk);
        ui.setFminText("20");
    }
    if (trimmed(ui.fmaxText()).empty()) {
        ui.message(MsgDlgType::Warning, text(169), kButtonOk);
        ui.setFmaxText("20000");
    }
    if (Getfmin() >= Getfmax()) {
        ui.setFmaxText("20000");
        ui.setFminText("20");
    }
}

// Switches every output and mixer off first, then turns on recording only for EXTERN or FFT
// without a test signal, otherwise playback and recording.
void RunDriver::setUpMixers(int mode) {
    UiPort& ui = m_ports.ui;
    m_ports.mixer.WaveOutAusDLL();
    ui.processEvents();
    ASIOMixerAll(false, false);
    ui.processEvents();
    const bool recordOnly =
        mode == kModeEXTERN || (mode == kModeFFT && !m_instrument.panel.fftTestSignal);
    if (recordOnly) {
        ASIOMixerAll(false, true);
        ui.processEvents();
    } else {
        m_ports.mixer.WaveOutEinDLL();
        ui.processEvents();
        ASIOMixerAll(true, true);
        ui.processEvents();
    }
}

// Returns at once while a start or a run is in progress. ResetFlag clears `m_starting` on every
// way out of this function.
void RunDriver::MessenStart() {
    if (m_starting || m_instrument.messenbusy) {
        return;
    }
    m_starting = true;
    struct ResetFlag {
        bool& flag;
        ~ResetFlag() { flag = false; }
    } resetStarting{m_starting};

    // Starts from {NotMeasured, ""}, so a refused start reports NotMeasured.
    m_lastSeries = {};
    m_lastInfo.clear();
    m_seriesMode = m_instrument.currentMode();
    // Nothing thrown below the run may end the program: the store lives in this process.
    if (const auto error = errorOf([this] { runSeries(); })) {
        endAfterError(*error);
    }
    // A start that set no series text, such as the invalid-mode exit, takes the last information
    // line.
    if (m_lastSeries.text.empty()) {
        m_lastSeries.text = m_lastInfo;
    }
}

// Records StoppedByError with the shown failure, then ends the series normally. If finishSeries
// throws too, only the Start button and the busy flag are reset; the mixers and the channel
// advance are skipped.
void RunDriver::endAfterError(const std::string& what) {
    showFailure(what);
    m_lastSeries = {SeriesOutcome::StoppedByError, m_lastInfo};
    if (errorOf([this] { finishSeries(m_seriesMode); })) {
        // The mixers refused too; the run is over all the same.
        m_ports.ui.setStartEnabled(true);
        m_ports.ui.setStartDown(false);
        m_instrument.messenbusy = false;
    }
}

// The log gets the raw text; the information line gets it through the instrument's
// stopped-by-error wording, in red.
void RunDriver::showFailure(const std::string& error) {
    m_ports.log.InsertLogEntry(MsgDlgType::Error, "Main_f/MessenStart: Fehler: " + error);
    ShowInfoString(m_instrument.texts.stoppedByError(error), InfoColour::Red);
}

// The outcome stays NotMeasured as MessenStart set it, and Start was never disabled, so only its
// down state is cleared.
void RunDriver::refuse(const std::string& why) {
    m_lastSeries.text = why;
    m_ports.log.InsertLogEntry(MsgDlgType::Warning, "Main_f/MessenStart: not started: " + why);
    ShowInfoString(why, InfoColour::Red);
    m_ports.ui.setStartDown(false); // no run: Start is ready for the next try
}

void RunDriver::runSeries() {
    Instrument& in = m_instrument;
    UiPort& ui = m_ports.ui;
    ChartPort& chart = m_ports.chart;
    AudioPort& audio = m_ports.audio;

    // Nothing measures while the device the user asked for is not there: not the stand-in.
    if (in.fehler.no_soundkarte) {
        // Without a stored reason, the fixed no-interface text is shown.
        refuse(in.fehler.soundkarteReason.empty() ? std::string(kNoAudioInterfaceText)
                                                  : in.fehler.soundkarteReason);
        return;
    }
    // Gone since the last look: named, not taken for a short buffer.
    if (const std::string lost = audio.deviceLost(); !lost.empty()) {
        refuse(lost);
        return;
    }
    // A callback host with a short buffer drops blocks: send the user to the setup first.
    if (audio.isAsioPath() && audio.asioBufferFrames() < kMinAsioBufferFrames) {
        refuse(text(167) + std::to_string(audio.asioBufferFrames()));
        ui.message(MsgDlgType::Error, m_lastSeries.text, kButtonOk);
        ui.openSetupOnAudioPage();
        return;
    }

    if (audio.isAsioPath()) {
        audio.asioInitStart();
    }
    // The sample rate is read only after the record and playback devices are set, and is stored in
    // `sys_ffta`.
    audio.setSoundkarte(in.inidata.SoundkartenidRec, in.inidata.SoundkartenidPlay);
    const int sampleRate = audio.sampleRate();
    in.systemdata.sys_ffta = sampleRate;
    // In the acoustic amplitude mode, a pressed signal check is released and given 50 ms before
    // the run goes on.
    if (in.currentMode() == kModeAMPLA && ui.isSignalCheckDown()) {
        ui.releaseSignalCheck();
        ui.delay(50);
    }

    checkFrequencyInputs();

    chart.setMarkersOff();
    ui.setLevelIndicatorsGrey();
    in.fehler.signal = false;
    ui.releaseSignalCheck();
    ui.setSignalCheckCaption(text(127));

    const int mode = in.currentMode();
    const int channel = in.mode.lspindex;
    // Returns before `messenbusy` is set; finishSeries still re-enables Start and may advance the
    // channel if the mode counts as valid.
    if (mode == 0 || !isValidChannel(channel)) {
        const std::string what = "\"" + in.mode.Index + "\" / " + std::to_string(channel);
        ShowInfoString(in.texts.pick("Invalid measurement mode or channel: " + what,
                                     "Ungültige Messart oder ungültiger Kanal: " + what),
                       InfoColour::Red);
        finishSeries(mode);
        return;
    }
    const int slot = Modehinweis(mode, false);
    ui.delay(200);

    // Asks before overwriting only when the target slot has points, no remote session runs and the
    // confirmation setting is on; RLC and THS are left out here. Any answer but Yes ends the
    // series with NotMeasured.
    const PDatentyp target = in.messdata(channel, slot);
    // The Thiele-Small run checks its fields first and then asks about the channels it writes
    // (1 and 2), whichever channel is current.
    if (mode != kModeRLC && mode != kModeTHS && !target->isEmpty() && !in.ddeback.online &&
        in.inidata.MessagesConfirmXYOverwriting) {
        if (ui.message(MsgDlgType::Warning, text(165), kButtonYes | kButtonNo) != kButtonYes) {
            finishSeries(mode);
            return;
        }
    }

    chart.clearGraphText();
    if (mode == kModeFFT && in.inidata.boFFTViewPeak) {
        FFT_ClearPeakMessung();
    }
    chart.setChannelVisible(channel, true);
    if (mode == kModeAMPLE && in.inidata.AMPLE_2chMode) {
        chart.setChannelVisible(nextChannel(channel), true);
    }
    chart.setCursorChannel(channel);
    chart.setCurrentChannel(channel);
    // The busy flag is set only after every check and question; MessTaste, MessenStart and
    // Shutdown read it.
    in.messenbusy = true;

    audio.applySampleRate(sampleRate, kGeneratorBlockLength);
    audio.setRecordDurationMs(kRecordDurationMs);

    in.aenderungsflag = true;
    std::string unitText(EinheitText(target->bEinheitIndex).substr(0, kMaxUnitTextLength));
    std::string xUnitText(XEinheitText(slot).substr(0, kMaxUnitTextLength));
    chart.prepareChannel(channel, slot, unitText, xUnitText);

    // RLC keeps its axes; the other modes take the x range from the inputs and a standard y range.
    if (mode != kModeRLC) {
        if (in.inidata.setupdata.xy_x_auto) {
            chart.setXRangeFromInputs(Getfmin(), Getfmax());
        }
        // The growing curve is drawn in its mode's range, not in the previous view's; an
        // automatic range follows the curve after the pass.
        if (in.inidata.setupdata.xy_y_std || in.inidata.setupdata.xy_y_auto) {
            chart.applyStandardYRange(mode);
        }
    }

    // Mixers are set up only now, after all the refusals and questions.
    setUpMixers(mode);

    // Start stays disabled through the passes; finishSeries enables it again.
    ui.setStartEnabled(false);
    PassResult pass;
    // At least one pass runs. A pass with `ok` false unchecks Auto Repeat inside runPass, so it
    // also ends the loop.
    do {
        pass = runPass(mode, slot, channel, sampleRate);
        reportPass(mode, pass);
    } while (!pass.failed && ui.isAutoChecked() && ui.isStartDown() && !in.MessAbruch);

    reportSeries(pass.ok);
    m_lastSeries = {outcomeOf(pass), m_lastInfo};
    finishSeries(mode);
}

// Order of precedence: a throw, then a missing procedure, then ESC, then a clean result, then the
// level direction. Example: ok with `signal` and `signalover` set gives SignalHigh; with both
// directions set, SignalLow wins.
SeriesOutcome RunDriver::outcomeOf(const PassResult& pass) const {
    const terror& fehler = m_instrument.fehler;
    if (pass.failed) {
        return SeriesOutcome::StoppedByError;
    }
    if (pass.procedureMissing) {
        return SeriesOutcome::NotMeasured;
    }
    if (m_instrument.MessAbruch) {
        return SeriesOutcome::Aborted;
    }
    if (!fehler.signal && pass.ok) {
        return SeriesOutcome::Measured;
    }
    return fehler.signalunder  ? SeriesOutcome::SignalLow
           : fehler.signalover ? SeriesOutcome::SignalHigh
                               : SeriesOutcome::SignalError;
}

// Each pass starts with grey indicators and cleared signal and abort flags, and pumps events
// before the procedure runs.
RunDriver::PassResult RunDriver::runPass(int mode, int slot, int channel, int sampleRate) {
    Instrument& in = m_instrument;
    UiPort& ui = m_ports.ui;

    ui.delay(1);
    ui.setLevelIndicatorsGrey();
    in.fehler.signal = false;
    in.MessAbruch = false;
    ui.delay(10);
    ui.processEvents();

    PassResult result;
    if (const Procedure* procedure = m_procedures.find(mode)) {
        // The backup is taken before the procedure writes, so a throw puts back every channel of
        // the slot, not only `channel`.
        const SlotBackup backup(in.messdata, slot);
        const auto error = errorOf([&] {
            result.ok = (*procedure)(ProcedureCall{mode, channel, sampleRate});
        });
        if (error) {
            result.ok = false;
            result.failed = true;
            result.failure = *error;
            backup.restore();
            // The chart may show what the pass drew before it failed.
            if (showsSlotAfterPass(mode)) {
                m_ports.chart.showSlot(slot);
            }
        }
    } else {
        result.procedureMissing = true;
    }
    const bool ok = result.ok;

    // Runs after every pass, including failed and missing ones.
    m_ports.chart.checkReferenceRange(channel);
    if (!ok) {
        ui.setAutoChecked(false);
    }
    if (ok && showsSlotAfterPass(mode)) {
        showPassResult(mode, slot, channel);
    }
    if (mode != kModeRLC) {
        const auto& setup = in.inidata.setupdata;
        if (setup.xy_y_auto || (mode == kModeFFT && in.panel.fftTestSignal)) {
            m_ports.chart.autoScaleY();
        }
        // A pass cut short (ESC, an error) keeps the range the inputs set: its few points
        // would shrink the axis for the next run and the next start.
        // The impulse view keeps its window (0 .. toff + 1 ms), not the whole response.
        if (setup.xy_x_auto && ok && !in.MessAbruch && mode != kModeIS) {
            m_ports.chart.fullXRange();
        }
    }
    return result;
}

// The channel is hidden while its slot is loaded. Without smoothing (other modes, or an acoustic
// smoothing of 0, which also holds for FFT), it is simply shown again.
void RunDriver::showPassResult(int mode, int slot, int channel) {
    const Instrument& in = m_instrument;
    ChartPort& chart = m_ports.chart;
    chart.setChannelVisible(channel, false);
    chart.showSlot(slot);

    const int acousticSmoothing = in.inidata.Ampla.byAutosmooth;
    if ((mode != kModeAMPLA && mode != kModeFFT) || acousticSmoothing == 0) {
        chart.setChannelVisible(channel, true);
        chart.redraw();
        return;
    }

    int shown = channel;
    if (mode == kModeAMPLA) {
        // The acoustic mode smooths once with its setting, or twice when double smoothing is on.
        chart.smooth(channel, acousticSmoothing);
        if (in.inidata.Ampla.boDoubleSmooth) {
            chart.smooth(channel, acousticSmoothing);
        }
    } else {
        chart.smooth(channel, chart.smoothingChoice());
        if (in.inidata.boFFTViewPeak) {
            // The peak-hold curve is never smoothed: the next run compares it bin by bin.
            shown = nextChannel(channel);
        }
    }
    m_ports.ui.processEvents();
    chart.setCursorChannel(channel);
    // With the FFT peak view, the next channel, which holds the peak curve, becomes current and
    // visible, while the cursor stays on the measured channel.
    chart.setCurrentChannel(shown);
    chart.setChannelVisible(shown, true);
    chart.redraw();
}

void RunDriver::reportPass(int mode, const PassResult& pass) {
    const terror& fehler = m_instrument.fehler;
    // The numeric display is cleared and text 146 is shown before any result. Each later
    // ShowInfoString replaces the line, so the last one, and `m_lastInfo`, is what remains.
    m_ports.ui.showNumericValue({}, {});
    ShowInfoString(text(146), InfoColour::Black);

    if (pass.failed) {
        showFailure(pass.failure);
        return;
    }
    if (pass.procedureMissing) {
        const ModeInfo* info = modeInfo(mode);
        const std::string word(info->word);
        ShowInfoString(m_instrument.texts.pick("Measurement mode " + word + " is not available",
                                               "Messart " + word + " ist nicht verfügbar"),
                       InfoColour::Red);
        return;
    }
    // The level in dB is shown with two decimals, then the low or high text replaces it.
    if (fehler.signal || !pass.ok) {
        ShowInfoString(text(140) + formatFixedForUser(fehler.signaldb, 2) + "dB", InfoColour::Red);
        if (fehler.signalunder) {
            ShowInfoString(text(141), InfoColour::Yellow);
        }
        if (fehler.signalover) {
            ShowInfoString(text(142), InfoColour::Red);
        }
    }
}

// The abort text comes last and replaces any success or calibration text.
void RunDriver::reportSeries(bool lastPassOk) {
    // A failed last pass keeps its explanation in the information line.
    if (lastPassOk) {
        if (m_instrument.inidata.calflag != 0) {
            showNotCalibrated();
        } else if (!m_instrument.fehler.signal) {
            ShowInfoString(text(144), InfoColour::Black);
        }
    }
    if (m_instrument.MessAbruch) {
        ShowInfoString(text(147), InfoColour::Yellow);
    }
}

// With a level error, the notice is appended to the current line in that line's colour.
void RunDriver::showNotCalibrated() {
    if (!m_instrument.fehler.signal) {
        ShowInfoString(text(190), InfoColour::Yellow);
        return;
    }
    // The level error of the pass stays readable: an overload must not hide behind the notice.
    ShowInfoString(m_lastInfo + " / " + text(190), m_lastInfoColour);
}

// The channel advances only for a valid mode other than RLC with auto-increment on. k1Click
// updates `lspindex` and the peak curve, and pressChannelKey shows the same key pressed.
void RunDriver::finishSeries(int mode) {
    UiPort& ui = m_ports.ui;
    ui.setStartEnabled(true);
    ui.setStartDown(false);
    m_instrument.messenbusy = false;
    m_ports.mixer.WaveOutAusDLL();
    ASIOMixerAll(false, false);
    if (isValidMode(mode) && mode != kModeRLC && m_instrument.inidata.boAutoIncChannel) {
        const int next = nextChannel(m_instrument.mode.lspindex);
        k1Click(next);
        ui.pressChannelKey(next);
    }
}

} // namespace z5::core
