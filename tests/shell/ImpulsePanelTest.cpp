// The pages of the impulse response ("tsIS") and the acoustic phase ("tsPHIA"): their tabs
// select their modes, their controls write the session's settings, the analysis-window
// fields refuse what cannot stand, and their buttons reach the station on the current channel.

#include "shell/ImpulsePanel.h"

#include "core/Instrument.h"
#include "core/Modes.h"
#include "shell/AcousticPhasePanel.h"
#include "shell/StationActions.h"
#include "support/WindowServices.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using namespace z5;

namespace {

// Records what the pages ask of the station: action name and channel.
struct RecordingStation : shell::StationActions {
    // The calls are recorded in order, and the test compares the whole sequence at once.
    std::vector<std::pair<std::string, int>> calls;
    // Only actions that take a channel are recorded; the others do nothing.
    void measureGroupDelay(int channel) override { calls.emplace_back("groupDelay", channel); }
    void showDistortionCurves() override {}
    void calibrate() override {}
    void importMicCorrection() override {}
    void openSetup(bool) override {}
    void showImpulse(int channel) override { calls.emplace_back("showImpulse", channel); }
    void stepResponse(int channel) override { calls.emplace_back("step", channel); }
    void energyTimeCurve(int channel) override { calls.emplace_back("etc", channel); }
    void exportGatedResponse(int channel) override { calls.emplace_back("export", channel); }
    void exportImpulseWav(int channel) override { calls.emplace_back("wavExport", channel); }
    void importImpulseWav(int channel) override { calls.emplace_back("wavImport", channel); }
};

struct WindowRig : test::WindowServices {
    WindowRig() {
        window = std::make_unique<shell::MainWindow>(services(), true);
        controls = std::make_unique<shell::RunControls>(*window, runServices());
        // station is declared before window, so it outlives the window that holds its address.
        window->attachStation(&station);
    }
    template <typename T> T* find(const char* name) {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    QTabWidget* tabs() { return find<QTabWidget>("PageControlMode"); }
    // Selects a page by its object name rather than by its tab index.
    void showPage(const char* name) { tabs()->setCurrentWidget(find<QWidget>(name)); }

    RecordingStation station;
    std::unique_ptr<shell::MainWindow> window;
    std::unique_ptr<shell::RunControls> controls;
};

struct ImpulseRig {
    // instrument and shown are declared before panel, so both exist when the panel is built. The
    // panel is shown before any test sends keys to its fields.
    ImpulseRig() : panel(instrument, actions(), nullptr) { panel.show(); }
    shell::ImpulsePanel::Actions actions() {
        shell::ImpulsePanel::Actions a;
        // Counts each request to show the impulse, so a test can see whether Enter in a field
        // reached it.
        a.showImpulse = [this] { ++shown; };
        return a;
    }
    template <typename T> T* find(const char* name) {
        return panel.findChild<T*>(QString::fromLatin1(name));
    }
    // A red base colour marks a field whose text was refused.
    bool isRed(QLineEdit* field) { return field->palette().color(QPalette::Base) == Qt::red; }
    // The user replaces the field's text in one edit (pasting it over the selection).
    static void replaceText(QLineEdit* field, const char* text) {
        // Selecting all and inserting replaces the text in a single edit, so the field never
        // passes through an empty intermediate value.
        field->selectAll();
        field->insert(QString::fromUtf8(text));
    }

