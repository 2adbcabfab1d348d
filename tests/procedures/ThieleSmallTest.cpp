// The Thiele-Small evaluation on exact impedance curves of textbook drivers, sampled on the
// stepped-sine grid the measurement uses, against the textbook relations written here.

#include "procedures/ThieleSmall.h"

#include "procedures/FrequencyGrid.h"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using namespace z5;
using procedures::AnalyseImp2;
using procedures::CalcTHS;
using procedures::ThsInputs;
using procedures::ThsResult;

namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;
constexpr double kRho = 1.204; // kg/m³, air at 20 °C
constexpr double kC = 343.0;   // m/s
constexpr double kP0 = 2e-5;   // Pa, 0 dB SPL

// A driver as the data sheet gives it.
struct Driver {
    const char* name;
    double fs; // Hz
    double Qms;
    double Qes;
    double MmsG;     // g
    double Re;       // Ohm
    double LeMh;     // mH
    double SdCm2;    // cm²
    double massG;    // the test mass for the added-mass run
    double boxL;     // the box for the closed-box run
    unsigned run1Hz; // where the free-air sweep starts (below fa)
};

// Small full-range to 15" woofer; most resonances fall between the grid's whole-Hz points.
const Driver kDrivers[] = {
    {"3in full-range", 148.3, 3.2, 0.92, 2.4, 3.3, 0.05, 33, 2.5, 0.5, 20},
    {"4in full-range Qts 1", 95.7, 5.0, 1.25, 4.2, 6.4, 0.12, 53, 4.0, 2, 20},
    {"6.5in mid-woofer", 41.7, 2.8, 0.42, 14.8, 5.6, 0.6, 132, 15, 8, 20},
    {"PA mid-bass high Qms", 55.3, 12.0, 0.25, 28, 6.2, 0.9, 220, 25, 15, 20},
    {"10in woofer", 27.3, 4.5, 0.35, 60, 3.3, 1.1, 340, 60, 40, 10},
    {"12in woofer low Qms", 33.6, 1.9, 0.52, 85, 6.1, 1.6, 519, 80, 50, 10},
    {"15in woofer", 20.6, 7.0, 0.21, 150, 5.3, 2.0, 855, 150, 100, 10},
};

// The driver's mechanical values from its data: Cms = 1/(ws² Mms), Rms = ws Mms / Qms and
// Bl² = ws Mms Re / Qes (from Qes = ws Mms Re / Bl²).
struct Mechanics {
    double Mms; // kg
    double Cms; // m/N
    double Rms; // kg/s
    double Bl2; // (T m)²
};
Mechanics mechanicsOf(const Driver& d) {
    const double ws = 2 * kPi * d.fs;
    const double mms = d.MmsG * 1e-3;
    return {mms, 1 / (ws * ws * mms), ws * mms / d.Qms, ws * mms * d.Re / d.Qes};
}

// Ze = Re + jwLe + Bl² / (Rms + jw(Mms + m) + 1/(jw Ct)), Ct the suspension's compliance, in
// series with the box's air, Vb / (rho c² Sd²), when there is a box.
double impedance(const Driver& d, double f, double addedKg, double boxLitres) {
    const Mechanics m = mechanicsOf(d);
    double ct = m.Cms;
    if (boxLitres > 0) {
        const double sd = d.SdCm2 * 1e-4;
        const double cb = boxLitres * 1e-3 / (kRho * kC * kC * sd * sd);
        ct = m.Cms * cb / (m.Cms + cb);
    }
    const double w = 2 * kPi * f;
    const Complex mech = m.Rms + Complex(0, w * (m.Mms + addedKg)) + 1.0 / Complex(0, w * ct);
    return std::abs(d.Re + Complex(0, w * d.LeMh * 1e-3) + m.Bl2 / mech);
}

std::unique_ptr<core::TDatentyp> curveOn(const std::vector<double>& freqs, const auto& magnitude) {
    auto c = std::make_unique<core::TDatentyp>(); // 4 MiB: never on the stack
    for (const double f : freqs) {
        c->append(static_cast<float>(f), static_cast<float>(magnitude(f)));
    }
    return c;
}

// The sweep's grid: 90 points per decade, whole Hz.
std::vector<double> sweepGrid(unsigned fmin, unsigned fmax) {
    std::vector<double> f;
    for (const unsigned hz : procedures::steppedSineFrequencies(fmin, fmax, 90)) {
        f.push_back(hz);
    }
    return f;
}

