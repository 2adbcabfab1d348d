/*
 * Runs complete measurements through the measurement station wired to the main window on the
 * simulated bench. It checks where the results land: the instrument's curve store, chart, status
 * line, correction files and measurement files. A click on Start returns only once the run has
 * finished, so each test reads the results directly after it. StationRig stands on a fake chart
 * that records the curves it gets, and ChartedStationRig uses the program's ChartStation, so drawn
 * data and pixels can be checked. Both rigs connect the station only after the bench and window
 * exist. Some tests also cover the ChartStation alone, the start checks and the bench setup's
 * substitutions.
 */
#include "shell/MeasurementStation.h"

#include "core/Instrument.h"
#include "core/LogSink.h"
#include "procedures/AmplaSettings.h"
#include "procedures/Corrections.h"
#include "procedures/MicImport.h"
#include "settings/Language.h"
#include "shell/ChartStation.h"
#include "shell/LanguageSetup.h"
#include "shell/MainWindow.h"
#include "shell/StatusBarWidget.h"
#include "support/FakeDevices.h"
#include "support/FakeUi.h"
#include "support/ScopedEnv.h"
#include "support/WindowServices.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <gtest/gtest.h>

using namespace z5;

namespace {

// The electric response at a level the inputs resolve (0 dB on the slider), 10 points per
// decade.
void electricAtCalibratedLevel(core::Instrument& instrument) {
    // Calibrated level for the electric response. The tests that call this helper measure on the
    // Electrical tab.
    instrument.inidata.KALDATA[1].wavvalue = 20000;
    instrument.panel.TrackBarlae = 0;
    instrument.panel.TrackBarnae = 10;
}

// The program's wiring: the window over a station on the virtual bench.
struct StationRig {
    // The bench setup goes into the instrument first and is then handed to the station's bench, so
    // both hold the same values before connect wires the station to the window, chart and log.
    StationRig() {
        // The bench as the program's settings set it up.
        instrument.benchSetup.amplifier.gainDb = 26.0;
        // The preamplifier gain of the microphone, in dB.
        instrument.benchSetup.microphone.preampGainDb = 24.0;
        instrument.benchSetup.converter.dcBlockHz = 20.0;
        station.bench().setSetup(instrument.benchSetup);
        // Without this calibrated level, the electric runs below would read a level the inputs do
        // not resolve.
        instrument.inidata.KALDATA[1].wavvalue = 20000; // the electric level, calibrated
        instrument.inidata.MessagesConfirmXYOverwriting = false;
        station.connect(window, chart, log, procedures::defaultAmplaSettings());
    }

    // The member order matters. The station and window take references to the members above them,
    // and the window takes station.audio(), so station must come first. The tests' structured
    // bindings also follow this order, which differs from ChartedStationRig's, where log comes
    // before chart.
    core::Instrument instrument;
    test::RecordingMixer mixer;
    test::FakeChart chart;
    core::DiscardLog log;
    shell::MeasurementStation station{instrument, mixer};
    shell::MainWindow window{{instrument, chart, station.audio()}, true};
};

// The same wiring with the program's own chart.
struct ChartedStationRig {
    // attachChart hands the window the chart's transfer before connect, so the window and station
    // share one chart.
    ChartedStationRig() {
        window.attachChart(&chart.transfer());
        station.connect(window, chart.transfer(), log, procedures::defaultAmplaSettings());
    }

    core::Instrument instrument;
    test::RecordingMixer mixer;
    core::DiscardLog log;
    shell::ChartStation chart{instrument};
    shell::MeasurementStation station{instrument, mixer};
    shell::MainWindow window{{instrument, chart.transfer(), station.audio()}, true};
};

} // namespace

