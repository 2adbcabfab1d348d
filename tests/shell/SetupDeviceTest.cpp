// Choosing a real device in the setup dialog, as a user does after a first start on the bench:
// a private JACK server (the callback host page) and the ALSA `jack` plugin's devices on it (the
// stream page). The device under test is a cable whose line 2 runs through a second-order
// Butterworth low-pass; the test computes its response from the coefficients.

#include "shell/SetupDialog.h"
#include "support/AlsaTestHome.h"
#include "support/JackLoopClient.h"
#include "support/PrivateJackServer.h"
#include "support/ProgramRig.h"

#include <QComboBox>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using namespace z5;

namespace {

constexpr double kRate = 48000.0;
constexpr double kCorner = 2000.0; // Hz

test::Biquad lowPass() {
    return test::butterworthLowPass(kCorner, kRate);
}

std::unique_ptr<shell::SetupDialog> setupDialog(test::FirstStart& program) {
    return std::make_unique<shell::SetupDialog>(
        program.instrument,
        shell::SetupDialog::Ports{program.station->devices(),
                                  program.station->audio().engine(),
                                  program.mixer,
                                  [&program] { return program.station->audio().sampleRate(); },
                                  {},
                                  {}},
        false, program.window.get());
}

// Saves what the dialog shows and takes it into use, as closing the dialog does.
void saveAndTake(test::FirstStart& program, shell::SetupDialog& dialog) {
    ASSERT_TRUE(dialog.saveAndClose()) << program.boxesShown();
    ASSERT_TRUE(dialog.saved());
    program.station->takeAudioSettings();
    program.window->setupClosed();
    ASSERT_FALSE(program.instrument.fehler.no_soundkarte)
        << program.instrument.fehler.soundkarteReason;
}

// An electric response on channel 1 (10 points per decade) follows the low-pass down to
// -40 dB: within 0.1 dB to -20 dB, 0.25 dB below.
void expectLowPassMeasured(test::FirstStart& program) {
    program.instrument.panel.TrackBarnae = 10;
    program.instrument.inidata.KALDATA[1].wavvalue = 20000;
    program.showTab(1);
    program.pressStart();
    const core::TDatentyp& curve = *program.instrument.messdata(1, core::kSlotAmplitude);
    ASSERT_GT(curve.eintraege, 20u) << program.boxesShown();
    for (std::uint32_t k = 0; k < curve.eintraege; ++k) {
        const double expected = lowPass().responseDb(curve.xx[k], kRate);
        // Below -20 dB the 16-bit stream path reads the tone from a few hundred digits.
        if (expected > -40.0) {
            EXPECT_NEAR(curve.yy[k], expected, expected > -20.0 ? 0.1 : 0.25)
                << curve.xx[k] << " Hz";
        }
    }
}

void wire(test::JackLoopClient& cable) {
    for (const char* n : {"1", "2"}) {
        const std::string c(n);
        EXPECT_TRUE(cable.connect("z5Analyzer:out_" + c, "z5loop:in_" + c));
        EXPECT_TRUE(cable.connect("z5loop:out_" + c, "z5Analyzer:in_" + c));
    }
}

TEST(SetupDevice, AJackServerChosenInTheDialogMeasuresAndIsKeptAfterARestart) {
    test::PrivateJackServer server(1024, static_cast<int>(kRate));
    ASSERT_TRUE(server.isUp());
    test::JackLoopClient cable(0, lowPass());
    QTemporaryDir keep;
    const QString settings = keep.filePath(QStringLiteral("z5.ini"));
    const std::string driver = "JACK: " + server.name();
    {
        test::FirstStart program({}, settings);
        ASSERT_TRUE(program.station->audioChoice().onBench)
            << "a first start measures on the bench";
        auto dialog = setupDialog(program);
        dialog->prepare(true);
        dialog->findChild<QTabWidget*>(QStringLiteral("PageControl1"))->setCurrentIndex(0);
        auto* drivers = dialog->findChild<QComboBox*>(QStringLiteral("cbASIODriver"));
        ASSERT_EQ(drivers->currentText().toStdString(), driver);
        saveAndTake(program, *dialog);
        wire(cable);
        expectLowPassMeasured(program);
        ASSERT_TRUE(program.programSettings->save(program.window.get()));
    }
    test::FirstStart restarted({}, settings);
    const auto& audio = restarted.instrument.inidata.ActiveAudioInterface;
    EXPECT_EQ(audio.byDriver_type, 0);
    EXPECT_EQ(audio.stDriver_Name_In_ASIO, driver);
    EXPECT_FALSE(restarted.station->audioChoice().onBench);
    EXPECT_FALSE(restarted.instrument.fehler.no_soundkarte);
}

TEST(SetupDevice, AlsaDevicesChosenOnTheStreamPageMeasure) {
    test::AlsaTestHome home;
    test::PrivateJackServer server(1024, static_cast<int>(kRate));
    ASSERT_TRUE(server.isUp());
    test::JackLoopClient cable(480, lowPass()); // 10 ms, as a converter pair
    ASSERT_TRUE(cable.isUp());
    test::FirstStart program;
    program.instrument.inidata.LatenzDefault = 10;
    auto dialog = setupDialog(program);
    dialog->prepare(true);
    ASSERT_EQ(dialog->findChild<QTabWidget*>(QStringLiteral("PageControl1"))->currentIndex(), 1);
    for (const char* name : {"SoundkartenRec", "SoundkartenPlay"}) {
        auto* box = dialog->findChild<QComboBox*>(QString::fromLatin1(name));
        const int at = box->findText(QStringLiteral("z5 test cable, converted (z5plug)"));
        ASSERT_GE(at, 0) << name;
        box->setCurrentIndex(at);
        emit box->activated(at);
    }
    auto* lines = dialog->findChild<QListWidget*>(QStringLiteral("lbSoundkartenEigenschaften"));
    const auto line = lines->findItems(
        QStringLiteral("WDM   Resolution (bit)=16  Sample rate (Hz)=48000"), Qt::MatchExactly);
    ASSERT_EQ(line.size(), 1);
    lines->setCurrentItem(line[0]);
    saveAndTake(program, *dialog);
    expectLowPassMeasured(program);
    const auto& audio = program.instrument.inidata.ActiveAudioInterface;
    EXPECT_EQ(audio.byDriver_type, 1);
    EXPECT_EQ(audio.stDriver_Name_In_ASIO, "z5 test cable, converted (z5plug)");
}

} // namespace
