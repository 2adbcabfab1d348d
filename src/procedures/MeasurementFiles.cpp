/*
 * Loads and saves measurement files between the instrument's curves and files::readvardo /
 * Writevardo, carrying the chart's title, file info, channel texts, reference limits and sample
 * rate in a FileTexts record. The button handlers check messenbusy, hold BusyWhile and go through
 * the dialogs. fileopen dispatches by type to datei_lesen, which commits texts and file name only
 * on a complete read; datei_speichern picks a target, writes, reports curves cut to the format's
 * limit and clears the change flag. Failures are logged and shown in a box, or on the information
 * line under remote control.
 */
#include "procedures/MeasurementFiles.h"

#include "core/ChartPort.h"
#include "core/ClearData.h"
#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/NumberFormat.h"
#include "core/UiPort.h"
#include "files/MeasurementFileIo.h"
#include "procedures/BusyWhile.h"

namespace z5::procedures {

namespace {

// The name with `suffix` when its last part has no extension of its own.
std::string withSuffix(const std::string& path, const std::string& suffix) {
    // Only '/' counts as a separator: "a.b/c" has its dot before the slash and becomes
    // "a.b/c.mdt", while "c.txt" stays as it is.
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return hasExtension ? path : path + suffix;
}

// The highest data slot that holds a curve; 1 when none does.
int highestSlotWithData(const core::Instrument& instrument) {
    // Walks down from kSlotCount to 2 and stops at the first slot where any channel holds data;
    // slot 1 is never tested and is only the fallback.
    for (int slot = core::kSlotCount; slot > 1; --slot) {
        for (int channel = 1; channel <= core::kChannelCount; ++channel) {
            if (!instrument.messdata(channel, slot)->isEmpty()) {
                return slot;
            }
        }
    }
    return 1;
}

std::string statusReason(files::ReadStatus status, std::size_t line) {
    switch (status) {
    case files::ReadStatus::OlderVersion:
        return "The file is from an older program version.";
    case files::ReadStatus::NewerVersion:
        return "The file is from a newer program version.";
    default:
        return line > 1 ? "The file is damaged at line " + std::to_string(line) + "."
                        : "The file is no measurement file or cannot be read.";
    }
}

} // namespace

MeasurementFiles::MeasurementFiles(core::Instrument& instrument, core::UiPort& ui,
                                   core::ChartPort& chart, core::LogSink& log, FileDialogs& dialogs)
    : m_instrument(instrument), m_ui(ui), m_chart(chart), m_log(log), m_dialogs(dialogs) {}

files::FileTexts MeasurementFiles::chartTexts() const {
    files::FileTexts texts;
    // The rate written is the active audio interface's setting, not one derived from the curves.
    texts.sampleRate = m_instrument.inidata.ActiveAudioInterface.iSamplerate;
    texts.title = m_chart.title();
    texts.info = m_instrument.dateiinfo;
    for (int channel = 1; channel <= core::kChannelCount; ++channel) {
        // Channels and limits are indexed from 1, so the arrays in FileTexts are read and written
        // from index 1.
        texts.channelTexts[channel] = m_chart.channelText(channel);
    }
    for (int limit = 1; limit <= 2; ++limit) {
        texts.limits[limit] = m_chart.referenceLimit(limit);
    }
    texts.limitsVisible = m_chart.referenceLimitsVisible();
    return texts;
}

void MeasurementFiles::showTexts(const files::FileTexts& texts) {
    m_chart.setTitle(texts.title, 0);
    m_instrument.dateiinfo = texts.info;
    for (int channel = 1; channel <= core::kChannelCount; ++channel) {
        m_chart.setChannelText(channel, texts.channelTexts[channel], 0);
    }
    for (int limit = 1; limit <= 2; ++limit) {
        m_chart.setReferenceLimit(limit, texts.limits[limit]);
    }
    m_chart.setReferenceLimitsVisible(texts.limitsVisible);
}

files::ReadStatus MeasurementFiles::datei_lesen(const std::string& path, bool /*remoteStart*/) {
    core::Instrument& in = m_instrument;
    // Starts from the chart's current texts, which readvardo fills in; they reach the chart only
    // after a complete read.
    files::FileTexts texts = chartTexts();
    // Only a file that reads whole is taken: a damaged or cut one leaves the curves, the limit
    // curves, the title and the file name as they were. A No to "Overwrite data?" keeps the
    // old curves; the file's are read over them.
    const files::ReadResult result = files::readvardo(path, in.messdata, texts, [&] {
        core::cleardata(in, m_ui, m_chart, in.inidata.MessagesConfirmXYOverwriting, 0);
    });
    if (result.status != files::ReadStatus::Complete) {
        reportFailedLoad(path, result.status, result.line);
        return result.status;
    }
    // From here on the read was complete: the path becomes the current file name, every channel is
    // shown and the chart switches to the highest slot holding data over its full x range.
    in.dateiname = path;
    showTexts(texts);
    for (int channel = 1; channel <= core::kChannelCount; ++channel) {
        m_chart.setChannelVisible(channel, true);
    }
    m_chart.showSlot(highestSlotWithData(in));
    m_chart.fullXRange();
    return result.status;
}

void MeasurementFiles::reportFailedLoad(const std::string& path, files::ReadStatus status,
                                        std::size_t line) {
    m_log.InsertLogEntry(core::MsgDlgType::Error,
                         "MAIN_f datei_lesen Datei: Syntaxfehler " + path +
                             "  res=" + std::to_string(static_cast<int>(status)));
    const std::string why = m_instrument.texts.text(166) + path + "\n" +
                            m_instrument.texts.translate(statusReason(status, line), 0);
    if (!m_instrument.ddeback.online) {
        m_ui.message(core::MsgDlgType::Error, why, core::kButtonOk);
    } else {
        // A remote client's file: no box that would stop the station, the information line
        // says why.
        m_ui.showInfoLine(why, core::InfoColour::Red);
    }
}

void MeasurementFiles::fileopen(const std::string& path, int type) {
    core::Instrument& in = m_instrument;
    m_chart.setMarkersOff();
    // ASCII types only tell the user; other unknown types return silently, and in both cases the
    // markers are already off.
    if (type == kOpenAsciiSemicolon || type == kOpenAsciiTab) {
        notYetAvailable("ASCII import");
        return;
    }
    if (type != kOpenMeasurement && type != kOpenCorrection) {
        return;
    }
    if (datei_lesen(path, false) != files::ReadStatus::Complete) {
        return;
    }
    // Both settings may apply; the automatic y scale then runs last and decides the range.
    if (in.inidata.setupdata.xy_y_std) {
        m_chart.applyStandardYRange(in.mode.LongModeIndex);
    }
    if (in.inidata.setupdata.xy_y_auto) {
        m_chart.autoScaleY();
    }
    m_ui.processEvents();
}

bool MeasurementFiles::datei_speichern(const std::string& path) {
    core::Instrument& in = m_instrument;
    std::string target = path;
    if (target.empty()) {
        // Proposes the current file name in the measurement folder; a cancel returns false with
        // nothing written.
        const auto choice = m_dialogs.saveFile(in.Pfad[1], in.dateiname);
        if (!choice) {
            return false;
        }
        if (choice->type == kSaveAsciiExport) {
            notYetAvailable("ASCII export");
            return false;
        }
        // A correction file gets ".tec", anything else ".mdt", and only when the chosen name has
        // no extension of its own; a path passed in by the caller is written as given.
        target = withSuffix(choice->path, choice->type == kSaveCorrection ? ".tec" : ".mdt");
    }
    const files::SaveResult saved =
        files::Writevardo(target, in.messdata, chartTexts(), core::userDecimalSeparator());
    if (!saved.ok) {
        m_log.InsertLogEntry(core::MsgDlgType::Error, "MAIN_f datei_speichern " + saved.error);
        core::FehlerMeldung(m_ui, "The measurement file was not saved.\n" + saved.error);
        return false;
    }
    // Cut curves are reported but the save still counts as done.
    reportCutCurves(saved.cut);
    in.dateiname = target;
    in.aenderungsflag = false;
    m_ui.showInfoLine(in.texts.pick("Saved: ", "Gespeichert: ") + target, core::InfoColour::Black);
    return true;
}

void MeasurementFiles::reportCutCurves(const std::vector<files::CutCurve>& cut) {
    if (cut.empty()) {
        return;
    }
    std::string text = "The file format holds at most " + std::to_string(files::kMaxFilePoints) +
                       " points per curve. Saved with their first " +
                       std::to_string(files::kMaxFilePoints) + " points:";
    for (const files::CutCurve& curve : cut) {
        text += "\nchannel " + std::to_string(curve.channel) + ", data slot " +
                std::to_string(curve.slot) + " (" + std::to_string(curve.points) + " points)";
    }
    m_log.InsertLogEntry(core::MsgDlgType::Warning, text);
    // The warning always goes to the log; the box is shown only when no remote client is
    // connected.
    if (!m_instrument.ddeback.online) {
        m_ui.message(core::MsgDlgType::Warning, text, core::kButtonOk);
    }
}

void MeasurementFiles::notYetAvailable(const std::string& what) {
    m_ui.message(core::MsgDlgType::Information, what + " is not available yet.", core::kButtonOk);
}

void MeasurementFiles::pnFileOPenClick() {
    if (m_instrument.messenbusy) {
        return;
    }
    // Held over the dialog and the load, so the session counts as busy until fileopen returns.
    const BusyWhile busy(m_instrument);
    if (const auto choice = m_dialogs.openFile(m_instrument.Pfad[1])) {
        fileopen(choice->path, choice->type);
    }
}

void MeasurementFiles::pnFileSaveClick() {
    if (m_instrument.messenbusy) {
        return;
    }
    const BusyWhile busy(m_instrument);
    datei_speichern({});
}

// No returns true without saving; Yes saves under the current name, and with no name yet
// datei_speichern opens the save dialog; Abort, a cancelled dialog or a failed save returns false.
bool MeasurementFiles::offerToSave() {
    const auto answer = m_ui.message(core::MsgDlgType::Confirmation, m_instrument.texts.text(151),
                                     core::kButtonYes | core::kButtonNo | core::kButtonAbort);
    if (answer == core::kButtonNo) {
        return true;
    }
    return answer == core::kButtonYes && datei_speichern(m_instrument.dateiname);
}

} // namespace z5::procedures
