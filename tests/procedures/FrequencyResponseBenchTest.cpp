// The frequency-response procedures end to end on the virtual bench: generator, engine,
// bench physics, analyses, procedure, curve store; compared with the bench's analytic truth.

#include "audio/device/Mixer.h"
#include "audio/device/bench/BenchModel.h"
#include "audio/device/bench/VirtualBench.h"
#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/NumberFormat.h"
#include "core/ProcedureRegistry.h"
#include "core/RunDriver.h"
#include "procedures/AudioChain.h"
#include "procedures/FrequencyResponse.h"
#include "support/ResponseRig.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <numeric>

using namespace z5;
using namespace z5::audio::bench;
using procedures::FrequencyResponse;
using test::RecordingLog;
using test::ResponseRig;

namespace {

// Converts an amplitude ratio to decibels; the stereo tests' full-scale reference, 20000 / sqrt 2
// / 32767 ≈ 0.4316, gives about -7.30 dB.
double db(double v) {
    return 20.0 * std::log10(v);
}

// A second-order low-pass at 5 kHz in the two-port; tests call it again for the analytic truth, so
// measurement and expectation share the same parameters.
BenchSetup lowPassTwoPort() {
    BenchSetup setup;
    setup.twoPort.lowPassOrder = 2;
    setup.twoPort.lowPassHz = 5000.0;
    return setup;
}

// Electric measurements at a level the 16-bit inputs resolve well: 20000 digits.
void loudElectricLevel(core::Instrument& in) {
    // With the level slider at 0 dB, the output tone peaks at this calibrated 20000 digits; the
    // stereo tests build their expected -7.30 dBFS from the same number.
    in.inidata.KALDATA[1].wavvalue = 20000;
    in.panel.TrackBarlae = 0;
}

} // namespace

TEST(ElectricResponse, GainOfASecondOrderLowPassFollowsTheTruth) {
    ResponseRig rig(lowPassTwoPort());
    loudElectricLevel(rig.in);
    rig.in.panel.cbAmpleEinheit = 2; // dB
    rig.in.panel.TrackBarnae = 10;
    // Runs the electric mode into channel 2, so the curve is read back from messdata(2, 1).
    ASSERT_TRUE(rig.runProcedure(core::kModeAMPLE, 2));

    const core::TDatentyp& curve = *rig.in.messdata(2, 1);
    // 20 .. 80, then 10 points in each decade from its power of ten, up to 19953 Hz.
    ASSERT_EQ(curve.eintraege, 31u);
    EXPECT_EQ(curve.xx[7], 100.0f);
    EXPECT_EQ(curve.xx[30], 19953.0f);
    // The unit index the curve records for the dB choice made by cbAmpleEinheit = 2; the stereo
    // test expects the same index on its second channel.
    EXPECT_EQ(curve.bEinheitIndex, 11);
    for (std::uint32_t k = 0; k < curve.eintraege; ++k) {
        const double truth = db(std::abs(twoPortResponse(lowPassTwoPort().twoPort, curve.xx[k])));
        EXPECT_NEAR(curve.yy[k], truth, 0.05) << curve.xx[k] << " Hz";
    }
    // The curve grew on the chart point by point, from its second point on.
    EXPECT_EQ(rig.chart.grown.size(), curve.eintraege - 1);
    // Each growth event names the channel and slot being extended, here the curve at messdata(2,
    // 1).
    EXPECT_EQ(rig.chart.grown.front(), (std::pair<int, int>{2, 1}));
    EXPECT_EQ(rig.ui.infoLines.back().text, "Ready");
}

