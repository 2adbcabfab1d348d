// The impedance curve and the test-resistance reading end to end on the virtual bench,
// against textbook impedances written here.

#include "procedures/ImpedanceResponse.h"

#include "core/Modes.h"
#include "core/ProcedureRegistry.h"
#include "support/BenchRig.h"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <numbers>

using namespace z5;
using namespace z5::audio::bench;

namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;
constexpr double kRho = 1.204; // kg/m^3, air at 20 degC
constexpr double kC = 343.0;   // m/s

Complex rlc(const RlcNetwork& n, double f) {
    const double w = 2 * kPi * f;
    if (!n.parallel) {
        Complex z = n.R + Complex(0, w * n.L);
        if (n.C > 0) {
            z += 1.0 / Complex(0, w * n.C);
        }
        return z;
    }
    Complex y = 1.0 / n.R + Complex(0, w * n.C);
    if (n.L > 0) {
        y += 1.0 / Complex(0, w * n.L);
    }
    return 1.0 / y;
}

// A moving-coil driver as its electrical analogue: Re + jwLe in series with the motional
// parallel circuit Bl^2/Rms || Mmt/Bl^2 (capacitor) || Bl^2*Cmt (inductor), where the moving
// mass includes an added mass and the compliance is the suspension's in series with a closed
// box's air (V / (rho c^2 Sd^2)).
Complex driver(const DriverParameters& d, double f) {
    const double ws = 2 * kPi * d.fs;
    const double bl2 = ws * d.Mms * d.Re / d.Qes;
    const double rms = ws * d.Mms / d.Qms;
    const double cms = 1.0 / (ws * ws * d.Mms);
    const double mmt = d.Mms + d.addedMass;
    double cmt = cms;
    if (d.boxVolume > 0) {
        const double cmb = d.boxVolume / (kRho * kC * kC * d.Sd * d.Sd);
        cmt = cms * cmb / (cms + cmb);
    }
    const double w = 2 * kPi * f;
    const Complex motional =
        1.0 / (rms / bl2 + Complex(0, w * mmt / bl2) + 1.0 / Complex(0, w * bl2 * cmt));
    return d.Re + Complex(0, w * d.Le) + motional;
}

struct ImpedanceRig : test::BenchRig {
    explicit ImpedanceRig(const Load& load) : test::BenchRig(setupFor(load)) {
        impedance.registerWith(registry);
        in.inidata.KALDATA[2].wavvalue = 20000;
    }
    static BenchSetup setupFor(const Load& load) {
        BenchSetup setup = test::fixedAdapter(AdapterPosition::Z);
        setup.load = load;
        // A card's own input noise, a third of a digit RMS. Without any, a tone whose period is
        // a whole number of samples (1 kHz and 10 kHz at 48 kHz) repeats its quantisation error
        // in every period, and a reading of 30 digits across a small load is up to 1 % off.
        setup.converter.noiseFloorDbfs = -100.0;
        return setup;
    }
    bool measure(int pointsPerDecade) {
        in.panel.TrackBarnz = pointsPerDecade;
        selectMode(core::kModeZ);
        return impedance.MessenZ(1);
    }
    const core::TDatentyp& curve() { return *in.messdata(1, 2); }

    procedures::ImpedanceResponse impedance{context()};
    core::ProcedureRegistry registry;
};

Load network(bool parallel, double R, double L, double C) {
    Load load;
    load.rlc = {parallel, R, L, C};
    return load;
}

Load speaker(double addedMass, double boxVolume) {
    Load load;
    load.kind = LoadKind::Driver;
    load.driver.Re = 6.0;
    load.driver.Le = 0.5e-3;
    load.driver.fs = 50.0;
    load.driver.Qms = 4.0;
    load.driver.Qes = 0.5;
    load.driver.Mms = 0.010;
    load.driver.addedMass = addedMass;
    load.driver.boxVolume = boxVolume;
    return load;
}

Complex truth(const Load& load, double f) {
    return load.kind == LoadKind::Driver ? driver(load.driver, f) : rlc(load.rlc, f);
}

TEST(ImpedanceResponse, ImpedanceOfNetworksAcrossTheBand) {
    struct Case {
        const char* name;
        Load load;
    };
    const Case cases[] = {
        {"8 Ohm", network(false, 8.0, 0.0, 0.0)},
        {"8 Ohm + 1 mH in series", network(false, 8.0, 1e-3, 0.0)},
        {"8 Ohm || 22 uF", network(true, 8.0, 0.0, 22e-6)},
    };
    for (const Case& c : cases) {
        ImpedanceRig rig(c.load);
        ASSERT_TRUE(rig.measure(10)) << c.name;
        const core::TDatentyp& z = rig.curve();
        ASSERT_GE(z.eintraege, 27u) << c.name;
        EXPECT_EQ(z.bEinheitIndex, 2) << "Z/Ohm";
        for (std::uint32_t k = 0; k < z.eintraege; ++k) {
            const double expected = std::abs(truth(c.load, z.xx[k]));
            EXPECT_NEAR(z.yy[k], expected, 0.005 * expected)
                << c.name << " at " << z.xx[k] << " Hz";
        }
    }
}

