#include "shell/TestTone.h"

#include "audio/TestSignal.h"
#include "core/Instrument.h"
#include "core/LogSink.h"
#include "shell/MainWindow.h"
#include "shell/MeasurementStation.h"
#include "shell/StatusBarWidget.h"
#include "support/FakeDevices.h"
#include "support/WindowServices.h"

#include <QPushButton>
#include <QTabWidget>
#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <numbers>
#include <stdexcept>

using namespace z5;

namespace {

constexpr double kRate = 48000.0; // Hz, the interface rate before the user chose one

// The program's wiring on the virtual bench: the adapter in "AE", where input 1 records the
// output itself and input 2 the output through a two-port of gain 1; DC-coupled, noiseless.
struct BenchRig {
    explicit BenchRig(bool callbackPath) {
        instrument.benchSetup.position = audio::bench::AdapterPosition::AE;
        instrument.benchSetup.positionFollowsMode = false;
        station.bench().setSetup(instrument.benchSetup);
        if (callbackPath) {
            instrument.inidata.ActiveAudioInterface.byDriver_type = 0;
            audio::device::CallbackHost& host = station.devices().host();
            host.selectDriver(host.drivers().size() - 1); // the bench's driver comes last
        }
        window.setTestTonePlayer(shell::testSignalOn(station.audio()));
    }
    QPushButton* testToneButton() { return window.findChild<QPushButton*>("sbTestTone"); }

    // The recorded samples [first, first + count) of one input, digits.
    std::vector<double> recorded(bool left, std::size_t first, std::size_t count) {
        audio::PlayRecordEngine& engine = station.audio().engine();
        const std::size_t frameSize = engine.recordFrameSize();
        std::vector<double> samples;
        for (std::size_t i = first; i < first + count; ++i) {
            samples.push_back(engine.GetRecData(static_cast<std::uint32_t>(i * frameSize), left));
        }
        return samples;
    }

    core::Instrument instrument;
    test::RecordingMixer mixer;
    test::FakeChart chart;
    core::DiscardLog log;
    shell::MeasurementStation station{instrument, mixer};
    shell::MainWindow window{{instrument, chart, station.audio()}, true};
};

// Peak amplitude of the component at `hz` (a single-bin DFT over whole periods).
double amplitudeAt(const std::vector<double>& x, double hz) {
    std::complex<double> sum;
    for (std::size_t n = 0; n < x.size(); ++n) {
        sum +=
            x[n] * std::polar(1.0, -2.0 * std::numbers::pi * hz * static_cast<double>(n) / kRate);
    }
    return 2.0 * std::abs(sum) / static_cast<double>(x.size());
}

double rms(const std::vector<double>& x) {
    double sum = 0;
    for (double v : x) {
        sum += v * v;
    }
    return std::sqrt(sum / static_cast<double>(x.size()));
}

// Well inside the tone on either path: past the start, 200 whole periods of 1 kHz at 48 kHz.
constexpr std::size_t kFirst = 1000;
constexpr std::size_t kCount = 9600;

TEST(TestTone, ButtonPlaysOneKilohertzThatArrivesAtBothInputs) {
    for (const bool callbackPath : {false, true}) {
        SCOPED_TRACE(callbackPath ? "callback host" : "exclusive streams");
        BenchRig rig(callbackPath);
        ASSERT_TRUE(rig.testToneButton()->isEnabled());
        rig.testToneButton()->click();

        audio::PlayRecordEngine& engine = rig.station.audio().engine();
        ASSERT_GE(engine.GetRealFrameSizeRec(true), kFirst + kCount);
        for (const bool left : {true, false}) {
            SCOPED_TRACE(left ? "input 1" : "input 2");
            const auto x = rig.recorded(left, kFirst, kCount);
            // 15000 digits out; output and input full scale are both 2 V, the two-port has
            // gain 1: 15000 digits peak in. 16-bit rounding and the converters' filters stay
            // far below 0.5 %.
            EXPECT_NEAR(amplitudeAt(x, 1000.0), 15000.0, 75.0);
            // All of it is the tone: RMS of a sine = peak / sqrt(2).
            EXPECT_NEAR(rms(x), 15000.0 / std::numbers::sqrt2, 50.0);
            EXPECT_LT(amplitudeAt(x, 900.0), 15.0) << "no other frequency";
        }
        EXPECT_FALSE(rig.instrument.messenbusy);
        EXPECT_TRUE(rig.window.findChild<QPushButton*>("messen")->isEnabled());
    }
}

TEST(TestTone, BelowElevenHertzTheOutputsStaySilent) {
    struct Case {
        int hz;
        bool silent;
    };
    const Case cases[] = {{-5, true}, {0, true}, {10, true}, {11, false}, {1000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hz);
        BenchRig rig(false);
        procedures::AudioChain& chain = rig.station.audio();
        chain.applySampleRate(static_cast<int>(kRate), 50);
        chain.setRecordDurationMs(500);
        EXPECT_EQ(shell::testSignalOn(chain)(0, c.hz, 15000, 15000), 0) << "the run still happens";
        const double level = rms(rig.recorded(true, kFirst, kCount));
        if (c.silent) {
            EXPECT_LT(level, 1.0);
        } else {
            // 11 Hz: 0.2 s hold 2.2 periods, so the RMS is only roughly that of the sine.
            EXPECT_GT(level, 15000.0 / std::numbers::sqrt2 * 0.5);
        }
    }
}

// The window's side of the button, with a player that records what it was asked.
class TestToneButton : public ::testing::Test, protected test::WindowServices {
protected:
    QPushButton* button() { return window.findChild<QPushButton*>("sbTestTone"); }
    QPushButton* start() { return window.findChild<QPushButton*>("messen"); }
    QString infoLine() {
        return window.findChild<shell::StatusBarWidget*>("StatusBar2")->panelText(0);
    }