// A plain logarithmic grid, for shapes the sweep cannot produce.
std::vector<double> logGrid(double fmin, double fmax, int perDecade) {
    std::vector<double> f;
    for (int k = 0; fmin * std::pow(10.0, double(k) / perDecade) <= fmax * 1.0000001; ++k) {
        f.push_back(fmin * std::pow(10.0, double(k) / perDecade));
    }
    return f;
}

std::unique_ptr<core::TDatentyp> freeAirCurve(const Driver& d, unsigned fmax = 20000) {
    return curveOn(sweepGrid(d.run1Hz, fmax), [&](double f) { return impedance(d, f, 0, 0); });
}

// The second added-mass run: from a third of the free-air resonance to three times it.
std::unique_ptr<core::TDatentyp> massCurve(const Driver& d, double massG) {
    const unsigned fs = static_cast<unsigned>(d.fs);
    return curveOn(sweepGrid(std::max(10u, fs / 3), 3 * fs),
                   [&](double f) { return impedance(d, f, massG * 1e-3, 0); });
}

std::unique_ptr<core::TDatentyp> boxCurve(const Driver& d) {
    return curveOn(sweepGrid(20, 20000), [&](double f) { return impedance(d, f, 0, d.boxL); });
}

ThsInputs inputsFor(const Driver& d, bool closedBox) {
    ThsInputs in;
    in.Re = d.Re;
    in.massGrams = d.massG;
    in.SdCm2 = d.SdCm2;
    in.closedBox = closedBox;
    in.boxLitres = d.boxL;
    return in;
}

// The textbook parameters of a driver.
struct Expected {
    double Qts, VasL, CmsMmPerN, Rms, Res, BL, EBP, eta0, SPL;
};
Expected expectedOf(const Driver& d) {
    const Mechanics m = mechanicsOf(d);
    const double sd = d.SdCm2 * 1e-4;
    // Reference efficiency into half space (Small): eta0 = rho Bl² Sd² / (2 pi c Re Mms²).
    const double eta0 = kRho * m.Bl2 * sd * sd / (2 * kPi * kC * d.Re * m.Mms * m.Mms);
    // 1 acoustic watt into half space: p² = rho c W / (2 pi r²) at r = 1 m.
    const double spl = 10 * std::log10(eta0 * kRho * kC / (2 * kPi * kP0 * kP0));
    return {d.Qms * d.Qes / (d.Qms + d.Qes),
            kRho * kC * kC * sd * sd * m.Cms * 1e3,
            m.Cms * 1e3,
            m.Rms,
            m.Bl2 / d.Re,
            std::sqrt(m.Bl2),
            d.fs / d.Qes,
            eta0,
            spl};
}

double relativeError(double measured, double truth) {
    return std::abs(measured - truth) / std::abs(truth);
}

void expectNothingFilled(const ThsResult& r) {
    const core::THSTyp& d = r.data;
    for (const float v :
         {d.fms,  d.Qms, d.Qes, d.Qts,  d.Vas, d.Re,  d.Res, d.Le,  d.Cms, d.Mms, d.Rms,
          d.Xmax, d.SD,  d.SPL, d.Nref, d.BL,  d.EBP, d.fmc, d.qec, d.qmc, d.volc}) {
        EXPECT_EQ(v, 0.0f) << "a failed evaluation leaves no value behind";
    }
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
}

class EveryDriver : public testing::TestWithParam<std::tuple<Driver, bool>> {};

