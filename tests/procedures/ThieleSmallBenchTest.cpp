// The Thiele-Small measurement end to end on the virtual bench: the two impedance sweeps, the
// test mass or the box put on the bench's driver, the evaluation, the chart texts; compared
// with the textbook relations of each driver's own parameters, written here.

#include "core/DecimalText.h"
#include "core/Modes.h"
#include "core/NumberFormat.h"
#include "procedures/ImpedanceResponse.h"
#include "procedures/ThieleSmallRun.h"
#include "settings/NumberText.h"
#include "support/BenchRig.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <string>

using namespace z5;
using namespace z5::audio::bench;
using procedures::ThsSetup;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRho = 1.204; // kg/m³, air at 20 °C
constexpr double kC = 343.0;   // m/s

struct Driver {
    const char* name;
    double Re, LeMh, fs, Qms, Qes, MmsGrams, SdCm2;
    double massGrams; // the test mass
};

// From a small full-range driver to a 15" woofer; several resonances between the points of
// the sweep's grid (90 per decade).
constexpr Driver kDrivers[] = {
    {"3\" full range", 3.2, 0.05, 147.3, 3.0, 0.80, 2.5, 30.0, 3.0},
    {"5\" mid-woofer", 5.6, 0.30, 55.3, 5.0, 0.45, 9.0, 85.0, 10.0},
    {"8\" woofer", 6.2, 0.80, 37.7, 6.0, 0.38, 25.0, 220.0, 25.0},
    {"12\" low-Q woofer", 5.3, 1.50, 24.6, 8.0, 0.22, 90.0, 530.0, 90.0},
    {"15\" high-Q woofer", 6.0, 2.00, 21.4, 3.0, 1.60, 150.0, 855.0, 150.0},
};

// The textbook relations of a driver's small-signal parameters.
struct Expected {
    double fs, Qms, Qes, Qts, MmsGrams, CmsMmPerN, VasLitres, Bl, Rms, LeMh, SplDb;
};

Expected expectedOf(const Driver& d) {
    Expected e{};
    const double ws = 2 * kPi * d.fs;
    const double mms = d.MmsGrams / 1000.0;
    const double cms = 1.0 / (ws * ws * mms);
    const double sd = d.SdCm2 * 1e-4;
    const double vas = kRho * kC * kC * sd * sd * cms;
    e.fs = d.fs;
    e.Qms = d.Qms;
    e.Qes = d.Qes;
    e.Qts = d.Qms * d.Qes / (d.Qms + d.Qes);
    e.MmsGrams = d.MmsGrams;
    e.CmsMmPerN = cms * 1000.0;
    e.VasLitres = vas * 1000.0;
    e.Bl = std::sqrt(ws * mms * d.Re / d.Qes);
    e.Rms = ws * mms / d.Qms;
    e.LeMh = d.LeMh;
    // Reference efficiency and the half-space level of 1 W at 1 m.
    const double eta = 4 * kPi * kPi / (kC * kC * kC) * d.fs * d.fs * d.fs * vas / d.Qes;
    e.SplDb = 10 * std::log10(eta * kRho * kC / (2 * kPi * 2e-5 * 2e-5));
    return e;
}

struct ThsRig : test::BenchRig {
    explicit ThsRig(const Driver& d) : test::BenchRig(setupFor(d)) {
        in.inidata.KALDATA[2].wavvalue = 20000;
        ui.fmin = "10"; // the low resonances need their lower Z0 crossing
        in.panel.ree = std::to_string(d.Re);
        in.panel.sdr = std::to_string(d.SdCm2);
        in.panel.masse = std::to_string(d.massGrams);
    }
    static BenchSetup setupFor(const Driver& d) {
        BenchSetup setup = test::fixedAdapter(AdapterPosition::Z);
        setup.load.kind = LoadKind::Driver;
        DriverParameters& p = setup.load.driver;
        p.Re = d.Re;
        p.Le = d.LeMh / 1000.0;
        p.fs = d.fs;
        p.Qms = d.Qms;
        p.Qes = d.Qes;
        p.Mms = d.MmsGrams / 1000.0;
        p.Sd = d.SdCm2 * 1e-4;
        return setup;
    }
    // What a user does on the bench between the runs.
    void arrange(ThsSetup step, const procedures::ThsInputs& inputs) {
        steps.push_back(step);
        BenchSetup s = bench.setup();
        if (step == ThsSetup::WithMass) {
            s.load.driver.addedMass = inputs.massGrams / 1000.0;
        } else if (step == ThsSetup::InBox) {
            s.load.driver.boxVolume = inputs.boxLitres / 1000.0;
        } else {
            s.load.driver.addedMass = 0.0;
            s.load.driver.boxVolume = 0.0;
        }
        bench.setSetup(s);
    }

