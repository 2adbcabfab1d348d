#pragma once

#include "procedures/AudioInterfaceChoice.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace z5::audio::device {
class Mixer;
}
namespace z5::core {
class Instrument;
class LogSink;
class ModeSelection;
class UiPort;
} // namespace z5::core

namespace z5::procedures {

class AudioChain;

// The program's own arguments besides its options: measurement files and the switches
// "SI:TRUE" / "SI:FALSE" (any case) for the inverted shot display.
struct StartArguments {
    std::vector<std::string> files;        // existing files, in the order given
    std::vector<std::string> missingFiles; // named, but not there
    std::optional<bool> shotInverted;      // the last switch given
};

// Reads `arguments` (without the program name). The program's options (`--headless`,
// `--settings F`, `--program-dir D`, `--audio B`, `--device N`, also as `--name=value`) are
// skipped, so neither they nor their values count as files.
StartArguments parseStartArguments(const std::vector<std::string>& arguments,
                                   const std::function<bool(const std::string&)>& fileExists);

// What the system start hands on to parts built elsewhere.
struct SystemStartHooks {
    std::string fileVersion; // of the program, for the log
    // Loads correction file `kind` (1..7, in the system's order); true when it loaded. None:
    // every kind fails (no calibration yet).
    std::function<bool(int kind)> loadCorrection;
    // Opens a measurement file named on the command line; false when it could not. None: the
    // files are remembered (`pendingFiles`) until the file format can read them.
    std::function<bool(const std::string& path)> openMeasurementFile;
    // Empties every curve (the "Clear all" handler, without its question).
    std::function<void()> clearAll;
    // Places and shows the chart window (the "Clear all" before closed it) and brings the main
    // window to the front.
    std::function<void()> showWindows;
    // Starts the status timer; afterwards the remote-control server.
    std::function<void()> startStatusTimer;
    std::function<void()> startRemoteServer;
};

// The system start of the main window's first activation: the configuration in the log, the
// audio interface opened and checked (messages, `fehler.no_soundkarte`, the Start button),
// the frequency limits from its sample rate, the correction files, the command line's files
// and switches, and the information line. Everything the start hands to other windows (the
// status timer, the remote server) starts only once the start has finished, so nothing runs
// into a half-made start. Main thread only.
class SystemStart {
public:
    SystemStart(core::Instrument& instrument, core::UiPort& ui, core::LogSink& log,
                core::ModeSelection& modes, AudioChain& audio, audio::device::Mixer& mixer,
                SystemStartHooks hooks);

    // Runs once; later calls do nothing. `choice`: the device the program measures with
    // (see chooseAudioInterface), `caption` shown for it.
    void run(const AudioInterfaceChoice& choice, const StartArguments& arguments);
    bool hasRun() const { return m_started; }
    const std::vector<std::string>& pendingFiles() const { return m_pendingFiles; }

private:
    void logConfiguration();
    void checkAudioInterface(const AudioInterfaceChoice& choice);
    void followSampleRate();
    void loadCorrections();
    void openFiles(const StartArguments& arguments);
    void reportCalibration();
    void log(bool error, const std::string& text);
    void info(const std::string& text);

    core::Instrument& m_instrument;
    core::UiPort& m_ui;
    core::LogSink& m_log;
    core::ModeSelection& m_modes;
    AudioChain& m_audio;
    audio::device::Mixer& m_mixer;
    SystemStartHooks m_hooks;
    bool m_started = false;
    std::vector<std::string> m_pendingFiles;
};

} // namespace z5::procedures
