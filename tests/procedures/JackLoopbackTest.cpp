// The electric response measured through a JACK server: the client's outputs connected to its
// own inputs on a private `jackd -d dummy`, so the device under test is a perfect cable.

#include "audio/device/jack/JackHost.h"
#include "core/Modes.h"
#include "procedures/FrequencyResponse.h"
#include "procedures/ImpulseMeasurement.h"
#include "support/BenchRig.h"
#include "support/PrivateJackServer.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace z5;

namespace {

// A private server whose client's outputs feed its inputs.
struct JackLoop {
    test::PrivateJackServer server{1024, 48000};
    audio::device::jack::JackHost host{{"z5test", true}};
};

// A session on the callback path of that server.
struct JackRig : JackLoop, test::BenchRig {
    JackRig() : test::BenchRig(host) {}

    bool driverSelected = useCallbackPath();
    procedures::FrequencyResponse responses{context()};
};

TEST(JackLoopback, ElectricResponseOfACableIsFlatAcrossTheBand) {
    JackRig rig;
    ASSERT_TRUE(rig.server.isUp());
    ASSERT_TRUE(rig.driverSelected);
    core::Instrument& in = rig.in;
    in.inidata.KALDATA[1].wavvalue = 20000;
    in.panel.TrackBarlae = 0;
    in.panel.TrackBarnae = 10;
    in.panel.cbAmpleEinheit = 2; // dB
    in.mode.Index = std::to_string(core::kModeAMPLE);

    ASSERT_TRUE(rig.responses.electric().MessenAmple(1));
    const core::TDatentyp& curve = *in.messdata(1, 1);
    ASSERT_EQ(curve.eintraege, 31u) << "20 Hz .. 20 kHz, 10 points per decade and each decade";
    for (std::uint32_t k = 0; k < curve.eintraege; ++k) {
        EXPECT_NEAR(curve.yy[k], 0.0, 0.05) << curve.xx[k] << " Hz";
    }
    EXPECT_EQ(rig.host.xruns(), 0u);
}

// The acoustic response of the same cable: the periodic noise read back through a real server
// (whose periods delay the recording) is flat from 20 Hz to 20 kHz in one run.
TEST(JackLoopback, AcousticResponseOfACableIsFlatInOneRun) {
    JackRig rig;
    ASSERT_TRUE(rig.server.isUp());
    ASSERT_TRUE(rig.driverSelected);
    core::Instrument& in = rig.in;
    in.inidata.Ampla.boFastMeas = true;
    in.panel.trAmplaPo = 1; // 10 bands, one recording
    in.panel.ampla_wavpegel = -10;
    in.mode.Index = std::to_string(core::kModeAMPLA);

    ASSERT_TRUE(rig.responses.acoustic().MessenAmpla(1));
    const core::TDatentyp& curve = *in.messdata(1, 1);
    ASSERT_GT(curve.eintraege, 60u);
    for (std::uint32_t k = 0; k < curve.eintraege && curve.xx[k] <= 20000.0f; ++k) {
        EXPECT_NEAR(curve.yy[k], curve.yy[0], 0.2) << curve.xx[k] << " Hz";
    }
    // Read as the response to the noise played: a cable passes every digit, 0 dB of gain.
    const auto& response = rig.audio.analysis().lastNoiseResponse();
    EXPECT_TRUE(response.fromStimulus);
    EXPECT_NEAR(response.topDb, 0.0, 0.1);
    EXPECT_EQ(rig.host.xruns(), 0u);
}

// The impulse of the same cable: a sweep through a real server, whose periods delay the
// recording, reads the level at the curve's ton, timed by the other input's loop, and a flat
// 0 dB over the band. A digital loop has no anti-alias filter; the peak falls short of a unit
// impulse only by the share of 0 .. fs/2 the sweep leaves out: below 2 f1 and in its 1 ms
// fade-out (23.8 .. 24 kHz for a 1 s sweep), 0.7 %.
TEST(JackLoopback, ImpulseOfACableIsAUnitImpulse) {
    JackRig rig;
    ASSERT_TRUE(rig.server.isUp());
    ASSERT_TRUE(rig.driverSelected);
    core::Instrument& in = rig.in;
    in.panel.TrackBarwasserp = 6;
    in.inidata.siImpulsfftStart = 250.0f; // the lead the sweep's low edge rings for
    in.mode.Index = std::to_string(core::kModeIS);
    in.mode.lspindex = 1;
    procedures::ImpulseMeasurement impulse(rig.context());
    ASSERT_TRUE(impulse.MessenImpuls(1));

    const core::TDatentyp& curve = *in.messdata(1, core::kSlotImpulse);
    const double expected = procedures::attenuatedLevel(6) / 32767.0 * 100.0;
    const auto peakAt = static_cast<std::size_t>(std::lround(0.250 * 48000));
    EXPECT_NEAR(curve.yy[peakAt], 0.993 * expected, 0.001 * expected);
    EXPECT_TRUE(impulse.lastOutcome().referenceTimed);
    EXPECT_EQ(impulse.lastOutcome().sampleOffset, 0u);

    const procedures::GatedSpectrumResult gated = impulse.gatedResponse(1, 500.0);
    ASSERT_TRUE(gated.spectrum.has_value()) << gated.error;
    for (std::size_t i = 0; i < gated.spectrum->frequency.size(); ++i) {
        const double f = gated.spectrum->frequency[i];
        if (f >= 20.0 && f <= 20000.0) {
            ASSERT_NEAR(gated.spectrum->levelDb[i], 0.0, 0.05) << f << " Hz";
        }
    }
    EXPECT_EQ(rig.host.xruns(), 0u);
}

} // namespace
