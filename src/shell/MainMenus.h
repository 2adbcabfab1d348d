#pragma once

#include <QStringList>
#include <functional>
#include <string>

class QAction;
class QMenu;
class QMenuBar;
class QUrl;
class QWidget;

namespace z5::shell {

// What the main window's menu entries do. An entry whose hook is empty stays disabled, so no
// click goes nowhere.
struct MainMenuHooks {
    std::function<void()> showInfo;  // "SWInfo": the information dialog
    std::function<void()> calibrate; // "Calibrate": the calibration wizard
    std::function<void()> importMic; // "Import mic. correction...": the microphone import
    std::function<void()> setup;     // "Setup": the setup dialog
    std::function<void()> open;      // "Open...": the open command of measurement files
    std::function<void()> save;      // "Save...": the save command
    std::function<void()> close;     // "Close": closes the main window (its close query decides)
    // The error box. "Help" reports through it that the manual cannot be opened; without it
    // "Help" stays disabled, as a failing click would show nothing.
    std::function<void(const std::string&)> showError;
    // How "Help" hands the manual on; empty: the program's own help window shows it.
    std::function<bool(const QUrl&)> openUrl;
    // Where "Help" looks for the manual, the first existing file wins; empty:
    // manualLocations().
    QStringList manualFiles;
};

// The menus and their actions; the bar owns them.
struct MainMenus {
    QMenu* file = nullptr;   // "File" (`closd1`)
    QMenu* system = nullptr; // "System"
    QMenu* info = nullptr;   // "Info"
    QMenu* help = nullptr;   // "Help"
    QAction* open = nullptr;
    QAction* save = nullptr;
    QAction* closesw = nullptr;
    QAction* setup = nullptr;
    QAction* calibrate = nullptr;
    QAction* importMic = nullptr;
    QAction* chart = nullptr; // "Chart" (F9): brings the chart window up, bound when it exists
    QAction* SWInfo = nullptr;
    QAction* Hilfe = nullptr;
};

// The error box text when the manual cannot be opened.
inline constexpr const char* kHelpNotFound = "Help file not found! Visit our homepage";

// Builds "File" / "System" / "Info" / "Help" into `bar`. Menus and actions carry the system's
// object names and, where the language file has a caption for them, their text number
// (property "tag"), so a language pass over the window translates them: build the menus
// before it.
MainMenus buildMainMenus(QMenuBar& bar, MainMenuHooks hooks);

// Lets `action` run `hook` from now on (replacing what it ran before) and enables it; an empty
// hook disables it. For entries whose window comes to exist later.
void bindAction(QAction& action, std::function<void()> hook);

// Where the manual (the project's README.md) is looked for: beside the executable, then in
// the source tree the program was built from.
QStringList manualLocations();

// Opens the first existing file of `files` through `openUrl` (empty: the help window of
// `parent`). False when none exists or it could not be opened.
bool openManual(const QStringList& files, const std::function<bool(const QUrl&)>& openUrl,
                QWidget* parent = nullptr);

} // namespace z5::shell