    procedures::ImpedanceResponse impedance{context()};
    std::vector<ThsSetup> steps;
    procedures::ThieleSmallRun run{
        context(), impedance,
        [this](ThsSetup step, const procedures::ThsInputs& inputs) { arrange(step, inputs); }};
};

void expectParameters(const core::THSTyp& t, const Expected& e) {
    const auto near = [](double measured, double expected, double tolerance, const char* what) {
        EXPECT_NEAR(measured / expected, 1.0, tolerance)
            << what << ": " << measured << " vs " << expected;
    };
    near(t.fms, e.fs, 0.02, "fs");
    near(t.Qms, e.Qms, 0.02, "Qms");
    near(t.Qes, e.Qes, 0.02, "Qes");
    near(t.Qts, e.Qts, 0.02, "Qts");
    near(t.Mms, e.MmsGrams, 0.02, "Mms");
    near(t.Cms, e.CmsMmPerN, 0.02, "Cms");
    near(t.Vas, e.VasLitres, 0.02, "Vas");
    near(t.BL, e.Bl, 0.02, "BL");
    near(t.Rms, e.Rms, 0.02, "Rms");
    near(t.Le, e.LeMh, 0.05, "Le");
    EXPECT_NEAR(t.SPL, e.SplDb, 0.1) << "SPL";
}

} // namespace

TEST(ThieleSmallBench, AddedMassGivesEveryDriversParameters) {
    for (const Driver& d : kDrivers) {
        SCOPED_TRACE(d.name);
        ThsRig rig(d);
        ASSERT_TRUE(rig.run.messenTHS())
            << (rig.ui.messages.empty() ? "" : rig.ui.messages.back().text);
        expectParameters(rig.in.thsdata, expectedOf(d));
        EXPECT_EQ(rig.steps, (std::vector<ThsSetup>{ThsSetup::FreeAir, ThsSetup::WithMass,
                                                    ThsSetup::Finished}));
    }
}

TEST(ThieleSmallBench, ClosedBoxGivesEveryDriversParameters) {
    for (const Driver& d : kDrivers) {
        SCOPED_TRACE(d.name);
        ThsRig rig(d);
        const Expected e = expectedOf(d);
        rig.in.panel.lcr = true;
        // A box of Vas (fc = fs sqrt(2)), to the litre's thousandth the field holds.
        rig.in.panel.editvolc1 = core::formatFixed(e.VasLitres, 3, '.');
        ASSERT_TRUE(rig.run.messenTHS())
            << (rig.ui.messages.empty() ? "" : rig.ui.messages.back().text);
        expectParameters(rig.in.thsdata, e);
        EXPECT_NEAR(rig.in.thsdata.fmc / (d.fs * std::sqrt(2.0)), 1.0, 0.02);
        EXPECT_EQ(rig.steps,
                  (std::vector<ThsSetup>{ThsSetup::FreeAir, ThsSetup::InBox, ThsSetup::Finished}));
    }
}

