/*
 * Tests the FFT and distortion page in two setups. PanelRig builds the panel alone on a fresh
 * Instrument, with Actions callbacks that record the connection text and answer the clear question
 * from a flag. WindowRig builds the whole main window with its run controls on the shared test
 * services. Each test finds widgets by object name, drives them, and then reads what they wrote:
 * the Instrument's panel and inidata fields, the current mode and curve slot, and the chart record
 * kept by the window services.
 */
#include "shell/FftPanel.h"

#include "core/CurveStore.h"
#include "core/Instrument.h"
#include "core/Modes.h"
#include "support/WindowServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using namespace z5;

namespace {

struct PanelRig {
    // The panel is built in the initializer from instrument and actions(). It relies on
    // instrument, connection and allowClear being declared before panel, so they already exist
    // when the panel first uses them.
    PanelRig() : panel(instrument, actions(), nullptr) {}
    shell::FftPanel::Actions actions() {
        shell::FftPanel::Actions a;
        // The lambdas capture this, so whatever the panel reports lands in the rig's fields for
        // the test to read.
        a.showConnection = [this](const std::string& text) { connection = text; };
        // allowClear is read at each call rather than copied, so a test can flip it between two
        // clicks and get a different answer.
        a.clearDistortion = [this] { return allowClear; };
        return a;
    }
    // Looks up a child by object name and type, and yields null when none matches.
    template <typename T> T* find(const char* name) {
        return panel.findChild<T*>(QString::fromLatin1(name));
    }
    core::Instrument instrument;
    std::string connection;
    bool allowClear = true;
    shell::FftPanel panel;
};

struct WindowRig : test::WindowServices {
    WindowRig() {
        // The run controls hold the window by reference, so they are created after it. Because
        // unique_ptr members are destroyed in reverse order, the controls also go before the
        // window.
        window = std::make_unique<shell::MainWindow>(services(), true);
        controls = std::make_unique<shell::RunControls>(*window, runServices());
    }
    template <typename T> T* find(const char* name) {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    void showFftPage() {
        auto* tabs = find<QTabWidget>("PageControlMode");
        // Index 3 is the page that, once shown, puts the instrument in kModeFFT.
        tabs->setCurrentIndex(3);
    }
    std::unique_ptr<shell::MainWindow> window;
    std::unique_ptr<shell::RunControls> controls;
};

} // namespace

TEST(FftPanel, ControlsWriteTheSettings) {
    PanelRig rig;
    core::Instrument& in = rig.instrument;
    // The label shows 2 to the power of the slider value, so 12 gives 4096.
    rig.find<QSlider>("TrackBarfft")->setValue(12);
    EXPECT_EQ(in.panel.TrackBarfft, 12);
    EXPECT_EQ(rig.find<QLabel>("TrackBarfftValue")->text(), "4096");

    auto* tone = rig.find<QToolButton>("ffttest");
    auto* toneLevel = rig.find<QSlider>("tbFFTestLEvel");
    // The level slider stays disabled until the test tone is switched on.
    EXPECT_FALSE(toneLevel->isEnabled()) << "the level only while the tone is on";
    tone->click();
    EXPECT_TRUE(in.panel.fftTestSignal);
    EXPECT_EQ(tone->text(), "On");
    EXPECT_TRUE(toneLevel->isEnabled());
    toneLevel->setValue(-10);
    EXPECT_EQ(in.panel.tbFFTestLEvel, -10);

    auto* window = rig.find<QComboBox>("fftfenster");
    window->setCurrentIndex(2);
    // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice, so
    // the test emits it to stand in for one.
    emit window->activated(2);
    EXPECT_EQ(in.inidata.fftfensterindex, 2);

    auto* thdText = rig.find<QToolButton>("sbFFTViewTHD");
    thdText->click();
    // The THD text display starts on, so one click turns it off and the button reads "Off".
    EXPECT_FALSE(in.inidata.fftMitTHD);
    EXPECT_EQ(thdText->text(), "Off");

    auto* k4 = rig.find<QComboBox>("cbTHDc4");
    // Channel 4 starts at "off". Item 5, reading "6", stores 6 in thd_xykanal_kx[4], while channel
    // 2 keeps its stored "2".
    EXPECT_EQ(k4->currentText(), "off") << "the stored default: channel 4 off";
    k4->setCurrentIndex(5); // "6"
    emit k4->activated(5);
    EXPECT_EQ(in.inidata.thd_xykanal_kx[4], 6);
    EXPECT_EQ(rig.find<QComboBox>("cbTHDc2")->currentText(), "2");
}

TEST(FftPanel, InputSelectorFollowsTheMicrophoneUntilLineIn) {
    PanelRig rig;
    auto* input = rig.find<QComboBox>("cbFFTElektrKanal");
    EXPECT_FALSE(input->isEnabled());
    EXPECT_EQ(input->currentText(), "Left/1");
    // In microphone mode the input selector is locked to Left/1, and the connection callback has
    // already been told "Mic In Left/1".
    EXPECT_EQ(rig.connection, "Mic In Left/1");
    // Switching to line-in unlocks the selector, moves it to Right/2 and sends a new connection
    // text.
    rig.find<QToolButton>("fftemode")->click();
    EXPECT_TRUE(input->isEnabled());
    EXPECT_EQ(input->currentText(), "Right/2") << "where the adapter puts the device";
    EXPECT_EQ(rig.connection, "d5A In/Gnd AE");
}

TEST(FftPanel, LevelShowsTheVoltageAndSingleAsksBeforeClearing) {
    PanelRig rig;
    // Worked example: 20000 digits times 0.1 mV per digit gives 2000 mV full scale, and a slider
    // value of 20 is -20 dB, a tenth of that, so 200 mV.
    rig.instrument.inidata.wavepegel = 20000;
    rig.instrument.inidata.OUT_mv_Digit = 0.1f;
    rig.find<QSlider>("thdpegel")->setValue(20);
    EXPECT_EQ(rig.find<QLabel>("stthdmV")->text(), "-20 dB, 200 mV") << "20 dB below 2000 mV";

    // chooseThd(true) puts the panel in distortion mode, where the single check box starts
    // checked.
    rig.panel.chooseThd(true);
    auto* single = rig.find<QCheckBox>("thdsingle");
    ASSERT_TRUE(single->isChecked());
    // With the clear question answered no, unchecking is refused: the box and panel.thdsingle both
    // stay set.
    rig.allowClear = false;
    single->click();
    EXPECT_TRUE(single->isChecked()) << "the user kept the curves";
    EXPECT_TRUE(rig.instrument.panel.thdsingle);
    rig.allowClear = true;
    single->click();
    EXPECT_FALSE(rig.instrument.panel.thdsingle);
}

// The page opens on the spectrum. The distortion radio button switches the mode to kModeTHD, swaps
// which group box is enabled and points Messdata_ModeIndex at the distortion slot.
TEST(FftPanel, ThePageMeasuresTheSpectrumOrDistortion) {
    WindowRig rig;
    rig.showFftPage();
    EXPECT_EQ(rig.instrument.currentMode(), core::kModeFFT);
    EXPECT_FALSE(rig.find<QWidget>("gbTHD")->isEnabled());
    rig.find<QRadioButton>("rbTHDFrequency")->click();
    EXPECT_EQ(rig.instrument.currentMode(), core::kModeTHD);
    EXPECT_TRUE(rig.find<QWidget>("gbTHD")->isEnabled());
    EXPECT_FALSE(rig.find<QWidget>("gbFFT")->isEnabled());
    EXPECT_EQ(rig.instrument.Messdata_ModeIndex, core::kSlotDistortion);
    rig.find<QRadioButton>("rbFFTSpectrum")->click();
    EXPECT_EQ(rig.instrument.currentMode(), core::kModeFFT);
}

TEST(FftPanel, ClearPeakChartAndPeakOff) {
    WindowRig rig;
    rig.showFftPage();
    rig.instrument.mode.lspindex = 2;
    // The curve of channel 3 in the amplitude slot gets two points so that the peak reset has
    // something to overwrite.
    core::TDatentyp& peak = *rig.instrument.messdata(3, core::kSlotAmplitude);
    peak.append(100.0f, -40.0f);
    peak.append(200.0f, -50.0f);
    auto* peakButton = rig.find<QToolButton>("sbFFTPeakViewOn");
    peakButton->click();
    ASSERT_TRUE(rig.instrument.inidata.boFFTViewPeak);
    rig.find<QPushButton>("sbFFTPeakClear")->click();
    // Clearing keeps the points and sets each y to -1000, then asks the chart to show the
    // amplitude slot.
    EXPECT_EQ(peak.yy[0], -1000.0f);
    EXPECT_EQ(peak.yy[1], -1000.0f);
    EXPECT_EQ(rig.chart.shownSlots.back(), core::kSlotAmplitude);

    // visible[3] is set by hand so that switching the peak off can be seen to hide it.
    rig.chart.visible[3] = true;
    peakButton->click();
    EXPECT_FALSE(rig.instrument.inidata.boFFTViewPeak);
    EXPECT_FALSE(rig.chart.visible[3]) << "the peak channel hides";
}
