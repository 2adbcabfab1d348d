/*
 * Starts the main window headless under a chosen user language and checks which captions, message
 * texts and dialog buttons it ends up with. Program builds on test::WindowServices, which supplies
 * the instrument and the services the window is made from. start() first fills the instrument's
 * text table from the language setup, then builds the window and its run controls, and runs the
 * language pass over the built window last. untranslatedControls and captionOf compare each
 * numbered control of the main window with the language file, and the final test walks every
 * message text the program knows.
 */
#include "shell/LanguageSetup.h"

#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/MessageTexts.h"
#include "core/ProcedureRegistry.h"
#include "settings/Language.h"
#include "shell/MainWindow.h"
#include "shell/MessageDialog.h"
#include "shell/StatusBarWidget.h"
#include "support/ScopedEnv.h"
#include "support/WindowServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace z5;

namespace {

// The language file the program ships.
const QString kShippedData = QStringLiteral(Z5_DATA_DIR);

// Each test makes one Program; every notice the language object reports lands in shown, so a test
// can tell whether the user was told anything.
struct Program : test::WindowServices {
    // The language object gets the folder it looks for the language file in; an empty folder leads
    // to the not-found notice checked further down.
    explicit Program(const QString& programFolder)
        : language([this](const std::string& text) { shown.push_back(text); }, programFolder) {}

    // Start-up as the program does it; dialogs cannot block (headless window).
    void start() {
        // The result is kept in german; the tests expect it true on a German system with the
        // shipped file and false on an English one.
        german = shell::setUpLanguage(language, instrument.texts);
        window = std::make_unique<shell::MainWindow>(services(), true);
        controls = std::make_unique<shell::RunControls>(*window, runServices());
        // Comes last so the pass sees the window with its run controls already built.
        shell::applyLanguage(*window, language);
    }
    QString autoCaption() const { return window->findChild<QCheckBox*>("auto")->text(); }
    QString infoLine() const {
        return window->findChild<shell::StatusBarWidget*>("StatusBar2")->panelText(0);
    }

