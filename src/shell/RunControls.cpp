/*
 * Builds and wires what the main window's controls act on, and drives the status refresh: a
 * single-shot QTimer runs statusTick, which re-arms it only after its work, so ticks never
 * overlap.
 */
#include "shell/RunControls.h"

#include "core/Instrument.h"
#include "shell/MainWindow.h"

#include <cstdio>
#include <exception>

namespace z5::shell {

// Members are built in the header's declaration order; the step timer and the remote requests that
// the mode selection and the status timer take are declared before them.
RunControls::RunControls(MainWindow& window, Services services)
    : m_window(&window), m_instrument(services.instrument),
      m_runDriver(services.instrument, services.procedures,
                  core::RunDriver::Ports{window, services.chart, services.audio, services.mixer,
                                         services.log}),
      m_modeSelection(services.instrument, window, m_runDriver, m_stepTimer),
      m_fx(services.instrument, window,
           [this] { m_modeSelection.checkAndKeepRange(m_instrument.currentMode()); }),
      m_files(services.instrument, window, services.chart, services.log, window.fileDialogs()),
      m_shutdown(services.instrument, window),
      m_statusTimer(services.instrument, m_runDriver, m_remoteRequests, window) {
    // Closing asks the file commands whether to offer saving.
    m_shutdown.setSaveQuestion([this] { return m_files.offerToSave(); });
    m_statusTicks.setSingleShot(true);
    m_statusTicks.setInterval(core::StatusTimer::kIntervalMs);
    QObject::connect(&m_statusTicks, &QTimer::timeout, [this] { statusTick(); });
    window.attachControls(this);
}

RunControls::~RunControls() {
    m_statusTicks.stop();
    // The QPointer is null once the window is deleted, so only a live window is detached.
    if (m_window != nullptr) {
        m_window->attachControls(nullptr);
    }
}

void RunControls::startStatusTimer() {
    m_statusTicks.start();
}

void RunControls::statusTick() {
    // Returning before the re-arm ends the refresh for good once the program closes.
    if (m_shutdown.isClosing() || m_window == nullptr) {
        return; // the program is ending: nothing to refresh, nothing to start
    }
    try {
        // A setup request opens the setup only while no measurement runs.
        if (m_window->takeSetupRequest() && !m_instrument.messenbusy) {
            m_window->openSetup(true);
        }
        m_statusTimer.tick();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "[z5Analyzer] status refresh: %s\n", error.what());
    }
    m_statusTicks.start();
}

} // namespace z5::shell
