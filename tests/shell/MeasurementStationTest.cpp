#include "shell/MeasurementStation.h"

#include "core/Instrument.h"
#include "core/LogSink.h"
#include "procedures/AmplaSettings.h"
#include "shell/MainWindow.h"
#include "support/FakeDevices.h"

#include <QPushButton>
#include <QTabWidget>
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