// What the evaluation shows besides the record, and the inputs a user gets wrong.
TEST(ThieleSmallBench, ChartTextsAndRefusedInputs) {
    const Driver& d = kDrivers[1];
    ThsRig rig(d);
    rig.in.panel.ree = "5,6"; // either decimal separator
    rig.in.panel.masse = "10";
    ASSERT_TRUE(rig.run.messenTHS());
    EXPECT_EQ(rig.chart.channelText(1), "0 g");
    // Numbers as the user writes them.
    const auto user = [](double value) { return core::formatFixedForUser(value, 1); };
    EXPECT_EQ(rig.chart.channelText(2), user(10.0) + " g");
    EXPECT_EQ(rig.chart.chartTitle, "T-S calculation: Rdc=" + user(5.6) + "Ohm, M=" + user(10.0) +
                                        "g, Sd=" + user(85.0) + "cm2");
    // They belong to the impedance view the run measured in.
    EXPECT_EQ(rig.chart.textViews[1], core::kSlotImpedance);
    EXPECT_EQ(rig.chart.titleView, core::kSlotImpedance);
    EXPECT_EQ(rig.in.dateiinfo.rfind("Vas=", 0), 0u);
    EXPECT_EQ(rig.ui.fmax, "20000") << "the user's range is back after the second run";

    using core::PanelState;
    struct Case {
        const char* name;
        std::string PanelState::*field;
        const char* value;
        std::string message;
    };
    // Each field against its sensible range (a value outside is a typing error, not a driver),
    // checked before anything is asked or measured.
    const auto lowest = [](double value, int decimals) {
        return core::formatFixedForUser(value, decimals);
    };
    const std::string re = "Input DC resistor Re wrong (" + lowest(0.5, 1) + " .. 100 Ohm)";
    const std::string mass = "Input mass wrong (" + lowest(0.1, 1) + " .. 1000 g)";
    const std::string sd = "Input Sd / diameter wrong (1 .. 5000 cm2)";
    const std::string volume = "Volume input wrong (" + lowest(0.01, 2) + " .. 1000 dm3)";
    const Case cases[] = {
        {"Re not a number", &PanelState::ree, "six", re},
        {"negative Re", &PanelState::ree, "-6", re},
        {"Re below 0.5 Ohm", &PanelState::ree, "0.2", re},
        {"Re above 100 Ohm", &PanelState::ree, "1000", re},
        {"too light a mass", &PanelState::masse, "0.05", mass},
        {"negative mass", &PanelState::masse, "-5", mass},
        {"mass above 1 kg", &PanelState::masse, "5000", mass},
        {"mass not a number", &PanelState::masse, "ten", mass},
        {"Sd below 1 cm2", &PanelState::sdr, "0.5", sd},
        {"Sd of 1e9 cm2", &PanelState::sdr, "1000000000", sd},
        {"Sd not a number", &PanelState::sdr, "big", sd},
        {"box volume not a number", &PanelState::editvolc1, "x", volume},
        {"box volume of 5000 dm3", &PanelState::editvolc1, "5000", volume},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThsRig fresh(d);
        fresh.in.panel.*(c.field) = c.value;
        fresh.in.messdata(1, core::kSlotImpedance)->append(100.0f, 8.0f); // would be asked
        fresh.in.inidata.MessagesConfirmXYOverwriting = true;
        EXPECT_FALSE(fresh.run.messenTHS());
        ASSERT_EQ(fresh.ui.messages.size(), 1u) << "the refusal only, no question first";
        EXPECT_EQ(fresh.ui.messages.back().text, c.message);
        EXPECT_TRUE(fresh.steps.empty()) << "nothing measured";
        EXPECT_EQ(fresh.in.thsdata.fms, 0.0f);
    }

    // A closed box without a volume.
    ThsRig box(d);
    box.in.panel.lcr = true;
    EXPECT_FALSE(box.run.messenTHS());
    EXPECT_EQ(box.ui.messages.back().text, volume);

    // Good fields over measured curves: the question names the channels the run writes, and
    // a No measures nothing.
    ThsRig asked(d);
    asked.in.inidata.MessagesConfirmXYOverwriting = true;
    asked.in.messdata(2, core::kSlotImpedance)->append(100.0f, 8.0f);
    asked.ui.answers.push_back(core::kButtonNo);
    EXPECT_FALSE(asked.run.messenTHS());
    ASSERT_EQ(asked.ui.messages.size(), 1u);
    EXPECT_EQ(asked.ui.messages[0].text, "Overwrite existing data? (channels 1 and 2)");
    EXPECT_TRUE(asked.steps.empty());
}