// A driver in free air, with 10 g on its cone (fs / sqrt(2)) and in a closed box of its own
// Vas (fs * sqrt(2)): the whole curve within 0.5 %, and the peak where the analogue has it.
TEST(ImpedanceResponse, DriverCurvesAndTheirResonancePeaks) {
    const double vas = kRho * kC * kC * 0.0133 * 0.0133 / (std::pow(2 * kPi * 50.0, 2) * 0.010);
    struct Case {
        const char* name;
        Load load;
        double resonance; // Hz
    };
    const Case cases[] = {
        {"free air", speaker(0.0, 0.0), 50.0},
        {"added mass", speaker(0.010, 0.0), 50.0 / std::sqrt(2.0)},
        {"closed box", speaker(0.0, vas), 50.0 * std::sqrt(2.0)},
    };
    for (const Case& c : cases) {
        ImpedanceRig rig(c.load);
        ASSERT_TRUE(rig.measure(30)) << c.name;
        const core::TDatentyp& z = rig.curve();
        std::uint32_t peak = 0;
        for (std::uint32_t k = 0; k < z.eintraege; ++k) {
            const double expected = std::abs(truth(c.load, z.xx[k]));
            EXPECT_NEAR(z.yy[k], expected, 0.005 * expected)
                << c.name << " at " << z.xx[k] << " Hz";
            if (z.xx[k] < 500.0f && z.yy[k] > z.yy[peak]) { // above, the coil's Le rises
                peak = k;
            }
        }
        const double step = std::pow(10.0, 1.0 / 30.0); // one grid step, as a ratio
        EXPECT_LT(std::abs(std::log(z.xx[peak] / c.resonance)), std::log(step))
            << c.name << ": peak at " << z.xx[peak] << " Hz";
    }
}

// Drivers whose mechanical Q lets them ring behind Rv for a quarter of a second: the textbook
// impedance Re + jwLe + Res / (1 + jQms (f/fs - fs/f)), Res = Re Qms / Qes, with the mass or
// the box moving fs, Qms and Res as they move the mechanical resonance. Every point within
// 0.5 %, the ones around the resonance included (90 points per decade as the Thiele-Small
// runs use around the peaks, so several lie on them).
Complex textbookDriver(const DriverParameters& d, double f) {
    const double mass = (d.Mms + d.addedMass) / d.Mms; // the moving mass, relative
    double stiffness = 1.0;                            // the suspension's, relative
    if (d.boxVolume > 0) {
        const double vas = kRho * kC * kC * d.Sd * d.Sd / (std::pow(2 * kPi * d.fs, 2) * d.Mms);
        stiffness += vas / d.boxVolume;
    }
    const double fs = d.fs * std::sqrt(stiffness / mass);
    const double qms = d.Qms * std::sqrt(stiffness * mass);
    const double res = d.Re * d.Qms / d.Qes; // Bl² / Rms: neither mass nor box changes it
    const Complex motional = res / Complex(1.0, qms * (f / fs - fs / f));
    return d.Re + Complex(0, 2 * kPi * f * d.Le) + motional;
}

