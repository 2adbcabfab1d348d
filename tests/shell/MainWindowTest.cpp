/*
 * Drives the headless main window through its widgets, looked up by object name, and checks the
 * instrument state those widgets set. The fixture builds the window and its run controls over the
 * shared test services and shows it. Tests register a procedure per mode so they can count a run's
 * passes and look at the window from inside a pass. Ctrl+0 or the Start button starts a run, and
 * Escape or closing stops it. Mode tabs, frequency displays, channel keys and the interface rate
 * feed mode, limits and channel into the instrument. StartedWindow prepares the session before the
 * window exists, as the program does at start.
 */
#include "shell/MainWindow.h"

#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/ProcedureRegistry.h"
#include "shell/BenchWindow.h"
#include "shell/SegmentDisplayWidget.h"
#include "shell/StatusBarWidget.h"
#include "support/WindowServices.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace z5;

namespace {

// The fixture is the test services as well, so instrument, procedures, services() and
// runServices() are its own members and reachable from every test and procedure lambda.
class MainWindowTest : public ::testing::Test, protected test::WindowServices {
protected:
    // By the time this body runs, window and controls already exist, because members are
    // initialised before the constructor body.
    MainWindowTest() {
        // Each test starts with the calibration flag of the settings at zero, set before the
        // window is shown.
        instrument.inidata.calflag = 0;
        window.show();
    }

    // The Start button's object name is "messen". It is looked up on every call, so tests read its
    // current state rather than a cached pointer.
    QPushButton* startButton() { return window.findChild<QPushButton*>("messen"); }

