// The setup dialog on a first start (the virtual bench), used as a user uses it: its boxes are
// answered Yes/OK by the rig's user.

#include "shell/SetupDialog.h"

#include "procedures/SystemSetup.h"
#include "support/ProgramRig.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace z5;

namespace {

// Builds a first-start program and a setup dialog over its station's devices, engine and mixer.
// The sample-rate lambda captures `this`, so the dialog reads the station's rate each time it
// asks, not the rate at construction.
struct SetupRig {
    SetupRig() {
        dialog = std::make_unique<shell::SetupDialog>(
            program.instrument,
            shell::SetupDialog::Ports{program.station->devices(),
                                      program.station->audio().engine(),
                                      program.mixer,
                                      [this] { return program.station->audio().sampleRate(); },
                                      {},
                                      {}},
            false, program.window.get());
    }
    // The check does not abort the test, so a missing widget is reported by its object name.
    template <typename T> T* find(const char* name) {
        T* widget = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    void type(const char* field, const char* text) { find<QLineEdit>(field)->setText(text); }
    // The line must match exactly once. The ASSERT leaves this helper early on zero or duplicate
    // matches, and the failure message shows the line that was looked for.
    void selectLine(const QString& line) {
        const auto found =
            find<QListWidget>("lbSoundkartenEigenschaften")->findItems(line, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << line.toStdString();
        find<QListWidget>("lbSoundkartenEigenschaften")->setCurrentItem(found[0]);
    }
    // Measures an electric response on channel 1 and returns its points.
    std::uint32_t measureElectric() {
        // Channel 1's tab must be shown before Start, so the run measures channel 1 and the count
        // read below is that run's amplitude points.
        program.showTab(1);
        program.pressStart();
        return program.instrument.messdata(1, core::kSlotAmplitude)->eintraege;
    }

    // Declared before `dialog`, so it is destroyed after it. The dialog holds references into the
    // program's station, mixer and window until then.
    test::FirstStart program;
    std::unique_ptr<shell::SetupDialog> dialog;
};

TEST(SetupDialog, CancelAfterLookingAtTheOtherPageLeavesTheAudioAsItWas) {
    SetupRig rig;
    core::tinidata& ini = rig.program.instrument.inidata;
    rig.dialog->prepare(true);
    const procedures::AudioSnapshot before = procedures::takeAudioSnapshot(ini);
    // A first start measures on streams (type 1). The next step makes the callback page select a
    // driver, and the snapshot must show that this selection was discarded.
    ASSERT_EQ(ini.ActiveAudioInterface.byDriver_type, 1) << "a first start measures on streams";

    // The callback host's page selects its first driver while the user only looks.
    rig.find<QTabWidget>("PageControl1")->setCurrentIndex(0);
    // A non-empty list shows the callback page was filled when it was looked at, so the later
    // snapshot check covers a real selection.
    EXPECT_GT(rig.find<QComboBox>("cbASIODriver")->count(), 0);
    rig.find<QPushButton>("sbCancel")->click();

    EXPECT_FALSE(rig.dialog->saved());
    EXPECT_TRUE(procedures::takeAudioSnapshot(ini) == before);
    // The same two calls that follow a saved dialog. After a cancel they must still leave the
    // bench's streams working.
    rig.program.station->takeAudioSettings();
    rig.program.window->setupClosed();
    EXPECT_GT(rig.measureElectric(), 20u)
        << "the bench's streams measure as before" << rig.program.boxesShown();
}

// The value "0" for sensitivity is refused. The offset field is typed as well, to check that a
// refused save stores no field at all.
TEST(SetupDialog, AWrongFieldIsRefusedWithAMessageNamingItAndTheDialogStaysOpen) {
    SetupRig rig;
    const float sensitivity = rig.program.instrument.inidata.siMicEmV;
    rig.dialog->prepare(false);
    rig.dialog->show();
    rig.type("edMICe", "0");
    rig.type("edMicOffset", "3");
    // False means the dialog stayed open. The message box was answered by the rig's user and
    // recorded in `boxesShown`.
    EXPECT_FALSE(rig.dialog->saveAndClose());
    EXPECT_FALSE(rig.dialog->saved());
    EXPECT_NE(rig.program.boxesShown().find("Microphone sensitivity (mV/Pa)"), std::string::npos)
        << rig.program.boxesShown();
    EXPECT_FLOAT_EQ(rig.program.instrument.inidata.siMicEmV, sensitivity);
    EXPECT_EQ(rig.dialog->focusWidget(), rig.find<QLineEdit>("edMICe"))
        << "the field to correct has the focus";
    EXPECT_NE(rig.program.instrument.inidata.siMicVu, 3.0f) << "nothing else stored either";
}

TEST(SetupDialog, ANewRateIsAppliedAtOnceAndMeasures) {
    SetupRig rig;
    core::Instrument& in = rig.program.instrument;
    rig.dialog->prepare(true);
    rig.selectLine(QStringLiteral("WDM   Resolution (bit)=16  Sample rate (Hz)=96000"));
    // Typed with a decimal comma. The check below expects it stored as 12.5.
    rig.type("edMICe", "12,5");
    ASSERT_TRUE(rig.dialog->saveAndClose()) << rig.program.boxesShown();
    EXPECT_TRUE(rig.dialog->saved());
    EXPECT_FALSE(rig.dialog->quitAfterSetup());
    // The rate changed from 48000 to 96000, so saving asks this question. The rig's user answers
    // Yes.
    EXPECT_NE(rig.program.boxesShown().find("Apply the new sample rate now?"), std::string::npos);
    EXPECT_FLOAT_EQ(in.inidata.siMicEmV, 12.5f) << "a decimal comma is read too";
    rig.program.station->takeAudioSettings();
    rig.program.window->setupClosed();
    // Checks the chain's rate after the settings are taken. The engine's record rate after the run
    // confirms the measurement itself ran at 96000.
    EXPECT_EQ(rig.program.station->audio().sampleRate(), 96000);
    EXPECT_GT(rig.measureElectric(), 20u) << rig.program.boxesShown();
    EXPECT_EQ(rig.program.station->audio().engine().recordRate(), 96000u);
}

} // namespace

namespace {

// SIGTERM or a remote close while the user sits in the setup dialog with a box open: the box
// and the dialog close without storing anything, then the program closes.
TEST(SetupDialog, AQuietCloseEndsTheOpenDialogAndItsBox) {
    test::FirstStart program;
    // With no one answering, the refusal box stays open, so the quiet close arrives while a nested
    // box is waiting.
    program.user.stop(); // no one answers the boxes
    const procedures::AudioSnapshot before =
        procedures::takeAudioSnapshot(program.instrument.inidata);
    // Fires 300 ms after `openSetup` below has entered the dialog's modal loop, so the active
    // modal widget is the setup dialog.
    QTimer::singleShot(300, [&] {
        auto* dialog = qobject_cast<shell::SetupDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>(QStringLiteral("edMICe"))->setText(QStringLiteral("0"));
        // The wrong field's box opens and waits.
        QTimer::singleShot(0, dialog, [dialog] { dialog->saveAndClose(); });
        // Another 300 ms later, with the box still open, the quiet close must end the box and then
        // the dialog.
        QTimer::singleShot(300, [&] { program.window->requestQuietClose(); });
    });
    program.window->show();
    // Blocks until the dialog closes. Control returns here only after the quiet close.
    program.station->openSetup(false);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The window hides on its own after the dialog. The wait allows up to 5 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !program.window->isVisible(); }, 5000));
    EXPECT_TRUE(procedures::takeAudioSnapshot(program.instrument.inidata) == before);
    // Shows the interrupted setup left no run marked busy.
    EXPECT_FALSE(program.instrument.messenbusy);
}

} // namespace
