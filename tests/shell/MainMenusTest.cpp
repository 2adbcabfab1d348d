/*
 * Builds the main menus on a bare QMainWindow's menu bar and checks their titles, entry names and
 * captions, and how each entry follows its hook. Recorder hands out hooks that append to its
 * vectors instead of acting, and Window builds the menus from them when constructed, so each test
 * reads afterwards what ran. An entry is expected enabled only when its hook is set; Help also
 * needs showError, searches manualFiles in order at each trigger and opens the first existing file
 * through openUrl, or in its own HelpWindow when openUrl is unset. The last tests cover
 * manualLocations, rebinding with bindAction and the language pass over the menus.
 */
#include "shell/MainMenus.h"

#include "settings/Language.h"
#include "settings/LanguageWidget.h"
#include "shell/HelpWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

using namespace z5;

namespace {

// Each entry: object name, caption, the menu it sits in.
struct Entry {
    const char* name;
    const char* caption;
    const char* menu;
};
// clang-format off
constexpr Entry kEntries[] = {
    {"closesw", "Close", "File"},
    {"setup", "Setup", "System"},
    {"calibrate", "Calibrate", "System"},
    {"importMic", "Import mic. correction...", "System"},
    {"SWInfo", "SWInfo", "Info"},
    {"Hilfe", "Help", "Help"},
};
// clang-format on

struct Window {
    // With no hooks every entry is built disabled. menus is initialised from window's menu bar,
    // which works because window is declared first and so constructed first.
    explicit Window(shell::MainMenuHooks hooks = {})
        : menus(shell::buildMainMenus(*window.menuBar(), std::move(hooks))) {}

    // Finds an entry by object name anywhere below the window, so it also reaches actions inside
    // the menus.
    QAction* action(const char* name) const {
        return window.findChild<QAction*>(QString::fromLatin1(name));
    }

    QMainWindow window;
    shell::MainMenus menus;
};

// Hooks that record which entry ran; Help opens through `opened` and reports into `errors`.
struct Recorder {
    // The hooks capture this, so the Recorder must outlive any Window built from them; each test
    // declares it before the window.
    shell::MainMenuHooks hooks(QStringList manualFiles = {}, bool openSucceeds = true) {
        shell::MainMenuHooks h;
        h.showInfo = [this] { ran.push_back("SWInfo"); };
        h.calibrate = [this] { ran.push_back("calibrate"); };
        h.importMic = [this] { ran.push_back("importMic"); };
        h.setup = [this] { ran.push_back("setup"); };
        h.close = [this] { ran.push_back("closesw"); };
        h.showError = [this](const std::string& text) { errors.push_back(text); };
        // Records every URL asked for and returns openSucceeds, so a test can make the system's
        // open fail.
        h.openUrl = [this, openSucceeds](const QUrl& url) {
            opened.push_back(url);
            return openSucceeds;
        };
        // The manual candidates, in the order Help tries them.
        h.manualFiles = std::move(manualFiles);
        return h;
    }

    std::vector<std::string> ran;
    std::vector<std::string> errors;
    std::vector<QUrl> opened;
};

void writeFile(const QString& path) {
    QFile file(path);
    // A failed ASSERT here returns only from writeFile, not from the calling test.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# manual\n");
}

} // namespace

TEST(MainMenus, MenusAndEntriesCarryTheSystemsNamesAndCaptions) {
    Recorder recorder;
    Window w(recorder.hooks());

    QStringList titles;
    for (QAction* top : w.window.menuBar()->actions()) {
        titles << top->text();
    }
    EXPECT_EQ(titles, (QStringList{"File", "System", "Info", "Help"}));
    // The File menu is found by its object name closd1, not by its caption.
    EXPECT_EQ(w.menus.file->objectName(), QStringLiteral("closd1"));

    for (const Entry& entry : kEntries) {
        SCOPED_TRACE(entry.name);
        QAction* action = w.action(entry.name);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QString::fromLatin1(entry.caption));
        // Each action is parented to the menu it sits in, so its parent gives its menu.
        const auto* menu = qobject_cast<QMenu*>(action->parent());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->title(), QString::fromLatin1(entry.menu));
        EXPECT_TRUE(menu->actions().contains(action));
        EXPECT_TRUE(action->isEnabled());
    }
    EXPECT_EQ(w.menus.SWInfo, w.action("SWInfo"));
    EXPECT_EQ(w.menus.Hilfe, w.action("Hilfe"));
}

