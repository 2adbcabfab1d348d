// The acoustic frequency response end to end on the virtual bench (generator, engine, bench
// physics, noise analysis, procedure, curve store), against textbook formulas written here: the
// moving-coil driver on an infinite baffle and the magnitude of Butterworth and Linkwitz-Riley
// filters, averaged over each band as power.

#include "audio/device/bench/BenchSetup.h"
#include "core/Modes.h"
#include "procedures/AmplaSettings.h"
#include "support/ResponseRig.h"
#include "support/TextbookDriver.h"

#include <cmath>
#include <complex>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <string>

using namespace z5;
using namespace z5::audio::bench;
using test::ResponseRig;

namespace {

using test::bandMeanDb;
using test::pressurePerVolt;
constexpr double kReferencePressure = 2e-5; // Pa

// |H|^2 of an n-th order Butterworth low-pass at x = f / fc.
double butterworthPower(int order, double x) {
    return 1.0 / (1.0 + std::pow(x, 2 * order));
}

struct Filter {
    const char* name;
    CrossoverFilter setup;
    std::function<double(double)> power; // |H(f)|^2, written from the textbook
};

const double kCorner = 2000.0;
const Filter kFilters[] = {
    {"2nd-order Butterworth low-pass",
     {2, kCorner, false, false},
     [](double f) { return butterworthPower(2, f / kCorner); }},
    {"4th-order Linkwitz-Riley low-pass",
     {4, kCorner, false, true},
     [](double f) { return std::pow(butterworthPower(2, f / kCorner), 2); }},
    {"4th-order Linkwitz-Riley high-pass",
     {4, kCorner, true, true},
     [](double f) { return std::pow(butterworthPower(2, kCorner / f), 2); }},
    {"8th-order Butterworth low-pass",
     {8, kCorner, false, false},
     [](double f) { return butterworthPower(8, f / kCorner); }},
};

// A driver without voice-coil inductance (flat above its resonance) behind a 26 dB amplifier,
// the microphone on axis at 1 m with a 40 dB preamplifier on input 1; a DC-coupled card.
BenchSetup acousticBench(const CrossoverFilter& crossover = {}, double amplifierDb = 26.0,
                         double leHenry = 0.0) {
    BenchSetup setup;
    setup.load.kind = LoadKind::Driver;
    setup.load.driver.Le = leHenry;
    setup.crossover = crossover;
    setup.amplifier.gainDb = amplifierDb;
    setup.microphone.distance = 1.0;
    setup.microphone.preampGainDb = 40.0;
    return setup;
}

// The calibrated chain as the calibration leaves it: volts per digit of both converters (the
// output's as a voltmeter reads a tone, RMS per digit of amplitude), the microphone's
// sensitivity and preamplifier, the power amplifier's gain; 1.41 V at 1 m.
void calibrate(core::Instrument& in, const BenchSetup& setup) {
    in.inidata.mv_digit = static_cast<float>(setup.converter.inputFullScaleVolts * 1000 / 32767);
    in.inidata.OUT_mv_Digit = static_cast<float>(setup.converter.outputFullScaleVolts * 1000 /
                                                 32767 / std::numbers::sqrt2);
    in.inidata.siMicEmV = static_cast<float>(setup.microphone.sensitivityMvPerPa);
    in.inidata.siMicVu = static_cast<float>(setup.microphone.preampGainDb);
    in.inidata.vu_power_ampl = static_cast<float>(std::pow(10.0, setup.amplifier.gainDb / 20));
    in.panel.Editvolt = "1.41";
    in.panel.micabstand = "1.0";
    in.inidata.Ampla.boFastMeas = true;
    in.inidata.dwSystemfmax = 20000;
}

enum class Path { Streams, CallbackHost };

// One acoustic run at points-per-octave item `item` of the shipped list, the output slider
// lowered as far as the amplifier's gain exceeds 26 dB (the microphone level stays the same).
struct AcousticRun {
    AcousticRun(const BenchSetup& setup, int item, Path path = Path::Streams)
        : rig(setup, procedures::defaultAmplaSettings()) {
        if (path == Path::CallbackHost) {
            rig.useCallbackPath();
        }
        calibrate(rig.in, setup);
        rig.in.panel.trAmplaPo = item;
        rig.in.panel.ampla_wavpegel =
            static_cast<int>(std::lround(std::min(0.0, -10.0 - (setup.amplifier.gainDb - 26))));
        ok = rig.runProcedure(core::kModeAMPLA, 1);
    }
    const core::TDatentyp& curve() const { return *rig.in.messdata(1, 1); }
    double Q() { return rig.procedures.acoustic().noiseFilter().Q; }

    ResponseRig rig;
    bool ok = false;
};

// SPL (dB re 20 uPa) of the driver at 1.41 V and 1 m, as the band around fm reads it, with
// `filter` (|H|^2) in front of the amplifier.
double textbookBandSpl(const DriverParameters& driver, const std::function<double(double)>& filter,
                       double fm, double Q) {
    const auto power = [&](double f) {
        const double p = pressurePerVolt(driver, f, 1.0) * 1.41 / kReferencePressure;
        return p * p * filter(f);
    };
    return bandMeanDb(power, fm, Q);
}

const auto kNoFilter = [](double) { return 1.0; };

} // namespace

// The points-per-octave items of the shipped list: bands per octave (x2) and recordings.
class AcousticSlopes : public testing::TestWithParam<std::tuple<int, Path>> {};