// On either frequency response tab, Start measures into slot 1 of the selected channel and sends
// the curve on to the chart.
TEST(MeasurementStation, StartInTheFrequencyResponseTabsMeasuresIntoTheCurrentChannel) {
    struct Case {
        int tab;
        int channel;
    };
    const Case cases[] = {{0, 2}, {1, 5}}; // "Acoustical", "Electrical"
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        StationRig rig;
        rig.window.findChild<QTabWidget*>("PageControlMode")->setCurrentIndex(c.tab);
        rig.window.findChild<QPushButton*>(QStringLiteral("k%1").arg(c.channel))->click();
        rig.window.findChild<QPushButton*>("messen")->click();

        // messdata takes the channel and then the slot.
        const core::TDatentyp& curve = *rig.instrument.messdata(c.channel, 1);
        EXPECT_GT(curve.eintraege, 20u);
        EXPECT_FALSE(rig.instrument.messenbusy);
        EXPECT_FALSE(rig.chart.grown.empty()) << "the curve went to the chart";
    }
}

TEST(MeasurementStation, MeasuredCurveAppearsOnTheChart) {
    ChartedStationRig rig;
    // The names are bound in ChartedStationRig's member order.
    auto& [instrument, mixer, log, chart, station, window] = rig;
    electricAtCalibratedLevel(instrument);

    window.findChild<QTabWidget*>("PageControlMode")->setCurrentIndex(1); // "Electrical"
    window.findChild<QPushButton*>("k3")->click();
    window.findChild<QPushButton*>("messen")->click();

    const core::TDatentyp& curve = *instrument.messdata(3, 1);
    ASSERT_GT(curve.eintraege, 20u);
    // The chart's Data is indexed by channel, so Data[3] holds channel 3's curve. The fifth point
    // is compared exactly, and both point counts must match.
    const charts::tdata& shown = chart.chart().Data[3];
    ASSERT_EQ(shown.DATAxCount, curve.eintraege);
    EXPECT_EQ(shown.DATAx[5], curve.xx[5]);
    EXPECT_EQ(shown.DATAy[5], curve.yy[5]);
    EXPECT_TRUE(shown.DATAVISIBLE);
    EXPECT_TRUE(chart.window().isVisible());

    // The curve is drawn in its channel's colour.
    const QImage picture = chart.window().picture();
    // The stored colour has red in its lowest byte, then green, then blue. 0x0000FF, for example,
    // is pure red and becomes qRgb(255, 0, 0).
    const QRgb colour =
        qRgb(instrument.channelColours[3] & 0xFF, (instrument.channelColours[3] >> 8) & 0xFF,
             (instrument.channelColours[3] >> 16) & 0xFF);
    int pixels = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // Masking with 0xFFFFFF leaves alpha out of the comparison.
            pixels += (picture.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
        }
    }
    // More than 100 pixels in the exact colour count as a drawn curve.
    EXPECT_GT(pixels, 100);
}

// The first panel of the second status bar, where the station reports how a run ended.
QString infoLine(const shell::MainWindow& window) {
    return window.findChild<shell::StatusBarWidget*>("StatusBar2")->panelText(0);
}

TEST(MeasurementStation, ABenchThatRefusesItsSetUpEndsTheRunAndTheCurvesStay) {
    StationRig rig;
    auto& [instrument, mixer, chart, log, station, window] = rig;
    // The device layer fails in the middle of the run: it cannot simulate this converter.
    audio::bench::BenchSetup refused = instrument.benchSetup;
    // An output full scale of zero is what the bench refuses partway through the run.
    refused.converter.outputFullScaleVolts = 0.0;
    station.bench().setSetup(refused);
    // Points into the same curve the run would write, so its contents afterwards show whether the
    // failed run touched it.
    core::PDatentyp earlier = instrument.messdata(3, 1);
    earlier->append(100.0f, -3.0f);
    earlier->append(1000.0f, -1.0f);
    earlier->bEinheitIndex = 11;
    earlier->sttag = "earlier run";

    window.findChild<QTabWidget*>("PageControlMode")->setCurrentIndex(1); // "Electrical"
    window.findChild<QPushButton*>("k3")->click();
    auto* start = window.findChild<QPushButton*>("messen");
    start->click();

    EXPECT_EQ(infoLine(window), QStringLiteral("Measurement stopped by an error: bench: converter "
                                               "full-scale volts must be > 0"));
    // The failed run leaves Start released and enabled and the busy flag cleared, so the user can
    // start again.
    EXPECT_FALSE(instrument.messenbusy);
    EXPECT_FALSE(start->isChecked());
    EXPECT_TRUE(start->isEnabled());
    ASSERT_EQ(earlier->eintraege, 2u) << "the stored curve is untouched";
    EXPECT_EQ(earlier->yy[1], -1.0f);
    EXPECT_EQ(earlier->bEinheitIndex, 11);
    EXPECT_EQ(earlier->sttag, "earlier run");

    // Once the bench is set up right, the next Start measures.
    station.bench().setSetup(instrument.benchSetup);
    start->click();
    // With the good setup back, the same Start overwrites the earlier curve with a full
    // measurement.
    EXPECT_GT(earlier->eintraege, 20u);
    EXPECT_FALSE(instrument.messenbusy);
    EXPECT_FALSE(infoLine(window).startsWith(QStringLiteral("Measurement stopped")));
}

