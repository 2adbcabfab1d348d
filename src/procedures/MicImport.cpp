/*
 * Turns a microphone calibration into the microphone correction file whose path Corrections gives
 * for kCorrectionMic. sbMikDateiClick opens the import dialog and routes by the chosen filter. A
 * text table is read whole, parsed by parseMicCorrection, turned into curves by fillCurves in a
 * private CurveStore, and written by Writevardo. A ".tec" file is read whole, checked by
 * readMeasurementData and confirmed by the user. The existing target is then copied to a
 * time-stamped backup before the checked bytes go through AtomicFile. Both paths clear the
 * import-required flag and reload the level and phase corrections; every refusal goes through
 * error, which logs, shows the text and returns false.
 */
#include "procedures/MicImport.h"

#include "core/CurveStore.h"
#include "core/Dialogs.h"
#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/NumberFormat.h"
#include "files/AtomicFile.h"
#include "files/MeasurementFileIo.h"
#include "files/MicCorrectionText.h"
#include "procedures/Corrections.h"
#include "procedures/MeasurementFiles.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

namespace z5::procedures {

namespace {

namespace fs = std::filesystem;

// Title written into a file made from a table, and the stem of every backup name; the target path
// itself comes from Corrections.
constexpr const char* kMicFile = "mic_default.tec";
constexpr std::uint8_t kUnitDb = 11;   // "dB"
constexpr std::uint8_t kUnitPhase = 3; // "Phi/°"
constexpr int kTextImportCompleted = 1000;

// The whole file in `bytes`; the reason for the user when it cannot be read or is larger than
// `limit`.
std::optional<std::string> readWhole(const std::string& path, std::uintmax_t limit,
                                     std::string& bytes) {
    std::error_code error;
    // With an error code, a missing file or one whose size cannot be taken gives a reason with the
    // system's message instead of throwing.
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) {
        return "it cannot be read (" + error.message() + ").";
    }
    if (size > limit) {
        // limit >> 20 shows whole MiB: kMaxMicTableBytes (16u << 20) reads as 16.
        return "it is larger than " + std::to_string(limit >> 20) +
               " MiB, too large for a microphone correction.";
    }
    std::ifstream in(path, std::ios::binary);
    // The buffer is sized from file_size first, and the read must fill all of it, so a file
    // shorter than its reported size fails with "cannot be read".
    bytes.assign(static_cast<std::size_t>(size), '\0');
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(size))) {
        return std::string("it cannot be read.");
    }
    return std::nullopt;
}

std::string lowercase(std::string text) {
    // The unsigned char parameter keeps tolower defined for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The table as the curves of a correction file: floats, as the store keeps them, and
// frequencies with the two decimals the file keeps. Refuses values a float cannot hold and
// frequencies the file cannot keep apart.
std::optional<std::string> fillCurves(const files::MicCorrection& table, core::CurveStore& store) {
    // Frequencies are compared on the 0.01 Hz grid the file keeps, so two points that the file
    // would write with the same value are refused.
    constexpr double kFileHzStep = 0.01; // two decimals
    core::TDatentyp& level = *store(1, 1);
    core::TDatentyp& phase = *store(2, 1);
    level.clear(kUnitDb);
    phase.clear(kUnitPhase);
    // Without a phase column the phase curve stays cleared and only the level curve gets points.
    const bool withPhase = !table.phase.empty();
    double keptBefore = 0.0;
    for (std::size_t i = 0; i < table.frequency.size(); ++i) {
        const float f = static_cast<float>(table.frequency[i]);
        const float dB = static_cast<float>(table.level[i]);
        const float degrees = withPhase ? static_cast<float>(table.phase[i]) : 0.0f;
        // A double beyond float range becomes infinite in the cast and is caught here, e.g. 1e39
        // dB.
        if (!std::isfinite(f) || !std::isfinite(dB) || !std::isfinite(degrees)) {
            return "point " + std::to_string(i + 1) + " holds a value out of range.";
        }
        // Worked example: 100.004 Hz rounds to 100.00 and 100.006 Hz to 100.01, so both are kept.
        // 100.001 and 100.004 Hz both round to 100.00 and the second is refused. keptBefore starts
        // at 0, so a first point of 0.004 Hz rounds to 0 and is refused.
        const double kept = std::round(table.frequency[i] / kFileHzStep) * kFileHzStep;
        // The second test also requires the float frequency to rise over the point appended just
        // before, since two doubles on distinct grid steps can still share a float.
        if (kept <= keptBefore || (i > 0 && f <= level.xx[i - 1])) {
            return i == 0 ? "the frequency of point 1 lies below 0.01 Hz."
                          : "the frequencies of points " + std::to_string(i) + " and " +
                                std::to_string(i + 1) +
                                " lie closer than 0.01 Hz, which the correction file cannot "
                                "keep apart.";
        }
        keptBefore = kept;
        level.append(f, dB);
        if (withPhase) {
            phase.append(f, degrees);
        }
    }
    return std::nullopt;
}

} // namespace