TEST_P(AcousticSlopes, EveryBandReadsTheFiltersBandPowerDownToMinus50dB) {
    const auto [item, path] = GetParam();
    for (const Filter& filter : kFilters) {
        SCOPED_TRACE(filter.name);
        const BenchSetup setup = acousticBench(filter.setup);
        AcousticRun run(setup, item, path);
        ASSERT_TRUE(run.ok);
        const core::TDatentyp& curve = run.curve();
        ASSERT_GT(curve.eintraege, 10u);
        double passBand = -1e9;
        for (std::uint32_t k = 0; k < curve.eintraege; ++k) {
            passBand = std::max(
                passBand, textbookBandSpl(setup.load.driver, filter.power, curve.xx[k], run.Q()));
        }
        int compared = 0;
        for (std::uint32_t k = 0; k < curve.eintraege && curve.xx[k] <= 20000.0f; ++k) {
            const double expected =
                textbookBandSpl(setup.load.driver, filter.power, curve.xx[k], run.Q());
            if (expected < passBand - 50.0) {
                continue;
            }
            ++compared;
            EXPECT_NEAR(curve.yy[k], expected, 0.5)
                << curve.xx[k] << " Hz, " << expected - passBand << " dB below the pass band";
        }
        EXPECT_GT(compared, 5);
    }
}

INSTANTIATE_TEST_SUITE_P(ItemsAndPaths, AcousticSlopes,
                         testing::Combine(testing::Range(0, 6),
                                          testing::Values(Path::Streams, Path::CallbackHost)),
                         [](const testing::TestParamInfo<std::tuple<int, Path>>& info) {
                             return "item" + std::to_string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) == Path::Streams ? "Streams"
                                                                              : "CallbackHost");
                         });

TEST(AcousticResponse, AFlatSystemIsFlatIn20HzTo20kHzInOneRun) {
    // The adapter left in its electric position: the "microphone" input 2 hears the output
    // through a flat two-port.
    BenchSetup setup;
    setup.position = AdapterPosition::AE;
    setup.positionFollowsMode = false;
    for (const int item : {0, 5}) {
        SCOPED_TRACE(item);
        ResponseRig rig(setup);
        rig.in.inidata.boAkustikKanalLinks = false;
        rig.in.inidata.Ampla.boFastMeas = true;
        rig.in.panel.trAmplaPo = item;
        rig.in.panel.ampla_wavpegel = -10;
        ASSERT_TRUE(rig.runProcedure(core::kModeAMPLA, 1));
        const core::TDatentyp& curve = *rig.in.messdata(1, 1);
        ASSERT_GT(curve.eintraege, 10u);
        const float reference = curve.yy[0];
        for (std::uint32_t k = 0; k < curve.eintraege && curve.xx[k] <= 20000.0f; ++k) {
            EXPECT_NEAR(curve.yy[k], reference, 0.2) << curve.xx[k] << " Hz";
        }
    }
}

TEST(AcousticResponse, DriverWithVoiceCoilInductanceFollowsTheTextbook) {
    // Le = 0.5 mH against Re = 6 Ohm: the response falls from about 2 kHz on.
    const BenchSetup setup = acousticBench({}, 26.0, 0.0005);
    for (const int item : {0, 2}) {
        SCOPED_TRACE(item);
        AcousticRun run(setup, item);
        ASSERT_TRUE(run.ok);
        const core::TDatentyp& curve = run.curve();
        for (std::uint32_t k = 0; k < curve.eintraege && curve.xx[k] <= 20000.0f; ++k) {
            if (curve.xx[k] >= 100.0f) {
                EXPECT_NEAR(curve.yy[k],
                            textbookBandSpl(setup.load.driver, kNoFilter, curve.xx[k], run.Q()),
                            0.3)
                    << curve.xx[k] << " Hz";
            }
        }
    }
}

TEST(AcousticResponse, LevelReadsTheStatedVoltageWhateverTheAmplifierGain) {
    // The bench's driver: 90.1 dB at 1 W (Re) and 1 m; at 1.41 V about 85 dB at 1 kHz.
    for (const double gain : {6.0, 26.0, 40.0}) {
        SCOPED_TRACE(gain);
        const BenchSetup setup = acousticBench({}, gain, 0.0005);
        AcousticRun run(setup, 1);
        ASSERT_TRUE(run.ok);
        const core::TDatentyp& curve = run.curve();
        std::uint32_t at1k = 0;
        for (std::uint32_t k = 0; k < curve.eintraege; ++k) {
            if (std::abs(std::log(curve.xx[k] / 1000.0)) <
                std::abs(std::log(curve.xx[at1k] / 1000.0))) {
                at1k = k;
            }
        }
        const double expected =
            textbookBandSpl(setup.load.driver, kNoFilter, curve.xx[at1k], run.Q());
        EXPECT_NEAR(expected, 85.0, 1.0) << "the textbook itself";
        EXPECT_NEAR(curve.yy[at1k], expected, 0.5) << curve.xx[at1k] << " Hz";
    }
}

TEST(AcousticResponse, EscEndsTheRunAndKeepsThePreviousCurve) {
    ResponseRig rig(acousticBench());
    calibrate(rig.in, acousticBench());
    rig.in.panel.trAmplaPo = 5; // 30 bands, 5 recordings
    rig.in.inidata.Ampla.boFastMeas = false;
    core::TDatentyp& curve = *rig.in.messdata(1, 1);
    curve.eintraege = 2;
    curve.xx[0] = 100.0f;
    curve.xx[1] = 200.0f;
    int pumps = 0;
    rig.ui.onProcessEvents = [&] {
        if (++pumps == 3) {
            rig.in.MessAbruch = true; // ESC while the first recording runs
        }
    };
    EXPECT_FALSE(rig.runProcedure(core::kModeAMPLA, 1));
    EXPECT_EQ(curve.eintraege, 2u) << "the stopped run leaves the stored curve";
    EXPECT_FLOAT_EQ(curve.xx[1], 200.0f);
    EXPECT_LE(rig.ui.progress, 20) << "no second of the five recordings";
}
