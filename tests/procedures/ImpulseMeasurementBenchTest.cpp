// The impulse response end to end on the virtual bench: a sweep (or a maximum-length sequence)
// played and recorded on both device paths, deconvolved, cut into the channel's impulse curve
// and gated into a frequency response, compared with textbook responses written here.

#include "audio/device/bench/VirtualBench.h"
#include "core/ProcedureRegistry.h"
#include "procedures/ImpulseAcquisition.h"
#include "procedures/ImpulseMeasurement.h"
#include "support/BenchRig.h"
#include "support/TextbookDriver.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <numbers>
#include <optional>

using namespace z5;
using namespace z5::audio::bench;
using procedures::GatedSpectrum;
using procedures::ImpulseMeasurement;
using procedures::PhaseOrigin;

namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;

double db(double v) {
    return 20.0 * std::log10(v);
}

double degreesBetween(double a, double b) {
    return std::remainder(a - b, 360.0);
}

struct ImpulseRig : test::BenchRig {
    explicit ImpulseRig(const BenchSetup& setup, bool callback = false)
        : test::BenchRig(setup), impulse(context()) {
        impulse.registerWith(registry);
        if (callback) {
            EXPECT_TRUE(useCallbackPath());
        }
        in.panel.TrackBarwasserp = 6; // 16422 digits: the 16-bit inputs resolve the stop bands
        in.panel.TrackBarfftwassern = 12;
    }

    bool measure(int channel = 1) { return runMode(registry, core::kModeIS, channel); }

    // The channel's gated response over `lengthMs`, its phase seen from the time origin.
    GatedSpectrum response(int channel, double lengthMs) {
        procedures::GatedSpectrumResult r = impulse.gatedResponse(channel, lengthMs);
        EXPECT_TRUE(r.spectrum.has_value()) << r.error;
        if (!r.spectrum) {
            return {};
        }
        const procedures::ImpulseOutcome& o = impulse.lastOutcome();
        procedures::referPhase(*r.spectrum, PhaseOrigin::Absolute,
                               static_cast<double>(o.curveStart),
                               static_cast<double>(o.sampleOffset - o.curveStart));
        return *r.spectrum;
    }

    core::ProcedureRegistry registry;
    ImpulseMeasurement impulse;
};

// The two-port on input 2, the output itself on input 1 as the reference.
BenchSetup twoPortSetup(const TwoPort& twoPort) {
    BenchSetup setup = test::fixedAdapter(AdapterPosition::AE);
    setup.twoPort = twoPort;
    return setup;
}

// The largest deviations from `truth` over fromHz .. toHz, in dB and degrees.
template <typename Truth>
void expectResponse(const GatedSpectrum& s, const Truth& truth, double fromHz, double toHz,
                    double dbTolerance, double degreeTolerance) {
    ASSERT_FALSE(s.frequency.empty());
    int checked = 0;
    double worstDb = 0;
    double worstDbAt = 0;
    double worstDegrees = 0;
    double worstDegreesAt = 0;
    for (std::size_t i = 0; i < s.frequency.size(); ++i) {
        const double f = s.frequency[i];
        if (f < fromHz || f > toHz) {
            continue;
        }
        const Complex h = truth(f);
        const double dbOff = std::abs(s.levelDb[i] - db(std::abs(h)));
        const double degreesOff =
            std::abs(degreesBetween(s.phaseDeg[i], std::arg(h) * 180.0 / kPi));
        if (dbOff > worstDb) {
            worstDb = dbOff;
            worstDbAt = f;
        }
        if (degreesOff > worstDegrees) {
            worstDegrees = degreesOff;
            worstDegreesAt = f;
        }
        ++checked;
    }
    EXPECT_GT(checked, 100);
    EXPECT_LE(worstDb, dbTolerance) << "at " << worstDbAt << " Hz";
    EXPECT_LE(worstDegrees, degreeTolerance) << "at " << worstDegreesAt << " Hz";
}

} // namespace

