/*
 * Builds the main window's menu bar from a set of hooks, and lets later code rebind single entries
 * once their targets exist. addMenu and addAction give each entry its object name and, when a text
 * number is given, a "tag" property for the language pass. Every action is wired through
 * bindAction, so an entry whose hook is empty starts disabled. The Help entry is built here from
 * the error hook, the URL opener and the manual file list, and opens the first manual file found.
 */
#include "shell/MainMenus.h"

#include "shell/HelpWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>
#include <utility>

namespace z5::shell {

namespace {

// Text numbers of the captions the language file translates.
constexpr int kTagHelp = 186;
constexpr int kTagCalibrate = 187;
constexpr int kTagFile = 188;
constexpr int kTagClose = 189;

QMenu* addMenu(QMenuBar& bar, const char* objectName, const char* title, int tag = 0) {
    QMenu* menu = bar.addMenu(QString::fromLatin1(title));
    menu->setObjectName(QString::fromLatin1(objectName));
    // Zero means the language file has no caption for it, so the entry gets no tag and keeps its
    // English title.
    if (tag != 0) {
        menu->setProperty("tag", tag);
    }
    return menu;
}

QAction* addAction(QMenu& menu, const char* objectName, const char* text, int tag,
                   std::function<void()> hook) {
    QAction* action = menu.addAction(QString::fromLatin1(text));
    action->setObjectName(QString::fromLatin1(objectName));
    if (tag != 0) {
        action->setProperty("tag", tag);
    }
    bindAction(*action, std::move(hook));
    return action;
}

} // namespace

MainMenus buildMainMenus(QMenuBar& bar, MainMenuHooks hooks) {
    MainMenus menus;
    menus.file = addMenu(bar, "closd1", "File", kTagFile);
    menus.system = addMenu(bar, "System1", "System");
    menus.info = addMenu(bar, "Info1", "Info");
    menus.help = addMenu(bar, "Help", "Help", kTagHelp);

    // Each hook is moved out of `hooks`, so every member of it is used by exactly one entry.
    menus.open = addAction(*menus.file, "fileOpen", "Open...", 0, std::move(hooks.open));
    menus.open->setShortcut(QKeySequence::Open);
    menus.save = addAction(*menus.file, "fileSave", "Save...", 0, std::move(hooks.save));
    menus.save->setShortcut(QKeySequence::Save);
    menus.file->addSeparator();
    menus.closesw = addAction(*menus.file, "closesw", "Close", kTagClose, std::move(hooks.close));
    menus.setup = addAction(*menus.system, "setup", "Setup", 0, std::move(hooks.setup));
    menus.calibrate = addAction(*menus.system, "calibrate", "Calibrate", kTagCalibrate,
                                std::move(hooks.calibrate));
    menus.importMic = addAction(*menus.system, "importMic", "Import mic. correction...", 0,
                                std::move(hooks.importMic));
    // Chart starts with an empty hook and so disabled; it gets its hook when the chart window is
    // attached and rebinds the action.
    menus.chart = addAction(*menus.system, "showChart", "Chart", 0, {});
    menus.chart->setShortcut(QKeySequence(Qt::Key_F9));
    menus.chart->setShortcutContext(Qt::ApplicationShortcut); // from the chart window, too
    menus.SWInfo = addAction(*menus.info, "SWInfo", "SWInfo", 0, std::move(hooks.showInfo));

    // Help keeps an empty hook, and so stays disabled, unless an error hook exists. The lambda
    // copies the file list (manualLocations() when none were given), the opener, the error hook
    // and the bar's top-level window when the menus are built.
    std::function<void()> fasthelpClick;
    if (hooks.showError) {
        fasthelpClick = [files =
                             hooks.manualFiles.isEmpty() ? manualLocations() : hooks.manualFiles,
                         openUrl = std::move(hooks.openUrl), showError = std::move(hooks.showError),
                         window = bar.window()] {
            if (!openManual(files, openUrl, window)) {
                showError(kHelpNotFound);
            }
        };
    }
    menus.Hilfe = addAction(*menus.help, "Hilfe", "Help", kTagHelp, std::move(fasthelpClick));
    return menus;
}

void bindAction(QAction& action, std::function<void()> hook) {
    // Dropping every earlier triggered connection makes a rebind replace the old hook instead of
    // running both.
    QObject::disconnect(&action, &QAction::triggered, nullptr, nullptr);
    action.setEnabled(static_cast<bool>(hook));
    if (hook) {
        // The action itself is the connection's context, so the connection ends when the action is
        // destroyed.
        QObject::connect(&action, &QAction::triggered, &action,
                         [hook = std::move(hook)] { hook(); });
    }
}

QStringList manualLocations() {
    QStringList files{QDir(QCoreApplication::applicationDirPath()).filePath("README.md")};
#ifdef Z5_SOURCE_DIR
    files.append(QDir(QStringLiteral(Z5_SOURCE_DIR)).filePath("README.md"));
#endif
    return files;
}

bool openManual(const QStringList& files, const std::function<bool(const QUrl&)>& openUrl,
                QWidget* parent) {
    for (const QString& file : files) {
        const QFileInfo info(file);
        // Directories and missing paths are skipped. The first regular file ends the search: its
        // open result is returned, even a false one, and later files are not tried.
        if (info.isFile()) {
            return openUrl ? openUrl(QUrl::fromLocalFile(info.absoluteFilePath()))
                           : showManualWindow(info.absoluteFilePath(), parent);
        }
    }
    return false;
}

} // namespace z5::shell
