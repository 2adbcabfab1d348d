// A new user's first start: an empty settings file, the program's own virtual bench, no
// calibration. Start in each tab must measure without touching a control, and a remote client
// must be able to tell a failed run from a good one.

#include "charts/XyWindow.h"
#include "core/CurveStore.h"
#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/Modes.h"
#include "core/RunDriver.h"
#include "procedures/AmplaSettings.h"
#include "procedures/Corrections.h"
#include "procedures/SystemStart.h"
#include "shell/ChartStation.h"
#include "shell/MainWindow.h"
#include "shell/MeasurementStation.h"
#include "shell/ProgramSettings.h"
#include "shell/RemoteControl.h"
#include "shell/StatusBarWidget.h"
#include "shell/WindowPlacement.h"
#include "support/FakeDevices.h"
#include "support/ProgramRig.h"
#include "support/RemoteClient.h"
#include "support/ScopedEnv.h"
#include "support/TextbookDriver.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace z5;
using test::FirstStart;
using test::RemoteSession;

namespace {

// Each mode a tab offers, started as the new user finds it. The external response needs a tone
// from outside and the RLC meter has no measurement yet: neither is in the table. With nothing
// typed, the Thiele-Small method measures the free-air parameters and takes Re from that curve.
struct TabCase {
    const char* name;
    int tab;
    const char* choice; // the page's curve choice, when not its first
    int mode;
};

void PrintTo(const TabCase& c, std::ostream* os) {
    *os << c.name;
}

class FirstStartTab : public ::testing::TestWithParam<TabCase> {};

} // namespace

TEST_P(FirstStartTab, StartMeasuresACurve) {
    const TabCase& c = GetParam();
    FirstStart program;
    ASSERT_NE(program.instrument.inidata.calflag, 0) << "a first start is uncalibrated";
    program.showTab(c.tab);
    if (c.choice != nullptr) {
        program.choose(c.choice);
    }
    ASSERT_EQ(program.instrument.currentMode(), c.mode);
    program.pressStart();

    const core::SeriesResult& result = program.station->controls().runDriver().lastSeries();
    const std::string shown = result.text + program.boxesShown();
    EXPECT_EQ(static_cast<int>(result.outcome), static_cast<int>(core::SeriesOutcome::Measured))
        << shown;
    EXPECT_FALSE(program.instrument.fehler.signal) << shown;
    const int slot = core::modeInfo(c.mode)->slot;
    EXPECT_GT(program.instrument.messdata(1, slot)->eintraege, 0u) << shown;
    EXPECT_FALSE(program.instrument.messenbusy);
    if (c.mode == core::kModeAMPLA) {
        // The bench's driver at the field's 1.41 V and 1 m, its band around 1 kHz (30 bands of
        // the shipped list's first-start item): the textbook's level within 0.5 dB.
        const core::TDatentyp& curve = *program.instrument.messdata(1, slot);
        std::uint32_t at = 0;
        for (std::uint32_t k = 0; k < curve.eintraege; ++k) {
            if (std::abs(std::log(curve.xx[k] / 1000.0)) <
                std::abs(std::log(curve.xx[at] / 1000.0))) {
                at = k;
            }
        }
        const auto& driver = program.instrument.benchSetup.load.driver;
        const double expected = test::bandMeanDb(
            [&](double f) {
                const double p = test::pressurePerVolt(driver, f, 1.0) * 1.41 / 2e-5;
                return p * p;
            },
            curve.xx[at], 30.0);
        EXPECT_NEAR(curve.yy[at], expected, 0.5) << curve.xx[at] << " Hz";
    }
    if (c.mode == core::kModeTHS) {
        // The bench's driver: Re 6 Ohm, fs 50 Hz, Qms 4, Qes 0.5.
        EXPECT_EQ(program.instrument.dateiinfo.rfind("fs=", 0), 0u) << program.instrument.dateiinfo;
        EXPECT_EQ(program.instrument.panel.ree.rfind("6", 0), 0u) << program.instrument.panel.ree;
    }
}

// One test each, so that they run side by side.
INSTANTIATE_TEST_SUITE_P(
    EachTab, FirstStartTab,
    ::testing::Values(TabCase{"acoustic response", 0, nullptr, core::kModeAMPLA},
                      TabCase{"electric response", 1, nullptr, core::kModeAMPLE},
                      TabCase{"impedance", 2, nullptr, core::kModeZ},
                      TabCase{"electric phase", 2, "rbMeasurePhiE", core::kModePHIE},
                      TabCase{"spectrum", 3, nullptr, core::kModeFFT},
                      TabCase{"distortion against frequency", 3, "rbTHDFrequency", core::kModeTHD},
                      TabCase{"Thiele-Small", 4, nullptr, core::kModeTHS},
                      TabCase{"impulse response", 6, nullptr, core::kModeIS},
                      TabCase{"acoustic phase", 7, nullptr, core::kModePHIA}));