TEST(ImpulseHeight, RangeWarningThresholds) {
    struct Case {
        double digits;
        bool inRange;
    };
    for (const Case c : {Case{13106, false}, Case{13107, true}, Case{29490, true},
                         Case{29491, false}, Case{-20000, true}, Case{0, false}}) {
        EXPECT_EQ(procedures::impulseHeightInRange(c.digits), c.inRange) << c.digits;
    }
}

// A band-limited impulse peaks at the share of the band it passes (its spectrum's area): the
// converters pass 0.46 fs fully and fade to 0 at fs/2 (half of the last 0.04 fs on average),
// so a straight wire's peak is 0.96 x level / 32767 x 100 %, the height 0.96 x 32767 digits.
constexpr double kConverterBandShare = (0.46 + 0.5 * 0.04) / 0.5;

// A response over the whole band needs a lead before the peak as long as the sweep's lowest
// frequency rings ahead of it (two periods of 10 Hz): ton 250 ms, a window of 500 ms.
void fullBandWindow(core::Instrument& in) {
    in.inidata.siImpulsfftStart = 250.0f;
}

// A straight wire: its peak at ton on the curve, its gated response 0 dB and 0 degrees over the
// whole band, the reference input timing it with no delay, on both device paths.
TEST(ImpulseBench, StraightWireOnBothPaths) {
    for (const bool callback : {false, true}) {
        SCOPED_TRACE(callback ? "callback path" : "stream path");
        ImpulseRig rig(twoPortSetup({}), callback);
        rig.in.inidata.boAkustikKanalLinks = false;
        ASSERT_TRUE(rig.measure(2));
        const core::TDatentyp& curve = *rig.in.messdata(2, core::kSlotImpulse);
        const double expectedPeak =
            kConverterBandShare * procedures::attenuatedLevel(6) / 32767.0 * 100.0;
        const auto peakAt =
            static_cast<std::size_t>(std::lround(rig.in.inidata.siImpulsfftStart / 1000.0 * 48000));
        EXPECT_NEAR(curve.yy[peakAt], expectedPeak, 0.001 * expectedPeak);
        EXPECT_NEAR(curve.xx[1] - curve.xx[0], 1000.0 / 48000, 1e-6);
        EXPECT_EQ(curve.bEinheitIndex, procedures::kImpulseUnit);
        EXPECT_TRUE(rig.impulse.lastOutcome().referenceTimed);
        EXPECT_EQ(rig.impulse.lastOutcome().sampleOffset, 0u);
        EXPECT_NEAR(rig.impulse.lastOutcome().height, kConverterBandShare * 32767, 33);

        fullBandWindow(rig.in);
        ASSERT_TRUE(rig.measure(2));
        expectResponse(
            rig.response(2, 500.0), [](double) { return Complex(1.0, 0.0); }, 20.0, 20000.0, 0.05,
            0.5);
    }
}

// An RC low-pass (1 kHz) and a second-order Butterworth high-pass at 200 Hz, down to -40 dB
// at 20 Hz: H = 1 / (1 + jwRC) and H = -(f/fc)^2 / (1 - (f/fc)^2 + j sqrt2 f/fc).
TEST(ImpulseBench, ReactiveTwoPortsOverTheWholeBand) {
    TwoPort rc;
    rc.rcNetwork = true;
    rc.rcR = 1000.0;
    rc.rcC = 1.0 / (2 * kPi * 1000.0 * 1000.0);
    TwoPort highPass;
    highPass.highPassOrder = 2;
    highPass.highPassHz = 200.0;
    const auto rcTruth = [&](double f) {
        return 1.0 / Complex(1.0, 2 * kPi * f * rc.rcR * rc.rcC);
    };
    const auto highPassTruth = [](double f) {
        const double u = f / 200.0;
        return Complex(-u * u, 0.0) / Complex(1.0 - u * u, std::sqrt(2.0) * u);
    };
    for (const bool callback : {false, true}) {
        SCOPED_TRACE(callback ? "callback path" : "stream path");
        ImpulseRig rcRig(twoPortSetup(rc), callback);
        rcRig.in.inidata.boAkustikKanalLinks = false;
        fullBandWindow(rcRig.in);
        ASSERT_TRUE(rcRig.measure(1));
        expectResponse(rcRig.response(1, 500.0), rcTruth, 20.0, 20000.0, 0.05, 0.5);

        ImpulseRig hpRig(twoPortSetup(highPass), callback);
        hpRig.in.inidata.boAkustikKanalLinks = false;
        fullBandWindow(hpRig.in);
        ASSERT_TRUE(hpRig.measure(1));
        expectResponse(hpRig.response(1, 500.0), highPassTruth, 20.0, 20000.0, 0.05, 0.5);
    }
}

