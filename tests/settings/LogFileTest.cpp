/*
 * Tests for LogFile, which appends one line per entry to a file and passes failure messages to the
 * callback given at construction. Lines are formed from the injected clock's date and time, a
 * level word and the entry text. The fixture keeps the file in a temporary folder and collects
 * every callback message in shown. initlogfile leaves logging off. Only setTarget with a name and
 * true as its second argument writes.
 */
#include "settings/LogFile.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using z5::core::MsgDlgType;
using z5::settings::LogFile;

namespace {

// A file that cannot be opened reads as no lines, so a test on a missing file sees an empty list.
// SkipEmptyParts drops the empty piece after the last newline.
QStringList readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

class LogFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("mensoDAT.log"));
    std::vector<std::string> shown;
    // Every text LogFile hands to its callback lands in shown, so a test can see whether a failure
    // was reported.
    LogFile log{[this](const std::string& text) { shown.push_back(text); }};
    // A fixed moment for setClock, so the time in each line is known exactly (14:03:05).
    const QDateTime when{QDate(2026, 12, 13), QTime(14, 3, 5)};
};

TEST_F(LogFileTest, SwitchedOffAsShippedEvenWhenEnabled) {
    // Even with true as its second argument, initlogfile creates no file and reports nothing.
    log.initlogfile(path, true);
    log.InsertLogEntry(MsgDlgType::Information, "SYSSTART; begin");
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(shown.empty());
}

TEST_F(LogFileTest, WriterAppendsOneLinePerEntry) {
    log.setTarget(path, true);
    log.setClock([this] { return when; });
    log.InsertLogEntry(MsgDlgType::Error, "cal; level out of range");
    log.InsertLogEntry(MsgDlgType::Information, "Main_f/ModeHinweis: Setze Index=2");

    const QStringList lines = readLines(path);
    ASSERT_EQ(lines.size(), 2);
    // The short date format depends on the system locale, so the expected date is built the same
    // way at run time.
    const QString date = QLocale::system().toString(when.date(), QLocale::ShortFormat);
    EXPECT_EQ(lines[0], date + QStringLiteral(" 14:03:05; ERROR; cal; level out of range"));
    EXPECT_EQ(lines[1],
              date + QStringLiteral(" 14:03:05; INFORMATION; Main_f/ModeHinweis: Setze Index=2"));
}

TEST_F(LogFileTest, LevelWords) {
    // Each word carries its trailing "; " separator, and Custom, which has no word of its own,
    // yields UNKNOWN.
    const std::pair<MsgDlgType, const char*> cases[] = {
        {MsgDlgType::Warning, "WARNING; "},         {MsgDlgType::Error, "ERROR; "},
        {MsgDlgType::Information, "INFORMATION; "}, {MsgDlgType::Confirmation, "CONFIRMATION; "},
        {MsgDlgType::Custom, "UNKNOWN; "},
    };
    for (const auto& [level, word] : cases) {
        EXPECT_EQ(LogFile::levelWord(level), QLatin1String(word));
    }
}

TEST_F(LogFileTest, DisabledWriterOrNoNameWritesNothing) {
    // Either a false second argument or an empty file name alone is enough to suppress the file.
    log.setTarget(path, false);
    log.InsertLogEntry(MsgDlgType::Warning, "x");
    log.setTarget(QString(), true);
    log.InsertLogEntry(MsgDlgType::Warning, "x");
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(LogFileTest, UnwritableFileIsReportedAndTheProgramGoesOn) {
    // The parent folders do not exist and are not created, so opening the file fails.
    const QString unwritable = dir.filePath(QStringLiteral("missing/folder/mensoDAT.log"));
    log.setTarget(unwritable, true);
    log.InsertLogEntry(MsgDlgType::Error, "entry");
    ASSERT_EQ(shown.size(), 1u);
    // The message is compared character for character, with the path appended directly after the
    // colon.
    EXPECT_EQ(shown[0], "can`t insert log entry :" + unwritable.toStdString());
}

} // namespace