    core::Instrument instrument;
    int shown = 0;
    shell::ImpulsePanel panel;
};

} // namespace

TEST(ImpulsePages, TabsBeforeRlcSelectTheirModes) {
    struct Case {
        const char* page;
        int index;
        const char* caption;
        int mode;
        int slot;
    };
    // Each case gives a page, its tab index, its caption, the mode it selects and the curve slot
    // that mode uses.
    const Case cases[] = {{"tsIS", 6, "Impulse", core::kModeIS, core::kSlotImpulse},
                          {"tsPHIA", 7, "Phase ac.", core::kModePHIA, core::kSlotPhase}};
    WindowRig rig;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        auto* page = rig.find<QWidget>(c.page);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(rig.tabs()->indexOf(page), c.index);
        EXPECT_EQ(rig.tabs()->tabText(c.index), c.caption);
        // Each page's tag property is its mode plus 200.
        EXPECT_EQ(page->property("tag").toInt(), c.mode + 200);

        rig.tabs()->setCurrentIndex(c.index);
        EXPECT_EQ(rig.instrument.currentMode(), c.mode);
        EXPECT_EQ(rig.instrument.mode.txt, c.caption);
        EXPECT_EQ(rig.instrument.Messdata_ModeIndex, c.slot);
        EXPECT_EQ(rig.instrument.inidata.modeindex, c.mode) << "the next start opens here";
        // Going back to tab 0 makes the next case's setCurrentIndex a real change of page.
        rig.tabs()->setCurrentIndex(0);
    }
    // The RLC page comes after the two pages at 6 and 7.
    EXPECT_EQ(rig.tabs()->indexOf(rig.find<QWidget>("tsRLC")), 8) << "RLC last";

    // A mode word selects the page.
    rig.window->selectMode(core::kModeIS);
    // selectMode switches the tab widget to the page for that mode.
    EXPECT_EQ(rig.tabs()->currentWidget(), rig.find<QWidget>("tsIS"));
    rig.window->selectMode(core::kModePHIA);
    EXPECT_EQ(rig.tabs()->currentWidget(), rig.find<QWidget>("tsPHIA"));
}

TEST(ImpulsePanel, WindowFieldsRefuseWhatCannotStand) {
    struct Case {
        const char* field;
        const char* typed;
    };
    // ton 0.333 ms, toff 2 ms stored.
    const Case cases[] = {
        {"edtoff", "abc"}, {"edtoff", ""},      {"edtoff", "0.2"}, {"edtoff", "0.333"},
        {"edtoff", "-1"},  {"edtoff", "1,2,3"}, {"edton", "x"},    {"edton", "-0.1"},
        {"edton", "2"},    {"edton", "5"},
    };
    // A fresh rig per case makes each case start from ton 0.333 and toff 2. The cases cover text
    // that is not a number, an empty field, a toff at or below ton, negative values, an extra
    // separator, and a ton at or beyond toff. Each must restore the old text, turn the field red
    // and leave both settings and the impulse count unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " \"" + c.typed + "\"");
        ImpulseRig rig;
        auto* field = rig.find<QLineEdit>(c.field);
        ASSERT_NE(field, nullptr);
        const QString before = field->text();
        ImpulseRig::replaceText(field, c.typed);
        EXPECT_EQ(field->text(), before) << "the previous value back";
        EXPECT_TRUE(rig.isRed(field));
        EXPECT_FLOAT_EQ(rig.instrument.inidata.siImpulsfftStart, 0.333f);
        EXPECT_FLOAT_EQ(rig.instrument.inidata.siImpulsfftStop, 2.0f);
        EXPECT_EQ(rig.shown, 0);
    }
}

TEST(ImpulsePanel, WindowFieldsTakeAValueAndEnterShowsTheImpulse) {
    ImpulseRig rig;
    auto* toff = rig.find<QLineEdit>("edtoff");
    auto* ton = rig.find<QLineEdit>("edton");
    EXPECT_EQ(ton->text(), "0.333");
    EXPECT_EQ(toff->text(), "2");

    ImpulseRig::replaceText(toff, "x"); // refused, red
    ASSERT_TRUE(rig.isRed(toff));
    ImpulseRig::replaceText(toff, "5,5");
    // A comma is taken as the decimal point, so "5,5" stores 5.5 and clears the red.
    EXPECT_FLOAT_EQ(rig.instrument.inidata.siImpulsfftStop, 5.5f) << "either separator";
    EXPECT_FALSE(rig.isRed(toff));
    // Return in the stop field shows the impulse, and Enter in the start field does the same.
    QTest::keyClick(toff, Qt::Key_Return);
    EXPECT_EQ(rig.shown, 1);

    ImpulseRig::replaceText(ton, "1");
    EXPECT_FLOAT_EQ(rig.instrument.inidata.siImpulsfftStart, 1.0f);
    QTest::keyClick(ton, Qt::Key_Enter);
    EXPECT_EQ(rig.shown, 2);

    // Typed key by key: Backspace and "8" make "5,8"; a "-" in front is refused.
    toff->end(false);
    QTest::keyClick(toff, Qt::Key_Backspace);
    QTest::keyClicks(toff, "8");
    EXPECT_EQ(toff->text(), "5,8");
    EXPECT_FLOAT_EQ(rig.instrument.inidata.siImpulsfftStop, 5.8f);
    toff->home(false);
    // A leading "-" would give "-5,8". It is refused, so the text stays "5,8" and the field turns
    // red.
    QTest::keyClicks(toff, "-");
    EXPECT_EQ(toff->text(), "5,8");
    EXPECT_TRUE(rig.isRed(toff));
}

