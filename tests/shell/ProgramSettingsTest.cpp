/*
 * Checks that settings read from an ini file at start fill the instrument and the main window, and
 * that an explicit save writes them back so that a later run with the same arguments restores
 * them. ProgramRun copies the start order: it builds a context, creates the settings, loads them
 * into the instrument while recording the log, and only then builds the window from that
 * instrument. A first run is scoped in braces so it is gone before the second run reads the same
 * file. Bench values the bench cannot simulate must fall back to their defaults with one warning
 * each, and a zero output full scale must still let an electrical measurement record points.
 */
#include "shell/ProgramSettings.h"

#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/ProcedureRegistry.h"
#include "procedures/AmplaSettings.h"
#include "shell/MainWindow.h"
#include "shell/MeasurementStation.h"
#include "shell/SegmentDisplayWidget.h"
#include "support/FakeUi.h"
#include "support/WindowServices.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace z5;

namespace {

// One program run: settings loaded at start, a window, settings written at exit.
struct ProgramRun : test::WindowServices {
    // Settings are created and loaded before the window, so the window is built from instrument
    // values already taken from the file.
    ProgramRun(const QStringList& arguments, std::vector<std::string>& shown) {
        settings::RegisContext context;
        context.programVersion = shell::ProgramSettings::programVersion();
        context.executableFolder = QStringLiteral("/opt/z5/bin");
        context.documentsFolder = QStringLiteral("/home/user/Documents");
        // The lambda captures shown by reference, so the vector must outlive the run; tests
        // declare it outside the scoped block so both runs append to the same one.
        context.showMessage = [&shown](const std::string& text) { shown.push_back(text); };
        programSettings = std::make_unique<shell::ProgramSettings>(arguments, instrument, context);
        // loadLog keeps every message that load reports; the bench test reads its entries
        // afterwards.
        programSettings->load(&loadLog);
        window = std::make_unique<shell::MainWindow>(services(), true);
        controls = std::make_unique<shell::RunControls>(*window, runServices());
    }
    // Returns null when the window has no child of type T with this object name.
    template <typename T> T* find(const char* name) {
        return window->findChild<T*>(QString::fromLatin1(name));
    }

    test::RecordingLog loadLog;
    std::unique_ptr<shell::ProgramSettings> programSettings;
    std::unique_ptr<shell::MainWindow> window;
    std::unique_ptr<shell::RunControls> controls;
};

TEST(ProgramSettings, LoadedAtStartAndWrittenAtExit) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("settings/z5.ini"));
    const QString programDir = dir.filePath(QStringLiteral("program"));
    const QStringList arguments = {QStringLiteral("tessaroz5A"), QStringLiteral("--settings"), file,
                                   QStringLiteral("--program-dir"), programDir};
    std::vector<std::string> shown;
    {
        ProgramRun first(arguments, shown);
        EXPECT_EQ(first.programSettings->fileName(), file);
        // 253 is what a start without a file yields; the test sets it to 0 before saving, so the
        // second run proves the value came from the file.
        EXPECT_EQ(first.instrument.inidata.calflag, 253);
        EXPECT_TRUE(shown.empty()) << "a first start has no earlier version to speak of";
        EXPECT_TRUE(QDir(programDir).exists()) << "the program folder is created on first use";
        // Pfad[0] holds the program folder in native separators, with a trailing separator
        // appended.
        EXPECT_EQ(first.instrument.Pfad[0],
                  QDir::toNativeSeparators(programDir + "/").toStdString());

        // The second run expects modeindex 3 for this tab, so the tab index and the stored mode
        // number differ.
        first.find<QTabWidget>("PageControlMode")->setCurrentIndex(1); // electric response
        first.window->setFminText("150");
        first.window->setFmaxText("8000");
        first.find<QCheckBox>("auto")->setChecked(true);
        first.instrument.inidata.calflag = 0;
        // Save reads the window's current state, so it must run before the block ends and destroys
        // the window.
        ASSERT_TRUE(first.programSettings->save(first.window.get()));
    }
    // The file lies in a settings subfolder that the temporary directory did not contain, so the
    // file exists only if save created that folder too.
    ASSERT_TRUE(QFile::exists(file));

    ProgramRun second(arguments, shown);
    EXPECT_TRUE(shown.empty()) << "same version: no message";
    EXPECT_EQ(second.instrument.inidata.calflag, 0);
    EXPECT_EQ(second.instrument.inidata.modeindex, 3);
    EXPECT_EQ(second.find<QTabWidget>("PageControlMode")->currentIndex(), 1);
    EXPECT_EQ(second.find<shell::SegmentDisplayWidget>("fmin")->text(), "150");
    EXPECT_EQ(second.find<shell::SegmentDisplayWidget>("fmax")->text(), "8000");
    EXPECT_TRUE(second.find<QCheckBox>("auto")->isChecked());
}

