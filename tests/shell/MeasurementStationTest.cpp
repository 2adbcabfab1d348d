#include "shell/MeasurementStation.h"

#include "core/Instrument.h"
#include "core/LogSink.h"
#include "procedures/AmplaSettings.h"
#include "shell/ChartStation.h"
#include "shell/MainWindow.h"
#include "support/FakeDevices.h"

#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace z5;

namespace {

// The program's wiring: the window over a station on the virtual bench.
struct StationRig {
    StationRig() {
        // The bench as the program's settings set it up.
        instrument.benchSetup.amplifier.gainDb = 26.0;
        instrument.benchSetup.microphone.preampGainDb = 24.0;
        instrument.benchSetup.converter.dcBlockHz = 20.0;
        station.bench().setSetup(instrument.benchSetup);
        instrument.inidata.MessagesConfirmXYOverwriting = false;
        station.connect(window, chart, log, procedures::defaultAmplaSettings());
    }

    core::Instrument instrument;
    test::RecordingMixer mixer;
    test::FakeChart chart;
    core::DiscardLog log;
    shell::MeasurementStation station{instrument, mixer};
    shell::MainWindow window{{instrument, station.procedures(), chart, station.audio(), mixer, log},
                             true};
};

// The same wiring with the program's own chart.
struct ChartedStationRig {
    ChartedStationRig() {
        window.attachChart(&chart.transfer());
        station.connect(window, chart.transfer(), log, procedures::defaultAmplaSettings());
    }

    core::Instrument instrument;
    test::RecordingMixer mixer;
    core::DiscardLog log;
    shell::ChartStation chart{instrument};
    shell::MeasurementStation station{instrument, mixer};
    shell::MainWindow window{
        {instrument, station.procedures(), chart.transfer(), station.audio(), mixer, log}, true};
};

} // namespace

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

        const core::TDatentyp& curve = *rig.instrument.messdata(c.channel, 1);
        EXPECT_GT(curve.eintraege, 20u);
        EXPECT_FALSE(rig.instrument.messenbusy);
        EXPECT_FALSE(rig.chart.grown.empty()) << "the curve went to the chart";
    }
}

TEST(MeasurementStation, MeasuredCurveAppearsOnTheChart) {
    ChartedStationRig rig;
    auto& [instrument, mixer, log, chart, station, window] = rig;
    instrument.inidata.KALDATA[1].wavvalue = 20000;
    instrument.panel.TrackBarlae = 0;
    instrument.panel.TrackBarnae = 10;

    window.findChild<QTabWidget*>("PageControlMode")->setCurrentIndex(1); // "Electrical"
    window.findChild<QPushButton*>("k3")->click();
    window.findChild<QPushButton*>("messen")->click();

    const core::TDatentyp& curve = *instrument.messdata(3, 1);
    ASSERT_GT(curve.eintraege, 20u);
    const charts::tdata& shown = chart.chart().Data[3];
    ASSERT_EQ(shown.DATAxCount, curve.eintraege);
    EXPECT_EQ(shown.DATAx[5], curve.xx[5]);
    EXPECT_EQ(shown.DATAy[5], curve.yy[5]);
    EXPECT_TRUE(shown.DATAVISIBLE);
    EXPECT_TRUE(chart.window().isVisible());

    // The curve is drawn in its channel's colour.
    const QImage picture = chart.window().picture();
    const QRgb colour =
        qRgb(instrument.channelColours[3] & 0xFF, (instrument.channelColours[3] >> 8) & 0xFF,
             (instrument.channelColours[3] >> 16) & 0xFF);
    int pixels = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            pixels += (picture.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
        }
    }
    EXPECT_GT(pixels, 100);
}

TEST(MeasurementStation, PresetKeysFillTheFrequencyDisplays) {
    StationRig rig;
    auto& [instrument, mixer, chart, log, station, window] = rig;
    window.findChild<QTabWidget*>("PageControlMode")->setCurrentIndex(1); // "Electrical"
    instrument.fx[3] = {0, 5000};
    window.findChild<QToolButton*>("f3")->click();
    EXPECT_EQ(window.fminText(), "20") << "an end that is not set stays";
    EXPECT_EQ(window.fmaxText(), "5000");

    window.setFminText("100");
    window.setFmaxText("2000");
    auto* store = window.findChild<QToolButton*>("setfx");
    store->click();
    window.findChild<QToolButton*>("f5")->click();
    EXPECT_FALSE(store->isChecked()) << "released after storing";
    EXPECT_EQ(instrument.fx[5].lower, 100);
    EXPECT_EQ(instrument.fx[5].upper, 2000);
}

TEST(MeasurementStation, ClearAllEmptiesTheStoreAndCompanionsWaitForTheirWindows) {
    ChartedStationRig rig;
    auto& [instrument, mixer, log, chart, station, window] = rig;
    instrument.inidata.MessagesConfirmXYOverwriting = false;
    instrument.messdata(2, 3)->append(100, 1);
    instrument.messdata(5, 1)->append(100, 1);
    window.findChild<QPushButton*>("pnNeuMess")->click();
    EXPECT_TRUE(instrument.messdata(2, 3)->isEmpty());
    EXPECT_TRUE(instrument.messdata(5, 1)->isEmpty());
    EXPECT_FALSE(window.findChild<QPushButton*>("pnAddxyText")->isEnabled());
    EXPECT_FALSE(window.findChild<QPushButton*>("pnEDIT")->isEnabled());
}

TEST(ChartStation, DecadesAndAPositionOffTheDesktopFromTheSettings) {
    for (const int decades : {1, 2, 3, 4}) {
        SCOPED_TRACE(decades);
        core::Instrument instrument;
        instrument.inidata.setupdata.xy_xAchseLogDekaden = decades;
        instrument.inidata.xy_left = 100000; // a screen that is no longer attached
        instrument.inidata.xy_top = 100000;
        shell::ChartStation chart(instrument);
        EXPECT_EQ(chart.chart().xAchse.Lines, decades);
        // Back on the desktop (top 1, left in the middle; the platform may add its frame).
        const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
        EXPECT_LT(chart.window().geometry().top(), 50);
        EXPECT_LT(chart.window().geometry().left(), desktop.right());

        instrument.inidata.setupdata.xy_xAchseLogDekaden = 0;
        chart.storeGeometry();
        EXPECT_EQ(instrument.inidata.setupdata.xy_xAchseLogDekaden, decades) << "kept at exit";
    }
}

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
    shell::ChartStation chart(instrument);
    chart.window().show();
    QWidget other;
    other.show();
    QTest::keyClick(&other, Qt::Key_Escape);
    EXPECT_FALSE(instrument.MessAbruch);

    auto* field = chart.window().findChild<QLineEdit*>("edyfmax");
    ASSERT_NE(field, nullptr);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(instrument.MessAbruch);
    instrument.MessAbruch = false;
    QTest::keyClick(&chart.window(), Qt::Key_Escape);
    EXPECT_TRUE(instrument.MessAbruch);
}
