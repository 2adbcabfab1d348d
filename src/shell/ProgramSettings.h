#pragma once

#include "settings/Regis.h"
#include "settings/Registry32.h"

#include <QStringList>

namespace z5::core {
class Instrument;
class LogSink;
} // namespace z5::core

namespace z5::shell {

class MainWindow;

// The program's settings: found from the command line and the environment, loaded into the
// session at start and written back at exit.
class ProgramSettings {
public:
    ProgramSettings(const QStringList& arguments, core::Instrument& instrument,
                    settings::RegisContext context);

    QString fileName() const { return m_registry.fileName(); }

    // Remembers the program folder, then loads every setting. Bench values the virtual bench
    // cannot simulate are replaced by their defaults, each noted in `log` when there is one.
    void load(core::LogSink* log = nullptr);
    // Takes the window's state into the session (when there is a window) and writes every
    // setting; false when the file could not be written.
    bool save(MainWindow* window);

    // The version written to and compared with the store.
    static QString programVersion();

private:
    core::Instrument& m_instrument;
    settings::RegisContext m_context;
    settings::Registry32 m_registry;
    QString m_programFolder;
};

} // namespace z5::shell