// Nothing typed (a first start): the free-air run alone gives fs, Qms, Qes, Qts and Re, from
// the textbook impedance fitted to its curve; Re goes into its field.
TEST(ThieleSmallBench, NothingTypedGivesTheFreeAirParameters) {
    for (const Driver& d : {kDrivers[1], kDrivers[3]}) {
        SCOPED_TRACE(d.name);
        ThsRig rig(d);
        rig.in.panel.ree = "0";
        rig.in.panel.masse = "0";
        rig.in.panel.sdr = "0";
        ASSERT_TRUE(rig.run.messenTHS()) << rig.ui.lastInfoLine().text;
        EXPECT_EQ(rig.steps, (std::vector<ThsSetup>{ThsSetup::FreeAir, ThsSetup::Finished}))
            << "one run";
        const Expected e = expectedOf(d);
        const core::THSTyp& t = rig.in.thsdata;
        EXPECT_NEAR(t.fms / e.fs, 1.0, 0.02);
        EXPECT_NEAR(t.Qms / e.Qms, 1.0, 0.02);
        EXPECT_NEAR(t.Qes / e.Qes, 1.0, 0.02);
        EXPECT_NEAR(t.Qts / e.Qts, 1.0, 0.02);
        EXPECT_EQ(t.Vas, 0.0f) << "needs Sd";
        EXPECT_EQ(rig.ui.lastInfoLine().text.rfind("fs=", 0), 0u) << rig.ui.lastInfoLine().text;
        EXPECT_NEAR(*settings::readFieldNumber(rig.in.panel.ree, 4) / d.Re, 1.0, 0.01);
    }
}

// Declining a question ends the procedure; the driver is given back as it was.
TEST(ThieleSmallBench, DecliningEndsAndGivesTheDriverBack) {
    ThsRig rig(kDrivers[1]);
    rig.ui.answers = {core::kButtonYes, core::kButtonOk, core::kButtonAbort};
    EXPECT_FALSE(rig.run.messenTHS());
    EXPECT_EQ(rig.steps, (std::vector<ThsSetup>{ThsSetup::FreeAir, ThsSetup::Finished}));
    EXPECT_EQ(rig.bench.setup().load.driver.addedMass, 0.0);
    EXPECT_GT(rig.in.messdata(1, 2)->eintraege, 100u) << "the free-air run stays";
}

// Drivers from data sheets whose mechanical Q lets them ring behind Rv: an 8" PA mid-bass of
// Qms 16.85 and a 3" full-range of Qms 30 with a cone of 2.6 g and a test mass of 1.45 g.
// Re is no round number. Both methods, as a user runs them from the default 20 Hz.
constexpr Driver kHighQDrivers[] = {
    {"8\" PA mid-bass, Qms 16.85", 5.43, 0.62, 84.6, 16.85, 0.31, 14.2, 220.0, 7.5},
    {"3\" full range, Qms 30", 3.45, 0.05, 88.5, 30.0, 0.52, 2.6, 32.0, 1.45},
};

TEST(ThieleSmallBench, HighQDriversWithBothMethods) {
    for (const Driver& d : kHighQDrivers) {
        for (const bool box : {false, true}) {
            SCOPED_TRACE(std::string(d.name) + (box ? ", closed box" : ", added mass"));
            ThsRig rig(d);
            rig.ui.fmin = "20";
            const Expected e = expectedOf(d);
            rig.in.panel.lcr = box;
            rig.in.panel.editvolc1 = core::formatFixed(e.VasLitres, 3, '.');
            ASSERT_TRUE(rig.run.messenTHS())
                << (rig.ui.messages.empty() ? "" : rig.ui.messages.back().text);
            expectParameters(rig.in.thsdata, e);
            EXPECT_FLOAT_EQ(rig.in.thsdata.Re, static_cast<float>(d.Re)) << "Re as typed";
        }
    }
}