TEST(ImpulsePanel, ControlsWriteTheSettings) {
    ImpulseRig rig;
    core::Instrument& in = rig.instrument;
    auto* fft = rig.find<QSlider>("TrackBarfftwassern");
    // A stored 2 lies below the slider's range and shows as 8, and the label reads 2 to the power
    // of the value: 8 gives 256 and 12 gives 4096.
    EXPECT_EQ(fft->value(), 8) << "a stored 2 shows as its clamp";
    EXPECT_EQ(rig.find<QLabel>("TrackBarfftwassernValue")->text(), "256");
    fft->setValue(12);
    EXPECT_EQ(in.panel.TrackBarfftwassern, 12);
    EXPECT_EQ(rig.find<QLabel>("TrackBarfftwassernValue")->text(), "4096");

    auto* level = rig.find<QSlider>("TrackBarwasserp");
    EXPECT_EQ(level->value(), 40);
    // The level label shows the slider value negated, so 40 reads "-40 dB".
    EXPECT_EQ(rig.find<QLabel>("TrackBarwasserpValue")->text(), "-40 dB");
    level->setValue(10);
    EXPECT_EQ(in.panel.TrackBarwasserp, 10);

    auto* method = rig.find<QComboBox>("cbImpulseMethod");
    auto* seconds = rig.find<QDoubleSpinBox>("edSweepSeconds");
    auto* order = rig.find<QComboBox>("cbMLSOrder");
    EXPECT_EQ(method->currentText(), "Log sweep");
    EXPECT_EQ(order->currentText(), "13");
    // The MLS order is enabled only for method index 1, which in turn disables the sweep length.
    EXPECT_FALSE(order->isEnabled()) << "the order only for MLS";
    method->setCurrentIndex(1);
    EXPECT_EQ(in.panel.isMethod, 1);
    EXPECT_TRUE(order->isEnabled());
    EXPECT_FALSE(seconds->isEnabled());
    order->setCurrentIndex(4);
    EXPECT_EQ(in.inidata.MLS_Ordnung, 16);
    seconds->setValue(20.0);
    // The sweep length is held between 0.5 and 10 s, so 20 stores 10 and 0.1 stores 0.5.
    EXPECT_DOUBLE_EQ(in.panel.isSweepSeconds, 10.0) << "at most 10 s";
    seconds->setValue(0.1);
    EXPECT_DOUBLE_EQ(in.panel.isSweepSeconds, 0.5);

    rig.find<QToolButton>("wasser")->click();
    EXPECT_TRUE(in.panel.wasser);
    auto* test = rig.find<QToolButton>("test_wasser");
    test->click();
    EXPECT_TRUE(in.panel.isTest);
    // Pressing test moves the level slider to 60 and writes 60 to the panel.
    EXPECT_EQ(level->value(), 60) << "a test starts at the lowest level";
    EXPECT_EQ(in.panel.TrackBarwasserp, 60);
    level->setValue(30);
    test->click();
    EXPECT_FALSE(in.panel.isTest);
    EXPECT_EQ(level->value(), 30) << "releasing leaves the level";
    EXPECT_EQ(rig.find<QPushButton>("sbETC")->toolTip(), "Energy Time Curve");
    EXPECT_EQ(rig.find<QPushButton>("wasserexport")->text(), "Export");
}

