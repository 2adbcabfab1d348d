#include "shell/LanguageSetup.h"

#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/ProcedureRegistry.h"
#include "settings/Language.h"
#include "shell/MainWindow.h"
#include "shell/StatusBarWidget.h"
#include "support/ScopedEnv.h"
#include "support/WindowServices.h"

#include <QCheckBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace z5;

namespace {

// The language file the program ships.
const QString kShippedData = QStringLiteral(Z5_DATA_DIR);

struct Program : test::WindowServices {
    explicit Program(const QString& programFolder)
        : language([this](const std::string& text) { shown.push_back(text); }, programFolder) {}

    // Start-up as the program does it; dialogs cannot block (headless window).
    void start() {
        german = shell::setUpLanguage(language, instrument.texts);
        window = std::make_unique<shell::MainWindow>(services(), true);
        shell::applyLanguage(*window, language);
    }
    QString autoCaption() const { return window->findChild<QCheckBox*>("auto")->text(); }
    QString infoLine() const {
        return window->findChild<shell::StatusBarWidget*>("StatusBar2")->panelText(0);
    }

    std::vector<std::string> shown;
    settings::Language language;
    std::unique_ptr<shell::MainWindow> window;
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

    QTest::keyClick(program.window.get(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(program.infoLine(), QStringLiteral("Messart AMPLA ist nicht verfügbar"));
}

TEST(LanguageSetup, EnglishSystemReadsNoLanguageFile) {
    test::ScopedEnv env;
    env.setUserLanguage("en_US.UTF-8");
    Program program(kShippedData);
    program.start();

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
    Program program(emptyFolder.path());
    program.start();

    ASSERT_EQ(program.shown.size(), 1u);
    EXPECT_EQ(program.shown[0].rfind("DE Sprachdatei nicht gefunden: ", 0), 0u);
    EXPECT_EQ(program.autoCaption(), QStringLiteral("Auto Repeat"));
    EXPECT_EQ(program.instrument.texts.text(165), "Overwrite existing data?");
}

} // namespace
