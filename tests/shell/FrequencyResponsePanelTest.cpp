/*
 * Drives the frequency response page inside a full main window built on the shared test services.
 * The tests check that each control writes the Instrument's panel or inidata field, and that a
 * stored value beyond a slider's range shows as 0. They also check that the mic correction button
 * is released when there is no data, and that a two-channel electric measurement restricts the
 * unit choice.
 */
#include "shell/FrequencyResponsePanel.h"

#include "core/Instrument.h"
#include "shell/MainWindow.h"
#include "support/WindowServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace z5;

namespace {

class FrequencyResponsePanelTest : public ::testing::Test, protected test::WindowServices {
protected:
    template <typename T> T* find(const char* name) {
        T* widget = window.findChild<T*>(QString::fromLatin1(name));
        // EXPECT_NE reports a missing widget by name, but it does not stop the test.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // window is declared before controls, so it exists when the run controls take it by reference.
    shell::MainWindow window{services(), true};
    shell::RunControls controls{window, runServices()};
};

TEST_F(FrequencyResponsePanelTest, AcousticControlsWriteThePanelState) {
    auto* level = find<QSlider>("ampla_wavpegel");
    // The stored level 40 lies outside the slider's range, so the slider shows 0 and writes 0 back
    // to the panel.
    EXPECT_EQ(level->value(), 0) << "the stored 40 is beyond the slider's range";
    EXPECT_EQ(instrument.panel.ampla_wavpegel, 0);
    level->setValue(-12);
    EXPECT_EQ(instrument.panel.ampla_wavpegel, -12);

    find<QToolButton>("pnAmplaMute1L")->click();
    EXPECT_TRUE(instrument.panel.amplaMute1);
    EXPECT_EQ(find<QToolButton>("pnAmplaMute1L")->property("tag").toInt(), 103);
    EXPECT_EQ(find<QToolButton>("pnAmplaMute2R")->property("tag").toInt(), 101);

    find<QToolButton>("sbAmplAFast")->click();
    EXPECT_FALSE(instrument.inidata.Ampla.boFastMeas);

    const auto items = find<QGroupBox>("trAmplaPo")->findChildren<QRadioButton*>();
    ASSERT_EQ(items.size(), 6);
    // The radio group opens on the stored item 5.
    EXPECT_TRUE(items[5]->isChecked()) << "the stored item 5";
    items[2]->click();
    EXPECT_EQ(instrument.panel.trAmplaPo, 2);

    find<QComboBox>("cbAaSignal")->setCurrentIndex(1);
    EXPECT_FALSE(instrument.panel.amplaSignalNoise);
    window.findChild<QTabWidget*>("PageControlMode")->setCurrentIndex(1);
    // Selecting the tab at index 1 sets amplaSignalNoise back to true, undoing the combo box
    // choice.
    EXPECT_TRUE(instrument.panel.amplaSignalNoise) << "a mode selection chooses noise again";
}

TEST_F(FrequencyResponsePanelTest, MicCorrectionWithoutDataIsReleased) {
    auto* mic = find<QToolButton>("amplamik");
    mic->click();
    // With no microphone data the click does not hold: the button stays unchecked, reads "No Data"
    // and leaves the correction off.
    EXPECT_FALSE(mic->isChecked());
    EXPECT_EQ(mic->text(), "No Data");
    EXPECT_FALSE(instrument.inidata.Ampla.boMikKorrekturein);
}

TEST_F(FrequencyResponsePanelTest, TwoChannelMeasurementAllowsOnlyRatioUnits) {
    auto* unit = find<QComboBox>("cbAmpleEinheit");
    ASSERT_EQ(unit->count(), 7);
    EXPECT_EQ(unit->itemText(4), QString::fromUtf8("µW(Z)"));
    struct Case {
        int chosen;
        int kept;
    };
    // Each pair is a chosen unit index and the index kept with two channels. Indices 0, 1 and 4
    // fall back to 2, while 3, 5 and 6 are accepted as chosen.
    const Case cases[] = {{0, 2}, {1, 2}, {3, 3}, {4, 2}, {5, 5}, {6, 6}};
    auto* twoChannel = find<QCheckBox>("cbAmplEStereoMEss");
    twoChannel->click();
    EXPECT_TRUE(instrument.panel.cbAmplEStereoMEss);
    EXPECT_TRUE(instrument.inidata.AMPLE_2chMode);
    for (const auto& c : cases) {
        unit->setCurrentIndex(c.chosen);
        // activated is emitted by hand because setCurrentIndex does not send it.
        emit unit->activated(c.chosen);
        EXPECT_EQ(instrument.panel.cbAmpleEinheit, c.kept) << c.chosen;
        EXPECT_EQ(unit->currentIndex(), c.kept) << c.chosen;
    }
    twoChannel->click();
    unit->setCurrentIndex(1);
    emit unit->activated(1);
    // With two channels off again, index 1 is kept as chosen.
    EXPECT_EQ(instrument.panel.cbAmpleEinheit, 1) << "any unit with one channel";

    find<QSlider>("TrackBarnae")->setValue(50);
    find<QSlider>("TrackBarlae")->setValue(-6);
    EXPECT_EQ(instrument.panel.TrackBarnae, 50);
    EXPECT_EQ(instrument.panel.TrackBarlae, -6);
}

TEST_F(FrequencyResponsePanelTest, ExternalInputChoice) {
    find<QComboBox>("cbExternKanal")->setCurrentIndex(1);
    EXPECT_EQ(instrument.panel.cbExternKanal, 1);
}

} // namespace