// The bench's driver at 1 m, Le included, through the program's default amplifier and
// microphone preamplifier: the gated response equals the textbook pressure (digits per digit)
// once the time of flight is taken out; the impulse's peak lies that late.
TEST(ImpulseBench, DriverAtOneMetreMatchesTheTextbookPressure) {
    BenchSetup setup = test::fixedAdapter(AdapterPosition::Acoustic);
    setup.amplifier.gainDb = 26.0;
    setup.microphone.preampGainDb = 24.0;
    setup.load.kind = LoadKind::Driver;
    const double distance = setup.microphone.distance;
    ImpulseRig rig(setup);
    // The converters' anti-alias filters ring ahead of the peak: a lead of 2 ms keeps that
    // (0.333 ms cuts it, a ripple of +-0.14 dB towards 20 kHz).
    rig.in.inidata.siImpulsfftStart = 2.0f;
    rig.in.inidata.siImpulsfftStop = 100.0f;
    ASSERT_TRUE(rig.measure(3));
    const procedures::ImpulseOutcome& o = rig.impulse.lastOutcome();
    EXPECT_TRUE(o.referenceTimed);
    // The peak follows the time of flight (2.92 ms) within the driver's own delay.
    EXPECT_NEAR(o.sampleOffset / 48.0, distance / 343.0 * 1000.0, 0.3);

    const double voltsPerDigit = setup.converter.outputFullScaleVolts / 32767.0;
    const double digitsPerVolt = 32767.0 / setup.converter.inputFullScaleVolts;
    const double gain = std::pow(10.0, 26.0 / 20.0) * std::pow(10.0, 24.0 / 20.0) *
                        setup.microphone.sensitivityMvPerPa / 1000.0;
    const GatedSpectrum s = rig.response(3, 100.0);
    GatedSpectrum shifted = s;
    for (std::size_t i = 0; i < shifted.frequency.size(); ++i) {
        shifted.phaseDeg[i] =
            std::remainder(s.phaseDeg[i] + 360.0 * shifted.frequency[i] * distance / 343.0, 360.0);
    }
    expectResponse(
        shifted,
        [&](double f) {
            return test::pressureResponse(setup.load.driver, f, distance) * voltsPerDigit * gain *
                   digitsPerVolt;
        },
        30.0, 20000.0, 0.1, 2.0);
}

// The maximum-length sequence gives the same response as the sweep on a linear device.
TEST(ImpulseBench, SequenceAgreesWithTheSweep) {
    TwoPort lowPass;
    lowPass.lowPassOrder = 2;
    lowPass.lowPassHz = 5000.0;
    ImpulseRig sweep(twoPortSetup(lowPass));
    sweep.in.inidata.boAkustikKanalLinks = false;
    ASSERT_TRUE(sweep.measure(1));
    ImpulseRig mls(twoPortSetup(lowPass));
    mls.in.inidata.boAkustikKanalLinks = false;
    mls.in.panel.isMethod = 1;
    mls.in.inidata.MLS_Ordnung = 14;
    ASSERT_TRUE(mls.measure(1));
    const GatedSpectrum a = sweep.response(1, 100.0);
    const GatedSpectrum b = mls.response(1, 100.0);
    ASSERT_EQ(a.frequency.size(), b.frequency.size());
    for (std::size_t i = 0; i < a.frequency.size(); ++i) {
        if (a.frequency[i] >= 50.0 && a.frequency[i] <= 20000.0) {
            ASSERT_NEAR(a.levelDb[i], b.levelDb[i], 0.1) << a.frequency[i] << " Hz";
        }
    }
}