// "ERROR?" through a real socket after remote runs of the electric response: one whose level
// the inputs cannot resolve, then one at the first-start level.
TEST(FirstStart, ErrorQueryTellsHowTheLastRemoteRunEnded) {
    FirstStart program;
    RemoteSession remote(program);
    const auto send = [&](const std::string& line) { return remote.send(line); };
    // Waits on the status timer for a remote request to be carried out.
    const auto settle = [&] {
        return QTest::qWaitFor(
            [&] {
                return program.station->controls().remoteRequests().pendingCount() == 0 &&
                       !program.instrument.messenbusy;
            },
            20000);
    };
    EXPECT_EQ(send("ERROR?"), "0;\r\n") << "before any run";

    // 20 digits at the output: below what the analysis takes.
    const std::uint16_t firstStartLevel = program.instrument.inidata.KALDATA[1].wavvalue;
    program.instrument.inidata.KALDATA[1].wavvalue = 2000;
    program.instrument.panel.TrackBarlae = -40;
    send("AMPLE");
    send("MEASURE");
    EXPECT_EQ(send("ERROR?"), "7;Measurement ongoing...;\r\n") << "until the run has ended";
    ASSERT_TRUE(settle());
    EXPECT_EQ(program.instrument.currentMode(), core::kModeAMPLE);
    EXPECT_EQ(send("ERROR?"), "1;Abort, signal low;\r\n");

    program.instrument.inidata.KALDATA[1].wavvalue = firstStartLevel;
    send("MEASURE");
    ASSERT_TRUE(settle());
    EXPECT_EQ(send("ERROR?"), "0;\r\n");
    EXPECT_GT(program.instrument.messdata(1, core::kSlotAmplitude)->eintraege, 0u);
}

// "Z" is the impedance even when the impedance page last measured the electric phase.
TEST(FirstStart, RemoteModeWordsSelectTheirOwnMode) {
    FirstStart program;
    RemoteSession remote(program);
    const auto send = [&](const std::string& line) { return remote.send(line); };
    struct Case {
        int tab;
        const char* choice;
        int chosenMode;
        const char* word;
        int mode;
    };
    const Case cases[] = {
        {2, "rbMeasurePhiE", core::kModePHIE, "Z", core::kModeZ},
        {3, "rbTHDFrequency", core::kModeTHD, "FFT", core::kModeFFT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        program.showTab(0);
        program.showTab(c.tab);
        program.choose(c.choice);
        ASSERT_EQ(program.instrument.currentMode(), c.chosenMode);
        send(c.word);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return program.instrument.currentMode() == c.mode; }, 5000));
    }
}

// Two remote measurements in a row into the same channel, BUSY? polled every 50 ms from each
// MEASURE on, as an automation client does: both run without a question, and BUSY? reads 1
// from the first poll until the run has ended.
TEST(FirstStart, BusyHoldsFromEachMeasureUntilItsRunHasEnded) {
    FirstStart program;
    RemoteSession remote(program);
    program.instrument.panel.TrackBarnae = 10;
    remote.send("AMPLE");
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        remote.send("MEASURE");
        std::vector<std::string> polls;
        do {
            if (!polls.empty()) {
                QTest::qWait(50);
            }
            polls.push_back(remote.send("BUSY?"));
        } while (polls.back() != "BUSY;0;\r\n" && polls.size() < 2000);
        ASSERT_EQ(polls.back(), "BUSY;0;\r\n");
        ASSERT_GE(polls.size(), 2u) << "the first poll after MEASURE reads busy";
        for (std::size_t k = 0; k + 1 < polls.size(); ++k) {
            EXPECT_EQ(polls[k], "BUSY;1;\r\n") << "poll " << k;
        }
        EXPECT_EQ(remote.send("ERROR?"), "0;\r\n") << "the run took place and measured";
        EXPECT_GT(program.instrument.messdata(1, core::kSlotAmplitude)->eintraege, 0u);
    }
    EXPECT_EQ(program.boxesShown().find("Overwrite"), std::string::npos) << program.boxesShown();
}

// "Clear all" empties the chart window and leaves it up; a chart window the user closed comes
// back with System > Chart (F9), wherever the keyboard focus is.
TEST(FirstStart, TheChartWindowStaysInReach) {
    FirstStart program;
    charts::XyWindow& chart = program.chart().window();
    chart.showChart();
    program.instrument.messdata(1, core::kSlotAmplitude)->append(100.0f, 1.0f);
    program.instrument.messdata(1, core::kSlotAmplitude)->append(200.0f, 2.0f);
    program.window->findChild<QPushButton*>(QStringLiteral("pnNeuMess"))->click();
    EXPECT_TRUE(program.instrument.messdata(1, core::kSlotAmplitude)->isEmpty());
    EXPECT_TRUE(chart.isVisible()) << "emptied, not closed";

    chart.close();
    auto* entry = program.window->findChild<QAction*>(QStringLiteral("showChart"));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isEnabled());
    EXPECT_EQ(entry->shortcut(), QKeySequence(Qt::Key_F9));
    entry->trigger();
    EXPECT_TRUE(chart.isVisible());
}