MicImport::MicImport(core::Instrument& instrument, core::Dialogs& ui, core::LogSink& log,
                     Corrections& corrections, FileDialogs& dialogs)
    : m_instrument(instrument), m_ui(ui), m_log(log), m_corrections(corrections),
      m_dialogs(dialogs) {}

// Returns false without a dialog while a measurement runs.
bool MicImport::sbMikDateiClick() {
    if (m_instrument.messenbusy) {
        return false;
    }
    const auto choice = m_dialogs.importMicFile(m_instrument.Pfad[0]);
    if (!choice) {
        return false;
    }
    // Only the TEC filter copies bytes; every other filter, including "*.*", parses the file as a
    // text table.
    return choice->type == kMicImportTec ? ImportMikTec(choice->path)
                                         : ImportMikKorrektur(choice->path);
}

bool MicImport::ImportMikKorrektur(const std::string& path) {
    // Common prefix of every refusal of a table import; nothing is written before the last check
    // passes.
    const std::string refused = "Mic. correction file <" + path + "> not imported: ";
    std::string text;
    // The tighter table limit applies here; ImportMikTec uses the measurement file limit instead.
    if (const auto why = readWhole(path, kMaxMicTableBytes, text)) {
        return error(refused + *why);
    }
    const files::MicCorrectionResult parsed = files::parseMicCorrection(text);
    if (!parsed.ok) {
        return error(refused + parsed.error);
    }
    // A store of its own: the user's curves are no part of the correction file.
    core::CurveStore store;
    if (const auto why = fillCurves(parsed.table, store)) {
        return error(refused + *why);
    }
    files::FileTexts texts;
    // The made file carries the fixed name as title and the source's file name as info.
    texts.title = kMicFile;
    texts.info = fs::path(path).filename().string();
    const std::string target = m_corrections.path(kCorrectionMic);
    // Written with the user's decimal separator.
    const files::SaveResult saved =
        files::Writevardo(target, store, texts, core::userDecimalSeparator());
    if (!saved.ok) {
        return error(refused + saved.error);
    }
    m_log.InsertLogEntry(
        core::MsgDlgType::Information,
        "ImportMikKorrektur: <" + path + "> " + std::to_string(parsed.table.frequency.size()) +
            " points" + (parsed.table.phase.empty() ? "" : " with phase") + " -> <" + target + ">");
    // The import-required flag is cleared only after the file was written.
    m_instrument.inidata.boMikKorrImportErforderlich = false;
    // Both level and phase are reloaded, also when the table had no phase column.
    reloadCorrections();
    m_ui.message(core::MsgDlgType::Information,
                 m_instrument.texts.translate("Import completed", kTextImportCompleted),
                 core::kButtonOk);
    return true;
}

