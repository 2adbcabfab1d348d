#pragma once

#include "core/LogSink.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace z5::settings {

// The diagnostic log: one line per entry, "<date time>; <LEVEL>; <text>". The program ships
// with the log switched off: `initlogfile` does nothing, so no file name is ever set and
// every entry is discarded. `setTarget` is the writer's own switch.
class LogFile final : public core::LogSink {
public:
    // Shows a message in a plain box; the log reports a failure to write through it.
    using MessageSink = std::function<void(const std::string&)>;

    explicit LogFile(MessageSink showMessage = {}) : m_showMessage(std::move(showMessage)) {}

    // Called at start with the log path and the negated "Disable Log File" setting; the log
    // stays off.
    void initlogfile(const QString& fileName, bool enabled);

    // Names the file and switches the writer on or off.
    void setTarget(const QString& fileName, bool enabled);

    // Time stamps come from here; tests fix them.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // Opens the file for appending, writes one line and closes it again, so the log is
    // complete on disk after every entry. Does nothing while the log is off.
    void InsertLogEntry(core::MsgDlgType level, const std::string& text) override;

    // "WARNING; ", "ERROR; ", "INFORMATION; ", "CONFIRMATION; ", "UNKNOWN; ".
    static QString levelWord(core::MsgDlgType level);
    // The entry's line without the line break.
    static QString formatLine(const QDateTime& when, core::MsgDlgType level,
                              const std::string& text);

private:
    MessageSink m_showMessage;
    QString m_fileName;
    bool m_enabled = false;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
};

} // namespace z5::settings
