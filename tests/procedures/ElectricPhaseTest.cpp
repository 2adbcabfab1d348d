// The electric phase end to end on the virtual bench, on both device paths, against the
// textbook phase of first- and second-order filters.

#include "audio/device/Mixer.h"
#include "audio/device/bench/VirtualBench.h"
#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/Modes.h"
#include "procedures/AudioChain.h"
#include "procedures/ElectricPhase.h"
#include "support/FakeDevices.h"
#include "support/FakeUi.h"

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

struct PhaseRig {
    explicit PhaseRig(const TwoPort& twoPort, bool callbackPath) : bench(setupFor(twoPort)) {
        audio.attachUi(&ui);
        if (callbackPath) {
            in.inidata.ActiveAudioInterface.byDriver_type = 0;
            bench.callbackHost().selectDriver(0);
            audio.asioInitStart();
        }
        audio.applySampleRate(48000, 50);
        in.mode.Index = std::to_string(core::kModePHIE);
        in.panel.TrackBarnpe = 10;
    }
    static BenchSetup setupFor(const TwoPort& twoPort) {
        BenchSetup setup;
        setup.position = AdapterPosition::AE;
        setup.positionFollowsMode = false;
        setup.twoPort = twoPort;
        return setup;
    }

    core::Instrument in;
    VirtualBench bench;
    test::RecordingMixer mixer;
    test::FakeUi ui;
    test::FakeChart chart;
    core::DiscardLog log;
    procedures::AudioChain audio{in, bench.exclusiveDevices(), bench.callbackHost(), mixer};
    procedures::ElectricPhase phase{{in, ui, chart, log, audio}};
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
