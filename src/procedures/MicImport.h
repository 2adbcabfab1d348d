#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace z5::core {
class Instrument;
class LogSink;
class Dialogs;
} // namespace z5::core

namespace z5::procedures {

class Corrections;
class FileDialogs;

// Text files larger than this are no microphone calibration tables (those hold a few hundred
// lines); refusing them keeps a wrongly chosen file from being read whole.
inline constexpr std::uintmax_t kMaxMicTableBytes = 16u << 20;

// The microphone correction "mic_default.tec" of the program folder: made from the
// calibration table that comes with a measurement microphone, or replaced by a correction
// file of this system. The import writes a curve store of its own, so the user's curves stay.
// After a successful import the level (kind 2) and phase (kind 6) corrections are loaded again,
// so the next acoustic response uses the new curve. Main thread.
class MicImport {
public:
    MicImport(core::Instrument& instrument, core::Dialogs& ui, core::LogSink& log,
              Corrections& corrections, FileDialogs& dialogs);

    // "Import mic. correction...": the dialog "Import Mic" in the program folder, then the
    // import its filter stands for. True when "mic_default.tec" was replaced. Nothing while a
    // measurement runs (it would change the correction under it).
    bool sbMikDateiClick();

    // A calibration table (frequency, dB, optional phase in degrees) becomes "mic_default.tec":
    // the level in channel 1, the phase in channel 2 of data slot 1. A file that cannot be
    // read as such a table is refused with the reason, and the old correction stays on disk
    // and loaded.
    bool ImportMikKorrektur(const std::string& path);

    // A correction file of this system (".tec") replaces "mic_default.tec" after a question;
    // the old one is kept beside it as "mic_default.tec_dd mm yy hh_nn_ss". A file that is no
    // correction file, or the program's own, is refused and nothing changes.
    bool ImportMikTec(const std::string& path);

    // The backup name of "mic_default.tec" for `time` (local time).
    static std::string backupName(const std::tm& time);

private:
    bool error(const std::string& text);
    void reloadCorrections();

    core::Instrument& m_instrument;
    core::Dialogs& m_ui;
    core::LogSink& m_log;
    Corrections& m_corrections;
    FileDialogs& m_dialogs;
};

} // namespace z5::procedures
