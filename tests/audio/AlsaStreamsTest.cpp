// The ALSA stream path on a JACK server: the ALSA `jack` plugin (configured in a test HOME)
// plays into a cable client whose outputs it records again, so the device under test is a
// perfect cable with the server's latency.

#include "audio/device/alsa/AlsaStreams.h"

#include "audio/InterfaceSelection.h"
#include "audio/PlayRecordEngine.h"
#include "audio/device/jack/JackHost.h"
#include "support/AlsaTestHome.h"
#include "support/FakeEngineHost.h"
#include "support/JackLoopClient.h"
#include "support/PrivateJackServer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <thread>

using namespace z5::audio;
using z5::audio::device::DataFlow;
using z5::audio::device::Endpoint;
using z5::audio::device::alsa::AlsaDevices;
using z5::audio::device::alsa::AlsaOptions;

namespace {

constexpr std::uint32_t kRate = 48000;
constexpr std::uint32_t kPeriod = 1024;
constexpr std::size_t kCableDelay = 480; // frames: 10 ms at 48 kHz

std::size_t indexOf(const std::vector<Endpoint>& list, const std::string& pcm) {
    const auto it =
        std::find_if(list.begin(), list.end(), [&](const Endpoint& e) { return e.id == pcm; });
    return it == list.end() ? list.size() : static_cast<std::size_t>(it - list.begin());
}

// A server, the cable on it (10 ms of converter latency) and the ALSA devices that reach it.
struct Cable {
    Cable() : server(kPeriod, kRate), loop(kCableDelay) {}
    z5::test::AlsaTestHome home;
    z5::test::PrivateJackServer server;
    z5::test::JackLoopClient loop;
};

// The engine on the ALSA stream path, as the program runs it.
struct AlsaRig {
    explicit AlsaRig(AlsaOptions options = {}) : devices(std::move(options)) {
        engine = std::make_unique<PlayRecordEngine>(generator, &devices, nullptr, program);
        generator.devicePath = z5::audio::DevicePath::Streams;
    }
    bool use(const std::string& pcm) {
        const std::size_t play = indexOf(devices.activeEndpoints(DataFlow::Render), pcm);
        const std::size_t rec = indexOf(devices.activeEndpoints(DataFlow::Capture), pcm);
        engine->selectStreamDevices(static_cast<std::uint32_t>(rec),
                                    static_cast<std::uint32_t>(play));
        return play < devices.activeEndpoints(DataFlow::Render).size() &&
               rec < devices.activeEndpoints(DataFlow::Capture).size();
    }
    int tone(std::uint32_t f, std::uint32_t ms, int bits = 16, std::uint32_t latency = 0) {
        generator.by24bitWASAPI = static_cast<std::uint8_t>(bits);
        generator.SetSampleRatePlay(kRate, ms);
        engine->SetSampleRateRec(kRate, ms);
        return engine->WavePlayRec(0, 0, 10000, 10000, f, 0, latency, 1);
    }
    double sample(std::size_t frame, bool left) const {
        return engine->GetRecData(static_cast<std::uint32_t>(frame * engine->recordFrameSize()),
                                  left);
    }