// The stepped sine down a second-order Butterworth high-pass at 200 Hz, into its stop band:
// |H| = (f/fc)² / sqrt(1 + (f/fc)^4), -40 dB at 20 Hz.
TEST(ElectricResponse, HighPassStopBandToMinus40dBOnBothDevicePaths) {
    BenchSetup setup;
    setup.twoPort.highPassOrder = 2;
    setup.twoPort.highPassHz = 200.0;
    // Each pass builds a fresh rig, so nothing measured on the stream path carries over into the
    // callback path.
    for (const bool callback : {false, true}) {
        SCOPED_TRACE(callback ? "callback path" : "stream path");
        ResponseRig rig(setup);
        if (callback) {
            rig.useCallbackPath();
        }
        loudElectricLevel(rig.in);
        rig.in.panel.cbAmpleEinheit = 2; // dB
        rig.in.panel.TrackBarnae = 10;
        ASSERT_TRUE(rig.runProcedure(core::kModeAMPLE, 1));
        const core::TDatentyp& curve = *rig.in.messdata(1, 1);
        ASSERT_EQ(curve.eintraege, 31u);
        for (std::uint32_t k = 0; k < curve.eintraege; ++k) {
            // Normalised frequency: at 20 Hz x = 0.1, so x² = 0.01 and the square root is about
            // 1.00005, giving 20 log10(0.01) = -40 dB.
            const double x = curve.xx[k] / 200.0;
            const double truth = db(x * x / std::sqrt(1 + x * x * x * x));
            EXPECT_NEAR(curve.yy[k], truth, 0.05) << curve.xx[k] << " Hz";
        }
        EXPECT_NEAR(curve.yy[0], -40.0, 0.06) << "20 Hz";
    }
}

TEST(ElectricResponse, TwoChannelsEachAgainstFullScale) {
    ResponseRig rig(lowPassTwoPort());
    loudElectricLevel(rig.in);
    // Two-channel mode fills the selected channel and the next one: a run into channel 3 writes
    // channels 3 and 4.
    rig.in.panel.cbAmplEStereoMEss = true;
    rig.in.panel.cbAmpleEinheit = 2;
    rig.in.panel.TrackBarnae = 10;
    // The range comes from the UI's text fields as strings, not from numbers in the instrument.
    rig.ui.fmin = "100";
    rig.ui.fmax = "10000";
    ASSERT_TRUE(rig.runProcedure(core::kModeAMPLE, 3));

    const core::TDatentyp& left = *rig.in.messdata(3, 1);
    const core::TDatentyp& right = *rig.in.messdata(4, 1);
    ASSERT_GT(left.eintraege, 15u);
    ASSERT_EQ(right.eintraege, left.eintraege);
    EXPECT_EQ(right.bEinheitIndex, 11);
    // Input 1 is the output itself, input 2 the two-port's output: RMS = peak / sqrt 2.
    const double outputDbfs = db(20000.0 / std::sqrt(2.0) / 32767.0);
    for (std::uint32_t k = 0; k < left.eintraege; ++k) {
        const double gain = db(std::abs(twoPortResponse(lowPassTwoPort().twoPort, left.xx[k])));
        // Input 1 sees the generator directly, so it stays flat at the full-scale reference; input
        // 2 adds the low-pass gain at each frequency.
        EXPECT_NEAR(left.yy[k], outputDbfs, 0.05) << left.xx[k] << " Hz";
        EXPECT_NEAR(right.yy[k], outputDbfs + gain, 0.05) << right.xx[k] << " Hz";
    }
}

