// The electric response measured through a JACK server: the client's outputs connected to its
// own inputs on a private `jackd -d dummy`, so the device under test is a perfect cable.

#include "audio/device/jack/JackHost.h"
#include "core/Modes.h"
#include "procedures/FrequencyResponse.h"
#include "support/BenchRig.h"
#include "support/PrivateJackServer.h"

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

} // namespace