// Where the first start puts the real windows, in English and German, on the common screens
// (a 40-pixel panel at the bottom): both wholly on the screen, side by side without overlap,
// the chart at least its least size and the main window at least what its controls need.
TEST(FirstStart, BothWindowsFitSideBySideOnCommonScreens) {
    for (const char* language : {"C.UTF-8", "de_DE.UTF-8"}) {
        test::ScopedEnv env;
        env.setUserLanguage(language);
        FirstStart program;
        const QSize mainMinimum = program.window->minimumSizeHint();
        for (const QSize screen : {QSize(1366, 768), QSize(1600, 1000), QSize(1920, 1080)}) {
            SCOPED_TRACE(testing::Message() << language << " " << screen.width() << "x"
                                            << screen.height() << ", main window needs "
                                            << mainMinimum.width() << "x" << mainMinimum.height());
            shell::WindowLayoutInput input;
            input.available = QRect(0, 0, screen.width(), screen.height() - 40);
            input.desktop = QRect(QPoint(0, 0), screen);
            input.stored = shell::storedWindowRects(program.instrument.inidata);
            input.positionsStored = shell::windowPositionsStored(program.instrument.inidata);
            input.mainMinimum = mainMinimum;
            ASSERT_FALSE(input.positionsStored);
            const shell::WindowRects placed = shell::placeWindows(input);
            const QMargins& frame = input.decoration;
            const QRect main(placed.main.topLeft(), placed.main.size().grownBy(frame));
            const QRect chart = placed.chart.marginsAdded(frame);
            EXPECT_TRUE(input.available.contains(main)) << main.x() << "," << main.width();
            EXPECT_TRUE(input.available.contains(chart)) << chart.x() << "," << chart.width();
            EXPECT_FALSE(main.intersects(chart));
            EXPECT_GE(placed.main.width(), mainMinimum.width());
            EXPECT_GE(placed.main.height(), mainMinimum.height());
            EXPECT_GE(placed.chart.width(), charts::XyWindow::kLeastSize.width());
            EXPECT_GE(placed.chart.height(), charts::XyWindow::kLeastSize.height());
        }
    }
}

// "Check" on the first start's bench passes, as the acoustic measurement does there.
TEST(FirstStart, SignalCheckPassesWhereTheMeasurementWorks) {
    FirstStart program;
    program.showTab(0);
    auto* check = program.window->findChild<QAbstractButton*>(QStringLiteral("sbamplacheck"));
    ASSERT_NE(check, nullptr);
    check->click();
    const std::string line =
        program.window->findChild<shell::StatusBarWidget*>(QStringLiteral("StatusBar2"))
            ->panelText(0)
            .toStdString();
    EXPECT_EQ(line.rfind("Check Level=", 0), 0u) << line;
    program.pressStart();
    EXPECT_FALSE(program.instrument.fehler.signal);
    EXPECT_GT(program.instrument.messdata(1, core::kSlotAmplitude)->eintraege, 0u);
}

// A restart keeps what the user typed and chose: the Thiele-Small inputs, the chart's
// smoothing, the FFT test tone and the choice of distortion against frequency.
TEST(FirstStart, ARestartKeepsTheUsersInputsAndChoices) {
    QTemporaryDir kept;
    const QString settings = kept.filePath(QStringLiteral("z5.ini"));
    {
        FirstStart first({}, settings);
        first.showTab(4);
        first.type("ree", "6.4");
        first.type("masse", "12.5");
        first.type("sdr", "132");
        first.chart()
            .window()
            .findChild<QComboBox*>(QStringLiteral("smoothbox"))
            ->setCurrentIndex(3);
        first.showTab(3);
        first.window->findChild<QAbstractButton*>(QStringLiteral("ffttest"))->click();
        first.choose("rbTHDFrequency");
        first.chart().storeGeometry();
        ASSERT_TRUE(first.programSettings->save(first.window.get()));
    }
    FirstStart second({}, settings);
    const auto field = [&](const char* name) {
        return second.window->findChild<QLineEdit*>(QString::fromLatin1(name))->text();
    };
    EXPECT_EQ(field("ree"), QStringLiteral("6.4"));
    EXPECT_EQ(field("masse"), QStringLiteral("12.5"));
    EXPECT_EQ(field("sdr"), QStringLiteral("132"));
    EXPECT_EQ(second.chart().window().smoothingItem(), 3);
    EXPECT_TRUE(second.window->findChild<QAbstractButton*>(QStringLiteral("ffttest"))->isChecked());
    EXPECT_TRUE(
        second.window->findChild<QRadioButton*>(QStringLiteral("rbTHDFrequency"))->isChecked());
}