namespace {

BenchSetup driverAtOneMetre() {
    BenchSetup setup = test::fixedAdapter(AdapterPosition::Acoustic);
    setup.amplifier.gainDb = 26.0;
    setup.microphone.preampGainDb = 24.0;
    setup.load.kind = LoadKind::Driver;
    return setup;
}

// The gated response of the driver with the window ton .. toff, with and without a reflection
// whose path is 1.2 m longer than the direct one, at -6 dB.
struct ReflectionPair {
    GatedSpectrum direct;
    GatedSpectrum reflected;
};

ReflectionPair measureWithAndWithoutReflection(float tonMs, float toffMs) {
    ReflectionPair pair;
    for (const bool reflection : {false, true}) {
        BenchSetup setup = driverAtOneMetre();
        if (reflection) {
            setup.microphone.reflectionPathMetres = 1.2;
            setup.microphone.reflectionLevelDb = -6.0;
        }
        ImpulseRig rig(setup);
        rig.in.inidata.siImpulsfftStart = tonMs;
        rig.in.inidata.siImpulsfftStop = toffMs;
        EXPECT_TRUE(rig.measure(1));
        (reflection ? pair.reflected : pair.direct) = rig.response(1, toffMs);
    }
    return pair;
}

} // namespace

// The reflection arrives 1.2 / 343 s = 3.5 ms after the direct sound. A window that ends
// before it (1 ms lead, 4 ms long) reads the driver as if there were no reflection; a long one
// reads the comb |1 + 0.501 e^(-jw 1.2/343)|: -6.02 dB at 142.9 Hz, +3.52 dB at 285.8 Hz.
TEST(ImpulseBench, GateBeforeAReflectionKeepsItOut) {
    const ReflectionPair gated = measureWithAndWithoutReflection(1.0f, 4.0f);
    ASSERT_EQ(gated.direct.frequency.size(), gated.reflected.frequency.size());
    for (std::size_t i = 0; i < gated.direct.frequency.size(); ++i) {
        const double f = gated.direct.frequency[i];
        if (f >= 3.0 / 0.004 && f <= 20000.0) {
            ASSERT_NEAR(gated.reflected.levelDb[i], gated.direct.levelDb[i], 0.1) << f << " Hz";
        }
    }

    const ReflectionPair whole = measureWithAndWithoutReflection(2.0f, 100.0f);
    const double g = std::pow(10.0, -6.0 / 20.0);
    for (std::size_t i = 0; i < whole.direct.frequency.size(); ++i) {
        const double f = whole.direct.frequency[i];
        if (f >= 30.0 && f <= 20000.0) {
            const double comb =
                db(std::abs(Complex(1.0, 0.0) + g * std::polar(1.0, -2 * kPi * f * 1.2 / 343.0)));
            ASSERT_NEAR(whole.reflected.levelDb[i] - whole.direct.levelDb[i], comb, 0.1)
                << f << " Hz";
        }
    }
}