bool MicImport::ImportMikTec(const std::string& path) {
    // The extension check ignores case, so "MIC.TEC" passes.
    if (lowercase(fs::path(path).extension().string()) != ".tec") {
        return error("Wrong TEC file format");
    }
    // The bytes checked are the bytes copied.
    std::string bytes;
    if (const auto why = readWhole(path, files::kMaxFileBytes, bytes)) {
        return error("Mic. correction file <" + path + "> not imported: " + *why);
    }
    core::CurveStore store;
    files::FileTexts ignored;
    // The file must read completely and hold at least two level points in channel 1 of slot 1;
    // otherwise it is refused before the question.
    if (files::readMeasurementData(bytes, store, ignored).status != files::ReadStatus::Complete ||
        store(1, 1)->eintraege < 2) {
        return error("Mic. correction file <" + path +
                     "> not imported: it is no correction file of this program or is damaged "
                     "(no level curve in channel 1).");
    }
    // Any answer but Yes returns false with no error message and nothing changed on disk.
    if (m_ui.message(core::MsgDlgType::Confirmation, "Overwrite mic. correction file?",
                     core::kButtonYes | core::kButtonNo) != core::kButtonYes) {
        return false;
    }
    const std::string target = m_corrections.path(kCorrectionMic);
    std::error_code same;
    // Picking the target itself is refused. When the target does not exist, equivalent reports an
    // error and returns false, so the import goes on.
    if (fs::equivalent(path, target, same)) {
        return error(std::string("Error mic. correction file. File is blocked:") + " " + kMicFile);
    }
    std::string backup;
    std::error_code missing;
    // A backup is made only when the target exists; then backup stays empty and the log and final
    // message name no backup.
    if (fs::exists(target, missing)) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        backup = backupName(local);
        std::error_code copied;
        // overwrite_existing replaces a backup with the same stamp, i.e. a second import within
        // the same second. A failed copy stops before the target is touched.
        fs::copy_file(target, fs::path(target).parent_path() / backup,
                      fs::copy_options::overwrite_existing, copied);
        if (copied) {
            return error("Mic. correction file <" + target + "> not replaced: its backup <" +
                         backup + "> cannot be written (" + copied.message() + ").");
        }
    }
    files::AtomicFile file(target);
    // The bytes that passed the check are written, not read again from `path`; open, write and
    // commit run in order and stop at the first failure.
    if (!file.open() || !file.write(bytes) || !file.commit()) {
        return error("Mic. correction file <" + target + "> not replaced: " + file.error());
    }
    m_log.InsertLogEntry(core::MsgDlgType::Information, "ImportMikKorrektur: <" + path + "> -> <" +
                                                            target + ">, backup <" + backup + ">");
    m_instrument.inidata.boMikKorrImportErforderlich = false;
    reloadCorrections();
    std::string done = std::string("Done. Mic. correction file") + " <" + kMicFile + "> replaced.";
    if (!backup.empty()) {
        done += " Previous master mic. file saved in file <" + backup + ">";
    }
    m_ui.message(core::MsgDlgType::Information, done, core::kButtonOk);
    return true;
}

std::string MicImport::backupName(const std::tm& time) {
    char stamp[32];
    // Day, month and two-digit year separated by spaces, then hours, minutes and seconds joined by
    // underscores: 17 characters, well within the 32 of the buffer.
    const std::size_t length = std::strftime(stamp, sizeof stamp, "%d %m %y %H_%M_%S", &time);
    return std::string(kMicFile) + "_" + std::string(stamp, length);
}

bool MicImport::error(const std::string& text) {
    // Logs with the routine's prefix, shows the plain text to the user, and returns false so
    // callers can return error(...) directly.
    m_log.InsertLogEntry(core::MsgDlgType::Error, "ImportMikKorrektur: " + text);
    core::FehlerMeldung(m_ui, text);
    return false;
}

void MicImport::reloadCorrections() {
    m_corrections.LadeKorrektur(kCorrectionMic);
    m_corrections.LadeKorrektur(kCorrectionMicPhase);
}

} // namespace z5::procedures
