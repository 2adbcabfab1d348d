/*
 * Formats and appends diagnostic log lines. formatLine builds a line from the clock's time, the
 * level word and the text. InsertLogEntry writes that line only after setTarget has given a file
 * name and switched the writer on, and initlogfile does neither.
 */
#include "settings/LogFile.h"

#include <QFile>
#include <QLocale>

namespace z5::settings {

void LogFile::initlogfile(const QString&, bool) {
    // The log is switched off in this program: no file name is set.
}

void LogFile::setTarget(const QString& fileName, bool enabled) {
    m_fileName = fileName;
    m_enabled = enabled;
}

QString LogFile::levelWord(core::MsgDlgType level) {
    switch (level) {
    case core::MsgDlgType::Warning:
        return QStringLiteral("WARNING; ");
    case core::MsgDlgType::Error:
        return QStringLiteral("ERROR; ");
    case core::MsgDlgType::Information:
        return QStringLiteral("INFORMATION; ");
    case core::MsgDlgType::Confirmation:
        return QStringLiteral("CONFIRMATION; ");
    case core::MsgDlgType::Custom:
        break;
    }
    // Custom ends up here, as does any value outside the listed enumerators.
    return QStringLiteral("UNKNOWN; ");
}

QString LogFile::formatLine(const QDateTime& when, core::MsgDlgType level,
                            const std::string& text) {
    // The user's short date and a full time of day.
    const QLocale locale = QLocale::system();
    // Example: a time of 14:03:09 with an Error level gives "<the locale's short date> 14:03:09;
    // ERROR; <text>".
    const QString stamp = locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                          when.time().toString(QStringLiteral("HH:mm:ss"));
    return stamp + QStringLiteral("; ") + levelWord(level) + QString::fromStdString(text);
}

void LogFile::InsertLogEntry(core::MsgDlgType level, const std::string& text) {
    if (m_fileName.isEmpty() || !m_enabled) {
        return;
    }
    QFile file(m_fileName);
    // Text mode turns the line feed into the platform's line end when writing.
    const QByteArray line = (formatLine(m_clock(), level, text) + QLatin1Char('\n')).toUtf8();
    // The write counts only when the file opened, every byte was written and the flush succeeded.
    // A failure is reported through the sink when one is set, and the entry is dropped.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text) &&
                         file.write(line) == line.size() && file.flush();
    file.close();
    if (!written && m_showMessage) {
        m_showMessage("can`t insert log entry :" + m_fileName.toStdString());
    }
}

} // namespace z5::settings
