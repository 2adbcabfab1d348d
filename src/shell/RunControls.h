#pragma once

#include "charts/FrequencyMemories.h"
#include "core/ModeSelection.h"
#include "core/RemoteRequests.h"
#include "core/RunDriver.h"
#include "core/Shutdown.h"
#include "core/StatusTimer.h"
#include "procedures/MeasurementFiles.h"
#include "shell/QtRepeatTimer.h"

#include <QPointer>
#include <QTimer>
#include <functional>

namespace z5::audio::device {
class Mixer;
}
namespace z5::core {
class AudioPort;
class ChartPort;
class Instrument;
class LogSink;
class ProcedureRegistry;
} // namespace z5::core

namespace z5::shell {

class MainWindow;

// What the main window's controls act on: the run driver, the mode selection with its step
// timer, the frequency memories F1..F6, the measurement file commands, the program's end, the
// requests remote connections leave and the 750 ms status refresh. The window is their user
// interface: made after it, they attach themselves to it and leave it when they go (a window
// that went first is left alone). Main thread only.
class RunControls {
public:
    struct Services {
        core::Instrument& instrument;
        const core::ProcedureRegistry& procedures;
        core::ChartPort& chart;
        core::AudioPort& audio;
        audio::device::Mixer& mixer;
        core::LogSink& log;
    };

    RunControls(MainWindow& window, Services services);
    ~RunControls();
    RunControls(const RunControls&) = delete;
    RunControls& operator=(const RunControls&) = delete;

    core::RunDriver& runDriver() { return m_runDriver; }
    core::ModeSelection& modeSelection() { return m_modeSelection; }
    charts::FrequencyMemories& frequencyMemories() { return m_fx; }
    // Open and save of measurement files, and loading those named at the start.
    procedures::MeasurementFiles& measurementFiles() { return m_files; }
    core::Shutdown& shutdown() { return m_shutdown; }
    // Where remote connections leave mode words and "MEASURE" for the status refresh.
    core::RemoteRequests& remoteRequests() { return m_remoteRequests; }

    // Starts the status refresh (after the system start). A tick never overlaps another, is
    // skipped while the program closes, and an error in one does not stop the next.
    void startStatusTimer();
    // The status refresh looks for a lost or returned audio device through `check`.
    void setDeviceCheck(std::function<void()> check) {
        m_statusTimer.setDeviceCheck(std::move(check));
    }

private:
    void statusTick();

    QPointer<MainWindow> m_window;
    core::Instrument& m_instrument;
    core::RunDriver m_runDriver;
    QtRepeatTimer m_stepTimer;
    core::ModeSelection m_modeSelection;
    charts::FrequencyMemories m_fx;
    procedures::MeasurementFiles m_files;
    core::Shutdown m_shutdown;
    core::RemoteRequests m_remoteRequests;
    core::StatusTimer m_statusTimer;
    QTimer m_statusTicks; // single shot, re-armed after each tick
};

} // namespace z5::shell
