/*
 * Locates the settings store and program folder from the command line, loads every setting into
 * the shared Instrument and writes them back on save.
 */
#include "shell/ProgramSettings.h"

#include "audio/device/bench/BenchSetupCheck.h"
#include "core/Instrument.h"
#include "core/LogSink.h"
#include "settings/BasisProc.h"
#include "shell/MainWindow.h"

namespace z5::shell {

ProgramSettings::ProgramSettings(const QStringList& arguments, core::Instrument& instrument,
                                 settings::RegisContext context)
    : m_instrument(instrument), m_context(std::move(context)),
      m_registry(settings::Registry32::resolveFileName(arguments)),
      m_programFolder(settings::programFolder(arguments)) {}

QString ProgramSettings::programVersion() {
    return QStringLiteral(Z5_VERSION);
}

void ProgramSettings::load(core::LogSink* log) {
    m_registry.setRegistryKey(settings::kProductKey);
    m_registry.setMainRegistryKey(settings::kProductKey);
    settings::Set_PRGPath(m_registry, settings::kThisProduct, m_programFolder);
    settings::Check_Suite(m_registry, settings::kThisProduct);
    // The program folder is read back after Check_Suite rather than taken from m_programFolder,
    // and it becomes both Pfad[0] and Pfad[4].
    const std::string folder =
        settings::Get_PRGPath(m_registry, settings::kThisProduct).toStdString();
    m_instrument.Pfad[0] = folder;
    m_instrument.Pfad[4] = folder;
    // A copy gets the log, so the stored context never holds this call's log pointer.
    settings::RegisContext context = m_context;
    context.log = log;
    settings::openreg(m_registry, m_instrument, context);
    // Each correction reported for the loaded bench set-up becomes one warning prefixed "Bench; ";
    // without a log they go unreported.
    for (const auto& correction : audio::bench::correctBenchSetup(m_instrument.benchSetup)) {
        if (log != nullptr) {
            log->InsertLogEntry(core::MsgDlgType::Warning,
                                "Bench; " + audio::bench::describe(correction));
        }
    }
}

bool ProgramSettings::save(MainWindow* window) {
    if (window != nullptr) {
        // The window's state goes into the session first so that savereg writes it too.
        window->storeState();
    }
    return settings::savereg(m_registry, m_instrument, m_context);
}

} // namespace z5::shell