// applyBenchSetup puts 0.01 in place of an Mms of 0, keeps the valid Re of 4.0, stores the result
// in the instrument and the bench alike, and logs one line per substituted value.
TEST(MeasurementStation, BenchWindowValuesTheBenchCannotSimulateTakeTheirDefaults) {
    StationRig rig;
    test::RecordingLog benchLog;
    audio::bench::BenchSetup entered = rig.instrument.benchSetup;
    entered.load.driver.Mms = 0.0; // no mass, and no Vas to take it from
    entered.load.driver.Re = 4.0;
    const audio::bench::BenchSetup applied = rig.station.applyBenchSetup(entered, benchLog);
    EXPECT_EQ(applied.load.driver.Mms, 0.010);
    EXPECT_EQ(applied.load.driver.Re, 4.0);
    EXPECT_EQ(rig.instrument.benchSetup.load.driver.Mms, 0.010);
    EXPECT_EQ(rig.station.bench().setup().load.driver.Mms, 0.010);
    ASSERT_EQ(benchLog.entries.size(), 1u);
    EXPECT_EQ(benchLog.entries[0].second,
              "Bench; \"Driver Mms\" 0 cannot be simulated; default 0.01 used");
}

// On the bench the acoustic levels refer the driver's voltage to the bench's own amplifier,
// whatever its gain is set to; the setting "Vu Power Ampl" describes a real one.
TEST(MeasurementStation, TheBenchsAmplifierGainIsTheAmplifierTheLevelsReferTo) {
    // The amplifier gain reported for the levels is 10^(gain/20) of the bench amplifier: about
    // 1.995 at 6 dB, 19.95 at 26 dB and 100 at 40 dB. The vu_power_ampl value set here has no
    // effect on it.
    StationRig rig;
    ASSERT_TRUE(rig.station.measuresOnBench());
    rig.instrument.inidata.vu_power_ampl = 31.62f;
    test::RecordingLog benchLog;
    // All three setups go through applyBenchSetup and the same log, as an entry in the bench
    // window would.
    for (const double gainDb : {6.0, 26.0, 40.0}) {
        audio::bench::BenchSetup entered = rig.instrument.benchSetup;
        entered.amplifier.gainDb = gainDb;
        rig.station.applyBenchSetup(entered, benchLog);
        EXPECT_NEAR(rig.station.audio().amplifierGain(), std::pow(10.0, gainDb / 20.0), 1e-9)
            << gainDb << " dB";
    }
    // Its converters too: the inputs' peak volts at full scale per digit; the outputs' as a
    // voltmeter reads a tone, RMS per digit of amplitude.
    const audio::bench::Converter& converter = rig.instrument.benchSetup.converter;
    // Only a known converter gives volts per digit, hence the check for a value.
    const auto volts = rig.station.audio().knownVoltsPerDigit();
    ASSERT_TRUE(volts.has_value());
    // With 1 V full scale, an input digit is 1000 / 32767, about 0.0305 mV peak, and an output
    // digit is that value over √2, about 0.0216 mV RMS.
    EXPECT_NEAR(volts->inputMv, converter.inputFullScaleVolts * 1000 / 32767, 1e-9);
    EXPECT_NEAR(volts->outputMv, converter.outputFullScaleVolts * 1000 / 32767 / std::sqrt(2.0),
                1e-9);
}