// "Rdc=" before anything was measured reads the lowest impedance between 100 Hz and 1 kHz
// (a little above Re); the walk accepts it (within 1 % above the curve's minimum, with a
// note). Afterwards "Rdc=" fits the textbook impedance to the free-air curve and gives Re
// itself. Each estimate shows its value and leaves no signal error behind.
TEST(ThieleSmallBench, EstimatedReThenTheWholeWalk) {
    const Driver& d = kHighQDrivers[1];
    ThsRig rig(d);
    rig.ui.fmin = "20";
    rig.in.panel.ree = "0";
    const auto estimate = [&rig](double tolerance, const char* what) {
        SCOPED_TRACE(what);
        const std::size_t linesBefore = rig.ui.infoLines.size();
        const std::optional<double> re = rig.run.sbgetreeClick();
        ASSERT_TRUE(re.has_value());
        EXPECT_NEAR(*re / 3.45, 1.0, tolerance) << *re;
        EXPECT_FALSE(rig.in.fehler.signal);
        ASSERT_GT(rig.ui.infoLines.size(), linesBefore);
        for (std::size_t k = linesBefore; k < rig.ui.infoLines.size(); ++k) {
            EXPECT_NE(rig.ui.infoLines[k].colour, core::InfoColour::Red)
                << rig.ui.infoLines[k].text;
        }
        EXPECT_EQ(rig.ui.lastInfoLine().text, "Rdc=" + rig.in.panel.ree + "Ohm");
        EXPECT_EQ(rig.ui.lastInfoLine().colour, core::InfoColour::Black);
        EXPECT_EQ(rig.in.panel.ree, core::formatFixedForUser(*re, 4)) << "not rounded to 0.1";
    };
    estimate(0.01, "from the readings");
    ASSERT_TRUE(rig.run.messenTHS()) << rig.ui.messages.back().text;
    bool noted = false; // the readings' minimum lies a little above the curve's
    for (const auto& line : rig.ui.infoLines) {
        noted =
            noted || (line.colour == core::InfoColour::Yellow &&
                      line.text.find("above the measured impedance minimum") != std::string::npos);
    }
    EXPECT_TRUE(noted);
    const Expected e = expectedOf(d);
    expectParameters(rig.in.thsdata, e);

    estimate(0.001, "from the free-air curve");
    ASSERT_TRUE(rig.run.calcthsdataClick()) << rig.ui.messages.back().text;
    expectParameters(rig.in.thsdata, e);
}

// An Re more than 1 % above the free-air curve's minimum is refused before the second run.
TEST(ThieleSmallBench, ReAboveTheMinimumBeforeTheSecondRun) {
    ThsRig rig(kHighQDrivers[1]);
    rig.in.panel.ree = "3.6"; // 4 % above
    EXPECT_FALSE(rig.run.messenTHS());
    EXPECT_NE(rig.ui.messages.back().text.find("is above the measured impedance minimum"),
              std::string::npos)
        << rig.ui.messages.back().text;
    EXPECT_EQ(rig.steps, (std::vector<ThsSetup>{ThsSetup::FreeAir, ThsSetup::Finished}))
        << "no second run";
}

// A resonance whose lower crossing fa lies below the sweep's 20 Hz: the free-air curve is at
// fault, in either method, and the message says what to change.
TEST(ThieleSmallBench, FreeAirCurveNotReachingBelowFa) {
    const Driver& d = kDrivers[4]; // 15", fs 21.4 Hz, Qts 1.0: fa about 12 Hz
    for (const bool box : {false, true}) {
        SCOPED_TRACE(box ? "closed box" : "added mass");
        ThsRig rig(d);
        rig.ui.fmin = "20";
        rig.in.panel.lcr = box;
        rig.in.panel.editvolc1 = "100";
        EXPECT_FALSE(rig.run.messenTHS());
        EXPECT_EQ(rig.ui.messages.back().text,
                  "Error T-S measurement: the impedance curve does not reach below fa: lower the "
                  "lower frequency to 10 Hz");
        EXPECT_EQ(rig.steps, (std::vector<ThsSetup>{ThsSetup::FreeAir, ThsSetup::Finished}));
    }
}