TEST(AcousticPhasePanel, ControlsWriteTheSettings) {
    core::Instrument in;
    // Bit 1 is preset so the test can show that the button toggles only bit 0: 2 becomes 3 and
    // then 2 again.
    in.inidata.phia_absolut = 2; // another bit the button leaves alone
    // The panel is given an empty Actions.
    shell::AcousticPhasePanel panel(in, {}, nullptr);
    const auto find = [&panel](const char* name) {
        return panel.findChild<QWidget*>(QString::fromLatin1(name));
    };
    auto* absolute = qobject_cast<QToolButton*>(find("sbabs"));
    ASSERT_NE(absolute, nullptr);
    EXPECT_FALSE(absolute->isChecked());
    absolute->click();
    EXPECT_EQ(in.inidata.phia_absolut, 3) << "bit 0 set";
    absolute->click();
    EXPECT_EQ(in.inidata.phia_absolut, 2) << "bit 0 cleared";

    auto* fft = qobject_cast<QSlider*>(find("TrackBarfftnap"));
    // A stored 1 below the slider's range shows as 8, and 11 shows as 2048.
    EXPECT_EQ(fft->value(), 8) << "a stored 1 shows as its clamp";
    fft->setValue(11);
    EXPECT_EQ(in.panel.TrackBarfftnap, 11);
    EXPECT_EQ(qobject_cast<QLabel*>(find("TrackBarfftnapValue"))->text(), "2048");
    auto* level = qobject_cast<QSlider*>(find("TrackBarphiap"));
    level->setValue(60);
    EXPECT_EQ(in.panel.TrackBarphiap, 60);

    auto* smoothing = qobject_cast<QComboBox*>(find("cbPhaseSmooth"));
    ASSERT_EQ(smoothing->count(), 5);
    EXPECT_EQ(smoothing->currentText(), "off");
    smoothing->setCurrentIndex(3);
    // The smoothing setting stores the item index, 3, and not the text "9".
    EXPECT_EQ(smoothing->currentText(), "9");
    EXPECT_EQ(in.inidata.phia_smooth, 3);

    qobject_cast<QToolButton*>(find("test_phia"))->click();
    EXPECT_TRUE(in.panel.phiaTest);
}

TEST(ImpulsePages, ButtonsAskTheStationForTheCurrentChannel) {
    WindowRig rig;
    rig.showPage("tsIS");
    // Both the channel key and mode.lspindex are set to 4, and every button is expected to pass
    // channel 4 to the station.
    rig.window->pressChannelKey(4);
    rig.instrument.mode.lspindex = 4;
    for (const char* name :
         {"sbIS_Sprung", "sbETC", "wasserexport", "sbWavExport", "sbWavImport"}) {
        rig.find<QPushButton>(name)->click();
    }
    auto* toff = rig.find<QLineEdit>("edtoff");
    // Return in the stop field reaches the station as showImpulse on the current channel.
    QTest::keyClick(toff, Qt::Key_Return);
    rig.showPage("tsPHIA");
    rig.find<QPushButton>("sbPhiAtg")->click();
    // The expected order follows the order of the clicks above, with the Return in the stop field
    // and the group delay button last.
    const std::vector<std::pair<std::string, int>> expected = {
        {"step", 4},      {"etc", 4},         {"export", 4},    {"wavExport", 4},
        {"wavImport", 4}, {"showImpulse", 4}, {"groupDelay", 4}};
    EXPECT_EQ(rig.station.calls, expected);

    // Not while a measurement runs.
    rig.station.calls.clear();
    // While messenbusy is set, the buttons on both pages send nothing to the station.
    rig.instrument.messenbusy = true;
    rig.find<QPushButton>("sbPhiAtg")->click();
    rig.find<QPushButton>("sbWavImport")->click();
    EXPECT_TRUE(rig.station.calls.empty());
    // Busy is cleared again before the rig is destroyed.
    rig.instrument.messenbusy = false;
}