// The correction curve in korrekturdata(5) divides the electric reading; a gain of 0.5 doubles it,
// and 20 log10(2) ≈ +6.02 dB is added to both channels.
TEST(ElectricResponse, TwoChannelsDivideByTheElectricCorrection) {
    struct Case {
        std::vector<std::pair<float, float>> correction; // "ae.dat": Hz, gain
        double shiftDb;
        const char* why;
    };
    const Case cases[] = {
        {{}, 0.0, "no correction curve"},
        {{{10, 0}, {30000, 0}}, 0.0, "the neutral curve of zeros divides by 1"},
        {{{10, 0.5f}, {30000, 0.5f}}, 20 * std::log10(2.0), "half the gain: +6.02 dB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A default bench has no filter, so both inputs read the output level and any shift comes
        // from the correction alone.
        ResponseRig rig(BenchSetup{});
        loudElectricLevel(rig.in);
        rig.in.panel.cbAmplEStereoMEss = true;
        rig.in.panel.TrackBarnae = 10;
        rig.ui.fmin = "200";
        rig.ui.fmax = "2000";
        // The empty case appends nothing, leaving korrekturdata(5) without points.
        for (const auto& [f, gain] : c.correction) {
            rig.in.korrekturdata(5)->append(f, gain);
        }
        ASSERT_TRUE(rig.runProcedure(core::kModeAMPLE, 1));
        const double outputDbfs = db(20000.0 / std::sqrt(2.0) / 32767.0);
        // A two-channel run into channel 1 fills channels 1 and 2, and both must show the same
        // shift.
        for (const int channel : {1, 2}) {
            const core::TDatentyp& curve = *rig.in.messdata(channel, 1);
            ASSERT_GT(curve.eintraege, 5u);
            for (std::uint32_t k = 0; k < curve.eintraege; ++k) {
                EXPECT_NEAR(curve.yy[k], outputDbfs + c.shiftDb, 0.05)
                    << "channel " << channel << " at " << curve.xx[k] << " Hz";
            }
        }
    }
}

TEST(ElectricResponse, LevelLinesAndSignalErrors) {
    struct Case {
        int calibratedLevel; // digits at 0 dB on the slider
        std::string lineStart;
        core::InfoColour colour;
        bool ok;
        int pauseMs; // after an overload
    };
    // A level of 2000 only warns in yellow and still finishes; 32000 overloads, turns the line
    // red, pauses at least 3000 ms and stops; a level of 20 fails on the analysis' minimum and
    // sets the "Lo" flag.
    const Case cases[] = {
        {20000, "Vu=", core::InfoColour::Black, true, 0},
        {2000, "Vu=", core::InfoColour::Yellow, true, 0}, // both inputs below 2500 digits RMS
        {32000, "Signal HIGH, Max:21917 R=", core::InfoColour::Red, false, 3000},
        // The uncalibrated level: input 1 at 14 digits RMS, below the analysis' 30.
        {20, "Vu=", core::InfoColour::Yellow, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.calibratedLevel);
        ResponseRig rig(BenchSetup{});
        rig.in.inidata.KALDATA[1].wavvalue = static_cast<std::uint16_t>(c.calibratedLevel);
        rig.in.panel.TrackBarlae = 0;
        rig.in.panel.TrackBarnae = 10;
        rig.ui.fmin = "1000";
        rig.ui.fmax = "3000";
        EXPECT_EQ(rig.runProcedure(core::kModeAMPLE, 1), c.ok);
        // Skips the closing "Ready" line to reach the level line written during the run.
        const auto line = std::find_if(rig.ui.infoLines.begin(), rig.ui.infoLines.end(),
                                       [](const auto& l) { return l.text != "Ready"; });
        ASSERT_NE(line, rig.ui.infoLines.end());
        // rfind(prefix, 0) == 0 is a starts-with check; the overload line must begin with the peak
        // digits it saw.
        EXPECT_EQ(line->text.rfind(c.lineStart, 0), 0u) << line->text;
        EXPECT_EQ(line->colour, c.colour) << line->text;
        if (c.colour == core::InfoColour::Yellow) {
            EXPECT_NE(line->text.find(". Signal LOW, Min:2500 R="), std::string::npos);
        }
        // Only the overload case waits, so the others need just a non-negative total delay.
        EXPECT_GE(rig.ui.totalDelayMs, c.pauseMs);
        // Only the uncalibrated level of 20 digits sets signalunder; the yellow warning at 2000
        // does not.
        EXPECT_EQ(rig.in.fehler.signalunder, c.calibratedLevel == 20) << "\"Lo\"";
        if (!c.ok) {
            // The failing point is still stored before the run ends, so exactly one point remains.
            EXPECT_EQ(rig.in.messdata(1, 1)->eintraege, 1u) << "the point is kept, the run ends";
            ASSERT_FALSE(rig.log.entries.empty());
            EXPECT_EQ(rig.log.entries.back().first, core::MsgDlgType::Error);
            EXPECT_EQ(rig.log.entries.back().second.rfind(
                          "MESSEN PHASE AE Z: Fehler Signal zu hoch/gering", 0),
                      0u);
        }
    }
}

// The point appended beforehand lets the test show that the refusal left channel 6 untouched.
TEST(ElectricResponse, TwoChannelsRefuseChannelSix) {
    ResponseRig rig(lowPassTwoPort());
    rig.in.panel.cbAmplEStereoMEss = true;
    rig.in.messdata(6, 1)->append(1, 2);
    EXPECT_FALSE(rig.runProcedure(core::kModeAMPLE, 6));
    ASSERT_EQ(rig.ui.messages.size(), 1u);
    EXPECT_EQ(rig.ui.messages[0].text, "Channel 6 not allowed in \"Amplifier Mode\"! Select "
                                       "channel 1,2,3,4 or 5.");
    EXPECT_EQ(rig.in.messdata(6, 1)->eintraege, 1u) << "nothing measured";
}

// Capping the system at 5 kHz stops the electric grid at its last point not above the cap: 1000 ·
// 10^0.6 ≈ 3981 Hz, because the next step, 5012 Hz, exceeds it.
TEST(ElectricResponse, KeepsNoPointAboveTheSystemsUpperFrequency) {
    ResponseRig rig(lowPassTwoPort());
    loudElectricLevel(rig.in);
    rig.in.inidata.dwSystemfmax = 5000;
    rig.in.panel.TrackBarnae = 10;
    ASSERT_TRUE(rig.runProcedure(core::kModeAMPLE, 1));
    const core::TDatentyp& curve = *rig.in.messdata(1, 1);
    ASSERT_GT(curve.eintraege, 1u);
    EXPECT_LE(curve.xx[curve.eintraege - 1], 5000.0f);
    EXPECT_GT(curve.xx[curve.eintraege - 1], 3900.0f);
}

TEST(ElectricResponse, UserStopEndsTheSweepAndIsLogged) {
    ResponseRig rig(lowPassTwoPort());
    loudElectricLevel(rig.in);
    int points = 0;
    // Called while the procedure processes events; once three growth events are on the chart (four
    // points), it requests a stop, and points++ makes sure it fires only once.
    rig.ui.onProcessEvents = [&] {
        if (rig.chart.grown.size() == 3 && points++ == 0) {
            rig.in.chartStopRequest = true;
        }
    };
    EXPECT_FALSE(rig.runProcedure(core::kModeAMPLE, 1));
    // Four points survive: the stop is honoured after the point that produced the third growth
    // event.
    EXPECT_EQ(rig.in.messdata(1, 1)->eintraege, 4u);
    ASSERT_FALSE(rig.log.entries.empty());
    EXPECT_EQ(rig.log.entries.back().second, "MESSEN PHASE AE Z: Abbruch Anwender, Mode=1");
}

namespace {

// A driver in free air behind a 26 dB amplifier, the microphone on axis at 1 m on input 1
// with a 40 dB preamplifier, behind an AC-coupled card.
BenchSetup driverWithMicrophone() {
    // Driver load, 26 dB power amplifier, microphone at 1 m with a 40 dB preamplifier, and a 20 Hz
    // DC block on the card.
    BenchSetup setup;
    setup.load.kind = LoadKind::Driver;
    setup.amplifier.gainDb = 26.0;
    setup.microphone.distance = 1.0;
    setup.microphone.preampGainDb = 40.0;
    setup.converter.dcBlockHz = 20.0;
    return setup;
}

// Band settings handed to parseAmplaSettings when the acoustic rig is built.
constexpr const char* kSteadyBands = "10;1;";

// Runs a whole acoustic measurement into channel 1 in its constructor and keeps the procedure's
// result in ok; the defaults give the 1 m driver, an 8 reference, a 20 kHz system limit and an
// unmuted output.
struct AcousticRun {
    explicit AcousticRun(const BenchSetup& setup = driverWithMicrophone(),
                         std::uint16_t splbezugZ = 8, std::uint32_t systemFmax = 20000,
                         bool leftOutputMuted = false)
        : rig(setup, procedures::parseAmplaSettings(kSteadyBands)) {
        // Ten bands per octave from one recording: the noise repeats, so nothing scatters.
        rig.in.panel.trAmplaPo = 0;
        rig.in.inidata.Ampla.boFastMeas = false;
        // The procedure's microphone gain setting is taken from the bench preamplifier, 40 dB
        // here, so the two always agree.
        rig.in.inidata.siMicVu = static_cast<float>(setup.microphone.preampGainDb);
        rig.in.panel.amplaMute1 = leftOutputMuted;
        // The reference compared in the four-versus-eight test: 10 log10(4/8) ≈ -3.0103 dB.
        rig.in.inidata.Ampla.splbezug_Z = splbezugZ;
        rig.in.inidata.dwSystemfmax = systemFmax;
        // The level slider at -10 dB, where the signal-check cases put the microphone's noise peak
        // near 1800 digits.
        rig.in.panel.ampla_wavpegel = -10;
        ok = rig.runProcedure(core::kModeAMPLA, 1);
    }
    // Channel 1, slot 1: the curve the constructor's run wrote.
    const core::TDatentyp& curve() const { return *rig.in.messdata(1, 1); }

    ResponseRig rig;
    bool ok = false;
};

} // namespace

TEST(AcousticResponse, DriverResponseFollowsTheBench) {
    AcousticRun run;
    ASSERT_TRUE(run.ok);
    const core::TDatentyp& curve = run.curve();
    ASSERT_GT(curve.eintraege, 70u) << "bands 1 + 1/10 apart from 20 Hz to 20 kHz";
    EXPECT_EQ(curve.bEinheitIndex, 1);

    // The shape is what the bench fixes: curve - truth is the same everywhere within 1 dB.
    const BenchSetup acoustic = run.rig.bench.effectiveSetup();
    ASSERT_EQ(acoustic.position, AdapterPosition::Acoustic);
    std::vector<double> difference;
    std::vector<float> at;
    for (std::uint32_t k = 0; k < curve.eintraege; ++k) {
        // Only 100 Hz to 10 kHz is compared; each difference is curve minus truth, so a constant
        // offset such as microphone sensitivity cancels.
        if (curve.xx[k] >= 100.0f && curve.xx[k] <= 10000.0f) {
            ASSERT_TRUE(std::isfinite(curve.yy[k]));
            difference.push_back(curve.yy[k] -
                                 db(std::abs(benchResponse(acoustic, 1, 1, curve.xx[k]))));
            at.push_back(curve.xx[k]);
        }
    }
    // The mean difference is the overall offset; every point must lie within 1 dB of it, so only
    // the shape is tested.
    const double mean =
        std::accumulate(difference.begin(), difference.end(), 0.0) / difference.size();
    for (std::size_t i = 0; i < difference.size(); ++i) {
        EXPECT_NEAR(difference[i], mean, 1.0) << at[i] << " Hz";
    }
    EXPECT_EQ(run.rig.chart.grown.back(), (std::pair<int, int>{1, 1})) << "shown on the chart";
}

TEST(AcousticResponse, FourOhmReferenceLowersTheCurveByThreeDecibels) {
    AcousticRun eight;
    AcousticRun four(driverWithMicrophone(), 4);
    ASSERT_EQ(four.curve().eintraege, eight.curve().eintraege);
    // Every 17th point is enough: the reference changes the level by a constant, not the shape.
    for (std::uint32_t k = 0; k < eight.curve().eintraege; k += 17) {
        EXPECT_NEAR(four.curve().yy[k] - eight.curve().yy[k], -3.0103, 1e-3);
    }
}

TEST(AcousticResponse, SilentMicrophoneInputGivesAFiniteCurve) {
    // Output 1 drives the amplifier; with it muted the microphone hears nothing.
    AcousticRun run(driverWithMicrophone(), 8, 20000, true);
    EXPECT_FALSE(run.ok) << "the level is far below the window";
    EXPECT_TRUE(run.rig.in.fehler.signalunder);
    const core::TDatentyp& curve = run.curve();
    ASSERT_GT(curve.eintraege, 0u);
    for (std::uint32_t k = 0; k < curve.eintraege; ++k) {
        ASSERT_TRUE(std::isfinite(curve.yy[k])) << k;
    }
    // Nothing arrived: every band lies far below any sound a microphone picks up.
    const double top = *std::max_element(curve.yy.begin(), curve.yy.begin() + curve.eintraege);
    EXPECT_LT(top, 0.0);
}

TEST(AcousticResponse, KeepsExactlyOnePointAboveTheSystemsUpperFrequency) {
    // With a 10 kHz system limit, the acoustic run keeps exactly one band above it, unlike the
    // electric run, which keeps none.
    AcousticRun run(driverWithMicrophone(), 8, 10000);
    const core::TDatentyp& curve = run.curve();
    ASSERT_GT(curve.eintraege, 2u);
    EXPECT_GT(curve.xx[curve.eintraege - 1], 10000.0f);
    EXPECT_LE(curve.xx[curve.eintraege - 2], 10000.0f);
}

// "Check" judges the noise as the measurement does: its peak against the level window. So the
// check passes exactly where the measurement runs without a level error (judged by the RMS,
// 425 digits of a first-start noise failed a 500-digit window the measurement passed).
TEST(AcousticResponse, SignalCheckAgreesWithTheMeasurement) {
    struct Case {
        int slider;
        double amplifierDb; // the bench's power amplifier
        // CheckAmplaSignal's return: 1 for a usable level, 0 for too low and -1 for too high,
        // matching the caption.
        int expected;
        const char* caption;
    };
    // The microphone's noise peaks near 1800 digits at -10 dB; 40 dB more amplification clip it.
    const Case cases[] = {
        {-10, 0, 1, "Check"}, {-40, 0, 0, "Signal low"}, {0, 40, -1, "Signal high"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slider);
        BenchSetup setup = driverWithMicrophone();
        // The high case adds 40 dB to the power amplifier so the microphone signal clips.
        setup.amplifier.gainDb += c.amplifierDb;
        ResponseRig rig(setup);
        rig.selectMode(core::kModeAMPLA);
        rig.in.panel.ampla_wavpegel = c.slider;
        rig.in.inidata.Ampla.pnoisemin = 1000;
        // 99 is preset so the test can see the check overwrite it: 0 on pass, negative when low,
        // non-negative when high.
        int deltadb = 99;
        rig.in.inidata.siMicVu = 40;
        EXPECT_EQ(rig.procedures.acoustic().CheckAmplaSignal(deltadb), c.expected);
        EXPECT_EQ(rig.ui.signalCheckCaption, c.caption);
        if (c.expected == 1) {
            EXPECT_EQ(deltadb, 0);
        } else {
            EXPECT_EQ(deltadb < 0, c.expected == 0) << deltadb;
        }
        EXPECT_GT(rig.ui.gaugeDigits, 0);

        // The error flags are reset so that only the measurement's own verdict is compared with
        // the check's.
        rig.in.fehler = {};
        // The result is ignored; only the low and high flags have to agree with the check.
        rig.runProcedure(core::kModeAMPLA, 1);
        EXPECT_EQ(rig.in.fehler.signalunder, c.expected == 0) << "the measurement agrees";
        EXPECT_EQ(rig.in.fehler.signalover, c.expected == -1) << "the measurement agrees";
    }
}

TEST(AcousticResponse, SignalCheckOnADeviceThatRefusesSaysWhy) {
    BenchSetup refused = driverWithMicrophone();
    // A zero full-scale voltage makes the device refuse; the check then returns -1, sets deltadb
    // to 10 and writes a red error line.
    refused.converter.outputFullScaleVolts = 0.0; // nothing the bench can simulate
    ResponseRig rig(refused);
    rig.selectMode(core::kModeAMPLA);
    int deltadb = 0;
    EXPECT_EQ(rig.procedures.acoustic().CheckAmplaSignal(deltadb), -1);
    EXPECT_EQ(deltadb, 10);
    ASSERT_FALSE(rig.ui.infoLines.empty());
    EXPECT_EQ(rig.ui.infoLines.back().text.rfind("Measurement stopped by an error: ", 0), 0u)
        << rig.ui.infoLines.back().text;
    EXPECT_EQ(rig.ui.infoLines.back().colour, core::InfoColour::Red);
}

TEST(ExternalResponse, NewTonesAddSortedPointsAndNearOnesNone) {
    BenchSetup setup;
    setup.external.rmsDigits = 1000.0;
    setup.external.input = 1;
    ResponseRig rig(setup);
    // One tone per search; 1010 Hz lies within 2 % of 1000 Hz; 21 kHz reaches the end.
    const std::vector<double> tones = {1000, 3000, 500, 1010, 8000, 21000};
    std::size_t shown = 0;
    // Retunes the external source to tone i; indices past the list stay on the last tone, 21 kHz.
    const auto tuneTo = [&](std::size_t i) {
        BenchSetup next = rig.bench.setup();
        next.external.frequencyHz = tones[std::min(i, tones.size() - 1)];
        rig.bench.setSetup(next);
    };
    // The first search must already find 1000 Hz, so the source is tuned before the run starts.
    tuneTo(0);
    // Each new "Wait for signal..." line marks another search and moves the source to the next
    // tone; comparing with shown retunes only once per search.
    rig.ui.onProcessEvents = [&] {
        const auto searches = static_cast<std::size_t>(
            std::count_if(rig.ui.infoLines.begin(), rig.ui.infoLines.end(),
                          [](const auto& line) { return line.text == "Wait for signal..."; }));
        if (searches != shown) {
            shown = searches;
            tuneTo(searches);
        }
    };
    ASSERT_TRUE(rig.runProcedure(core::kModeEXTERN, 1));

    const core::TDatentyp& curve = *rig.in.messdata(1, 1);
    // 1010 Hz adds nothing, being within 2 % of 1000 Hz, and the rest are stored sorted by
    // frequency.
    const double expected[] = {500, 1000, 3000, 8000};
    ASSERT_EQ(curve.eintraege, 4u);
    EXPECT_EQ(curve.bEinheitIndex, 11);
    for (std::uint32_t k = 0; k < 4; ++k) {
        // One FFT bin is 48000 / 16384 ≈ 2.93 Hz.
        EXPECT_NEAR(curve.xx[k], expected[k], 48000.0 / 16384) << "one FFT bin";
        // 1000 digits RMS against 32767 full scale is about -30.31 dB.
        EXPECT_NEAR(curve.yy[k], db(1000.0 / 32767.0), 0.05) << "dB re full scale";
    }
    EXPECT_EQ(rig.ui.infoLines.back().text, "Ready");
    // The signal panel alternates while the search runs and turns green for a new point.
    const auto& colours = rig.ui.externalPanelColours;
    // Exactly one green panel state for each of the four new points.
    EXPECT_EQ(std::count(colours.begin(), colours.end(), 0x00FF00u), 4);
    EXPECT_NE(std::find(colours.begin(), colours.end(), 0x808080u), colours.end());
    EXPECT_NE(std::find(colours.begin(), colours.end(), 0x00FFFFu), colours.end());
}

TEST(FrequencyResponseRun, StartMeasuresIntoTheCurrentChannel) {
    struct Case {
        int mode;
        BenchSetup setup;
    };
    const Case cases[] = {{core::kModeAMPLE, lowPassTwoPort()},
                          {core::kModeAMPLA, driverWithMicrophone()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ResponseRig rig(c.setup);
        loudElectricLevel(rig.in);
        rig.in.panel.ampla_wavpegel = -10;
        rig.in.inidata.siMicVu = 40;
        rig.selectMode(c.mode);
        // The driver measures into the current loudspeaker index, 4, instead of a channel given by
        // the test.
        rig.in.mode.lspindex = 4;
        core::RunDriver driver(
            rig.in, rig.registry,
            core::RunDriver::Ports{rig.ui, rig.chart, rig.audio, rig.mixer, rig.log});
        // Marks the start button as held down before MessenStart is called.
        rig.ui.startDown = true;
        driver.MessenStart();
        EXPECT_GT(rig.in.messdata(4, 1)->eintraege, 20u);
        // The busy flag is cleared again once the run ends.
        EXPECT_FALSE(rig.in.messenbusy);
        EXPECT_EQ(rig.chart.shownSlots.back(), 1) << "the pass's slot is shown";
        EXPECT_EQ(rig.in.systemdata.sys_ffta, 48000);
    }
}

TEST(AcousticResponse, LevelOffsetFromVoltageAndDistance) {
    ResponseRig rig(driverWithMicrophone());
    rig.in.panel.micabstand = "1 m";
    // "1 m" is rejected, and the stored 1.41 V stays in the voltage field.
    EXPECT_FALSE(rig.procedures.acoustic().SetUref("2.83"));
    EXPECT_EQ(rig.in.panel.Editvolt, core::formatFixedForUser(1.41, 2))
        << "a fresh session keeps the stored voltage";
    // Clears the messages so that the final check counts only the one raised for "far".
    rig.ui.messages.clear();

    rig.in.panel.micabstand = "0.5";
    // "1.415" is read with two decimals as 1.42 V; 1.42 V at 0.5 m gives +5.990 - 6.021 ≈ -0.031
    // dB.
    ASSERT_TRUE(rig.procedures.acoustic().SetUref("1.415"));
    // 1.42 V at 0.5 m: +5.99 dB for the voltage, -6.02 dB for the distance.
    EXPECT_NEAR(rig.in.inidata.Ampla.ampaoff2, -20 * std::log10(1.42 / 2.83) + db(0.5), 1e-4);
    EXPECT_FLOAT_EQ(rig.in.inidata.Ampla.PNOISE_lsp_uref, 1.42f) << "read with two decimals";

    rig.in.panel.micabstand = "far";
    // An unreadable distance fails, keeps the previous voltage and shows one message with only an
    // Abort button.
    EXPECT_FALSE(rig.procedures.acoustic().SetUref("2.83"));
    EXPECT_FLOAT_EQ(rig.in.inidata.Ampla.PNOISE_lsp_uref, 1.42f) << "the previous voltage stays";
    ASSERT_EQ(rig.ui.messages.size(), 1u);
    EXPECT_EQ(rig.ui.messages[0].text, "\"U Lsp\" or \"Mic distance\" format wrong\nULsp=2.83\n"
                                       "Mic dist. :far\ncheck \"system calibration\" or "
                                       "\"value\" !");
    EXPECT_EQ(rig.ui.messages[0].buttons, core::kButtonAbort);
}