TEST(ProgramSettings, TheUsersRangeSurvivesAnExitInTheAcousticMode) {
    QTemporaryDir dir;
    const QStringList arguments = {QStringLiteral("tessaroz5A"), QStringLiteral("--settings"),
                                   dir.filePath(QStringLiteral("z5.ini")),
                                   QStringLiteral("--program-dir"), dir.path()};
    std::vector<std::string> shown;
    {
        ProgramRun first(arguments, shown);
        auto* tabs = first.find<QTabWidget>("PageControlMode");
        tabs->setCurrentIndex(1);
        first.window->setFminText("150");
        first.window->setFmaxText("8000");
        // The acoustic page shows 20 and 20000 in the boxes. The saved panel range must still be
        // the user's 150 and 8000, not what is on screen at exit.
        tabs->setCurrentIndex(0); // acoustic: 20 .. 20000 shown
        ASSERT_TRUE(first.programSettings->save(first.window.get()));
    }
    ProgramRun second(arguments, shown);
    EXPECT_EQ(second.instrument.panel.fmin, "150");
    EXPECT_EQ(second.instrument.panel.fmax, "8000");
    second.find<QTabWidget>("PageControlMode")->setCurrentIndex(1);
    // Returning to the electric page brings the user's range back into the box.
    EXPECT_EQ(second.find<shell::SegmentDisplayWidget>("fmin")->text(), "150");
}

