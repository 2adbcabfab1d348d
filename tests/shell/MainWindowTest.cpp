#include "shell/MainWindow.h"

#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/ProcedureRegistry.h"
#include "shell/SegmentDisplayWidget.h"
#include "support/FakeDevices.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace z5;

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest() {
        instrument.inidata.calflag = 0;
        window.show();
    }

    QPushButton* startButton() { return window.findChild<QPushButton*>("messen"); }

    core::Instrument instrument;
    core::ProcedureRegistry procedures;
    test::FakeChart chart;
    test::FakeAudio audio;
    test::RecordingMixer mixer;
    core::DiscardLog log;
    shell::MainWindow window{{instrument, procedures, chart, audio, mixer, log}};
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

TEST_F(MainWindowTest, CtrlDigitSelectsTheChannel) {
    QTest::keyClick(&window, Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(instrument.mode.lspindex, 4);
    EXPECT_TRUE(window.findChild<QPushButton*>("k4")->isChecked());

    QTest::mouseClick(window.findChild<QPushButton*>("k2"), Qt::LeftButton);
    EXPECT_EQ(instrument.mode.lspindex, 2);
}

} // namespace