// The acoustic phase of the driver: "ABS" keeps the time of flight (the phase of the textbook
// pressure delayed by r / c); without it the peak's delay is taken out, so what is left of the
// time of flight is the part of it the peak does not stand for.
TEST(ImpulseBench, AcousticPhaseWithAndWithoutTheTimeOfFlight) {
    const BenchSetup setup = driverAtOneMetre();
    const double flight = setup.microphone.distance / 343.0;
    for (const bool absolute : {true, false}) {
        SCOPED_TRACE(absolute ? "ABS" : "relative");
        ImpulseRig rig(setup);
        rig.in.panel.TrackBarphiap = 6;
        rig.in.panel.TrackBarfftnap = 12;
        rig.in.inidata.siImpulsfftStart = 2.0f;
        rig.in.inidata.phia_absolut = absolute ? 1 : 0;
        rig.ui.fmin = "20";
        rig.ui.fmax = "20000";
        ASSERT_TRUE(rig.runMode(rig.registry, core::kModePHIA, 4));
        const core::TDatentyp& phase = *rig.in.messdata(4, core::kSlotPhase);
        ASSERT_GT(phase.eintraege, 100u);
        EXPECT_EQ(phase.bEinheitIndex, 3);
        // The window holds 4096 samples (85 ms): valid from 1000 / 85.3 = 11.7 Hz.
        EXPECT_GE(phase.xx[0], 20.0f);
        const procedures::ImpulseOutcome& o = rig.impulse.lastOutcome();
        const double delay = absolute ? flight : flight - o.sampleOffset / 48000.0;
        double worst = 0;
        double worstAt = 0;
        for (std::uint32_t i = 0; i < phase.eintraege; ++i) {
            const double f = phase.xx[i];
            if (f < 30.0) {
                continue;
            }
            const Complex truth = test::pressureResponse(setup.load.driver, f, 1.0) *
                                  std::polar(1.0, -2 * kPi * f * delay);
            const double off = std::abs(degreesBetween(phase.yy[i], std::arg(truth) * 180.0 / kPi));
            if (off > worst) {
                worst = off;
                worstAt = f;
            }
        }
        EXPECT_LE(worst, 2.0) << "at " << worstAt << " Hz";
    }
}

// A first start: the program's bench and settings as they ship, nothing touched. The impulse
// measures; the quiet default level (40 dB below full scale) is reported as out of range.
TEST(ImpulseBench, FirstStartMeasuresWithTheDefaults) {
    BenchSetup setup;
    setup.amplifier.gainDb = 26.0; // the program's bench defaults
    setup.microphone.preampGainDb = 24.0;
    setup.load.kind = LoadKind::Driver;
    test::BenchRig rig(setup);
    core::ProcedureRegistry registry;
    ImpulseMeasurement impulse(rig.context());
    impulse.registerWith(registry);
    ASSERT_TRUE(rig.runMode(registry, core::kModeIS, 1));
    const core::TDatentyp& curve = *rig.in.messdata(1, core::kSlotImpulse);
    EXPECT_GE(curve.eintraege, procedures::kLeastImpulsePoints);
    EXPECT_TRUE(impulse.lastOutcome().referenceTimed);
    EXPECT_GT(std::abs(impulse.lastOutcome().height), rig.in.inidata.impulsmin);
    ASSERT_FALSE(rig.ui.infoLines.empty());
    EXPECT_EQ(rig.ui.infoLines.front().text, "Signal not in the needed range (40%-90%)");
    EXPECT_TRUE(rig.ui.messages.empty());
}