TEST_P(EveryDriver, ParametersWithinTwoPercent) {
    const auto& [d, closedBox] = GetParam();
    const auto run1 = freeAirCurve(d);
    const auto run2 = closedBox ? boxCurve(d) : massCurve(d, d.massG);
    const ThsResult r = CalcTHS(*run1, *run2, inputsFor(d, closedBox));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.warning.empty()) << "a test mass near Mms is no light one: " << r.warning;

    const Expected e = expectedOf(d);
    const core::THSTyp& t = r.data;
    const struct {
        const char* name;
        double measured;
        double truth;
        double tolerance;
    } rows[] = {
        {"fs", t.fms, d.fs, 0.02},          {"Qms", t.Qms, d.Qms, 0.02},
        {"Qes", t.Qes, d.Qes, 0.02},        {"Qts", t.Qts, e.Qts, 0.02},
        {"Vas", t.Vas, e.VasL, 0.02},       {"Cms", t.Cms, e.CmsMmPerN, 0.02},
        {"Mms", t.Mms, d.MmsG, 0.02},       {"Rms", t.Rms, e.Rms, 0.02},
        {"Res", t.Res, e.Res, 0.02},        {"BL", t.BL, e.BL, 0.02},
        {"EBP", t.EBP, d.fs / d.Qes, 0.02}, {"Nref", t.Nref, 100 * e.eta0, 0.02},
        {"Le", t.Le, d.LeMh, 0.05},
    };
    for (const auto& row : rows) {
        EXPECT_LE(relativeError(row.measured, row.truth), row.tolerance)
            << row.name << " = " << row.measured << ", textbook " << row.truth;
    }
    EXPECT_NEAR(t.SPL, e.SPL, 0.1) << "dB, 1 W / 1 m";
    EXPECT_FLOAT_EQ(t.Re, d.Re);
    EXPECT_FLOAT_EQ(t.SD, d.SdCm2);
    EXPECT_NEAR(r.LeAtHz, 10000, 300) << "Le is read near 10 kHz";
    if (closedBox) {
        // In the box the suspension is stiffer by Vas/Vb: fc = fs sqrt(1 + Vas/Vb), and Qmc, Qec
        // rise with fc since mass and damping stay.
        const double ratio = std::sqrt(1 + e.VasL / d.boxL);
        EXPECT_LE(relativeError(t.fmc, d.fs * ratio), 0.02) << "fc " << t.fmc;
        EXPECT_LE(relativeError(t.qmc, d.Qms * ratio), 0.02) << "Qmc " << t.qmc;
        EXPECT_LE(relativeError(t.qec, d.Qes * ratio), 0.02) << "Qec " << t.qec;
        EXPECT_FLOAT_EQ(t.volc, d.boxL);
    } else {
        EXPECT_EQ(t.fmc, 0.0f);
        EXPECT_EQ(t.qec, 0.0f);
        EXPECT_EQ(t.qmc, 0.0f);
        EXPECT_EQ(t.volc, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(AddedMassAndClosedBox, EveryDriver,
                         testing::Combine(testing::ValuesIn(kDrivers), testing::Bool()),
                         [](const auto& info) {
                             std::string name = std::get<0>(info.param).name;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) {
                                     ch = '_';
                                 }
                             }
                             return name + (std::get<1>(info.param) ? "_ClosedBox" : "_AddedMass");
                         });

// A peak shaped as a V in ln f, sampled symmetrically: the parabola through the top three
// points has its vertex on the top point, and the straight flanks make the linear crossings
// exact. Re = 8 Ohm, Zmax = 40 Ohm: Z0 = sqrt(320) = 17.9 Ohm.
TEST(AnalyseImp2, VPeakGivesExactCrossingsAndGeometricMeanResonance) {
    const double fPeak = 50.0;
    const double slope = 30.0; // Ohm per unit of ln f
    const auto curve = curveOn(logGrid(fPeak / 10, fPeak * 10, 90), [&](double f) {
        return std::max(8.5, 40.0 - slope * std::abs(std::log(f / fPeak)));
    });
    const auto result = AnalyseImp2(*curve, 8.0, false);
    ASSERT_TRUE(result.ok) << result.error;
    const double z0 = std::sqrt(40.0 * 8.0);
    EXPECT_NEAR(z0, 17.89, 0.01);
    const double halfWidth = (40.0 - z0) / slope; // in ln f, each side
    EXPECT_NEAR(result.peak.Zmax, 40.0, 1e-3);
    EXPECT_NEAR(result.peak.fa, fPeak * std::exp(-halfWidth), 1e-3 * fPeak);
    EXPECT_NEAR(result.peak.fb, fPeak * std::exp(halfWidth), 1e-3 * fPeak);
    EXPECT_NEAR(result.peak.fs, fPeak, 1e-3 * fPeak);
}

// A parabola in ln f whose vertex lies between two grid points is found where it is.
TEST(AnalyseImp2, PeakOnlyFindsTheVertexBetweenGridPoints) {
    const double fVertex = 73.37;
    const auto curve = curveOn(sweepGrid(55, 100), [&](double f) {
        const double u = std::log(f / fVertex);
        return 30.0 - 200.0 * u * u;
    });
    const auto result = AnalyseImp2(*curve, 0.0, true);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_NEAR(result.peak.fs, fVertex, 0.01);
    EXPECT_NEAR(result.peak.Zmax, 30.0, 1e-3);
}