    AlsaDevices devices;
    SignalGenerator generator{3};
    z5::test::FakeEngineHost program{true};
    std::vector<std::string>& messages = program.messages;
    std::unique_ptr<PlayRecordEngine> engine;
};

// The lag (frames) at which the recording best matches a 1 kHz sine of `amplitude` digits,
// and the largest deviation there.
struct Match {
    std::size_t lag = 0;
    double error = 1e9;
};

Match matchSine(const AlsaRig& rig, double amplitude, std::size_t maxLag, std::size_t span) {
    Match best;
    for (std::size_t lag = 0; lag <= maxLag; ++lag) {
        double worst = 0.0;
        for (std::size_t s = lag; s < lag + span && worst < best.error; s += 7) {
            const double played =
                std::nearbyint(amplitude * std::sin(2 * std::numbers::pi * 1000.0 *
                                                    static_cast<double>(s - lag) / kRate));
            worst = std::max({worst, std::abs(rig.sample(s, true) - played),
                              std::abs(rig.sample(s, false) - played)});
        }
        if (worst < best.error) {
            best = {lag, worst};
        }
    }
    return best;
}

TEST(AlsaDevicesOnJack, ListsShowTheConfiguredDevicesByTheirDescription) {
    Cable cable;
    AlsaDevices devices({{"hw:CARD=z5none,DEV=0"}});
    for (const DataFlow flow : {DataFlow::Render, DataFlow::Capture}) {
        const std::vector<Endpoint> list = devices.activeEndpoints(flow);
        const std::size_t loop = indexOf(list, "z5loop");
        const std::size_t plug = indexOf(list, "z5plug");
        ASSERT_LT(loop, list.size());
        ASSERT_LT(plug, list.size());
        EXPECT_EQ(list[loop].friendlyName, "z5 test cable (z5loop)");
        EXPECT_EQ(list[plug].friendlyName, "z5 test cable, converted (z5plug)");
        EXPECT_EQ(list.back().id, "hw:CARD=z5none,DEV=0") << "a named device comes last";
        EXPECT_EQ(devices.cardOf(flow, list.size() - 1), "hw:CARD=z5none");
        EXPECT_EQ(devices.cardOf(flow, loop), "");
    }
}

// The capability table the setup shows: the server runs at one rate, and ALSA is not allowed
// to resample, so only that rate is offered, in both resolutions (the plugin's float samples
// carry 24 bits).
TEST(AlsaDevicesOnJack, CapabilityTableHoldsTheServersRateOnly) {
    Cable cable;
    for (const std::string pcm : {"z5loop", "z5plug"}) {
        AlsaDevices devices;
        device::jack::JackHost unusedHost; // the stream path is probed
        InterfaceSelection selection(devices, unusedHost);
        const std::vector<std::string> plays = selection.AudioInterfaceReadAllPlay();
        const std::vector<std::string> recs = selection.AudioInterfaceReadAllRec();
        selection.AudioInterfacePlaySetId(indexOf(devices.activeEndpoints(DataFlow::Render), pcm));
        selection.AudioInterfaceRecSetId(indexOf(devices.activeEndpoints(DataFlow::Capture), pcm));
        Taudiointerface info;
        selection.AudioInterfaceMaxSamplerate(info);
        for (std::size_t res = 0; res < tsResolution.size(); ++res) {
            for (std::size_t r = 0; r < tsSamplerate.size(); ++r) {
                EXPECT_EQ(info.Driver_Resolution_Samplerate[1][res][r],
                          tsSamplerate[r] == static_cast<int>(kRate))
                    << pcm << " " << tsResolution[res] << " bit, " << tsSamplerate[r] << " Hz";
            }
        }
        EXPECT_EQ(info.iSamplerateMin, static_cast<int>(kRate));
        EXPECT_EQ(info.iSamplerateMax, static_cast<int>(kRate));
    }
}

// A tone through the cable comes back unchanged, exactly the cable's delay later (the
// playback and the recording start in the same server cycle), in both resolutions and
// through both the plugin's own float samples and ALSA's integer conversion.
TEST(AlsaDevicesOnJack, ToneComesBackUnchangedAfterTheCablesDelay) {
    Cable cable;
    ASSERT_TRUE(cable.server.isUp());
    ASSERT_TRUE(cable.loop.isUp());
    for (const std::string pcm : {"z5loop", "z5plug"}) {
        for (const int bits : {16, 24}) {
            AlsaRig rig;
            ASSERT_TRUE(rig.use(pcm));
            for (int run = 0; run < 2; ++run) {
                ASSERT_EQ(rig.tone(1000, 300, bits), 0) << pcm << " " << bits << " bit";
                EXPECT_TRUE(rig.messages.empty()) << rig.messages.front();
                const Match match = matchSine(rig, 10000.0, 2 * kPeriod, 4000);
                EXPECT_EQ(match.lag, kCableDelay) << pcm << " " << bits << " bit, run " << run;
                EXPECT_LE(match.error, 1.0) << pcm << " " << bits << " bit, run " << run;
            }
        }
    }
}

// The round-trip latency measurement of the stream path reads the cable's 10 ms, and a run
// given that latency records from the signal's first sample.
TEST(AlsaDevicesOnJack, LatencyMeasurementReadsTheCablesDelay) {
    Cable cable;
    AlsaRig rig;
    ASSERT_TRUE(rig.use("z5plug"));
    rig.engine->SetSampleRateRec(kRate, 400);
    rig.generator.by24bitWASAPI = 16;
    // The detector fires where the square wave's first edge passes 3000 digits: up to a
    // millisecond after the wave starts.
    EXPECT_NEAR(rig.engine->GetWDMLatenzInMs(20000, 400), 10, 1);
    ASSERT_EQ(rig.tone(1000, 300, 16, 10), 0);
    const Match match = matchSine(rig, 10000.0, kPeriod, 4000);
    EXPECT_EQ(match.lag, 0u);
    EXPECT_LE(match.error, 1.0);
    EXPECT_TRUE(rig.messages.empty());
}

TEST(AlsaDevicesOnJack, AMissingDeviceGivesTheSystemsReason) {
    Cable cable;
    AlsaRig rig({{"hw:CARD=z5none,DEV=0"}});
    ASSERT_TRUE(rig.use("hw:CARD=z5none,DEV=0"));
    EXPECT_EQ(rig.tone(1000, 200), -1);
    ASSERT_EQ(rig.messages.size(), 1u);
    EXPECT_NE(rig.messages[0].find("The recording device \"hw:CARD=z5none,DEV=0\" cannot be "
                                   "opened: "),
              std::string::npos)
        << rig.messages[0];
}

TEST(AlsaDevicesOnJack, AServerShutDownMidRunEndsTheRunWithAMessage) {
    Cable cable;
    AlsaRig rig;
    ASSERT_TRUE(rig.use("z5plug"));
    std::thread killer([&cable] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        cable.server.kill();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(rig.tone(100, 2000), -1);
    killer.join();
    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 15.0) << "no hang: a stalled card is given up after 2 s";
    ASSERT_EQ(rig.messages.size(), 1u);
    EXPECT_NE(rig.messages[0].find("Audio device \"z5 test cable, converted (z5plug)\""),
              std::string::npos)
        << rig.messages[0];
}

} // namespace