// The power unit of the electric response is microwatts into the reference load: 1 mW is
// 0 dBm, so P / uW = 1000 x 10^(L / 10 dB) for the level L in dBm(Z) of the same signal.
TEST(MeasurementStation, ElectricResponseInMicrowattsIsLabelledMicrowatts) {
    // Channel 1 is measured in dBm(Z) and channel 2 in µW(Z), and then every point is compared.
    ChartedStationRig rig;
    auto& [instrument, mixer, log, chart, station, window] = rig;
    electricAtCalibratedLevel(instrument);
    window.findChild<QTabWidget*>("PageControlMode")->setCurrentIndex(1); // "Electrical"
    auto* unit = window.findChild<QComboBox*>("cbAmpleEinheit");
    // Items 5 and 4 of the unit box are dBm(Z) and µW(Z).
    const auto measureInto = [&](int channel, int unitItem) {
        unit->setCurrentIndex(unitItem);
        // setCurrentIndex alone does not emit activated, the signal Qt sends only on a user's
        // choice, so the test emits it itself to reach the window's handler.
        emit unit->activated(unitItem); // as a choice of the user
        window.findChild<QPushButton*>(QStringLiteral("k%1").arg(channel))->click();
        window.findChild<QPushButton*>("messen")->click();
    };
    measureInto(1, 5); // "dBm(Z)"
    measureInto(2, 4); // "µW(Z)"

    EXPECT_EQ(chart.chart().Data[1].dataeinheit, "dBm(Z)");
    EXPECT_EQ(chart.chart().Data[2].dataeinheit, "µW(Z)");
    const core::TDatentyp& dbm = *instrument.messdata(1, 1);
    const core::TDatentyp& microwatts = *instrument.messdata(2, 1);
    ASSERT_GT(dbm.eintraege, 20u);
    ASSERT_EQ(microwatts.eintraege, dbm.eintraege);
    for (std::uint32_t i = 0; i < dbm.eintraege; ++i) {
        // For example, −10 dBm gives 1000 × 0.1 = 100 µW, and 0 dBm gives 1000 µW. The tolerance
        // of 1 % allows for the rounded digits.
        const double expected = 1000.0 * std::pow(10.0, dbm.yy[i] / 10.0);
        // Both runs read the same bench; their RMS digits are rounded to integers.
        EXPECT_NEAR(microwatts.yy[i], expected, 0.01 * expected) << dbm.xx[i] << " Hz";
    }
}

// A callback host with a short buffer: the German message of the language file, and Start is
// released.
TEST(StartChecks, ShortCallbackBufferSaysSoInTheUsersLanguageAndReleasesStart) {
    // A user language of German, a callback host and 512 frames make up the buffer the start check
    // turns down.
    test::ScopedEnv env;
    env.setUserLanguage("de_DE.UTF-8");
    test::WindowServices services;
    services.audio.asio = true;
    services.audio.bufferFrames = 512;
    // The language file is read from the data directory. It must be set up before the window is
    // built, and applyLanguage runs afterwards, on the finished window.
    settings::Language language({}, QStringLiteral(Z5_DATA_DIR));
    ASSERT_TRUE(shell::setUpLanguage(language, services.instrument.texts));
    shell::MainWindow window(services.services(), true);
    shell::RunControls controls(window, services.runServices());
    shell::applyLanguage(window, language);

    auto* start = window.findChild<QPushButton*>("messen");
    // The headless window writes the message to stderr, so the test captures stderr around the
    // click.
    testing::internal::CaptureStderr();
    start->click();
    const std::string shown = testing::internal::GetCapturedStderr();

    // Both the German text and the size of 512 at the end of a line must be in the message.
    EXPECT_NE(shown.find("JACK-Periode zu kurz"), std::string::npos) << shown;
    EXPECT_NE(shown.find("= 512\n"), std::string::npos) << shown;
    EXPECT_FALSE(start->isChecked());
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(services.instrument.messenbusy);
}