TEST(ImpedanceResponse, HighQDriversSettleBeforeTheyAreRead) {
    struct Case {
        const char* name;
        DriverParameters driver;
        std::uint32_t fromHz, toHz; // the run's range
        std::uint32_t pointsPerDecade;
    };
    const auto driver = [](double re, double leMh, double fs, double qms, double qes, double mmsG,
                           double sdCm2, double addedG, double boxL) {
        DriverParameters d;
        d.Re = re;
        d.Le = leMh * 1e-3;
        d.fs = fs;
        d.Qms = qms;
        d.Qes = qes;
        d.Mms = mmsG * 1e-3;
        d.Sd = sdCm2 * 1e-4;
        d.addedMass = addedG * 1e-3;
        d.boxVolume = boxL * 1e-3;
        return d;
    };
    // The whole band once (30 points per decade), the Thiele-Small runs' 90 around the peaks.
    const Case cases[] = {
        {"6.5in, Qms 30, free air", driver(3.45, 0.45, 42.3, 30.0, 0.41, 11.6, 133, 0, 0), 20,
         20000, 30},
        {"8in PA, Qms 17, free air", driver(5.43, 0.62, 84.6, 16.85, 0.31, 14.2, 220, 0, 0), 20,
         300, 90},
        {"8in PA, Qms 17, 7.5 g", driver(5.43, 0.62, 84.6, 16.85, 0.31, 14.2, 220, 7.5, 0), 20, 300,
         90},
        {"8in PA, Qms 17, 20 l box", driver(5.43, 0.62, 84.6, 16.85, 0.31, 14.2, 220, 0, 20), 20,
         300, 90},
        {"3in, Qms 30, 1.45 g", driver(3.45, 0.05, 88.5, 30.0, 0.52, 2.6, 32, 1.45, 0), 20, 300,
         90},
    };
    for (const Case& c : cases) {
        Load load;
        load.kind = LoadKind::Driver;
        load.driver = c.driver;
        ImpedanceRig rig(load);
        ASSERT_TRUE(rig.impedance.sweep(1, {c.fromHz, c.toHz, c.pointsPerDecade})) << c.name;
        const core::TDatentyp& z = rig.curve();
        ASSERT_GT(z.eintraege, 50u) << c.name;
        double worst = 0;
        double worstHz = 0;
        for (std::uint32_t k = 0; k < z.eintraege; ++k) {
            const double expected = std::abs(textbookDriver(c.driver, z.xx[k]));
            const double error = std::abs(z.yy[k] / expected - 1);
            if (error > worst) {
                worst = error;
                worstHz = z.xx[k];
            }
        }
        EXPECT_LT(worst, 0.005) << c.name << ": " << 100 * worst << " % at " << worstHz << " Hz";
        EXPECT_NE(rig.ui.lastInfoLine().text.rfind("Ready", 0), std::string::npos) << c.name;
        EXPECT_EQ(rig.ui.lastInfoLine().colour, core::InfoColour::Black)
            << c.name << ": " << rig.ui.lastInfoLine().text;
    }
}

TEST(ImpedanceResponse, TestResistanceReadsWithinATenthOfAPercent) {
    for (const double ohms : {4.0, 8.0, 10.0}) {
        ImpedanceRig rig(network(false, ohms, 0.0, 0.0));
        EXPECT_NEAR(rig.impedance.GetRtest(true, 0), ohms, 0.002 * ohms) << ohms << " Ohm, 1 kHz";
        EXPECT_NEAR(rig.impedance.GetRtest(false, 50), ohms, 0.002 * ohms)
            << ohms << " Ohm, 50 Hz measures at 100 Hz";
    }
}

// The calibration stores how much the set-up reads above the test resistor; the curve of that
// resistor then reads the test resistor, and every value shrinks by the same gain.
TEST(ImpedanceResponse, CorrectionTakesOffTheStoredOffset) {
    ImpedanceRig rig(network(false, 10.3, 0.0, 0.0));
    core::TDatentyp& correction = *rig.in.korrekturdata(4);
    correction.xx[0] = 10.0f;
    correction.yy[0] = 0.3f;
    correction.xx[1] = 30000.0f;
    correction.yy[1] = 0.3f;
    correction.eintraege = 2;
    rig.in.inidata.Rtest = 10.0f;
    ASSERT_TRUE(rig.measure(10));
    const core::TDatentyp& z = rig.curve();
    for (std::uint32_t k = 0; k < z.eintraege; ++k) {
        EXPECT_NEAR(z.yy[k], 10.0, 0.005) << z.xx[k] << " Hz";
    }
    EXPECT_NEAR(rig.impedance.GetRtest(true, 0), 10.0, 0.01);
    EXPECT_DOUBLE_EQ(procedures::correctedImpedance(20.0, 0.0, 10.0), 20.0) << "no correction";
}

// An open socket reads above the store's 999 Ohm and is kept as 999; a set-up that delivers
// no signal at all ends the run at its first point with the low-level line instead of a curve
// of noise.
TEST(ImpedanceResponse, OpenSocketAndDeadOutput) {
    {
        ImpedanceRig rig(network(false, 1e7, 0.0, 0.0));
        ASSERT_TRUE(rig.measure(10));
        const core::TDatentyp& z = rig.curve();
        ASSERT_GT(z.eintraege, 20u);
        for (std::uint32_t k = 0; k < z.eintraege; ++k) {
            EXPECT_EQ(z.yy[k], 999.0f) << z.xx[k] << " Hz";
        }
    }
    {
        BenchSetup setup = ImpedanceRig::setupFor(network(false, 8.0, 0.0, 0.0));
        ImpedanceRig rig(network(false, 8.0, 0.0, 0.0));
        setup.converter.outputFullScaleVolts = 1e-9; // nothing leaves the output
        setup.converter.noiseFloorDbfs = -90;
        rig.bench.setSetup(setup);
        EXPECT_FALSE(rig.measure(10));
        EXPECT_NE(rig.ui.lastInfoLine().text.find("Signal LOW, Min:"), std::string::npos)
            << rig.ui.lastInfoLine().text;
        EXPECT_LE(rig.curve().eintraege, 1u) << "the run ends at the first point";
    }
}

} // namespace
