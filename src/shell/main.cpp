// tessaroz5A: the z5Analyzer program.
//   --headless             run without a window (Qt offscreen platform), e.g. for remote control
//   --settings <file>      settings file (else $Z5_SETTINGS, else the user's configuration)
//   --program-dir <folder> folder for files the program writes (else $Z5_PROGRAM_DIR)
//   --audio bench|alsa|jack measure on this back end for this run (else as the settings say)
//   --device <name>        with --audio alsa: the ALSA PCM ("hw:CARD=USB,DEV=0", "plughw:1,0");
//                          with --audio jack: the JACK server's name
//   --remote off|local|network[=ADDR]  remote access for this run (else as the settings say)

#include "audio/device/alsa/AlsaMixer.h"
#include "core/Instrument.h"
#include "procedures/AudioInterfaceChoice.h"
#include "procedures/Corrections.h"
#include "procedures/FrequencyResponse.h"
#include "procedures/SystemStart.h"
#include "settings/Language.h"
#include "settings/LogFile.h"
#include "shell/BenchWindow.h"
#include "shell/CaptionLanguage.h"
#include "shell/ChartStation.h"
#include "shell/LanguageSetup.h"
#include "shell/MainWindow.h"
#include "shell/MeasurementStation.h"
#include "shell/ProgramSettings.h"
#include "shell/RemoteAccessPanel.h"
#include "shell/RemoteControl.h"
#include "shell/Splash.h"
#include "shell/TestTone.h"
#include "shell/UiDesign.h"
#include "shell/WindowPlacement.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QSplashScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

std::atomic<bool> g_terminateRequested{false};

extern "C" void requestTermination(int) {
    g_terminateRequested = true;
}

// SIGTERM and SIGINT close the program the way its window does (a running measurement is
// stopped first, the settings are written), without questions.
void closeOnTerminationSignals(QApplication& app, std::function<void()> close) {
    std::signal(SIGTERM, requestTermination);
    std::signal(SIGINT, requestTermination);
    auto* poll = new QTimer(&app);
    QObject::connect(poll, &QTimer::timeout, &app, [close = std::move(close)] {
        if (g_terminateRequested.exchange(false)) {
            close();
        }
    });
    poll->start(200);
}

} // namespace