// A preset key fills only the ends that are set, and a lower end of 0 counts as not set.
TEST(MeasurementStation, PresetKeysFillTheFrequencyDisplays) {
    StationRig rig;
    auto& [instrument, mixer, chart, log, station, window] = rig;
    window.findChild<QTabWidget*>("PageControlMode")->setCurrentIndex(1); // "Electrical"
    // Preset 3 holds only an upper end.
    instrument.fx[3] = {0, 5000};
    window.findChild<QToolButton*>("f3")->click();
    EXPECT_EQ(window.fminText(), "20") << "an end that is not set stays";
    EXPECT_EQ(window.fmaxText(), "5000");

    // Holding setfx down, a preset key stores the two displays into that preset instead of loading
    // it, and then releases setfx.
    window.setFminText("100");
    window.setFmaxText("2000");
    auto* store = window.findChild<QToolButton*>("setfx");
    store->click();
    window.findChild<QToolButton*>("f5")->click();
    EXPECT_FALSE(store->isChecked()) << "released after storing";
    EXPECT_EQ(instrument.fx[5].lower, 100);
    EXPECT_EQ(instrument.fx[5].upper, 2000);
}

// pnNeuMess clears every slot of every channel. Afterwards the text and edit buttons are disabled.
TEST(MeasurementStation, ClearAllEmptiesTheStoreAndCompanionsWaitForTheirWindows) {
    ChartedStationRig rig;
    auto& [instrument, mixer, log, chart, station, window] = rig;
    // Off, so the clear runs without a confirmation in the headless test.
    instrument.inidata.MessagesConfirmXYOverwriting = false;
    instrument.messdata(2, 3)->append(100, 1);
    instrument.messdata(5, 1)->append(100, 1);
    // The curves in channel 2 slot 3 and channel 5 slot 1 show that more than one slot is cleared.
    window.findChild<QPushButton*>("pnNeuMess")->click();
    EXPECT_TRUE(instrument.messdata(2, 3)->isEmpty());
    EXPECT_TRUE(instrument.messdata(5, 1)->isEmpty());
    EXPECT_FALSE(window.findChild<QPushButton*>("pnAddxyText")->isEnabled());
    EXPECT_FALSE(window.findChild<QPushButton*>("pnEDIT")->isEnabled());
}

// The chart takes its number of decades from the settings, and storeGeometry writes the number
// back at exit.
TEST(ChartStation, DecadesAndAPositionOffTheDesktopFromTheSettings) {
    for (const int decades : {1, 2, 3, 4}) {
        SCOPED_TRACE(decades);
        core::Instrument instrument;
        instrument.inidata.setupdata.xy_xAchseLogDekaden = decades;
        // A stored position of 100000 is off any attached screen and must be brought back onto the
        // desktop.
        instrument.inidata.xy_left = 100000; // a screen that is no longer attached
        instrument.inidata.xy_top = 100000;
        shell::ChartStation chart(instrument);
        EXPECT_EQ(chart.chart().xAchse.Lines, decades);
        // Back on the desktop (top 1, left in the middle; the platform may add its frame).
        const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
        // Only loose bounds are checked, because the platform may add a frame.
        EXPECT_LT(chart.window().geometry().top(), 50);
        EXPECT_LT(chart.window().geometry().left(), desktop.right());

        // Zeroed so that the value found after storeGeometry can only come from the chart.
        instrument.inidata.setupdata.xy_xAchseLogDekaden = 0;
        chart.storeGeometry();
        EXPECT_EQ(instrument.inidata.setupdata.xy_xAchseLogDekaden, decades) << "kept at exit";
    }
}

