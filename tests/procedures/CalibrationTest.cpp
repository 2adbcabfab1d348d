// The calibration on the virtual bench: the correction files it writes, what they make of
// later measurements (against textbook values written here), the loader's neutral curves and
// messages, and what a failed calibration leaves behind.

#include "procedures/Calibration.h"

#include "files/MeasurementFileIo.h"
#include "procedures/CalibrationWalk.h"
#include "procedures/Corrections.h"
#include "procedures/ElectricPhase.h"
#include "procedures/FrequencyResponse.h"
#include "procedures/ImpedanceResponse.h"
#include "settings/Regis.h"
#include "settings/Registry32.h"
#include "support/BenchRig.h"

#include <QTemporaryDir>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace z5;
using namespace z5::audio::bench;
using procedures::CalibrationSetup;

namespace {

// Three bands per octave averaged over ten recordings of 2 s: the band levels scatter by
// 4.34 dB / sqrt(bandwidth x time x recordings), 0.1 dB at 150 Hz.
constexpr const char* kBands = "3;10;";

Load resistor(double ohms) {
    Load load;
    load.rlc = {false, ohms, 0.0, 0.0};
    return load;
}

// The card's own response on every input: AC coupling (first-order high-pass at 20 Hz), a
// first-order roll-off at 15 kHz and a tilt of 0.5 dB over the three decades of the band.
constexpr double kCouplingHz = 20.0;
constexpr double kRollOffHz = 15000.0;
constexpr double kTiltDbPerDecade = 0.5 / 3.0;

double cardResponseDb(double f) {
    const double highPass = f / std::hypot(f, kCouplingHz);
    const double lowPass = 1.0 / std::hypot(1.0, f / kRollOffHz);
    return 20.0 * std::log10(highPass * lowPass) + kTiltDbPerDecade * std::log10(f / 1000.0);
}

// The card above; the adapter follows the mode; loads the calibration asks for are put on the
// sockets as a user would.
struct CalibrationRig : test::BenchRig {
    explicit CalibrationRig(const BenchSetup& benchSetup = setup())
        : test::BenchRig(benchSetup), folder(dir.path().toStdString()) {
        in.Pfad[0] = folder;
        in.inidata.ActiveAudioInterface.iSamplerate = 48000;
        in.inidata.dwSystemfmax = 24000; // half the rate, as the system start sets it
        in.inidata.MessagesConfirmXYOverwriting = false;
        in.inidata.Ampla.boFastMeas = false;
        in.panel.trAmplaPo = 0;
        // The noise window of a loop without gain: the pink noise reaches about 430 digits RMS
        // at the highest level.
        in.inidata.Ampla.pnoisemin = 100;
        in.inidata.Ampla.pnoisemax = 400;
        audio.generator().noise_memory_init(0, 48000);
    }
    static BenchSetup setup() {
        BenchSetup s;
        s.converter.dcBlockHz = kCouplingHz;
        s.converter.rollOffHz = kRollOffHz;
        s.converter.tiltDbPerDecade = kTiltDbPerDecade;
        // A device under test on the electric sockets that the calibration must not take for
        // the card: a second-order low-pass at 2 kHz.
        s.twoPort.lowPassOrder = 2;
        s.twoPort.lowPassHz = 2000.0;
        s.load = resistor(1e7); // open sockets
        return s;
    }
    void put(const Load& load) {
        BenchSetup s = bench.setup();
        s.load = load;
        bench.setSetup(s);
    }
    void arrange(CalibrationSetup step) {
        arranged.push_back(step);
        if (step == CalibrationSetup::TestResistor) {
            put(resistor(in.inidata.Rtest));
        } else if (step == CalibrationSetup::Open) {
            put(resistor(1e7));
        }
    }
    std::string file(const char* name) const { return folder + "/" + name; }