TEST(MainMenus, EntriesWithoutHooksAreDisabledAndDoNothing) {
    Window none;
    for (const Entry& entry : kEntries) {
        SCOPED_TRACE(entry.name);
        EXPECT_FALSE(none.action(entry.name)->isEnabled());
        // Triggering a disabled entry must run nothing and must not fail on the missing hook.
        none.action(entry.name)->trigger();
    }

    // Only the setup dialog exists: every other entry stays disabled.
    Recorder recorder;
    shell::MainMenuHooks onlySetup;
    onlySetup.setup = [&recorder] { recorder.ran.push_back("setup"); };
    Window some(std::move(onlySetup));
    for (const Entry& entry : kEntries) {
        SCOPED_TRACE(entry.name);
        // Only setup has a hook, so only its entry is enabled, and the triggers of the rest leave
        // ran with the single setup call.
        EXPECT_EQ(some.action(entry.name)->isEnabled(), std::string(entry.name) == "setup");
        some.action(entry.name)->trigger();
    }
    EXPECT_EQ(recorder.ran, std::vector<std::string>{"setup"});
}

TEST(MainMenus, EachEntryRunsItsOwnHookOnce) {
    QTemporaryDir folder;
    const QString manual = QDir(folder.path()).filePath("README.md");
    writeFile(manual);
    Recorder recorder;
    Window w(recorder.hooks({manual}));

    for (const char* name : {"closesw", "setup", "calibrate", "importMic", "SWInfo"}) {
        // The close hook only records, so the window stays usable for the triggers that follow.
        w.action(name)->trigger();
    }
    EXPECT_EQ(recorder.ran,
              (std::vector<std::string>{"closesw", "setup", "calibrate", "importMic", "SWInfo"}));
    // None of these entries may reach openUrl.
    EXPECT_TRUE(recorder.opened.empty());

    w.action("Hilfe")->trigger();
    ASSERT_EQ(recorder.opened.size(), 1u);
    EXPECT_EQ(recorder.opened[0], QUrl::fromLocalFile(manual));
    EXPECT_TRUE(recorder.errors.empty());
    // Help ran no other hook: the count stays at the five from before.
    EXPECT_EQ(recorder.ran.size(), 5u);
}

TEST(MainMenus, HelpOpensTheFirstManualThatExists) {
    QTemporaryDir besideProgram;
    QTemporaryDir sourceTree;
    const QString first = QDir(besideProgram.path()).filePath("README.md");
    const QString second = QDir(sourceTree.path()).filePath("README.md");
    writeFile(second);
    Recorder recorder;
    Window w(recorder.hooks({first, second}));

    // At the first trigger only the second candidate exists; writing the first afterwards makes
    // the next trigger open it, so the list is searched in order at each trigger, not once when
    // the menus are built.
    w.action("Hilfe")->trigger();
    writeFile(first);
    w.action("Hilfe")->trigger();

    ASSERT_EQ(recorder.opened.size(), 2u);
    EXPECT_EQ(recorder.opened[0], QUrl::fromLocalFile(second));
    EXPECT_EQ(recorder.opened[1], QUrl::fromLocalFile(first));
    EXPECT_TRUE(recorder.errors.empty());
}

// Without a hook, the manual shows in the program's own window (Markdown rendered): no browser
// or viewer needs to be set up. A second Help reuses the window.
TEST(MainMenus, HelpShowsTheManualInTheProgramsOwnWindow) {
    QTemporaryDir folder;
    const QString manual = QDir(folder.path()).filePath("README.md");
    {
        QFile file(manual);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# z5Analyzer\n\nMeasures **loudspeakers**.\n");
    }
    Recorder recorder;
    shell::MainMenuHooks hooks = recorder.hooks({manual});
    // Without openUrl the manual opens in a HelpWindow below the main window.
    hooks.openUrl = nullptr;
    Window w(std::move(hooks));

    w.action("Hilfe")->trigger();
    w.action("Hilfe")->trigger();

    // Two triggers leave one HelpWindow, so the second reuses it.
    const auto windows = w.window.findChildren<shell::HelpWindow*>();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_TRUE(windows[0]->isVisible());
    // The Markdown is rendered: heading and bold marks disappear, and the blank line between
    // paragraphs becomes one line break.
    EXPECT_EQ(windows[0]->shownText(), QStringLiteral("z5Analyzer\nMeasures loudspeakers."));
    EXPECT_TRUE(recorder.errors.empty());
}