    // Headless: an unexpected dialog must not block the test.
    shell::MainWindow window{services(), true};
    // Declared after window, so it is built on a finished window and destroyed before it.
    shell::RunControls controls{window, runServices()};
};

// The default channel keys are k1 to k6, and each carries its own number as the "tag" property.
TEST_F(MainWindowTest, ControlsCarryTheirNames) {
    EXPECT_EQ(window.windowTitle(), "z5Analyzer");
    ASSERT_NE(startButton(), nullptr);
    EXPECT_EQ(startButton()->text(), "Start");
    ASSERT_NE(window.findChild<QCheckBox*>("auto"), nullptr);
    EXPECT_EQ(window.findChild<QCheckBox*>("auto")->text(), "Auto Repeat");
    EXPECT_EQ(window.findChild<shell::SegmentDisplayWidget*>("fmin")->text(), "20");
    // Both displays start on the acoustic tab's fixed range.
    EXPECT_EQ(window.findChild<shell::SegmentDisplayWidget*>("fmax")->text(), "21000")
        << "the acoustic response's range at 48 kHz";
    // ASSERT_NE ends the test at the first missing key, and the streamed channel number says which
    // key it was.
    for (int channel = 1; channel <= 6; ++channel) {
        auto* key = window.findChild<QPushButton*>(QStringLiteral("k%1").arg(channel));
        ASSERT_NE(key, nullptr) << channel;
        EXPECT_EQ(key->property("tag").toInt(), channel);
    }
}

// The procedure is registered for kModeAMPLA, the mode of the first tab the window opens on. It
// records Start's state from inside the pass, which is the state the user sees during a run.
TEST_F(MainWindowTest, CtrlZeroStartsARunWithStartDisabledWhileItRuns) {
    int passes = 0;
    bool startEnabledDuringRun = true;
    bool startDownDuringRun = false;
    // The lambda captures by reference, so the counters must outlive the run. They do, because the
    // key click below returns only after the run.
    procedures.add(core::kModeAMPLA, [&](const core::ProcedureCall&) {
        ++passes;
        startEnabledDuringRun = startButton()->isEnabled();
        startDownDuringRun = startButton()->isChecked();
        return true;
    });

    // The click is synchronous. The whole run, with its procedure call, happens inside it, so the
    // expectations below see a finished run.
    QTest::keyClick(&window, Qt::Key_0, Qt::ControlModifier);

    EXPECT_EQ(passes, 1);
    EXPECT_FALSE(startEnabledDuringRun);
    EXPECT_TRUE(startDownDuringRun);
    // After the run, Start is enabled and released again and the busy flag is cleared.
    EXPECT_TRUE(startButton()->isEnabled());
    EXPECT_FALSE(startButton()->isChecked());
    EXPECT_FALSE(instrument.messenbusy);
}

// With Auto Repeat checked, passes follow one another until something ends the series.
TEST_F(MainWindowTest, EscDuringARunEndsTheSeries) {
    int passes = 0;
    procedures.add(core::kModeAMPLA, [&](const core::ProcedureCall&) {
        if (++passes == 2) {
            // Escape is sent on the second pass, so the count shows the series stopped right after
            // that pass. Without it the series would keep repeating.
            QTest::keyClick(startButton(), Qt::Key_Escape);
        }
        return true;
    });
    window.findChild<QCheckBox*>("auto")->setChecked(true);

    // The click returns only when the series has ended.
    QTest::mouseClick(startButton(), Qt::LeftButton);

    EXPECT_EQ(passes, 2);
    EXPECT_FALSE(startButton()->isChecked());
}

// Closing during a run stops the run first (the series ends after this pass) and closes once
// it has returned: nothing the run uses goes away under it.
TEST_F(MainWindowTest, ClosingDuringARunStopsTheRunAndThenCloses) {
    // It starts at true so that the expectation below fails if the procedure never runs.
    bool closedDuringRun = true;
    int passes = 0;
    int closedSignals = 0;
    QObject::connect(&window, &shell::MainWindow::closed, [&] { ++closedSignals; });
    procedures.add(core::kModeAMPLA, [&](const core::ProcedureCall&) {
        if (++passes == 1) {
            // A close during a run is refused with false and carried out later, once the run has
            // returned.
            closedDuringRun = window.close();
        }
        return true;
    });
    window.findChild<QCheckBox*>("auto")->setChecked(true);
    QTest::keyClick(&window, Qt::Key_0, Qt::ControlModifier);
    EXPECT_FALSE(closedDuringRun);
    EXPECT_EQ(passes, 1) << "the series ended after the pass the close came in";
    EXPECT_FALSE(instrument.messenbusy);
    // Polls at most 40 times 25 ms, about one second, for the deferred closed signal, and stops as
    // soon as it has come.
    for (int i = 0; i < 40 && closedSignals == 0; ++i) {
        QTest::qWait(25);
    }
    EXPECT_EQ(closedSignals, 1);
    EXPECT_FALSE(window.isVisible());
    // The run controls' shutdown state stays marked as closing after the deferred close.
    EXPECT_TRUE(controls.shutdown().isClosing());
}

// Tab 0 has the fixed acoustic range and disabled displays. Tab 1, "Electrical", takes typed
// values, and the window keeps them while another tab forces its own range.
TEST_F(MainWindowTest, AcousticTabForcesItsRangeAndGivesBackTypedValues) {
    auto* tabs = window.findChild<QTabWidget*>("PageControlMode");
    auto* fmin = window.findChild<shell::SegmentDisplayWidget*>("fmin");
    auto* fmax = window.findChild<shell::SegmentDisplayWidget*>("fmax");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_FALSE(fmin->isEnabled()) << "the acoustic response has a fixed range";

    tabs->setCurrentIndex(1);
    EXPECT_EQ(instrument.mode.LongModeIndex, core::kModeAMPLE);
    EXPECT_EQ(instrument.mode.txt, "Electrical");
    ASSERT_TRUE(fmin->isEnabled());
    // Clicking a display starts entry. The digits go to the window, not the display, and Return
    // commits them.
    QTest::mouseClick(fmin, Qt::LeftButton);
    QTest::keyClicks(&window, "150");
    QTest::keyClick(&window, Qt::Key_Return);
    QTest::mouseClick(fmax, Qt::LeftButton);
    QTest::keyClicks(&window, "8000");
    // Enter on the keypad commits the same way as Return.
    QTest::keyClick(&window, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(fmin->text(), "150");
    EXPECT_EQ(fmax->text(), "8000");

    // Back on the acoustic tab, both displays show 20 and 21000 again and are locked.
    tabs->setCurrentIndex(0);
    EXPECT_EQ(fmin->text(), "20");
    EXPECT_EQ(fmax->text(), "21000");
    EXPECT_FALSE(fmin->isEnabled());
    EXPECT_FALSE(fmax->isEnabled());

    // The typed 150 and 8000 return, so each tab keeps its own values apart from what the display
    // shows.
    tabs->setCurrentIndex(1);
    EXPECT_EQ(fmin->text(), "150");
    EXPECT_EQ(fmax->text(), "8000");
}

TEST_F(MainWindowTest, ModeTabsCarryTheirTags) {
    auto* tabs = window.findChild<QTabWidget*>("PageControlMode");
    // The expected "tag" property of each tab, in tab order. The loop checks that all nine match.
    const int tags[] = {201, 203, 205, 209, 206, 211, 208, 202, 212};
    ASSERT_EQ(tabs->count(), 9);
    for (int i = 0; i < tabs->count(); ++i) {
        EXPECT_EQ(tabs->widget(i)->property("tag").toInt(), tags[i]);
    }
    // The last tab selects kModeRLC, and that mode hides the lower frequency display.
    tabs->setCurrentIndex(8);
    EXPECT_EQ(instrument.mode.LongModeIndex, core::kModeRLC);
    EXPECT_FALSE(window.findChild<shell::SegmentDisplayWidget*>("fmin")->isVisible());
}

// On the Electrical tab, fmin starts at 20, and a single click on Amin_up steps it once, to 30.
TEST_F(MainWindowTest, ClickOnAStepButtonStepsOnce) {
    window.findChild<QTabWidget*>("PageControlMode")->setCurrentIndex(1);
    auto* fmin = window.findChild<shell::SegmentDisplayWidget*>("fmin");
    auto* up = window.findChild<QToolButton*>("Amin_up");
    ASSERT_NE(up, nullptr);
    QTest::mouseClick(up, Qt::LeftButton);
    // The step may arrive through the event loop, so the test waits up to 2 s for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fmin->text() == "30"; }, 2000));
    // The extra 400 ms would show any repeat steps that kept coming after the button was released.
    QTest::qWait(400);
    EXPECT_EQ(fmin->text(), "30") << "released: no further steps";
}

// Ctrl+digit sets the instrument's channel and checks the matching key. A click on a key does the
// same.
TEST_F(MainWindowTest, CtrlDigitSelectsTheChannel) {
    QTest::keyClick(&window, Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(instrument.mode.lspindex, 4);
    EXPECT_TRUE(window.findChild<QPushButton*>("k4")->isChecked());

    // A mouse click on k2 changes lspindex just as Ctrl+2 would.
    QTest::mouseClick(window.findChild<QPushButton*>("k2"), Qt::LeftButton);
    EXPECT_EQ(instrument.mode.lspindex, 2);
}

// The bench window is a child of the main window, yet its keys must not reach the main window's
// shortcuts or its open frequency entry.
TEST_F(MainWindowTest, KeysTypedIntoAnotherWindowStayThere) {
    int passes = 0;
    procedures.add(core::kModeAMPLE, [&](const core::ProcedureCall&) {
        ++passes;
        return true;
    });
    window.findChild<QTabWidget*>("PageControlMode")->setCurrentIndex(1); // "Electrical"
    auto* fmin = window.findChild<shell::SegmentDisplayWidget*>("fmin");
    QTest::mouseClick(fmin, Qt::LeftButton); // the lower display waits for digits
    // The display is now waiting for digits, so any digit that leaked from the bench would show up
    // in feingabe().
    ASSERT_TRUE(controls.modeSelection().isEntering());

    // &window as parent puts the bench inside the main window's widget tree. That is exactly where
    // leaked shortcuts would be caught.
    shell::BenchWindow bench(instrument.benchSetup, &window);
    bench.show();
    auto* rv = bench.findChild<QDoubleSpinBox*>("benchRv");
    ASSERT_NE(rv, nullptr);
    const QString before = rv->text();
    // Plain digits and Ctrl+digit combinations are all sent straight to the bench's spin box.
    QTest::keyClicks(rv, "12");
    QTest::keyClick(rv, Qt::Key_0, Qt::ControlModifier);
    QTest::keyClick(rv, Qt::Key_3, Qt::ControlModifier);
    EXPECT_NE(rv->text(), before) << "the digits went into the bench's field";
    EXPECT_EQ(controls.modeSelection().feingabe(), "") << "not into the frequency display";
    EXPECT_EQ(passes, 0) << "Ctrl+0 in the bench started no run";
    EXPECT_FALSE(startButton()->isChecked());
    // Channel 1 is the default, so any Ctrl+3 that got through would have changed it.
    EXPECT_EQ(instrument.mode.lspindex, 1) << "Ctrl+3 chose no channel";
    QTest::keyClick(rv, Qt::Key_Escape);
    // Escape in the bench leaves the abort flag of a run unset.
    EXPECT_FALSE(instrument.MessAbruch) << "ESC closes the bench, it stops no run";
    bench.close();

    // The same keys in the main window do their work.
    QTest::keyClicks(&window, "150");
    // The entry is still open from the click above, so the typed digits collect here until Return
    // commits them.
    EXPECT_EQ(controls.modeSelection().feingabe(), "150");
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(fmin->text(), "150");
    QTest::keyClick(&window, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(instrument.mode.lspindex, 3);
    QTest::keyClick(&window, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(passes, 1);
}

// A window built on a session prepared by `prepare`, as the program builds it at start.
struct StartedWindow : test::WindowServices {
    // prepare runs first, so every setting it changes is in place when the window reads the
    // session in its constructor. The unique_ptr members are what allow this late construction.
    template <typename Prepare> explicit StartedWindow(Prepare prepare) {
        prepare(*this);
        // Built headless, like the fixture's window, so an unexpected dialog does not block the
        // test.
        window = std::make_unique<shell::MainWindow>(services(), true);
        controls = std::make_unique<shell::RunControls>(*window, runServices());
    }
    // Looks a child of the window up by its object name, given as a Latin-1 C string.
    template <typename T> T* find(const char* name) {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    std::unique_ptr<shell::MainWindow> window;
    std::unique_ptr<shell::RunControls> controls;
};

// Each case is the mode stored in the settings, the tab expected to show, the mode expected to end
// up selected and stored, and fmin's expected text.
TEST(MainWindowStart, StartModeAndLimitsAgree) {
    struct Case {
        int stored;
        int tab;  // page shown
        int mode; // mode selected and remembered
        const char* fmin;
    };
    // Mode 10 has no tab: the acoustic tab shows, with the acoustic limits. Modes with a tab
    // keep their own limits; the impedance mode here starts at 30 Hz, the electric phase on
    // the same page at 20 Hz; THD, on the FFT page, at its own 50 Hz.
    const Case cases[] = {
        {1, 0, 1, "20"}, {2, 7, 2, "20"},  {3, 1, 3, "20"},   {4, 2, 4, "20"},
        {5, 2, 5, "30"}, {6, 4, 6, "20"},  {7, 3, 7, "50"},   {8, 6, 8, "20"},
        {9, 3, 9, "20"}, {10, 0, 1, "20"}, {11, 5, 11, "20"}, {12, 8, 12, "20"},
    };
    // Every case builds its own window from a freshly prepared session, and SCOPED_TRACE labels
    // any failure with the stored mode.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        StartedWindow started([&](test::WindowServices& s) {
            // The stored mode index is a uint8_t, hence the cast. The two limits are set before
            // the window reads them.
            s.instrument.inidata.modeindex = static_cast<std::uint8_t>(c.stored);
            s.instrument.modeLimits.setModeFmin(core::kModeZ, 30);
            s.instrument.modeLimits.setModeFmin(core::kModeTHD, 50);
        });
        EXPECT_EQ(started.find<QTabWidget>("PageControlMode")->currentIndex(), c.tab);
        EXPECT_EQ(started.instrument.currentMode(), c.mode);
        EXPECT_EQ(started.instrument.inidata.modeindex, c.mode) << "the next start opens alike";
        // The RLC mode hides its fmin display, so that case checks no text.
        if (c.mode != core::kModeRLC) {
            EXPECT_EQ(started.find<shell::SegmentDisplayWidget>("fmin")->text(), c.fmin);
        }
    }
}

// For example, at 44100 the system fmax and the Z limit are 22050, THD's limit is 11025, and a
// typed 999999 is cut back to 22050.
TEST(MainWindowStart, LimitsFollowTheInterfaceRate) {
    struct Case {
        int rate;
        const char* nyquist; // half the rate: the highest frequency a curve can hold
        int thd;             // a quarter of the rate
    };
    const Case cases[] = {
        {44100, "22050", 11025}, {48000, "24000", 12000}, {96000, "48000", 24000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        // Only the interface rate differs between cases, and it is set before the window is built.
        StartedWindow started([&](test::WindowServices& s) { s.audio.rate = c.rate; });
        const core::Instrument& in = started.instrument;
        EXPECT_EQ(std::to_string(in.inidata.dwSystemfmax), c.nyquist);
        EXPECT_EQ(in.modeLimits.ModeFmax(core::kModeTHD), c.thd);
        EXPECT_EQ(std::to_string(in.modeLimits.ModeFmax(core::kModeZ)), c.nyquist);
        EXPECT_EQ(started.find<shell::SegmentDisplayWidget>("fmax")->text(), "21000")
            << "the acoustic response measures to 21 kHz at every rate";

        // The electric response reaches up to the rate's limit, no further.
        started.find<QTabWidget>("PageControlMode")->setCurrentIndex(1);
        auto* fmax = started.find<shell::SegmentDisplayWidget>("fmax");
        // Entry goes through the window's keyboard, as in the fixture tests, and Return commits
        // the value that is too high.
        QTest::mouseClick(fmax, Qt::LeftButton);
        QTest::keyClicks(started.window.get(), "999999");
        QTest::keyClick(started.window.get(), Qt::Key_Return);
        EXPECT_EQ(fmax->text(), c.nyquist);
    }
}

// At 96000 the Electrical limit is 48000, so 45000 is accepted.
TEST(MainWindowStart, LimitsFollowARateChange) {
    StartedWindow started([](test::WindowServices& s) { s.audio.rate = 96000; });
    started.find<QTabWidget>("PageControlMode")->setCurrentIndex(1); // "Electrical"
    // Sets the display directly, without the keyboard entry.
    started.window->setFmaxText("45000");

    // Lowering the rate to 44100 brings the limits down to 22050 and pulls the display down with
    // them. The second status bar panel begins with the new rate.
    started.window->setInterfaceSampleRate(44100);
    EXPECT_EQ(started.instrument.inidata.dwSystemfmax, 22050u);
    EXPECT_EQ(started.instrument.modeLimits.ModeFmax(core::kModeAMPLE), 22050);
    EXPECT_EQ(started.find<shell::SegmentDisplayWidget>("fmax")->text(), "22050")
        << "the display came down into the new limit";
    EXPECT_EQ(started.find<shell::StatusBarWidget>("StatusBar1")->panelText(2).left(6),
              QStringLiteral("44100@"));

    // Raising the rate to 48000 lifts the AMPLE limit to 24000 and THD's to 12000, while the
    // display keeps its 22050.
    started.window->setInterfaceSampleRate(48000);
    EXPECT_EQ(started.instrument.modeLimits.ModeFmax(core::kModeAMPLE), 24000);
    EXPECT_EQ(started.instrument.modeLimits.ModeFmax(core::kModeTHD), 12000);
    EXPECT_EQ(started.find<shell::SegmentDisplayWidget>("fmax")->text(), "22050")
        << "a raised limit leaves the user's value alone";
}

} // namespace