    QTemporaryDir dir;
    std::string folder;
    procedures::FrequencyResponse frequency{context(), procedures::parseAmplaSettings(kBands)};
    procedures::ImpedanceResponse impedance{context()};
    procedures::ElectricPhase phase{context()};
    procedures::Corrections corrections{in, ui, log};
    procedures::Calibration calibration{{context(), corrections, frequency.acoustic(),
                                         frequency.electric(), impedance, phase,
                                         frequency.amplaSettings()}};
    procedures::CalibrationWalk walk = [this] {
        procedures::CalibrationWalk w{context(), calibration,
                                      [this](CalibrationSetup step) { arrange(step); }};
        // A voltmeter on the bench's output: RMS of the tone from its full scale.
        w.setVoltmeter([this](std::uint16_t amplitude) {
            return std::optional<double>(amplitude / std::sqrt(2.0) *
                                         bench.setup().converter.outputFullScaleVolts / 32767.0 *
                                         1000.0);
        });
        return w;
    }();
    std::vector<CalibrationSetup> arranged;
};

std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(Calibration, TheWalkCalibratesTheChainAndLaterMeasurementsReadTrue) {
    CalibrationRig rig;
    rig.in.messdata(3, 1)->append(100.0f, 1.0f); // the user's curve: asked about, then cleared
    ASSERT_TRUE(rig.walk.run()) << (rig.ui.messages.empty() ? "" : rig.ui.messages.back().text);
    EXPECT_EQ(rig.in.inidata.calflag, 0);
    EXPECT_FALSE(rig.in.messenbusy);
    EXPECT_EQ(rig.ui.messages.front().text, "The calibration clears all measurements. Continue?");
    EXPECT_EQ(rig.ui.messages.back().text, "System calibration finished.");
    EXPECT_EQ(rig.arranged.back(), CalibrationSetup::Finished);
    for (const char* name : {"kal.dat", "z.dat", "ae.dat", "phi_e.dat"}) {
        EXPECT_TRUE(std::filesystem::exists(rig.file(name))) << name;
    }
    // Volts per digit as a voltmeter on the output gives them: the input's 2 V peak at full
    // scale (0.0610 mV per digit, as the card passes 100 Hz), the output's 4 V peak as RMS per
    // digit of amplitude.
    const BenchSetup bench = rig.bench.setup();
    const double inputMv = bench.converter.inputFullScaleVolts * 1000 / 32767 /
                           std::pow(10.0, cardResponseDb(100.0) / 20.0);
    EXPECT_NEAR(rig.in.inidata.mv_digit, inputMv, 0.002 * inputMv) << "0.02 dB";
    EXPECT_NEAR(rig.in.inidata.OUT_mv_Digit,
                bench.converter.outputFullScaleVolts * 1000 / 32767 / std::sqrt(2.0), 1e-6);

    // Levels inside the reference window, below the overload threshold.
    for (const int mode : {1, 2}) {
        const core::TSignal& level = rig.in.inidata.KALDATA[static_cast<std::size_t>(mode)];
        EXPECT_GT(level.ueff, rig.in.inidata.wavemin) << mode;
        EXPECT_LT(level.ueff, procedures::kCalibratedLevelMax) << mode;
    }

    // "kal.dat": the card's response, 0 dB on average over 100 Hz..1 kHz (-3.0 dB at 20 Hz from
    // the coupling, -3.0 dB at 15 kHz from the roll-off, the tilt on top).
    const core::TDatentyp& system = *rig.in.korrekturdata(procedures::kCorrectionSystem);
    ASSERT_GT(system.eintraege, 20u);
    double reference = 0.0;
    int inBand = 0;
    for (std::uint32_t i = 0; i < system.eintraege; ++i) {
        if (system.xx[i] >= 100.0f && system.xx[i] <= 1000.0f) {
            reference += cardResponseDb(system.xx[i]);
            ++inBand;
        }
    }
    ASSERT_GT(inBand, 5);
    reference /= inBand;
    for (std::uint32_t i = 0; i < system.eintraege; ++i) {
        const double f = system.xx[i];
        EXPECT_NEAR(system.yy[i], cardResponseDb(f) - reference, f < 100.0 ? 1.0 : 0.4)
            << f << " Hz";
    }

    // A 10 Ohm resistor reads 10 Ohm within 0.2 % everywhere.
    rig.put(resistor(10.0));
    rig.in.mode.Index = std::to_string(core::kModeZ);
    rig.audio.announceMode(core::kModeZ, false);
    ASSERT_TRUE(rig.impedance.sweep(2, {20, 20000, 10}));
    const core::TDatentyp& z = *rig.in.messdata(2, 2);
    ASSERT_GT(z.eintraege, 25u);
    for (std::uint32_t i = 0; i < z.eintraege; ++i) {
        EXPECT_NEAR(z.yy[i], 10.0, 0.02) << z.xx[i] << " Hz";
    }
    // The electric phase across a resistor (behind the series resistor: a divider without
    // phase) reads 0 degrees within 0.5.
    rig.audio.announceMode(core::kModeZ, false);
    ASSERT_TRUE(rig.phase.sweep(3, {20, 20000, 10}));
    const core::TDatentyp& phi = *rig.in.messdata(3, 3);
    ASSERT_GT(phi.eintraege, 25u);
    for (std::uint32_t i = 0; i < phi.eintraege; ++i) {
        EXPECT_NEAR(phi.yy[i], 0.0, 0.5) << phi.xx[i] << " Hz";
    }
}

// On-axis sound pressure of a driver in an infinite baffle, per volt at its terminals, at 1 m
// (magnitude; the constants ρ0 / 2π do not matter for a shape). From the small-signal
// parameters: Cms = 1 / (ws² Mms), Rms = ws Mms / Qms, Bl² = ws Mms Re / Qes; the mechanical
// impedance Zm = Rms + jwMms + 1/(jwCms), the electric Ze = Re + jwLe + Bl²/Zm, the cone
// velocity v = Bl I / Zm with I = U / Ze, and the pressure ∝ jw Sd v.
double drivenPressure(const DriverParameters& d, double f) {
    using C = std::complex<double>;
    const double ws = 2.0 * M_PI * d.fs;
    const double w = 2.0 * M_PI * f;
    const double Cms = 1.0 / (ws * ws * d.Mms);
    const double Rms = ws * d.Mms / d.Qms;
    const double Bl = std::sqrt(ws * d.Mms * d.Re / d.Qes);
    const C Zm = Rms + C(0.0, w * d.Mms) + 1.0 / C(0.0, w * Cms);
    const C Ze = d.Re + C(0.0, w * d.Le) + Bl * Bl / Zm;
    const C v = Bl / Ze / Zm;
    return std::abs(C(0.0, w * d.Sd) * v);
}

// A measurement microphone with a presence rise: a first-order shelf of +4 dB above 5 kHz,
// |(1 + jf/f1) / (1 + jf/(g f1))| with g = 10^(4/20).
double microphoneDb(double f) {
    const double g = std::pow(10.0, 4.0 / 20.0);
    const double x = f / 5000.0;
    return 20.0 * std::log10(std::hypot(1.0, x) / std::hypot(1.0, x / g));
}

// The chain calibrated (the card's response into "kal.dat", the microphone's table imported):
// the acoustic response of a driver is the driver's own, whatever the card and the microphone
// add.
TEST(Calibration, AcousticResponseOfADriverIsTheDriversOwnAfterCalibration) {
    CalibrationRig rig;
    ASSERT_TRUE(rig.calibration.Kal_Ampla(0));

    // The microphone's calibration table, as its maker supplies it, loaded as the correction.
    auto table = core::TDatentyp::allocate(1);
    for (double f = 10.0; f < 30000.0; f *= std::pow(2.0, 1.0 / 12.0)) {
        table->append(static_cast<float>(f), static_cast<float>(microphoneDb(f)));
    }
    ASSERT_TRUE(rig.corrections.writeCorrection(procedures::kCorrectionMic, *table).ok);
    ASSERT_TRUE(rig.corrections.LadeKorrektur(procedures::kCorrectionMic));

    BenchSetup s = rig.bench.setup();
    s.load.kind = LoadKind::Driver;
    // A voice coil of little inductance: the band analysis reads a steep slope high (the skirts
    // of its band-passes), which is not what this test is about.
    s.load.driver.Le = 0.00005;
    s.amplifier.gainDb = 26.0;
    s.microphone.preampGainDb = 40.0;
    s.microphone.shelfHz = 5000.0;
    s.microphone.shelfDb = 4.0;
    rig.bench.setSetup(s);
    rig.in.inidata.siMicVu = 40.0f;
    rig.in.panel.ampla_wavpegel = -10;
    rig.in.panel.amplamik = true; // "Mic." down
    rig.audio.announceMode(core::kModeAMPLA, false);
    ASSERT_TRUE(rig.frequency.acoustic().MessenAmpla(1));

    const core::TDatentyp& curve = *rig.in.messdata(1, 1);
    ASSERT_GT(curve.eintraege, 20u) << "bands 1 + 1/3 apart from 20 Hz to 20 kHz";
    // The absolute level depends on the microphone's sensitivity and the volts per digit; the
    // shape is the driver's: curve - 20 log10 p(f) is constant, 0.5 dB up to 10 kHz and 1 dB
    // up to 20 kHz (band levels of noise scatter; the truth falls by 30 dB over the band).
    std::vector<std::pair<double, double>> difference;
    double mean = 0.0;
    for (std::uint32_t i = 0; i < curve.eintraege; ++i) {
        const double f = curve.xx[i];
        if (f >= 100.0 && f <= 20000.0) {
            difference.emplace_back(f, curve.yy[i] -
                                           20.0 * std::log10(drivenPressure(s.load.driver, f)));
            mean += difference.back().second;
        }
    }
    ASSERT_GT(difference.size(), 15u);
    mean /= static_cast<double>(difference.size());
    for (const auto& [f, d] : difference) {
        EXPECT_NEAR(d, mean, f <= 10000.0 ? 0.5 : 1.0) << f << " Hz";
    }
}

// What a first start sets up: every setting at its default, the bench's included.
void loadFirstStartSettings(core::Instrument& in) {
    QTemporaryDir dir;
    settings::Registry32 registry(dir.filePath(QStringLiteral("z5.ini")));
    settings::RegisContext context;
    context.programVersion = QStringLiteral("2.0.0");
    context.executableFolder = dir.path();
    context.documentsFolder = dir.path();
    context.loadLanguage = [](int) { return std::uintptr_t{0}; };
    context.showMessage = [](const std::string&) {};
    settings::openreg(registry, in, context);
}

// The walk on the bench and with the windows a first start has: the noise window is made for
// the gain of the calibration loop, which the bench's default converter has.
TEST(Calibration, TheWalkCompletesOnTheFirstStartBench) {
    core::Instrument defaults;
    loadFirstStartSettings(defaults);
    ASSERT_EQ(defaults.inidata.Ampla.pnoisemin, 500);
    ASSERT_EQ(defaults.inidata.Ampla.pnoisemax, 2000);
    BenchSetup bench = defaults.benchSetup;
    bench.load = resistor(1e7);
    CalibrationRig rig(bench);
    rig.in.inidata.Ampla.pnoisemin = defaults.inidata.Ampla.pnoisemin;
    rig.in.inidata.Ampla.pnoisemax = defaults.inidata.Ampla.pnoisemax;
    rig.in.inidata.wavemin = defaults.inidata.wavemin;
    rig.in.inidata.wavemax = defaults.inidata.wavemax;
    rig.in.inidata.Rtest = defaults.inidata.Rtest;
    rig.in.inidata.Rv = defaults.inidata.Rv;
    rig.in.inidata.iZ_Pegel_Div = defaults.inidata.iZ_Pegel_Div;
    // The first start shows the acoustic tab: the bench's adapter sits in that mode's position
    // until the calibration moves it.
    rig.in.mode.Index = std::to_string(core::kModeAMPLA);
    rig.audio.announceMode(core::kModeAMPLA, false);

    ASSERT_TRUE(rig.walk.run()) << (rig.ui.messages.empty() ? "" : rig.ui.messages.back().text);
    EXPECT_EQ(rig.in.inidata.calflag, 0);
    const int noise = rig.in.inidata.Ampla.PNOISE_Pegel_DIG;
    EXPECT_GT(noise, 0);
    EXPECT_LE(noise, 32128);
}

// Noise from an outside source over the microphone input (mode 1): nothing plays, the noise
// that arrives is measured into "mcin.dat", and "kal.dat" stays as it is. White noise read in
// bands of constant relative width rises by 10 log10(f) (the band's power grows with its
// width).
TEST(Calibration, OutsideNoiseBecomesTheMicrophoneInputCorrection) {
    BenchSetup s = CalibrationRig::setup();
    s.converter.noiseFloorDbfs = -30.0; // 1036 digits RMS of white noise at the inputs
    CalibrationRig rig(s);
    rig.in.inidata.Ampla.pnoisemin = 500;
    rig.in.inidata.Ampla.pnoisemax = 2000;
    rig.in.inidata.Ampla.dauer_ms = 4000;
    ASSERT_TRUE(rig.calibration.Kal_Ampla(1));
    EXPECT_FALSE(std::filesystem::exists(rig.file("kal.dat")));
    EXPECT_EQ(rig.in.inidata.Ampla.PNOISE_Pegel_DIG, 0) << "no noise level of the program's";

    const core::TDatentyp& input = *rig.in.korrekturdata(procedures::kCorrectionMicInput);
    ASSERT_GT(input.eintraege, 20u);
    double reference = 0.0;
    int inBand = 0;
    for (std::uint32_t i = 0; i < input.eintraege; ++i) {
        if (input.xx[i] >= 100.0f && input.xx[i] <= 1000.0f) {
            reference += 10.0 * std::log10(input.xx[i]);
            ++inBand;
        }
    }
    reference /= inBand;
    for (std::uint32_t i = 0; i < input.eintraege; ++i) {
        const double f = input.xx[i];
        // Up to 10 kHz: near half the sample rate a band loses the part of its skirt beyond it.
        if (f >= 200.0 && f <= 10000.0) {
            EXPECT_NEAR(input.yy[i], 10.0 * std::log10(f) - reference, 1.0) << f << " Hz";
        }
    }
    EXPECT_EQ(rig.log.entries.back().second,
              "KAL: ENDE Pegel PNOISE ohne Fehler, mcin.dat geschrieben");
}

// Cancelled at the first message, before anything is measured: a calibrated system stays
// calibrated; once a level has been measured it no longer is.
TEST(Calibration, TheWalkCancelledBeforeMeasuringKeepsTheCalibration) {
    CalibrationRig rig;
    rig.in.inidata.calflag = 0;
    rig.ui.answers = {core::kButtonAbort};
    EXPECT_FALSE(rig.walk.run());
    EXPECT_EQ(rig.in.inidata.calflag, 0);
    EXPECT_EQ(rig.ui.lastInfoLine().text, "Calibration cancelled. The previous calibration stays.");

    // Nothing comes back at the reference level: the level search has changed the state.
    BenchSetup silent = rig.bench.setup();
    silent.converter.inputFullScaleVolts = 1000.0;
    rig.bench.setSetup(silent);
    rig.ui.answers.clear();
    EXPECT_FALSE(rig.walk.run());
    EXPECT_EQ(rig.in.inidata.calflag, 255);
    EXPECT_EQ(rig.ui.lastInfoLine().text, "Software not calibrated!");
}

// A calibration that fails writes nothing: the good file stays, and is what is loaded.
TEST(Calibration, AFailedImpedanceCalibrationKeepsTheOldFile) {
    CalibrationRig rig;
    rig.put(resistor(10.0));
    rig.in.inidata.KALDATA[2].wavvalue = 20000;
    ASSERT_TRUE(rig.calibration.Kal_PHIE_z_ae(procedures::kCorrectionZ, 10.0));
    const std::string good = contentsOf(rig.file("z.dat"));
    const float offset = rig.in.inidata.siROffsetMitel;

    struct Case {
        const char* name;
        Load load;
        const char* message;
    };
    Load driver;
    driver.kind = LoadKind::Driver;
    const Case cases[] = {
        {"no test resistor", resistor(47.0), "Can not find 10R test resistor! Check cable."},
        // 6.6 Ohm at 1 kHz passes the test-resistor check; the sweep's 54 Ohm at resonance does
        // not make an offset.
        {"a driver instead", driver,
         "Calibration failed: Check cables and audio interface I/O level"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig.put(c.load);
        rig.ui.messages.clear();
        EXPECT_FALSE(rig.calibration.Kal_PHIE_z_ae(procedures::kCorrectionZ, 10.0));
        ASSERT_FALSE(rig.ui.messages.empty());
        EXPECT_EQ(rig.ui.messages.front().text.rfind(c.message, 0), 0u);
        EXPECT_EQ(contentsOf(rig.file("z.dat")), good);
        EXPECT_EQ(rig.in.inidata.siROffsetMitel, offset);
        EXPECT_GT(rig.in.korrekturdata(procedures::kCorrectionZ)->eintraege, 4u)
            << "the good file is loaded again, not the neutral curve";
    }
}

TEST(Calibration, LevelSearchConvergesAtHighLoopGain) {
    // Inputs 30 times as sensitive as the outputs: an additive step would jump over the window.
    CalibrationRig rig;
    BenchSetup s = rig.bench.setup();
    s.converter.inputFullScaleVolts = s.converter.outputFullScaleVolts / 30.0;
    rig.bench.setSetup(s);
    rig.audio.announceMode(core::kModeZ, false);
    core::TSignal window;
    window.MIN = 18000;
    window.MAX = 22000;
    window.wavStart = 1792;
    ASSERT_TRUE(rig.calibration.kal_wavepegel(window, 2));
    EXPECT_GT(window.ueff, 18000);
    EXPECT_LT(window.ueff, procedures::kCalibratedLevelMax);
    // The sine's RMS is 30 / sqrt(2) times its output level.
    EXPECT_GT(window.wavvalue, 18000.0 * std::sqrt(2.0) / 30.0);
    EXPECT_LT(window.wavvalue, procedures::kCalibratedLevelMax * std::sqrt(2.0) / 30.0);
}

// The loader: what a missing, damaged or foreign file gives.
TEST(Corrections, LoaderNeutralCurvesAndMessages) {
    CalibrationRig rig;
    procedures::Corrections& corrections = rig.corrections;
    const auto neutralY = [&](int kind) { return rig.in.korrekturdata(kind)->yy[1]; };

    EXPECT_FALSE(corrections.LadeKorrektur(procedures::kCorrectionZ));
    EXPECT_EQ(rig.in.korrekturdata(procedures::kCorrectionZ)->eintraege, 4u);
    EXPECT_EQ(neutralY(procedures::kCorrectionZ), 0.0f);
    EXPECT_FALSE(corrections.LadeKorrektur(procedures::kCorrectionAe));
    EXPECT_EQ(neutralY(procedures::kCorrectionAe), 1.0f) << "a divisor's neutral value";
    EXPECT_TRUE(rig.ui.messages.empty()) << "a missing file is no error box";

    std::ofstream(rig.file("phi_e.dat"), std::ios::binary) << "\x01\x02junk";
    EXPECT_FALSE(corrections.LadeKorrektur(procedures::kCorrectionPhase));
    ASSERT_EQ(rig.ui.messages.size(), 1u);
    EXPECT_EQ(rig.ui.messages[0].text,
              "Error: Read correction file <" + rig.file("phi_e.dat") + ">");
    EXPECT_EQ(rig.log.entries.back().second,
              "LadeKorrektur: Formatfehler  , Kanal=1 Mode=3 Datei <" + rig.file("phi_e.dat") +
                  ">");

    // kal.dat with a curve for item 0 only: item 2's channel is empty.
    auto curve = core::TDatentyp::allocate(1);
    curve->append(20.0f, -3.0f);
    curve->append(20000.0f, -1.0f);
    // First as the former band-pass analysis made it: its slope errors are not applied.
    ASSERT_TRUE(corrections.writeCorrection(procedures::kCorrectionSystem, *curve).ok);
    EXPECT_FALSE(corrections.LadeKorrektur(procedures::kCorrectionSystem));
    EXPECT_EQ(rig.ui.lastInfoLine().text, "kal.dat was measured with the former noise analysis: "
                                          "not applied. Calibrate again.");
    EXPECT_EQ(rig.in.korrekturdata(procedures::kCorrectionSystem)->yy[0], 0.0f) << "neutral";
    ASSERT_TRUE(corrections.writeCorrection(procedures::kCorrectionSystem, *curve, true).ok);
    EXPECT_TRUE(corrections.LadeKorrektur(procedures::kCorrectionSystem));
    rig.in.panel.trAmplaPo = 2;
    EXPECT_FALSE(corrections.LadeKorrektur(procedures::kCorrectionSystem));
    EXPECT_EQ(rig.log.entries.back().second,
              "LadeKorrektur: Keine Daten, Kanal=3 Mode=1 Datei <" + rig.file("kal.dat") + ">");
    ASSERT_FALSE(rig.ui.infoLines.empty());
    EXPECT_EQ(rig.ui.lastInfoLine().text, "kal.dat holds no correction for these points per "
                                          "octave: not applied. Calibrate again.");
    EXPECT_EQ(rig.ui.lastInfoLine().colour, core::InfoColour::Yellow);
    // Writing item 2 keeps item 0's curve.
    ASSERT_TRUE(corrections.writeCorrection(procedures::kCorrectionSystem, *curve, true).ok);
    rig.in.panel.trAmplaPo = 0;
    EXPECT_TRUE(corrections.LadeKorrektur(procedures::kCorrectionSystem));

    // Measured at 48 kHz, loaded at 96 kHz: not applied, and said so.
    rig.in.inidata.ActiveAudioInterface.iSamplerate = 96000;
    EXPECT_FALSE(corrections.LadeKorrektur(procedures::kCorrectionSystem));
    EXPECT_EQ(rig.in.korrekturdata(procedures::kCorrectionSystem)->eintraege, 4u);
    EXPECT_NE(rig.ui.lastInfoLine().text.find("kal.dat was measured at 48000 Hz"),
              std::string::npos);
    EXPECT_EQ(rig.ui.lastInfoLine().colour, core::InfoColour::Yellow);

    // A stored gain of 0 or below counts as 1.
    rig.in.inidata.ActiveAudioInterface.iSamplerate = 48000;
    auto gains = core::TDatentyp::allocate(1);
    gains->append(20.0f, 0.0f);
    gains->append(1000.0f, 1.0f);
    gains->append(20000.0f, -2.0f);
    ASSERT_TRUE(corrections.writeCorrection(procedures::kCorrectionAe, *gains).ok);
    EXPECT_TRUE(corrections.LadeKorrektur(procedures::kCorrectionAe));
    const core::TDatentyp& ae = *rig.in.korrekturdata(procedures::kCorrectionAe);
    EXPECT_EQ(ae.yy[0], 1.0f);
    EXPECT_EQ(ae.yy[2], 1.0f);
}
