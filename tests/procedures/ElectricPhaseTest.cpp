// The electric phase end to end on the virtual bench, on both device paths, against the
// textbook phase of first- and second-order filters.

#include "procedures/ElectricPhase.h"

#include "core/Modes.h"
#include "support/BenchRig.h"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <numbers>

using namespace z5;
using namespace z5::audio::bench;

namespace {

constexpr double kDeg = 180.0 / std::numbers::pi;

// First-order high-pass s/(s + wc): leads by 90 degrees at low frequencies.
double highPassPhase(double f, double fc) {
    return std::arg(std::complex<double>(0, f / fc) / std::complex<double>(1, f / fc)) * kDeg;
}
// Second-order Butterworth low-pass 1/(1 + sqrt2 s/wc + s^2/wc^2): lags up to 180 degrees.
double lowPassPhase(double f, double fc) {
    const double x = f / fc;
    return std::arg(1.0 / std::complex<double>(1 - x * x, std::numbers::sqrt2 * x)) * kDeg;
}

// The adapter stays in "AE": input 2 records the output through the two-port.
struct PhaseRig : test::BenchRig {
    explicit PhaseRig(const TwoPort& twoPort, bool callbackPath)
        : test::BenchRig(setupFor(twoPort)) {
        if (callbackPath) {
            useCallbackPath();
        }
        selectMode(core::kModePHIE);
        in.panel.TrackBarnpe = 10;
    }
    static BenchSetup setupFor(const TwoPort& twoPort) {
        BenchSetup setup = test::fixedAdapter(AdapterPosition::AE);
        setup.twoPort = twoPort;
        return setup;
    }

    procedures::ElectricPhase phase{context()};
};

TEST(ElectricPhase, FiltersFollowTheirTextbookPhaseOnBothPaths) {
    TwoPort highPass;
    highPass.highPassOrder = 1;
    highPass.highPassHz = 200.0;
    TwoPort lowPass;
    lowPass.lowPassOrder = 2;
    lowPass.lowPassHz = 5000.0;
    struct Case {
        const char* name;
        TwoPort twoPort;
        double (*truth)(double, double);
        double fc;
    };
    for (const bool callbackPath : {false, true}) {
        for (const Case& c : {Case{"1st-order high-pass, 200 Hz", highPass, highPassPhase, 200.0},
                              Case{"2nd-order low-pass, 5 kHz", lowPass, lowPassPhase, 5000.0}}) {
            PhaseRig rig(c.twoPort, callbackPath);
            ASSERT_TRUE(rig.phase.MessenPhi_e(1)) << c.name;
            const core::TDatentyp& phi = *rig.in.messdata(1, 3);
            ASSERT_GE(phi.eintraege, 26u) << c.name;
            EXPECT_EQ(phi.bEinheitIndex, 3);
            for (std::uint32_t k = 0; k < phi.eintraege; ++k) {
                EXPECT_NEAR(phi.yy[k], c.truth(phi.xx[k], c.fc), 1.0)
                    << c.name << (callbackPath ? ", callback path" : ", stream path") << " at "
                    << phi.xx[k] << " Hz";
            }
        }
    }
}

// Its group delay: -dphi/dw of 1/(1 + sqrt2 s/wc + s^2/wc^2), ms.
double lowPassDelayMs(double f, double fc) {
    const double x = f / fc;
    const double q = std::numbers::sqrt2 / 2;
    return 1000.0 * (1 + x * x) / (q * 2 * std::numbers::pi * fc) /
           (std::pow(1 - x * x, 2) + std::pow(x / q, 2));
}

// The group delay of a measured phase curve, wherever neighbouring readings differ by 2 degrees
// or more (the readings scatter by a few hundredths of a degree), follows the analytic delay;
// the curve goes to the first free channel, and again to it when repeated.
TEST(ElectricPhase, GroupDelayOfAMeasuredLowPass) {
    TwoPort lowPass;
    lowPass.lowPassOrder = 2;
    lowPass.lowPassHz = 500.0;
    PhaseRig rig(lowPass, false);
    rig.in.panel.TrackBarnpe = 30;
    ASSERT_TRUE(rig.phase.MessenPhi_e(1));
    rig.chart.texts[1] = "network A";
    ASSERT_TRUE(rig.phase.MessenGruppenLaufzeit(1));
    const core::TDatentyp& phi = *rig.in.messdata(1, 3);
    const core::TDatentyp& tg = *rig.in.messdata(2, 3);
    ASSERT_EQ(tg.eintraege, phi.eintraege - 1);
    EXPECT_EQ(tg.bEinheitIndex, 16);
    EXPECT_EQ(rig.chart.texts[2], "tg(1) network A");
    int checked = 0;
    for (std::uint32_t k = 0; k < tg.eintraege; ++k) {
        if (std::abs(phi.yy[k + 1] - phi.yy[k]) >= 2.0) {
            const double expected = lowPassDelayMs(tg.xx[k], 500.0);
            EXPECT_NEAR(tg.yy[k], expected, 0.02 * expected) << tg.xx[k] << " Hz";
            ++checked;
        }
    }
    EXPECT_GT(checked, 20);

    ASSERT_TRUE(rig.phase.MessenGruppenLaufzeit(1));
    EXPECT_EQ(rig.in.messdata(1, 3)->bSprungKanal, 2) << "the same destination again";
    EXPECT_TRUE(rig.in.messdata(3, 3)->isEmpty());
}

TEST(ElectricPhase, GroupDelayNeedsAFreeChannel) {
    PhaseRig rig(TwoPort{}, false);
    for (int channel = 1; channel <= 6; ++channel) {
        core::TDatentyp& curve = *rig.in.messdata(channel, 3);
        curve.xx[0] = 100.0f;
        curve.xx[1] = 200.0f;
        curve.eintraege = 2;
    }
    EXPECT_FALSE(rig.phase.MessenGruppenLaufzeit(1));
    ASSERT_EQ(rig.ui.messages.size(), 1u);
    EXPECT_EQ(rig.ui.messages[0].text,
              "All channel with measurements. Delete first the data of one channel");
}

TEST(ElectricPhase, ReadingsAverageAsAngles) {
    struct Case {
        std::vector<double> readings;
        double mean;
    };
    for (const Case& c : {Case{{10.0, 20.0}, 15.0}, Case{{179.0, -179.0}, 180.0},
                          Case{{-170.0, 170.0, 180.0}, 180.0}, Case{{-30.0}, -30.0}}) {
        const double mean = procedures::circularMeanDegrees(c.readings);
        EXPECT_NEAR(std::remainder(mean - c.mean, 360.0), 0.0, 1e-9) << c.mean;
    }
}

} // namespace