// A voice coil of 2 mH makes the top end of a 20 Hz..20 kHz sweep higher than the resonance:
// the rising end is no peak.
TEST(AnalyseImp2, RisingTopEndIsNoPeak) {
    const Driver& d = kDrivers[2]; // 6.5in, Le 0.6 mH
    const auto curve = freeAirCurve(d);
    const double zmax = d.Re * (1 + d.Qms / d.Qes);
    ASSERT_GT(curve->yy[curve->eintraege - 1], zmax) << "the top end must be the global maximum";
    const auto result = AnalyseImp2(*curve, d.Re, false);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_NEAR(result.peak.fs, d.fs, 0.02 * d.fs);
}

struct AnalysisFailure {
    const char* name;
    std::vector<double> freqs;
    double (*magnitude)(double f);
    double Re;
    const char* error;
};

double risingCurve(double f) {
    return std::abs(Complex(6.0, 2 * kPi * f * 1e-3)); // 6 Ohm and 1 mH
}
double peakAtTheTop(double f) {
    return 10 + f / 10;
}
double resonanceWithAFailedPoint(double f) {
    return f > 120 && f < 125 ? NAN : 6 + 30 / std::abs(Complex(1, 5 * (f / 50 - 50 / f)));
}

TEST(AnalyseImp2, CurvesWithoutAnAnalysablePeakAreRejected) {
    const AnalysisFailure cases[] = {
        {"four points", {20, 30, 40, 50}, risingCurve, 6, "Error impedance measurement"},
        {"monotonic (R + L)", sweepGrid(20, 20000), risingCurve, 6,
         "Phase error: Zero-crossing missed"},
        {"peak on the last point", sweepGrid(20, 200), peakAtTheTop, 6,
         "Phase error: Zero-crossing missed"},
        {"a point not a number", sweepGrid(20, 200), resonanceWithAFailedPoint, 6,
         "Error impedance measurement"},
    };
    for (const auto& c : cases) {
        const auto curve = curveOn(c.freqs, c.magnitude);
        const auto result = AnalyseImp2(*curve, c.Re, false);
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_EQ(result.error, c.error) << c.name;
    }
}

TEST(AnalyseImp2, ReMissingIsReportedUnlessOnlyThePeakIsAsked) {
    const auto curve = freeAirCurve(kDrivers[2]);
    const auto full = AnalyseImp2(*curve, 0.0, false);
    EXPECT_FALSE(full.ok);
    EXPECT_EQ(full.error, "Re missed");
    EXPECT_TRUE(AnalyseImp2(*curve, 0.0, true).ok);
}

// The 15" woofer swept from 20 Hz: its lower crossing lies below the sweep.
TEST(AnalyseImp2, CrossingBelowTheSweepNamesTheMissingFrequencyAndLevel) {
    const Driver& d = kDrivers[6];
    const auto curve =
        curveOn(sweepGrid(20, 20000), [&](double f) { return impedance(d, f, 0, 0); });
    const auto result = AnalyseImp2(*curve, d.Re, false);
    ASSERT_FALSE(result.ok);
    const std::string prefix = "Error T-S measurement. Use another test mass: fa not found for Z=";
    ASSERT_EQ(result.error.rfind(prefix, 0), 0u) << result.error;
    ASSERT_EQ(result.error.substr(result.error.size() - 3), "Ohm");
    const double z0 = std::stod(result.error.substr(prefix.size()));
    // Zmax here is the sweep's highest point around fs = 20.6 Hz, just under Re + Bl²/Rms.
    EXPECT_NEAR(z0, std::sqrt(d.Re * d.Re * (1 + d.Qms / d.Qes)), 0.5);
}

