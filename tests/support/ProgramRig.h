#pragma once

// The whole program on a first start, for tests that use it as a user or a remote client does.

#include "core/Instrument.h"
#include "core/LogSink.h"
#include "procedures/AmplaSettings.h"
#include "procedures/AudioInterfaceChoice.h"
#include "procedures/Corrections.h"
#include "procedures/SystemStart.h"
#include "settings/Language.h"
#include "shell/ChartStation.h"
#include "shell/LanguageSetup.h"
#include "shell/MainWindow.h"
#include "shell/MeasurementStation.h"
#include "shell/ProgramSettings.h"
#include "shell/RemoteControl.h"
#include "support/FakeDevices.h"
#include "support/FakeUi.h"
#include "support/RemoteClient.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

namespace z5::test {

// The program as main() wires it, on a first start: settings loaded from an empty file (or
// from `settingsFile`, a restart), the bench they describe (or the device `audio` names, as
// --audio/--device would), the system start run.
struct FirstStart {
    explicit FirstStart(const procedures::AudioOverride& audio = {},
                        const QString& settingsFile = {}) {
        // The user's language (LANG) as the program takes it.
        german = shell::setUpLanguage(language, instrument.texts);
        settings::RegisContext context;
        context.programVersion = shell::ProgramSettings::programVersion();
        context.executableFolder = dir.path();
        context.documentsFolder = dir.filePath(QStringLiteral("Documents"));
        context.showMessage = [](const std::string&) {}; // the new-version notice
        context.loadLanguage = [this](int lng) { return language.Set_Lng(lng); };
        const QStringList arguments = {
            QStringLiteral("tessaroz5A"), QStringLiteral("--settings"),
            settingsFile.isEmpty() ? dir.filePath(QStringLiteral("z5.ini")) : settingsFile,
            QStringLiteral("--program-dir"), dir.filePath(QStringLiteral("program"))};
        programSettings = std::make_unique<shell::ProgramSettings>(arguments, instrument, context);
        programSettings->load(&log);
        chartStation = std::make_unique<shell::ChartStation>(instrument);
        station = std::make_unique<shell::MeasurementStation>(instrument, mixer, audio);
        // With boxes, as a user has them: the user below answers each.
        window = std::make_unique<shell::MainWindow>(
            shell::MainWindow::Services{instrument, chart().transfer(), station->audio()}, false);
        answerEveryBox();
        window->attachChart(&chart().transfer());
        station->connect(*window, chart().transfer(), log, procedures::defaultAmplaSettings());
        shell::applyLanguage(*window, language);

        procedures::SystemStartHooks hooks;
        hooks.loadCorrection = [this](int kind) {
            return station->corrections().LadeKorrektur(kind);
        };
        systemStart = std::make_unique<procedures::SystemStart>(
            instrument, *window, log, station->controls().modeSelection(), station->audio(), mixer,
            std::move(hooks));
        systemStart->run(station->audioChoice(), {});
    }

    // A new user reads each box and goes on: Yes where it asks, else OK.
    void answerEveryBox() {
        QObject::connect(&user, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            boxes.push_back(box->text().toStdString());
            QAbstractButton* yes = box->button(QMessageBox::Yes);
            (yes != nullptr ? yes : box->button(QMessageBox::Ok))->click();
        });
        user.start(10);
    }
    std::string boxesShown() const {
        std::string all;
        for (const std::string& text : boxes) {
            all += "\n  box: " + text;
        }
        return all;
    }

    void showTab(int index) {
        window->findChild<QTabWidget*>(QStringLiteral("PageControlMode"))->setCurrentIndex(index);
    }
    void choose(const char* radioButton) {
        window->findChild<QRadioButton*>(QString::fromLatin1(radioButton))->click();
    }
    void type(const char* field, const char* text) {
        auto* edit = window->findChild<QLineEdit*>(QString::fromLatin1(field));
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(text));
    }
    void pressStart() { window->findChild<QPushButton*>(QStringLiteral("messen"))->click(); }

    QTemporaryDir dir;
    QTimer user;
    std::vector<std::string> boxes; // the texts of the boxes the user answered
    core::Instrument instrument;
    settings::Language language{[](const std::string&) {}, QStringLiteral(Z5_DATA_DIR)};
    bool german = false;
    test::RecordingMixer mixer;
    RecordingLog log;
    std::unique_ptr<shell::ProgramSettings> programSettings;
    std::unique_ptr<shell::ChartStation> chartStation; // after the settings, as in main()
    shell::ChartStation& chart() { return *chartStation; }
    std::unique_ptr<shell::MeasurementStation> station;
    std::unique_ptr<shell::MainWindow> window;
    std::unique_ptr<procedures::SystemStart> systemStart;
};

// A remote connection to the program on a free port, the status timer running to carry out
// what it leaves.
struct RemoteSession {
    explicit RemoteSession(FirstStart& program)
        : remote(program.instrument, *program.window, program.station->controls(), program.chart(),
                 program.log) {
        remote.overrideAccess(1, "");
        remote.start(0);
        program.station->controls().startStatusTimer();
    }
    ~RemoteSession() { remote.stop(); }
    std::string send(const std::string& line) {
        const quint16 port = remote.server().port();
        return test::whileServing([&] { return test::talk(port, line + "\n"); });
    }
    shell::RemoteControl remote;
};

} // namespace z5::test