int main(int argc, char** argv) {
    bool headless = false;
    for (int i = 1; i < argc; ++i) {
        headless = headless || std::strcmp(argv[i], "--headless") == 0;
    }
    if (headless) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("z5Analyzer"));
    QApplication::setOrganizationName(QStringLiteral("tessaro-engineering"));

    // A plain message box; headless, standard error.
    const auto showPlainMessage = [headless](const std::string& text) {
        if (headless) {
            std::fprintf(stderr, "[z5Analyzer] %s\n", text.c_str());
        } else {
            QMessageBox::information(nullptr, QStringLiteral("z5Analyzer"),
                                     QString::fromStdString(text));
        }
    };

    std::vector<std::string> arguments;
    for (const QString& argument : QApplication::arguments()) {
        arguments.push_back(argument.toStdString());
    }
    const z5::procedures::ParsedAudioArguments audioArguments =
        z5::procedures::parseAudioArguments(arguments);
    if (!audioArguments.error.empty()) {
        std::fprintf(stderr, "tessaroz5A: %s\n", audioArguments.error.c_str());
        return 2;
    }
    const z5::shell::ParsedRemoteOption remoteOption = z5::shell::parseRemoteOption(arguments);
    if (!remoteOption.error.empty()) {
        std::fprintf(stderr, "tessaroz5A: %s\n", remoteOption.error.c_str());
        return 2;
    }
    if (audioArguments.value.backend == z5::procedures::AudioBackend::Jack &&
        !audioArguments.value.device.empty()) {
        // libjack's own way to name the server a client connects to.
        qputenv("JACK_DEFAULT_SERVER", QByteArray::fromStdString(audioArguments.value.device));
    }

    auto instrument = std::make_unique<z5::core::Instrument>();
    z5::settings::Language language(showPlainMessage);
    const bool german = z5::shell::setUpLanguage(language, instrument->texts);
    // Qt's own dialogs (the file dialogs) in the user's language, where its translations are
    // installed.
    QTranslator qtTexts;
    if (german &&
        qtTexts.load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTexts);
    }

    // The splash while the program and its windows are made (not without a display).
    std::unique_ptr<QSplashScreen> splash =
        headless ? nullptr
                 : z5::shell::showSplash(QString::fromStdString(
                       instrument->texts.translate(z5::shell::kSplashWaitText, 0)));

    z5::settings::RegisContext context;
    context.programVersion = z5::shell::ProgramSettings::programVersion();
    context.executableFolder = QApplication::applicationDirPath();
    context.documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    context.loadLanguage = [&language](int lng) { return language.Set_Lng(lng); };
    context.showMessage = showPlainMessage;
    z5::shell::ProgramSettings settings(QApplication::arguments(), *instrument, context);
    z5::settings::LogFile log(showPlainMessage);
    settings.load(&log);
    z5::shell::applyUiDesign(app, instrument->inidata.iUIDesign);
    log.initlogfile(
        QDir(QApplication::applicationDirPath()).filePath(QStringLiteral("mensoDAT.log")),
        !instrument->inidata.disablelog);

    z5::shell::ChartStation chart(*instrument);
    // The mixer of the ALSA card in use; nothing to switch on the bench or a JACK server.
    z5::shell::MeasurementStation* stationForMixer = nullptr;
    z5::audio::device::alsa::AlsaMixer mixer(
        [&](z5::audio::device::DataFlow flow, int index) {
            const bool streams = instrument->inidata.ActiveAudioInterface.byDriver_type != 0;
            return stationForMixer != nullptr && streams && index >= 0
                       ? stationForMixer->devices().cardOf(flow, static_cast<std::size_t>(index))
                       : std::string();
        },
        instrument->inidata.ActiveAudioInterface.boMixerEnable);

    // The simulated bench stands in for a sound card until one is configured (or when the
    // configured one is not there).
    z5::shell::MeasurementStation station(*instrument, mixer, audioArguments.value);
    stationForMixer = &station;
    const z5::procedures::AudioInterfaceChoice& audioChoice = station.audioChoice();
    z5::shell::MainWindow window({*instrument, chart.transfer(), station.audio()}, headless);
    window.attachChart(&chart.transfer());
    // "Play" in the chart window presses Start.
    chart.window().setStartAction([&window] { window.pressStart(); });
    window.setTestTonePlayer(z5::shell::testSignalOn(station.audio()));
    // The points-per-octave list: the user's copy in the program folder, else the shipped one.
    station.connect(window, chart.transfer(), log,
                    z5::procedures::loadAmplaSettings(
                        {instrument->Pfad[0], QApplication::applicationDirPath().toStdString()}));
    z5::shell::RunControls& controls = station.controls();
    z5::shell::applyLanguage(window, language);
    controls.modeSelection().setAudioDeviceCaption(audioChoice.caption);
    QObject::connect(&window, &z5::shell::MainWindow::benchRequested, &window, [&] {
        // The bench is the program's audio interface: its converter runs at the interface's
        // rate, and a rate chosen here becomes the interface's.
        z5::audio::bench::BenchSetup shown = instrument->benchSetup;
        shown.converter.sampleRate = station.audio().sampleRate();
        z5::shell::BenchWindow dialog(shown, &window);
        z5::shell::translateCaptions(&dialog, instrument->texts);
        QObject::connect(&dialog, &z5::shell::BenchWindow::applied, &dialog,
                         [&](const z5::audio::bench::BenchSetup& setup) {
                             const z5::audio::bench::BenchSetup applied =
                                 station.applyBenchSetup(setup, log);
                             if (applied.converter.sampleRate != station.audio().sampleRate()) {
                                 window.setInterfaceSampleRate(applied.converter.sampleRate);
                             }
                         });
        dialog.exec();
    });
    // The program ends when its main window closes (never because the chart window did).
    QApplication::setQuitOnLastWindowClosed(false);
    closeOnTerminationSignals(app, [&window] { window.requestQuietClose(); });
    QObject::connect(&window, &z5::shell::MainWindow::closed, &app, &QApplication::quit,
                     Qt::QueuedConnection);

    // The system start, once the window is up and the event loop runs.
    z5::procedures::SystemStartHooks startHooks;
    startHooks.fileVersion = z5::shell::ProgramSettings::programVersion().toStdString();
    // No "Clear all" here: the store is still empty (the command line's files load after this
    // point), and closing the chart only to show it again helps nobody.
    startHooks.showWindows = [&] {
        if (!headless) {
            chart.window().showChart();
            window.raise();
        }
    };
    startHooks.startStatusTimer = [&controls] { controls.startStatusTimer(); };
    // Remote access: port 49198 on 127.0.0.1 ("PC only") and an own address ("Network").
    z5::shell::RemoteControl remote(*instrument, window, controls, chart, log);
    // The setup dialog's remote-access group acts on this server.
    station.setRemoteAccessPanel([&](QWidget* parent) -> QWidget* {
        auto* panel = new z5::shell::RemoteAccessPanel(*instrument, remote, window, parent);
        panel->refresh();
        return panel;
    });
    if (remoteOption.access) {
        remote.overrideAccess(remoteOption.access->level, remoteOption.access->address);
    }
    startHooks.startRemoteServer = [&remote] { remote.start(); };
    startHooks.loadCorrection = [&station](int kind) {
        return station.corrections().LadeKorrektur(kind);
    };
    startHooks.openMeasurementFile = [&controls](const std::string& path) {
        return controls.measurementFiles().datei_lesen(path, false) ==
               z5::files::ReadStatus::Complete;
    };
    z5::procedures::SystemStart systemStart(*instrument, window, log, controls.modeSelection(),
                                            station.audio(), mixer, std::move(startHooks));
    const std::vector<std::string> startArguments(arguments.begin() + 1, arguments.end());
    const z5::procedures::StartArguments programArguments =
        z5::procedures::parseStartArguments(startArguments, [](const std::string& path) {
            return QFileInfo(QString::fromStdString(path)).isFile();
        });
    QTimer::singleShot(0, &window, [&] { systemStart.run(audioChoice, programArguments); });
    if (!headless) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const z5::core::tinidata& ini = instrument->inidata;
            const z5::shell::WindowRects placed = z5::shell::placeWindows(
                {screen->availableGeometry(), screen->virtualGeometry(),
                 z5::shell::storedWindowRects(ini), z5::shell::windowPositionsStored(ini),
                 window.minimumSizeHint()});
            window.move(placed.main.topLeft());
            window.resize(placed.main.size());
            chart.window().setGeometry(placed.chart);
        }
        window.show();
        z5::shell::closeSplash(splash, window);
    }
    const int result = QApplication::exec();
    remote.stop();
    // The program's end: the window has closed (or the loop was left); the stores and the
    // devices go with their owners below.
    chart.storeGeometry();
    mixer.WaveOutAusDLL();
    mixer.ReloadAllMixerData();
    station.restoreStoredAudioChoice();
    if (!settings.save(&window)) {
        showPlainMessage("Settings could not be written: " +
                         QDir::toNativeSeparators(settings.fileName()).toStdString());
    }
    return result;
}