TEST(ProgramSettings, BenchValuesTheBenchCannotSimulateLoadTheirDefaultsAndAreLogged) {
    struct Case {
        const char* name;
        const char* stored;
        double expected;
        // Reads the one BenchSetup member that this key loads into.
        std::function<double(const audio::bench::BenchSetup&)> field;
        // An empty string means no line starting with "Bench; " may appear at all.
        const char* logged; // empty: the value is kept, nothing logged
    };
    using audio::bench::BenchSetup;
    // Zero or negative scales, resistance, Qes, distance and latency, and 20 bits, are replaced by
    // defaults; 1.5 volts and 24 bits are kept as stored.
    const Case cases[] = {
        {"Output full scale", "double:0", 2.0,
         [](const BenchSetup& b) { return b.converter.outputFullScaleVolts; },
         "Bench; \"Output full scale\" 0 cannot be simulated; default 2 used"},
        {"Input full scale", "double:-1.5", 2.0,
         [](const BenchSetup& b) { return b.converter.inputFullScaleVolts; },
         "Bench; \"Input full scale\" -1.5 cannot be simulated; default 2 used"},
        {"Rv", "double:0", 470.0, [](const BenchSetup& b) { return b.Rv; },
         "Bench; \"Rv\" 0 cannot be simulated; default 470 used"},
        {"Driver Qes", "double:-0.2", 0.5, [](const BenchSetup& b) { return b.load.driver.Qes; },
         "Bench; \"Driver Qes\" -0.2 cannot be simulated; default 0.5 used"},
        {"Mic distance", "double:0", 1.0, [](const BenchSetup& b) { return b.microphone.distance; },
         "Bench; \"Mic distance\" 0 cannot be simulated; default 1 used"},
        {"Latency", "dword:-48", 0.0,
         [](const BenchSetup& b) { return double(b.converter.latencySamples); },
         "Bench; \"Latency\" -48 cannot be simulated; default 0 used"},
        {"Output full scale", "double:1.5", 1.5,
         [](const BenchSetup& b) { return b.converter.outputFullScaleVolts; }, ""},
        // Out of the declared choices of the settings table.
        {"Bits", "dword:20", 16.0, [](const BenchSetup& b) { return double(b.converter.bits); },
         "Bench; \"Bits\" 20 cannot be simulated; default 16 used"},
        {"Bits", "dword:24", 24.0, [](const BenchSetup& b) { return double(b.converter.bits); },
         ""},
    };
    // Each case gets its own temporary directory, so no file or value carries over from the case
    // before.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.stored);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("z5.ini"));
        {
            QFile settings(file);
            ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
            // The doubled backslashes in the literal put a single backslash into the file, giving
            // the section [z5A\2.x\Bench], followed by one key=type:value line.
            settings.write("[z5A\\2.x\\Bench]\n" + QByteArray(c.name) + "=" + c.stored + "\n");
        }
        std::vector<std::string> shown;
        ProgramRun run({QStringLiteral("tessaroz5A"), QStringLiteral("--settings"), file,
                        QStringLiteral("--program-dir"), dir.path()},
                       shown);
        // An exact double comparison works because every default and every kept value is exactly
        // representable.
        EXPECT_EQ(c.field(run.instrument.benchSetup), c.expected);
        std::vector<std::string> benchLines;
        for (const auto& [level, text] : run.loadLog.entries) {
            // rfind at position 0 is a prefix test; every collected line must also carry the
            // warning level.
            if (text.rfind("Bench; ", 0) == 0) {
                benchLines.push_back(text);
                EXPECT_EQ(level, core::MsgDlgType::Warning);
            }
        }
        // Exactly one expected line, so a value logged twice, or logged when kept, fails.
        EXPECT_EQ(benchLines,
                  *c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{});
    }
}

// The start is built by hand here so that a measurement station exists; the zero output full scale
// must load its default and leave the measurement working.
TEST(ProgramSettings, ASettingsFileWithAZeroOutputFullScaleStillMeasures) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("z5.ini"));
    {
        QFile settings(file);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[z5A\\2.x\\Bench]\nOutput full scale=double:0\n");
    }
    // The program's start: settings, then the station on the bench they describe, the window.
    core::Instrument instrument;
    settings::RegisContext context;
    context.programVersion = shell::ProgramSettings::programVersion();
    context.documentsFolder = dir.path();
    shell::ProgramSettings programSettings({QStringLiteral("tessaroz5A"),
                                            QStringLiteral("--settings"), file,
                                            QStringLiteral("--program-dir"), dir.path()},
                                           instrument, context);
    test::RecordingLog log;
    programSettings.load(&log);
    // Set after load, so the file cannot overwrite this calibrated level.
    instrument.inidata.KALDATA[1].wavvalue = 20000; // the electric level, calibrated
    test::RecordingMixer mixer;
    test::FakeChart chart;
    shell::MeasurementStation station(instrument, mixer);
    shell::MainWindow window({instrument, chart, station.audio()}, true);
    // The station is connected to the window, chart and log before the click, so that pressing the
    // button reaches it.
    station.connect(window, chart, log, procedures::defaultAmplaSettings());

    window.findChild<QTabWidget*>("PageControlMode")->setCurrentIndex(1); // "Electrical"
    window.findChild<QPushButton*>("messen")->click();
    // eintraege counts the points stored for channel 1, slot 1; more than 20 means the run
    // produced a curve, and messenbusy false means it ended.
    EXPECT_GT(instrument.messdata(1, 1)->eintraege, 20u);
    EXPECT_FALSE(instrument.messenbusy);
}

} // namespace
