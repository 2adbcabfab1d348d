// The electric response measured on the stream path through ALSA: the ALSA `jack` plugin of a
// test HOME plays into a cable client on a private `jackd -d dummy` and records its outputs.

#include "audio/device/alsa/AlsaStreams.h"
#include "core/Modes.h"
#include "procedures/FrequencyResponse.h"
#include "support/AlsaTestHome.h"
#include "support/BenchRig.h"
#include "support/JackLoopClient.h"
#include "support/PrivateJackServer.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace z5;
using audio::device::DataFlow;

namespace {

std::size_t indexOf(audio::device::ExclusiveDevices& devices, DataFlow flow,
                    const std::string& pcm) {
    const auto list = devices.activeEndpoints(flow);
    const auto it =
        std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.id == pcm; });
    return static_cast<std::size_t>(it - list.begin());
}

TEST(AlsaLoopback, ElectricResponseOfACableIsFlatAcrossTheBand) {
    test::AlsaTestHome home;
    test::PrivateJackServer server(1024, 48000);
    ASSERT_TRUE(server.isUp());
    test::JackLoopClient cable(480); // 10 ms, as a converter pair
    ASSERT_TRUE(cable.isUp());
    audio::device::alsa::AlsaDevices devices;

    test::BenchRig rig(devices); // the bench's callback host is not measured here
    core::Instrument& in = rig.in;
    in.inidata.ActiveAudioInterface.byDriver_type = 1; // the stream path
    in.inidata.ActiveAudioInterface.iSamplerate = 48000;
    in.inidata.LatenzDefault = 10;
    in.inidata.KALDATA[1].wavvalue = 20000;
    in.panel.TrackBarlae = 0;
    in.panel.TrackBarnae = 10;
    in.panel.cbAmpleEinheit = 2; // dB
    rig.audio.setSoundkarte(static_cast<int>(indexOf(devices, DataFlow::Capture, "z5plug")),
                            static_cast<int>(indexOf(devices, DataFlow::Render, "z5plug")));
    rig.audio.applySampleRate(48000, 100);
    procedures::FrequencyResponse responses(rig.context());
    in.mode.Index = std::to_string(core::kModeAMPLE);

    ASSERT_TRUE(responses.electric().MessenAmple(1))
        << (rig.ui.messages.empty() ? std::string("no message") : rig.ui.messages.front().text);
    const core::TDatentyp& curve = *in.messdata(1, 1);
    ASSERT_EQ(curve.eintraege, 31u) << "20 Hz .. 20 kHz, 10 points per decade and each decade";
    for (std::uint32_t k = 0; k < curve.eintraege; ++k) {
        EXPECT_NEAR(curve.yy[k], 0.0, 0.05) << curve.xx[k] << " Hz";
    }
}

} // namespace
