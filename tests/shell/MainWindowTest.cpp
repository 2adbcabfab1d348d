#include "shell/MainWindow.h"

#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/ProcedureRegistry.h"
#include "shell/SegmentDisplayWidget.h"
#include "support/WindowServices.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace z5;

namespace {

class MainWindowTest : public ::testing::Test, protected test::WindowServices {
protected:
    MainWindowTest() {
        instrument.inidata.calflag = 0;
        window.show();
    }

    QPushButton* startButton() { return window.findChild<QPushButton*>("messen"); }

    // Headless: an unexpected dialog must not block the test.
    shell::MainWindow window{services(), true};
};

TEST_F(MainWindowTest, ControlsCarryTheirNames) {
    EXPECT_EQ(window.windowTitle(), "z5Analyzer");
    ASSERT_NE(startButton(), nullptr);
    EXPECT_EQ(startButton()->text(), "Start");
    ASSERT_NE(window.findChild<QCheckBox*>("auto"), nullptr);
    EXPECT_EQ(window.findChild<QCheckBox*>("auto")->text(), "Auto Repeat");
    EXPECT_EQ(window.findChild<shell::SegmentDisplayWidget*>("fmin")->text(), "20");
    EXPECT_EQ(window.findChild<shell::SegmentDisplayWidget*>("fmax")->text(), "20000");
    for (int channel = 1; channel <= 6; ++channel) {
        auto* key = window.findChild<QPushButton*>(QStringLiteral("k%1").arg(channel));
        ASSERT_NE(key, nullptr) << channel;
        EXPECT_EQ(key->property("tag").toInt(), channel);
    }
}

TEST_F(MainWindowTest, CtrlZeroStartsARunWithStartDisabledWhileItRuns) {
    int passes = 0;
    bool startEnabledDuringRun = true;
    bool startDownDuringRun = false;
    procedures.add(core::kModeAMPLA, [&](const core::ProcedureCall&) {
        ++passes;
        startEnabledDuringRun = startButton()->isEnabled();
        startDownDuringRun = startButton()->isChecked();
        return true;
    });

    QTest::keyClick(&window, Qt::Key_0, Qt::ControlModifier);

    EXPECT_EQ(passes, 1);
    EXPECT_FALSE(startEnabledDuringRun);
    EXPECT_TRUE(startDownDuringRun);
    EXPECT_TRUE(startButton()->isEnabled());
    EXPECT_FALSE(startButton()->isChecked());
    EXPECT_FALSE(instrument.messenbusy);
}

TEST_F(MainWindowTest, EscDuringARunEndsTheSeries) {
    int passes = 0;
    procedures.add(core::kModeAMPLA, [&](const core::ProcedureCall&) {
        if (++passes == 2) {
            QTest::keyClick(startButton(), Qt::Key_Escape);
        }
        return true;
    });
    window.findChild<QCheckBox*>("auto")->setChecked(true);

    QTest::mouseClick(startButton(), Qt::LeftButton);

    EXPECT_EQ(passes, 2);
    EXPECT_FALSE(startButton()->isChecked());
}

TEST_F(MainWindowTest, RefusesToCloseDuringARun) {
    bool closedDuringRun = true;
    procedures.add(core::kModeAMPLA, [&](const core::ProcedureCall&) {
        closedDuringRun = window.close();
        return true;
    });
    QTest::keyClick(&window, Qt::Key_0, Qt::ControlModifier);
    EXPECT_FALSE(closedDuringRun);
    EXPECT_TRUE(window.isVisible());
}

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
    QTest::mouseClick(fmin, Qt::LeftButton);
    QTest::keyClicks(&window, "150");
    QTest::keyClick(&window, Qt::Key_Return);
    QTest::mouseClick(fmax, Qt::LeftButton);
    QTest::keyClicks(&window, "8000");
    QTest::keyClick(&window, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(fmin->text(), "150");
    EXPECT_EQ(fmax->text(), "8000");

    tabs->setCurrentIndex(0);
    EXPECT_EQ(fmin->text(), "20");
    EXPECT_EQ(fmax->text(), "20000");
    EXPECT_FALSE(fmin->isEnabled());
    EXPECT_FALSE(fmax->isEnabled());

    tabs->setCurrentIndex(1);
    EXPECT_EQ(fmin->text(), "150");
    EXPECT_EQ(fmax->text(), "8000");
}

TEST_F(MainWindowTest, ModeTabsCarryTheirTags) {
    auto* tabs = window.findChild<QTabWidget*>("PageControlMode");
    const int tags[] = {201, 203, 205, 209, 206, 211, 212};
    ASSERT_EQ(tabs->count(), 7);
    for (int i = 0; i < tabs->count(); ++i) {
        EXPECT_EQ(tabs->widget(i)->property("tag").toInt(), tags[i]);
    }
    tabs->setCurrentIndex(6);
    EXPECT_EQ(instrument.mode.LongModeIndex, core::kModeRLC);
    EXPECT_FALSE(window.findChild<shell::SegmentDisplayWidget*>("fmin")->isVisible());
}

TEST_F(MainWindowTest, ClickOnAStepButtonStepsOnce) {
    window.findChild<QTabWidget*>("PageControlMode")->setCurrentIndex(1);
    auto* fmin = window.findChild<shell::SegmentDisplayWidget*>("fmin");
    auto* up = window.findChild<QToolButton*>("Amin_up");
    ASSERT_NE(up, nullptr);
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fmin->text() == "30"; }, 2000));
    QTest::qWait(400);
    EXPECT_EQ(fmin->text(), "30") << "released: no further steps";
}

TEST_F(MainWindowTest, CtrlDigitSelectsTheChannel) {
    QTest::keyClick(&window, Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(instrument.mode.lspindex, 4);
    EXPECT_TRUE(window.findChild<QPushButton*>("k4")->isChecked());

    QTest::mouseClick(window.findChild<QPushButton*>("k2"), Qt::LeftButton);
    EXPECT_EQ(instrument.mode.lspindex, 2);
}

} // namespace