// The two view buttons behave as a pair. Pressing one releases the other, and BasisMode follows:
// mi gives 2, ma gives 1.
TEST(MeasurementStation, ViewButtonsShowTheSlotPressed) {
    ChartedStationRig rig;
    auto& [instrument, mixer, log, chart, station, window] = rig;
    auto* ma = window.findChild<QPushButton*>("ma");
    auto* mi = window.findChild<QPushButton*>("mi");
    mi->click();
    EXPECT_TRUE(mi->isChecked());
    EXPECT_FALSE(ma->isChecked());
    EXPECT_EQ(chart.chart().BasisMode, 2);
    ma->click();
    EXPECT_TRUE(ma->isChecked());
    EXPECT_FALSE(mi->isChecked());
    EXPECT_EQ(chart.chart().BasisMode, 1);
}

// The chart's tooltips come from the instrument's texts in the language set before the chart is
// built.
TEST(ChartStation, HintsFollowTheLanguage) {
    for (const bool german : {false, true}) {
        core::Instrument instrument;
        instrument.texts.setGerman(german);
        shell::ChartStation chart(instrument);
        EXPECT_EQ(chart.window().findChild<QToolButton*>("lbChTExt")->toolTip(),
                  german ? "Texteingabe zum aktuellen Kanal" : "Text input for current channel");
    }
}

TEST(ChartStation, EscapeInTheChartWindowAsksTheRunToStop) {
    // The chart window, or the control in it that has the focus, sees ESC; other windows'
    // ESC leaves the run alone.
    core::Instrument instrument;
    // The chart window must be shown, because key clicks go to shown widgets.
    shell::ChartStation chart(instrument);
    chart.window().show();
    QWidget other;
    other.show();
    // Escape in an unrelated top-level widget leaves MessAbruch unset.
    QTest::keyClick(&other, Qt::Key_Escape);
    EXPECT_FALSE(instrument.MessAbruch);

    // Escape in the focused line edit, and in the chart window itself, sets the abort flag.
    auto* field = chart.window().findChild<QLineEdit*>("edyfmax");
    ASSERT_NE(field, nullptr);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(instrument.MessAbruch);
    // Reset so that the next check can only pass through the second Escape.
    instrument.MessAbruch = false;
    QTest::keyClick(&chart.window(), Qt::Key_Escape);
    EXPECT_TRUE(instrument.MessAbruch);
}

// The impedance tab opens in Z. The phase radio button selects PHIE and stores it for the next
// start.
TEST(MeasurementStation, ImpedancePageMeasuresThePhaseAndItsGroupDelay) {
    StationRig rig;
    auto& window = rig.window;
    core::Instrument& in = rig.instrument;
    // Points for the phase measurement and phase setting, kept small for a short run.
    in.panel.TrackBarnpe = 10;
    in.inidata.bPhaseNCount = 1;
    window.findChild<QTabWidget*>("PageControlMode")->setCurrentIndex(2); // "Impedance Z"
    EXPECT_EQ(in.currentMode(), core::kModeZ);

    // Selecting a mode also stores it in the settings' modeindex.
    window.findChild<QRadioButton*>("rbMeasurePhiE")->click();
    EXPECT_EQ(in.currentMode(), core::kModePHIE);
    EXPECT_EQ(in.inidata.modeindex, core::kModePHIE) << "the next start opens with it";
    // One decade, 100 to 1000 Hz, measured in channel 2.
    window.setFminText("100");
    window.setFmaxText("1000");
    window.findChild<QPushButton*>("k2")->click();
    window.findChild<QPushButton*>("messen")->click();
    const core::TDatentyp& phase = *in.messdata(2, 3);
    ASSERT_GE(phase.eintraege, 9u);

    // sbPhiEtg writes the group delay to channel 1 slot 3 with one point fewer than the phase, in
    // unit 16.
    window.findChild<QToolButton*>("sbPhiEtg")->click();
    const core::TDatentyp& delay = *in.messdata(1, 3);
    EXPECT_EQ(delay.eintraege + 1, phase.eintraege);
    EXPECT_EQ(delay.bEinheitIndex, 16);

    // Leaving the page and coming back keeps the choice; "Impedance Z" gives Z back.
    window.findChild<QTabWidget*>("PageControlMode")->setCurrentIndex(1);
    // Leaving the tab and coming back keeps PHIE. Only rbMeasureZ switches back to Z.
    window.findChild<QTabWidget*>("PageControlMode")->setCurrentIndex(2);
    EXPECT_EQ(in.currentMode(), core::kModePHIE);
    window.findChild<QRadioButton*>("rbMeasureZ")->click();
    EXPECT_EQ(in.currentMode(), core::kModeZ);
}

