#pragma once

#include "files/MeasurementFile.h"

#include <optional>
#include <string>

namespace z5::core {
class ChartPort;
class Instrument;
class LogSink;
class UiPort;
} // namespace z5::core

namespace z5::procedures {

// File types of the open dialog's filter (1-based, in its order).
enum OpenFileType {
    kOpenMeasurement = 1,
    kOpenAsciiSemicolon = 2,
    kOpenCorrection = 3,
    kOpenAsciiTab = 4
};
// File types of the save dialog's filter.
enum SaveFileType { kSaveMeasurement = 1, kSaveAsciiExport = 2, kSaveCorrection = 3 };
// File types of the microphone import dialog's filter: text tables, except for a correction
// file of this system (kMicImportTec).
enum MicImportFileType {
    kMicImportTxt = 1,
    kMicImportCsv = 2,
    kMicImportAnyFile = 3,
    kMicImportTec = 4,
    kMicImportSonarworks = 5,
    kMicImportDayton = 6
};

// The open and save dialogs; the window shows the platform's, tests script them.
class FileDialogs {
public:
    struct Choice {
        std::string path;
        int type = 1; // the filter chosen, 1-based
    };
    virtual ~FileDialogs() = default;
    // "Open" in `folder`; nothing when cancelled.
    virtual std::optional<Choice> openFile(const std::string& folder) = 0;
    // "Save" in `folder`, proposing `name`; asks before replacing a file. Nothing when
    // cancelled.
    virtual std::optional<Choice> saveFile(const std::string& folder, const std::string& name) = 0;
    // "Import Mic" in `folder`: a microphone calibration file, "*.*" (kMicImportAnyFile)
    // preselected. Nothing when cancelled.
    virtual std::optional<Choice> importMicFile(const std::string& folder) = 0;
};

// The main window's measurement files: loading into the curve store and the chart, saving
// them, and the question about unsaved measurements at the end. Main thread.
class MeasurementFiles {
public:
    MeasurementFiles(core::Instrument& instrument, core::UiPort& ui, core::ChartPort& chart,
                     core::LogSink& log, FileDialogs& dialogs);

    // Loads a measurement file into the store after "Clear all" and shows it (`datei_lesen`).
    // Only a file that reads whole is taken; one that does not is reported (in the log only for
    // a remote load, whose caller answers with the status) and changes nothing: the curves,
    // limit curves, title and file name stay as they were.
    files::ReadStatus datei_lesen(const std::string& path, bool remoteStart);
    // The open command for a name and a file type of the open dialog (`fileopen`).
    void fileopen(const std::string& path, int type);
    // Saves the store to `path`, or, when empty, to the name the save dialog gives
    // (`datei_speichern`). True when a measurement file was written.
    bool datei_speichern(const std::string& path);

    // The Open and Save buttons: the dialog and the command, busy meanwhile. Nothing while a
    // measurement runs.
    void pnFileOPenClick();
    void pnFileSaveClick();

    // At the end of the program with unsaved measurements: "Save the data?" Yes saves, No
    // goes on; false keeps the program open (Abort, or a save that was cancelled or failed).
    bool offerToSave();

private:
    files::FileTexts chartTexts() const;
    void showTexts(const files::FileTexts& texts);
    void reportFailedLoad(const std::string& path, files::ReadStatus status, std::size_t line);
    void reportCutCurves(const std::vector<files::CutCurve>& cut);
    void notYetAvailable(const std::string& what);

    core::Instrument& m_instrument;
    core::UiPort& m_ui;
    core::ChartPort& m_chart;
    core::LogSink& m_log;
    FileDialogs& m_dialogs;
};

} // namespace z5::procedures
