// The platform's file dialogs: the microphone import's filters, its preselected filter and the
// file type a chosen filter stands for. The dialog is answered from a timer, as a user would.

#include "shell/QtFileDialogs.h"

#include "core/MessageTexts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

using namespace z5;

namespace {

struct Seen {
    QString name;
    QString title;
    QString folder;
    QStringList filters;
    QString preselected;
};

// Runs `show` while a timer looks at the modal dialog it opens, then chooses `file` under
// `filter` (or cancels without a file). Whatever opened is closed, so nothing blocks.
template <typename Show>
auto answered(Show show, Seen& seen, const QString& filter, const QString& file) {
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            if (QWidget* other = QApplication::activeModalWidget()) {
                other->close();
            }
            return;
        }
        seen = {dialog->objectName(), dialog->windowTitle(), dialog->directory().absolutePath(),
                dialog->nameFilters(), dialog->selectedNameFilter()};
        if (file.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectNameFilter(filter);
        dialog->selectFile(file);
        static_cast<QDialog*>(dialog)->accept(); // the file dialog's own checks run
    });
    return show();
}

} // namespace

TEST(QtFileDialogs, ImportMicShowsTheMicrophoneFiltersAndReportsTheChosenOne) {
    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath("umik.txt");
    QFile(file).open(QIODevice::WriteOnly);
    QWidget parent;
    core::TextTable texts;
    shell::QtFileDialogs dialogs(&parent, false, texts);
    const std::string where = folder.path().toStdString();

    Seen seen;
    texts.setGerman(true);
    answered([&] { return dialogs.importMicFile(where); }, seen, QString(), QString());
    EXPECT_EQ(seen.title, QStringLiteral("Mikrofon importieren"));
    texts.setGerman(false);
    const auto choice = answered([&] { return dialogs.importMicFile(where); }, seen,
                                 QStringLiteral("Sonarworks (*.txt)"), file);
    EXPECT_EQ(seen.name, QStringLiteral("ImportMicDialog"));
    EXPECT_EQ(seen.title, QStringLiteral("Import Mic"));
    EXPECT_EQ(seen.folder, QDir(folder.path()).absolutePath());
    EXPECT_EQ(seen.filters, (QStringList{"*.txt", "*.csv", "*.*", "z5Analyzer (*.tec)",
                                         "Sonarworks (*.txt)", "Dayton (*.txt)"}));
    EXPECT_EQ(seen.preselected, QStringLiteral("*.*"));
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->path, file.toStdString());
    EXPECT_EQ(choice->type, procedures::kMicImportSonarworks);

    const auto cancelled =
        answered([&] { return dialogs.importMicFile(where); }, seen, QString(), QString());
    EXPECT_FALSE(cancelled.has_value());

    shell::QtFileDialogs headless(&parent, true, texts);
    EXPECT_FALSE(headless.importMicFile(where).has_value());
}