    // Declared before language, so the vector already exists when language, whose callback pushes
    // into it, is constructed.
    std::vector<std::string> shown;
    settings::Language language;
    std::unique_ptr<shell::MainWindow> window;
    std::unique_ptr<shell::RunControls> controls;
    bool german = false;
};

TEST(LanguageSetup, GermanSystemShowsGermanControlsAndMessages) {
    test::ScopedEnv env;
    env.setUserLanguage("de_DE.UTF-8");
    Program program(kShippedData);
    program.start();

    ASSERT_TRUE(program.german);
    EXPECT_TRUE(program.shown.empty());
    EXPECT_EQ(program.autoCaption(), QStringLiteral("Dauerlauf"));
    EXPECT_EQ(program.window->findChild<QTabWidget*>("PageControlMode")->tabText(2),
              QStringLiteral("Impedanz Z"));
    EXPECT_EQ(program.instrument.texts.text(165), "Vorhandene Daten überschreiben?");
    EXPECT_EQ(program.instrument.mode.txt, "Akustisch ");

    // Ctrl+0 asks for the AMPLA mode, which is not available here; the information line must
    // report that in German, so status texts also go through the translated table.
    QTest::keyClick(program.window.get(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(program.infoLine(), QStringLiteral("Messart AMPLA ist nicht verfügbar"));
}

TEST(LanguageSetup, EnglishSystemReadsNoLanguageFile) {
    test::ScopedEnv env;
    env.setUserLanguage("en_US.UTF-8");
    Program program(kShippedData);
    program.start();

    // On an English system the language file is not read at all: hasList stays false and the
    // built-in English texts remain.
    EXPECT_FALSE(program.german);
    EXPECT_FALSE(program.language.hasList());
    EXPECT_EQ(program.autoCaption(), QStringLiteral("Auto Repeat"));
    EXPECT_EQ(program.instrument.texts.text(165), "Overwrite existing data?");
    QTest::keyClick(program.window.get(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(program.infoLine(), QStringLiteral("Measurement mode AMPLA is not available"));
}

TEST(LanguageSetup, GermanSystemWithoutLanguageFileSaysSoAndStaysEnglish) {
    test::ScopedEnv env;
    env.setUserLanguage("de_DE.UTF-8");
    QTemporaryDir emptyFolder;
    // The empty temporary folder holds no language file, so the German system gets exactly one
    // notice and every text stays English.
    Program program(emptyFolder.path());
    program.start();

    ASSERT_EQ(program.shown.size(), 1u);
    EXPECT_EQ(program.shown[0].rfind("DE Sprachdatei nicht gefunden: ", 0), 0u);
    EXPECT_EQ(program.autoCaption(), QStringLiteral("Auto Repeat"));
    EXPECT_EQ(program.instrument.texts.text(165), "Overwrite existing data?");
}

// The numbered controls of the main window: text number, control name, English caption.
struct Numbered {
    int tag;
    const char* name;
    const char* english;
};
constexpr Numbered kMainWindowNumbers[] = {
    {101, "pnAmplaMute2R", "Mute2"},
    {102, "auto", "Auto Repeat"},
    {103, "pnAmplaMute1L", "Mute1"},
    {104, "lbxyChannel", "XY channel"},
    {105, "setfx", "Store Fx"},
    {106, "Label3", "XY view"},
    {107, "Label21", "Distance (m)"},
    {108, "Label20", "SPL(V)"},
    {109, "Label50", "Measure"},
    {110, "amplamik", "Mic."},
    {111, "sbAmplAFast", "Fast"},
    {112, "PngSpeedButton1", "Note"},
    {113, "Label35", "Input"},
    {115, "sbamplacheck", "Check"},
    {116, "cbSPLCheckAuto", "Auto Level"},
    {117, "Label98", "Unit"},
    {118, "Label30", "Output level"},
    {119, "Label26", "Points Decade"},
    {119, "Label38", "Points Decade"},
    {120, "Label31", "Input"},
    {121, "Label75", "Points"},
    {122, "Label17", "Average"},
    {124, "Label52", "Sine"},
    {125, "Label42", "Input   Rdc Weight         Sd effective area"},
    {126, "Label2", "Result T-S data"},
    {131, "cbAmplEStereoMEss", "2 channel measurement"},
    {132, "cbKORAXL_Passiv", "0dB adjustment"},
    {133, "sbConeSdCalc", "Sd calculation"},
    {134, "Label103", "1. Set \"fmax\" as auto stop frequency"},
    {135, "Label102", "2. Press \"Start\" to measure"},
    {136, "Label101", "3. Playback external test signal "},
    {137, "Label1", "Note: Press \"ESC\" to stop the measurement manually"},
    {138, "Label104", "Measurement done for frequency:"},
    {178, "Label8", "Meas via d5A select Right/2"},
    {181, "Label14", "Quality"},
    {182, "Label9", "Output"},
    {183, "Label39", "SPL accurate measurement"},
    {184, "Label49", "Channels"},
    {185, "Label82", "Frequency"},
    {201, "tspAA", "Acoustical "},
    {202, "tsPHIA", "Phase ac."},
    {203, "tsAE", "Electrical"},
    {205, "tsZ", "Impedance Z"},
    {206, "tsTS", "T-S"},
    {208, "tsIS", "Impulse"},
    {209, "tsFFT", "FFT / THD"},
    {211, "tsExtern", "External"},
    {212, "tsRLC", "RLC"},
    {231, "ma", "Resp./FFT"},
    {232, "mi", "Impedance"},
};

// What a control shows as its caption: a button's or label's text, a group's title, a tab
// page's tab.
QString captionOf(const QObject* control) {
    // Buttons, labels and groups are tested before the plain QWidget case, because each of them is
    // also a QWidget and would otherwise be treated as a possible tab page.
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        return button->text();
    }
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        return label->text();
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(control)) {
        return group->title();
    }
    // A QTabWidget keeps its pages in an inner stacked widget, so a page's parent is that stack
    // and its grandparent is the tab widget; any other widget falls through to an empty caption.
    if (const auto* page = qobject_cast<const QWidget*>(control)) {
        const QWidget* stack = page->parentWidget();
        if (const auto* tabs = stack != nullptr
                                   ? qobject_cast<const QTabWidget*>(stack->parentWidget())
                                   : nullptr) {
            // indexOf takes a non-const pointer; the page is only read.
            return tabs->tabText(tabs->indexOf(const_cast<QWidget*>(page)));
        }
    }
    // Non-widget objects and widgets outside a tab widget have no caption here and compare as
    // empty.
    return {};
}

// Walks every window of the program and lists the numbered controls that still show their
// English caption although the language file has another, and the named ones without a tag.
std::vector<std::string> untranslatedControls(const settings::Language& language) {
    std::vector<std::string> found;
    // Every top-level widget is searched, so a control found in more than one window is reported
    // once for each.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        for (const Numbered& n : kMainWindowNumbers) {
            const auto* control = window->findChild<QObject*>(QString::fromLatin1(n.name));
            if (control == nullptr) {
                continue; // a control of a panel not built
            }
            const QString english = QString::fromUtf8(n.english);
            const QString german = language.ControlgetComponentText(n.tag);
            const QString caption = captionOf(control);
            // A wrong or missing tag is reported in place of the caption check for that control.
            if (control->property("tag").toInt() != n.tag) {
                found.push_back(std::string(n.name) + " carries no tag " + std::to_string(n.tag));
            } else if (caption == english && german != english) {
                found.push_back(std::string(n.name) + " (" + std::to_string(n.tag) +
                                ") still shows \"" + n.english + "\"");
            }
        }
    }
    return found;
}

// Two checks: the table-driven walk over every numbered control, and a name-by-name list of
// captions with their exact German text.
TEST(LanguageSetup, EveryNumberedControlIsGermanOnAGermanSystem) {
    test::ScopedEnv env;
    env.setUserLanguage("de_DE.UTF-8");
    Program program(kShippedData);
    program.start();
    ASSERT_TRUE(program.language.hasList());

    // All findings are gathered before the expectation, so one failure names every control still
    // in English.
    const std::vector<std::string> left = untranslatedControls(program.language);
    std::string list;
    for (const std::string& entry : left) {
        list += "\n  " + entry;
    }
    EXPECT_TRUE(left.empty()) << "captions still English:" << list;

    // Captions that once stayed English on a German system, by name.
    const std::pair<const char*, const char*> seen[] = {
        {"ma", "Frequenzgang/FFT"},    {"mi", "Impedanz"},
        {"setfx", "Fx speichern"},     {"Label9", "Ausgang"},
        {"sbAmplAFast", "Schnell"},    {"amplamik", "Mikro"},
        {"Label20", "SPL(V)"},         {"Label21", "Abstand (m)"},
        {"Label26", "Punkte/Dekade"},  {"Label30", "Ausgangspegel"},
        {"Label98", "Einheit"},        {"cbAmplEStereoMEss", "2-Kanal-Messung"},
        {"pnNeuMess", "Alle löschen"},
    };
    // pnNeuMess is not in the numbered table, so only this name check covers it; a missing control
    // fails the assertion before captionOf is reached.
    for (const auto& [name, german] : seen) {
        const auto* control = program.window->findChild<QObject*>(QString::fromLatin1(name));
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(captionOf(control), QString::fromUtf8(german)) << name;
    }
}

TEST(LanguageSetup, ChannelLabelKeepsItsAutoSuffixThroughTheLanguagePass) {
    struct Case {
        const char* lang;
        const char* label;
    };
    const Case cases[] = {{"de_DE.UTF-8", "XY-Kanal auto (+1)"},
                          {"en_US.UTF-8", "xy Channel auto (+1)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        // Environment and Program are created inside the loop, so each case ends with its own
        // environment and window destroyed before the next starts.
        test::ScopedEnv env;
        env.setUserLanguage(c.lang);
        Program program(kShippedData);
        // Set before start() so the window is built with channel auto-increment on; the expected
        // labels show the " auto (+1)" suffix kept after the language pass in both languages.
        program.instrument.inidata.boAutoIncChannel = true;
        program.start();
        auto* label = program.window->findChild<QLabel*>("lbxyChannel");
        EXPECT_EQ(label->text(), QString::fromUtf8(c.label));
    }
}

TEST(LanguageSetup, MessageBoxesSpeakTheUsersLanguage) {
    struct Case {
        const char* lang;
        const char* caption;
        std::vector<const char*> buttons; // Yes, No, Abort / Ok, Cancel
    };
    const Case cases[] = {
        {"de_DE.UTF-8", "Fehler", {"&Ja", "&Nein", "Abbrechen", "OK", "Abbrechen"}},
        {"en_US.UTF-8", "Error", {"&Yes", "&No", "Abort", "OK", "Cancel"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        test::ScopedEnv env;
        env.setUserLanguage(c.lang);
        Program program(kShippedData);
        program.start();
        const core::TextTable& texts = program.instrument.texts;
        // Asks for Yes, No and Abort together; the title and every caption must follow the user's
        // language, and in German both Abort and Cancel read "Abbrechen".
        const auto question = shell::makeMessageDialog(
            core::MsgDlgType::Error, "Save the data?",
            core::kButtonYes | core::kButtonNo | core::kButtonAbort, texts, program.window.get());
        EXPECT_EQ(question->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(question->button(QMessageBox::Yes)->text(), QString::fromUtf8(c.buttons[0]));
        EXPECT_EQ(question->button(QMessageBox::No)->text(), QString::fromUtf8(c.buttons[1]));
        EXPECT_EQ(question->button(QMessageBox::Abort)->text(), QString::fromUtf8(c.buttons[2]));
        // Ok was not among the flags, so no such button may exist.
        EXPECT_EQ(question->button(QMessageBox::Ok), nullptr) << "only the buttons asked for";
        const auto notice = shell::makeMessageDialog(core::MsgDlgType::Warning, "x",
                                                     core::kButtonOk | core::kButtonCancel, texts,
                                                     program.window.get());
        EXPECT_EQ(notice->button(QMessageBox::Ok)->text(), QString::fromUtf8(c.buttons[3]));
        EXPECT_EQ(notice->button(QMessageBox::Cancel)->text(), QString::fromUtf8(c.buttons[4]));
    }
}

} // namespace

// Every message text the program can raise, on a German system with the shipped language
// file: none reads as the placeholder of an unknown number, none stays in English.
TEST(LanguageSetup, EveryMessageTextIsGermanOnAGermanSystem) {
    test::ScopedEnv env;
    env.setUserLanguage("de_DE.UTF-8");
    Program program(kShippedData);
    program.start();
    ASSERT_TRUE(program.german);
    const core::TextTable& texts = program.instrument.texts;
    // Each numbered text is compared with its built-in English form; equal text means the German
    // file did not replace it.
    for (const int number : core::TextTable::numbers()) {
        const std::string english(core::TextTable::englishText(number));
        const std::string shown = texts.text(number);
        EXPECT_EQ(shown.find("Fehler Text Id"), std::string::npos) << number;
        EXPECT_NE(shown, english) << number << " is still English: " << english;
    }
    // Texts without a number are looked up by their English wording through translate with number
    // 0.
    for (const std::string_view english : core::TextTable::unnumberedTexts()) {
        const std::string shown = texts.translate(std::string(english), 0);
        EXPECT_EQ(shown.find("Fehler Text Id"), std::string::npos) << english;
        EXPECT_NE(shown, english) << english;
    }
    // A text without a number and without a pair shows as it is, never as the placeholder.
    EXPECT_EQ(texts.translate("Something new", 0), "Something new");
}