// The impulse page on the bench: Start measures the current channel's impulse response, and
// "Export" puts its gated frequency response into the channel the chart is on.
TEST(MeasurementStation, ImpulsePageMeasuresAndExportsIntoTheChartsChannel) {
    // The impulse run fills channel 2's impulse slot, and the export fills the amplitude slot of
    // the chart's current channel, leaving channel 2's amplitude slot empty.
    StationRig rig;
    auto& window = rig.window;
    core::Instrument& in = rig.instrument;
    // Point setting for the impulse page.
    in.panel.TrackBarwasserp = 10;
    auto* tabs = window.findChild<QTabWidget*>("PageControlMode");
    // The tab is found by its widget's object name, not by an index.
    tabs->setCurrentWidget(window.findChild<QWidget*>("tsIS"));
    ASSERT_EQ(in.currentMode(), core::kModeIS);
    window.findChild<QPushButton*>("k2")->click();
    window.findChild<QPushButton*>("messen")->click();
    // The impulse response is stored in unit 5.
    const core::TDatentyp& impulse = *in.messdata(2, core::kSlotImpulse);
    ASSERT_GE(impulse.eintraege, 250u);
    EXPECT_EQ(impulse.bEinheitIndex, 5) << "% of full scale over ms";

    // The fake chart reports channel 5 as current, which differs from the measured channel 2.
    rig.chart.current = 5;
    window.findChild<QPushButton*>("wasserexport")->click();
    EXPECT_GT(in.messdata(5, core::kSlotAmplitude)->eintraege, 10u);
    EXPECT_TRUE(in.messdata(2, core::kSlotAmplitude)->isEmpty());
    EXPECT_FALSE(in.messenbusy);
}

// A measurement saved, the program "restarted" (a new window and store) and the file loaded
// as the command line does: the same curve, in the chart window, with the file's name.
TEST(MeasurementStation, SavedMeasurementComesBackAfterARestart) {
    // The first rig lives in an inner scope and is destroyed before the second is built, so only
    // the file joins the two.
    QTemporaryDir folder;
    const std::string file = folder.filePath(QStringLiteral("driver.mdt")).toStdString();
    std::vector<std::pair<float, float>> measured;
    {
        // Z is measured into the default channel 1, in slot 2.
        ChartedStationRig rig;
        auto& [instrument, mixer, log, chart, station, window] = rig;
        // The calibrated level for the impedance run, and its point setting.
        instrument.inidata.KALDATA[2].wavvalue = 20000;
        instrument.panel.TrackBarnz = 30;
        window.findChild<QTabWidget*>("PageControlMode")->setCurrentIndex(2); // "Impedance Z"
        window.findChild<QPushButton*>("messen")->click();
        const core::TDatentyp& z = *instrument.messdata(1, 2);
        ASSERT_GT(z.eintraege, 80u);
        // x and y are copied out, because the rig and its curve die at the closing brace.
        for (std::uint32_t i = 0; i < z.eintraege; ++i) {
            measured.emplace_back(z.xx[i], z.yy[i]);
        }
        // A new measurement sets the changed flag, and saving clears it.
        EXPECT_TRUE(instrument.aenderungsflag);
        ASSERT_TRUE(station.controls().measurementFiles().datei_speichern(file));
        EXPECT_FALSE(instrument.aenderungsflag);
    }
    // A fresh rig gives an empty store and a new window, like a new start.
    ChartedStationRig rig;
    auto& [instrument, mixer, log, chart, station, window] = rig;
    // Reading must report Complete. It sets the file name and shows the curve in the chart on slot
    // 2 (BasisMode 2).
    ASSERT_EQ(station.controls().measurementFiles().datei_lesen(file, false),
              files::ReadStatus::Complete);
    const core::TDatentyp& z = *instrument.messdata(1, 2);
    ASSERT_EQ(z.eintraege, measured.size());
    for (std::uint32_t i = 0; i < z.eintraege; ++i) {
        EXPECT_EQ(z.xx[i], measured[i].first);
        // x comes back exact. y is within 0.005, since the file keeps two decimals.
        EXPECT_NEAR(z.yy[i], measured[i].second, 0.005) << "two decimals in the file";
    }
    EXPECT_EQ(instrument.dateiname, file);
    EXPECT_EQ(chart.chart().Data[1].DATAxCount, z.eintraege);
    EXPECT_EQ(chart.chart().BasisMode, 2) << "the impedance slot is shown";
    EXPECT_TRUE(chart.window().isVisible());
}