// Distortion from one sweep: an amplifier with k2 = 1 % and k3 = 0.3 % at full scale
// (Chebyshev harmonics, so a full-scale sweep meets exactly these) in front of a two-port of
// gain 0.5, read on input 2 against the output on input 1.
TEST(ImpulseBench, DistortionFromOneSweep) {
    BenchSetup setup = test::fixedAdapter(AdapterPosition::AE);
    setup.amplifier.inAePath = true;
    setup.amplifier.harmonicDb[0] = 20.0 * std::log10(0.01);
    setup.amplifier.harmonicDb[1] = 20.0 * std::log10(0.003);
    setup.twoPort.gain = 0.5;
    ImpulseRig rig(setup);
    rig.in.panel.thdLineIn = true;
    rig.in.panel.fftElectricInput = 1;
    rig.in.panel.tbTHD_PD = 10;
    rig.in.inidata.thd_xykanal_kx[2] = 2; // channel 2 shows k2 (selector item "2")
    rig.in.inidata.thd_xykanal_kx[3] = 3; // channel 3 k3
    rig.ui.fmin = "100";
    rig.ui.fmax = "8000";
    ASSERT_TRUE(rig.impulse.distortionFromSweep(32767));
    struct Case {
        int channel;
        double percent;
    };
    for (const Case c : {Case{1, 100.0 * std::hypot(0.01, 0.003)}, Case{2, 1.0}, Case{3, 0.3}}) {
        const core::TDatentyp& curve = *rig.in.messdata(c.channel, core::kSlotDistortion);
        ASSERT_GT(curve.eintraege, 15u) << c.channel;
        for (std::uint32_t i = 0; i < curve.eintraege; ++i) {
            ASSERT_NEAR(curve.yy[i], c.percent, 0.05) << c.channel << " at " << curve.xx[i];
        }
    }
}

// The waterfall of the bench's driver (Le included): its first slice is the gated response of
// the same window, and later slices fall away (the driver's decay) without NaN or -infinity.
TEST(ImpulseBench, WaterfallStartsWithTheGatedResponse) {
    ImpulseRig rig(driverAtOneMetre());
    rig.in.inidata.siImpulsfftStart = 1.0f;
    rig.in.inidata.siImpulsfftStop = 20.0f;
    rig.in.panel.UpDownwasserfaktor = 3;
    ASSERT_TRUE(rig.measure(1));
    std::optional<procedures::Waterfall> shown;
    rig.impulse.setWaterfallView(
        [&](const procedures::Waterfall& waterfall, int) { shown = waterfall; });
    ASSERT_TRUE(rig.impulse.ZeigeWasser(1));
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->slices.size(), 48u); // one slice per millisecond of sample rate
    EXPECT_NEAR(shown->zMaxMs, 48 * 3 / 48.0, 1e-6);

    const procedures::GatedSpectrumResult gated = rig.impulse.gatedResponse(1, 20.0);
    ASSERT_TRUE(gated.spectrum.has_value());
    const procedures::WaterfallSlice& first = shown->slices.front();
    std::size_t compared = 0;
    for (std::size_t i = 0; i < first.hz.size(); ++i) {
        const double f = first.hz[i];
        if (f < 1000.0 / 20.0 || f > 20000.0) {
            continue;
        }
        const auto& g = *gated.spectrum;
        const auto at = static_cast<std::size_t>(
            std::lower_bound(g.frequency.begin(), g.frequency.end(), f - 1e-3) -
            g.frequency.begin());
        ASSERT_LT(at, g.frequency.size());
        ASSERT_NEAR(g.frequency[at], f, 1e-3);
        ASSERT_NEAR(first.db[i] + shown->referenceDb, g.levelDb[at], 0.1) << f << " Hz";
        ++compared;
    }
    EXPECT_GT(compared, 100u);
    for (const procedures::WaterfallSlice& slice : shown->slices) {
        for (const float level : slice.db) {
            ASSERT_TRUE(std::isfinite(level));
        }
    }

    // The first slice exported into slot 1 of channel 2 is the gated response in dB.
    ASSERT_TRUE(rig.impulse.exportWaterfallSlice(0, 2));
    const core::TDatentyp& exported = *rig.in.messdata(2, core::kSlotAmplitude);
    ASSERT_EQ(exported.eintraege, first.hz.size());
    const std::size_t k = first.hz.size() / 4;
    EXPECT_NEAR(exported.yy[k], first.db[k] + shown->referenceDb, 1e-4);
    EXPECT_FALSE(rig.impulse.exportWaterfallSlice(48, 2)); // there is no 49th slice
}