TEST(CalcTHS, InputsAUserGetsWrongGiveTheirMessageAndNoValues) {
    const Driver& d = kDrivers[2];
    const auto run1 = freeAirCurve(d);
    const auto run2 = massCurve(d, d.massG);
    const auto box = boxCurve(d);
    const auto flat = curveOn(sweepGrid(20, 20000), risingCurve);
    const auto minimum = [](const core::TDatentyp& c) {
        float m = c.yy[0];
        for (std::uint32_t i = 0; i < c.eintraege; ++i) {
            m = std::min(m, c.yy[i]);
        }
        return m;
    };
    const struct {
        const char* name;
        const core::TDatentyp& second;
        ThsInputs inputs;
        std::string errorStart;
    } cases[] = {
        {"mass 0", *run2, {d.Re, 0, d.SdCm2, false, 0}, "Input mass wrong"},
        {"mass negative", *run2, {d.Re, -5, d.SdCm2, false, 0}, "Input mass wrong"},
        {"Sd 0", *run2, {d.Re, d.massG, 0, false, 0}, "Input Sd / diameter wrong"},
        {"Sd negative", *box, {d.Re, 0, -10, true, d.boxL}, "Input Sd / diameter wrong"},
        {"box volume 0", *box, {d.Re, 0, d.SdCm2, true, 0}, "Volume input wrong"},
        {"Re 0", *run2, {0, d.massG, d.SdCm2, false, 0}, "Re missed"},
        {"Re above the minimum", *run2, {minimum(*run1) * 1.05, d.massG, d.SdCm2, false, 0}, "Re="},
        {"second curve without a peak",
         *flat,
         {d.Re, d.massG, d.SdCm2, false, 0},
         "Phase error: Zero-crossing missed"},
        {"second peak not below the first",
         *run1,
         {d.Re, d.massG, d.SdCm2, false, 0},
         "Error: Increasing mass of the test weight"},
        {"box resonance not above free air",
         *run1,
         {d.Re, 0, d.SdCm2, true, d.boxL},
         "Error T-S measurement\n"},
    };
    for (const auto& c : cases) {
        const ThsResult r = CalcTHS(*run1, c.second, c.inputs);
        SCOPED_TRACE(c.name);
        expectNothingFilled(r);
        EXPECT_EQ(r.error.rfind(c.errorStart, 0), 0u) << r.error;
    }
    const ThsResult noPeak = CalcTHS(*flat, *run2, inputsFor(d, false));
    expectNothingFilled(noPeak);
    EXPECT_EQ(noPeak.error, "Phase error: Zero-crossing missed");
}

TEST(CalcTHS, SecondPeakNotBelowTheFirstIsLogged) {
    const Driver& d = kDrivers[3];
    const auto run1 = freeAirCurve(d);
    const ThsResult r = CalcTHS(*run1, *run1, inputsFor(d, false));
    expectNothingFilled(r);
    EXPECT_EQ(r.error, "Error: Increasing mass of the test weight");
    EXPECT_EQ(r.log.rfind("THS, Differenz Resonszfr. mit/ohne Masse zu gering. fms ohne=", 0), 0u)
        << r.log;
}

// A heavy mass on a 15" woofer drives the loaded resonance below 10 Hz (a sweep from 5 Hz).
TEST(CalcTHS, LoadedResonanceBelowTenHertzIsRejected) {
    const Driver& d = kDrivers[6];
    const double massG = 600; // fm = fs / sqrt(5) = 9.2 Hz
    const auto run1 = freeAirCurve(d);
    const auto run2 =
        curveOn(logGrid(3, 60, 90), [&](double f) { return impedance(d, f, massG * 1e-3, 0); });
    ThsInputs in = inputsFor(d, false);
    in.massGrams = massG;
    const ThsResult r = CalcTHS(*run1, *run2, in);
    expectNothingFilled(r);
    EXPECT_EQ(r.error, "Abort: Resonat frequency to low (10Hz)");
    EXPECT_EQ(r.log.rfind("THS, fmasse<10Hz, fms ohne=", 0), 0u) << r.log;
}

// A mass of a fifth of Mms lowers the resonance by only 9 %, a box of 5 Vas raises it by 10 %:
// the result stands with a note.
TEST(CalcTHS, SmallResonanceShiftWarns) {
    const Driver& d = kDrivers[2];
    const Expected e = expectedOf(d);
    const struct {
        bool closedBox;
        double massG;
        double boxL;
        const char* note;
    } cases[] = {
        {false, d.MmsG / 5, 0, "test mass"},
        {true, 0, 5 * e.VasL, "box is large"},
    };
    const auto run1 = freeAirCurve(d);
    for (const auto& c : cases) {
        const auto run2 = c.closedBox
                              ? curveOn(sweepGrid(20, 20000),
                                        [&](double f) { return impedance(d, f, 0, c.boxL); })
                              : massCurve(d, c.massG);
        ThsInputs in = inputsFor(d, c.closedBox);
        in.massGrams = c.massG;
        in.boxLitres = c.boxL;
        const ThsResult r = CalcTHS(*run1, *run2, in);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_NE(r.warning.find(c.note), std::string::npos) << r.warning;
        EXPECT_LE(relativeError(r.data.Mms, d.MmsG), 0.02) << "exact curves stay exact";
    }
}