    struct Call {
        int wtype, freq, ampA, ampB;
        bool busy, startEnabled;
        QString shown; // the information line while it plays
    };
    std::vector<Call> calls;
    int result = 0;
    shell::TestTone::Player player = [this](int wtype, int freq, int ampA, int ampB) {
        calls.push_back(
            {wtype, freq, ampA, ampB, instrument.messenbusy, start()->isEnabled(), infoLine()});
        if (result == 99) {
            throw std::runtime_error("device gone");
        }
        return result;
    };
    shell::MainWindow window{services(), true};
    shell::RunControls controls{window, runServices()};
};

TEST_F(TestToneButton, PlaysASineOfOneKilohertzAt15000DigitsAsOneRun) {
    EXPECT_FALSE(button()->isEnabled()) << "nothing to play through yet";
    window.setTestTonePlayer(player);
    ASSERT_TRUE(button()->isEnabled());
    button()->click();

    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].wtype, 0);
    EXPECT_EQ(calls[0].freq, 1000);
    EXPECT_EQ(calls[0].ampA, 15000);
    EXPECT_EQ(calls[0].ampB, 15000);
    EXPECT_TRUE(calls[0].busy) << "no measurement can start while the tone plays";
    EXPECT_FALSE(calls[0].startEnabled);
    EXPECT_EQ(calls[0].shown, QStringLiteral("Test tone: 1 kHz"));
    EXPECT_EQ(audio.appliedRate, 48000);
    EXPECT_EQ(audio.recordDurationMs, shell::TestTone::kDurationMs);
    EXPECT_FALSE(instrument.messenbusy);
    EXPECT_TRUE(start()->isEnabled());
    EXPECT_TRUE(button()->isEnabled());
}

TEST_F(TestToneButton, NotWhileAMeasurementRuns) {
    window.setTestTonePlayer(player);
    bool buttonEnabledDuringRun = true;
    procedures.add(core::kModeAMPLA, [&](const core::ProcedureCall&) {
        buttonEnabledDuringRun = button()->isEnabled();
        button()->click();
        return true;
    });
    start()->click();
    EXPECT_FALSE(buttonEnabledDuringRun);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(button()->isEnabled()) << "usable again after the run";

    instrument.messenbusy = true; // e.g. a modal dialog of a procedure
    shell::TestTone tone(instrument, window, audio, player);
    EXPECT_FALSE(tone.play());
    EXPECT_TRUE(calls.empty());
}

TEST_F(TestToneButton, AFailedRunIsReported) {
    window.setTestTonePlayer(player);
    struct Case {
        int result;
        const char* detail;
    };
    for (const Case& c : {Case{-1, ""}, Case{99, " (device gone)"}}) {
        SCOPED_TRACE(c.result);
        result = c.result;
        button()->click();
        EXPECT_EQ(infoLine(), QStringLiteral("Test tone failed. Check the audio interface.") +
                                  QString::fromLatin1(c.detail));
        EXPECT_FALSE(instrument.messenbusy);
        EXPECT_TRUE(start()->isEnabled());
    }
}

} // namespace