// What the fields hold: a value is kept as typed, or refused with a message that says what the
// field holds; never rounded. Each row stops at the first question (declined) when accepted.
TEST(ThieleSmallBench, TypedFieldsAreKeptOrRefused) {
    using core::PanelState;
    const std::string question = "Is the resonant frequency in the expected range: ";
    const auto holds = [](const char* what, int decimals, const char* unit) {
        return std::string(what) + "\nThe field keeps " + std::to_string(decimals) + " decimals (" +
               core::formatFixedForUser(std::pow(10.0, -decimals), decimals) + " " + unit + ")";
    };
    struct Row {
        const char* typed;
        std::string PanelState::*field;
        bool closedBox;
        std::string message; // empty: accepted
    };
    const Row rows[] = {
        {"0.6", &PanelState::masse, false, ""},
        {"0,6", &PanelState::masse, false, ""},
        {"0.1", &PanelState::masse, false, ""},
        {"1.45", &PanelState::masse, false, ""},
        {"1.455", &PanelState::masse, false, ""},
        {"0.05", &PanelState::masse, false,
         "Input mass wrong (" + core::formatFixedForUser(0.1, 1) + " .. 1000 g)"},
        {"0.09", &PanelState::masse, false,
         "Input mass wrong (" + core::formatFixedForUser(0.1, 1) + " .. 1000 g)"},
        {"1.4567", &PanelState::masse, false, holds("Input mass wrong", 3, "g")},
        {"3.45", &PanelState::ree, false, ""},
        {"3.4567", &PanelState::ree, false, ""},
        {"3.45678", &PanelState::ree, false, holds("Input DC resistor Re wrong", 4, "Ohm")},
        {"12.345", &PanelState::editvolc1, true, ""},
        {"12.3456", &PanelState::editvolc1, true, holds("Volume input wrong", 3, "dm3")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        ThsRig rig(kHighQDrivers[1]);
        rig.in.panel.lcr = row.closedBox;
        rig.in.panel.editvolc1 = "10";
        rig.in.panel.*(row.field) = row.typed;
        rig.ui.answers = {core::kButtonNo};
        EXPECT_FALSE(rig.run.messenTHS());
        ASSERT_FALSE(rig.ui.messages.empty());
        if (row.message.empty()) {
            EXPECT_EQ(rig.ui.messages.back().text.rfind(question, 0), 0u)
                << rig.ui.messages.back().text;
        } else {
            EXPECT_EQ(rig.ui.messages.back().text, row.message);
        }
        EXPECT_EQ(rig.in.panel.*(row.field), row.typed) << "the field keeps the text";
        EXPECT_TRUE(rig.steps.empty());
    }
    // Kept exactly: 3.45 Ohm and 1.45 g reach the evaluation and its texts as typed.
    ThsRig rig(kHighQDrivers[1]);
    rig.in.panel.ree = "3.45";
    rig.in.panel.masse = "1.45";
    ASSERT_TRUE(rig.run.messenTHS()) << rig.ui.messages.back().text;
    EXPECT_FLOAT_EQ(rig.in.thsdata.Re, 3.45f);
    EXPECT_EQ(rig.chart.channelText(2), core::formatFixedForUser(1.45, 2) + " g");
    EXPECT_NE(rig.chart.chartTitle.find("Rdc=" + core::formatFixedForUser(3.45, 2) +
                                        "Ohm, M=" + core::formatFixedForUser(1.45, 2) + "g"),
              std::string::npos)
        << rig.chart.chartTitle;
}