// Le needs the curve well above resonance: a sweep that ends below 20 fs leaves it open.
TEST(CalcTHS, LeUndeterminedWhenTheSweepEndsLow) {
    const Driver& d = kDrivers[2];
    const auto run1 = freeAirCurve(d, 500);
    const auto run2 = massCurve(d, d.massG);
    const ThsResult r = CalcTHS(*run1, *run2, inputsFor(d, false));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.data.Le, 0.0f);
    EXPECT_EQ(r.LeAtHz, 0.0);
    EXPECT_LE(relativeError(r.data.Mms, d.MmsG), 0.02);
}

TEST(ConeArea, DiameterPlusSurround) {
    const struct {
        double d;
        bool bass;
        double area;
    } cases[] = {
        {20, true, kPi * 11 * 11},      // bass: 1 cm surround
        {20, false, kPi * 10.5 * 10.5}, // mid: 0.5 cm
        {0, true, kPi},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(procedures::coneAreaFromDiameter(c.d, c.bass), c.area, 1e-9);
    }
    EXPECT_NEAR(procedures::coneAreaFromDiameter(20, true), 380.1, 0.05);
}

TEST(ThsClipboard, TenLinesAsThePanelShowsThem) {
    core::THSTyp t;
    t.Vas = 412.345f;
    t.Qts = 0.2037f;
    t.Qms = 7.0f;
    t.Qes = 0.2101f;
    t.SPL = 95.678f;
    t.BL = 21.347f;
    t.fms = 20.6f;
    t.Nref = 0.8768f;
    t.Cms = 0.3984f;
    t.Mms = 150.12f;
    t.Le = 2.0f; // not part of the text
    EXPECT_EQ(procedures::thsClipboardText(t, '.'),
              "Vas:412.3\r\nQts:0.20\r\nQms:7.00\r\nQes:0.21\r\nSPL:95.68\r\nBl:21.35\r\n"
              "fs:20.60\r\nNref:0.88\r\nCms:0.40\r\nMms:150.12");
    EXPECT_EQ(procedures::thsClipboardText(t, ','),
              "Vas:412,3\r\nQts:0,20\r\nQms:7,00\r\nQes:0,21\r\nSPL:95,68\r\nBl:21,35\r\n"
              "fs:20,60\r\nNref:0,88\r\nCms:0,40\r\nMms:150,12");
}

} // namespace

// The textbook impedance fitted to exact free-air curves (whole-Hz grid, float values): Re to
// a hundredth of a percent, the resonance and Qms to a tenth, whatever the driver's Q and Le.
TEST(FitFreeAirImpedance, GivesEveryDriversRe) {
    for (const Driver& d : kDrivers) {
        SCOPED_TRACE(d.name);
        const auto curve = freeAirCurve(d);
        const procedures::ImpedanceFit fit = procedures::fitFreeAirImpedance(*curve);
        ASSERT_TRUE(fit.ok) << fit.rmsError;
        EXPECT_NEAR(fit.Re / d.Re, 1.0, 1e-4) << fit.Re;
        EXPECT_NEAR(fit.fs / d.fs, 1.0, 1e-3) << fit.fs;
        EXPECT_NEAR(fit.Qms / d.Qms, 1.0, 1e-3) << fit.Qms;
        EXPECT_NEAR(fit.Res / (d.Re * d.Qms / d.Qes), 1.0, 1e-3) << "Res = Re Qms / Qes";
        EXPECT_LT(fit.rmsError, 1e-4);
    }
    // A plain resistor has no resonance to fit.
    const auto flat = curveOn(logGrid(20, 20000, 30), [](double) { return 8.0; });
    EXPECT_FALSE(procedures::fitFreeAirImpedance(*flat).ok);
}

// Re against the curve's lowest |Z|: below passes, up to 1 % above passes with a note,
// further above is refused.
TEST(CheckReAgainstMinimum, NoteUpToOnePercentAboveRefusalBeyond) {
    const auto curve = curveOn(logGrid(20, 20000, 30), [](double f) { return 4.0 + f / 1000; });
    const double minimum = curve->yy[0];
    const struct {
        double Re;
        bool ok;
        bool warned;
    } rows[] = {
        {0.98 * minimum, true, false},
        {minimum, true, false},
        {1.005 * minimum, true, true},
        {1.02 * minimum, false, false},
    };
    for (const auto& row : rows) {
        const procedures::ReCheck check = procedures::checkReAgainstMinimum(row.Re, *curve);
        EXPECT_EQ(check.ok, row.ok) << row.Re;
        EXPECT_EQ(!check.warning.empty(), row.warned) << row.Re;
        EXPECT_EQ(!check.error.empty(), !row.ok) << row.Re;
    }
}