TEST(MainMenus, HelpReportsAManualItCannotOpen) {
    QTemporaryDir folder;
    const QString missing = QDir(folder.path()).filePath("README.md");
    const QString existing = QDir(folder.path()).filePath("manual.md");
    writeFile(existing);
    struct Case {
        const char* what;
        QStringList files;
        bool openSucceeds;
        std::size_t opened;
    };
    // A missing file and a folder both count as no manual and reach openUrl zero times; an
    // existing file whose open fails reaches it once. All three end in the same single error.
    const std::vector<Case> cases = {
        {"no manual", {missing}, true, 0},
        {"a folder is no manual", {folder.path()}, true, 0},
        {"the system cannot open it", {existing}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder recorder;
        Window w(recorder.hooks(c.files, c.openSucceeds));
        w.action("Hilfe")->trigger();
        EXPECT_EQ(recorder.opened.size(), c.opened);
        EXPECT_EQ(recorder.errors,
                  std::vector<std::string>{"Help file not found! Visit our homepage"});
    }
}

TEST(MainMenus, HelpWithoutAnErrorBoxIsDisabled) {
    Recorder recorder;
    shell::MainMenuHooks hooks = recorder.hooks();
    // Without showError, Help could not report a missing manual, and its entry is built disabled
    // while the other entries stay enabled.
    hooks.showError = nullptr;
    Window w(std::move(hooks));
    EXPECT_FALSE(w.action("Hilfe")->isEnabled());
    EXPECT_TRUE(w.action("SWInfo")->isEnabled());
}

TEST(MainMenus, TheManualIsLookedForBesideTheProgramThenInTheSources) {
    // Two candidates: README.md in the program's folder, then the one in the source tree.
    const QStringList files = shell::manualLocations();
    ASSERT_EQ(files.size(), 2);
    // Both sides go through QFileInfo on a file inside the folder, so they compare as the same
    // normalised absolute path.
    EXPECT_EQ(QFileInfo(files[0]).absolutePath(),
              QFileInfo(QCoreApplication::applicationDirPath() + "/x").absolutePath());
    EXPECT_EQ(QFileInfo(files[0]).fileName(), QStringLiteral("README.md"));
    // The tree this program was built from has its manual.
    EXPECT_TRUE(QFileInfo(files[1]).isFile()) << files[1].toStdString();
}

TEST(MainMenus, AnEntryBoundLaterRunsOnlyItsNewHook) {
    Window w;
    // Taken from a Window built without hooks, so the entry starts disabled.
    QAction& calibrate = *w.menus.calibrate;
    std::vector<int> ran;
    shell::bindAction(calibrate, [&ran] { ran.push_back(1); });
    EXPECT_TRUE(calibrate.isEnabled());
    // A second bind replaces the first hook rather than adding to it: only 2 is recorded.
    shell::bindAction(calibrate, [&ran] { ran.push_back(2); });
    calibrate.trigger();
    // Binding nullptr disables the entry again, and the trigger after it runs nothing.
    shell::bindAction(calibrate, nullptr);
    EXPECT_FALSE(calibrate.isEnabled());
    calibrate.trigger();
    EXPECT_EQ(ran, std::vector<int>{2});
}

TEST(MainMenus, TheLanguagePassTranslatesTheNumberedCaptions) {
    settings::Language language({}, QStringLiteral(Z5_DATA_DIR));
    // Loads the shipped DE.txt; the test stops if it cannot be read.
    ASSERT_TRUE(language.LNGTool_Create(QStringLiteral("DE.txt"), false));
    Recorder recorder;
    Window w(recorder.hooks());
    // Runs the language pass over the whole window, menus included.
    settings::LNGTool_ControlChangeTextFromTag101(&w.window, language);

    // The language file has no captions for "System", "Info", "Setup" and "SWInfo".
    const std::map<QString, QString> menus = {
        {"closd1", "Datei"}, {"System1", "System"}, {"Info1", "Info"}, {"Help", "Hilfe"}};
    // Menus are looked up by object name; the menu named Help and the action named Hilfe both end
    // up reading Hilfe.
    for (const auto& [name, title] : menus) {
        EXPECT_EQ(w.window.findChild<QMenu*>(name)->title(), title) << name.toStdString();
    }
    const std::map<std::string, QString> actions = {{"closesw", "Schließen"},
                                                    {"setup", "Setup"},
                                                    {"calibrate", "Kalibrieren"},
                                                    {"SWInfo", "SWInfo"},
                                                    {"Hilfe", "Hilfe"}};
    // Setup and SWInfo keep their English captions because the file has none for them, while Close
    // and Calibrate change.
    for (const auto& [name, caption] : actions) {
        EXPECT_EQ(w.action(name.c_str())->text(), caption) << name;
    }
}