// The system correction belongs to the points per octave it was measured with: choosing
// another item loads that item's curve, and an item the calibration never measured is said.
TEST(MeasurementStation, AnotherPointsPerOctaveItemLoadsItsSystemCorrection) {
    // System corrections are written for items 0 and 1 as flat −1 dB and −2 dB. Item 2 is never
    // written, so choosing it gives 0 dB and a message.
    QTemporaryDir folder;
    StationRig rig;
    auto& [instrument, mixer, chart, log, station, window] = rig;
    // Corrections are written under this temporary program folder.
    instrument.Pfad[0] = folder.path().toStdString();
    auto curve = core::TDatentyp::allocate(1);
    // The item selected at write time decides which entry the curve is stored under.
    for (const int item : {0, 1}) {
        instrument.panel.trAmplaPo = item;
        // Cleared before each write, so each item's curve has just its two points.
        curve->clear(1);
        curve->append(20.0f, -1.0f - item);
        curve->append(20000.0f, -1.0f - item);
        // The correction is written as the system correction, and ok must be set.
        ASSERT_TRUE(
            station.corrections().writeCorrection(procedures::kCorrectionSystem, *curve, true).ok);
    }
    // The radio buttons of trAmplaPo are its items, in order, and at least three are needed.
    const auto items = window.findChild<QWidget*>("trAmplaPo")->findChildren<QRadioButton*>();
    ASSERT_GE(items.size(), 3);
    const core::TDatentyp& system = *instrument.korrekturdata(procedures::kCorrectionSystem);

    // A click on an item reloads the system correction stored for that item.
    items[1]->click();
    EXPECT_EQ(system.yy[0], -2.0f);
    items[0]->click();
    EXPECT_EQ(system.yy[0], -1.0f);
    items[2]->click();
    EXPECT_EQ(system.yy[0], 0.0f) << "neutral";
    EXPECT_TRUE(infoLine(window).startsWith(QStringLiteral("kal.dat holds no correction")));
}

// The mic import is on the menu and enabled. Import reads a tab-separated frequency and dB table
// into the microphone correction.
TEST(MeasurementStation, TheMicImportIsOnTheSystemMenuAndFeedsTheMicrophoneCorrection) {
    QTemporaryDir program;
    StationRig rig;
    rig.instrument.Pfad[0] = program.path().toStdString();
    QAction* entry = rig.window.findChild<QAction*>(QStringLiteral("importMic"));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isEnabled());
    // Since the dialog is cancelled, no mic_default.tec is written.
    entry->trigger(); // headless: the dialog is cancelled, nothing changes
    EXPECT_FALSE(QFile::exists(program.filePath(QStringLiteral("mic_default.tec"))));

    // Three rows of frequency and dB in the folder.
    const QString table = program.filePath(QStringLiteral("ecm8000.txt"));
    QFile file(table);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("20\t-1.5\n1000\t0\n20000\t2.25\n");
    file.close();
    // A direct call with the file's path, bypassing the dialog, which gives a three-point curve
    // ending at 2.25 dB.
    ASSERT_TRUE(rig.station.micImport().ImportMikKorrektur(table.toStdString()));
    const core::TDatentyp& mic = *rig.instrument.korrekturdata(procedures::kCorrectionMic);
    ASSERT_EQ(mic.eintraege, 3u);
    EXPECT_FLOAT_EQ(mic.yy[2], 2.25f);
}
