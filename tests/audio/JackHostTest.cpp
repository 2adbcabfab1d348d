// The callback host on a real JACK server: a private `jackd -d dummy` per test.

#include "audio/device/jack/JackHost.h"

#include "audio/InterfaceSelection.h"
#include "audio/PlayRecordEngine.h"
#include "audio/device/bench/VirtualBench.h"
#include "support/FakeEngineHost.h"
#include "support/PrivateJackServer.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <thread>

using namespace z5::audio;
using z5::audio::device::jack::JackHost;
using z5::audio::device::jack::JackHostOptions;

namespace {

constexpr std::uint32_t kRate = 48000;

// The engine on a JACK host, as the program runs it on the callback path.
struct JackRig {
    explicit JackRig(bool loopback) : host(JackHostOptions{"z5test", loopback}) {
        engine = std::make_unique<PlayRecordEngine>(generator, nullptr, &host, program);
        generator.devicePath = z5::audio::DevicePath::CallbackHost;
        generator.by24bitWASAPI = 16;
        selected = host.selectDriver(0);
        if (selected) {
            engine->ASIOInitStart();
        }
    }
    int tone(std::uint32_t f, std::uint32_t ms) {
        generator.SetSampleRatePlay(kRate, ms);
        engine->SetSampleRateRec(kRate, ms);
        return engine->WavePlayRec(0, 0, 10000, 10000, f, 0, 50, 0);
    }
    double sample(std::size_t frame, bool left) const {
        return engine->GetRecData(static_cast<std::uint32_t>(frame * 4), left);
    }

    JackHost host;
    SignalGenerator generator{3};
    z5::test::FakeEngineHost program{true};
    std::vector<std::string>& messages = program.messages;
    std::unique_ptr<PlayRecordEngine> engine;
    bool selected = false;
};

TEST(JackHost, DriverBlockRateAndChannelsComeFromTheServer) {
    z5::test::PrivateJackServer server(256, 48000);
    ASSERT_TRUE(server.isUp());
    JackHost host;
    EXPECT_EQ(host.drivers(), std::vector<std::string>{"JACK: " + server.name()});
    EXPECT_EQ(host.selectedDriver(), -1);
    ASSERT_TRUE(host.selectDriver(0));
    EXPECT_EQ(host.selectedDriver(), 0);
    EXPECT_EQ(host.bufferFrames(), 256u);
    EXPECT_EQ(host.sampleRate(), 48000.0);
    EXPECT_TRUE(host.canSampleRate(48000.0));
    EXPECT_FALSE(host.canSampleRate(44100.0));
    EXPECT_FALSE(host.setSampleRate(44100.0)) << "the server's rate is refused to change";
    // The dummy driver's physical ports, in its order.
    ASSERT_EQ(host.inputChannels(), 2u);
    ASSERT_EQ(host.outputChannels(), 2u);
    EXPECT_EQ(host.inputChannelName(0), "system:capture_1");
    EXPECT_EQ(host.inputChannelName(1), "system:capture_2");
    EXPECT_EQ(host.outputChannelName(1), "system:playback_2");
    EXPECT_TRUE(host.setActive(true));
    EXPECT_TRUE(host.isActive());
    EXPECT_TRUE(host.setActive(false));
    EXPECT_TRUE(host.runProblem().empty());
}

// The setup's view of the server: the driver with its channel pairs, and a capability table
// that holds the server's rate only, in both resolutions.
TEST(JackHost, DriverChoiceAndCapabilityTable) {
    z5::test::PrivateJackServer server(1024, 48000);
    ASSERT_TRUE(server.isUp());
    JackHost host;
    bench::VirtualBench unused; // the callback path is probed
    InterfaceSelection selection(unused.exclusiveDevices(), host);
    const AsioDriverChoice choice = selection.ASIODriverWahl("JACK: " + server.name(), false);
    ASSERT_TRUE(choice.ok);
    EXPECT_EQ(choice.inputPairs, std::vector<std::string>{"system:capture_1 / system:capture_2"});
    EXPECT_EQ(choice.outputPairs,
              std::vector<std::string>{"system:playback_1 / system:playback_2"});
    selection.devicePath = z5::audio::DevicePath::CallbackHost;
    Taudiointerface info;
    selection.AudioInterfaceMaxSamplerate(info);
    EXPECT_EQ(info.DriverName, "JACK: " + server.name());
    for (std::size_t res = 0; res < tsResolution.size(); ++res) {
        for (std::size_t r = 0; r < tsSamplerate.size(); ++r) {
            EXPECT_EQ(info.Driver_Resolution_Samplerate[0][res][r], tsSamplerate[r] == 48000)
                << tsResolution[res] << " bit, " << tsSamplerate[r] << " Hz";
        }
    }
}

TEST(JackHost, WithoutAServerNothingOpensAndTheRunSaysWhy) {
    z5::test::ScopedEnv env;
    env.set("JACK_DEFAULT_SERVER", "z5-no-such-server");
    JackRig rig(false);
    EXPECT_FALSE(rig.selected);
    EXPECT_EQ(rig.host.inputChannels(), 0u);
    EXPECT_EQ(rig.tone(1000, 100), -1);
    EXPECT_EQ(rig.host.runProblem(), "JACK server not running");
}

// 1024-frame periods: the callback arrays hold 500 blocks, and shorter blocks draw the
// engine's short-buffer warning.
TEST(JackHostLoopback, ToneArrivesOnePeriodLate) {
    z5::test::PrivateJackServer server(1024, 48000);
    ASSERT_TRUE(server.isUp());
    JackRig rig(true);
    ASSERT_TRUE(rig.selected);
    ASSERT_EQ(rig.tone(1000, 200), 0);
    EXPECT_TRUE(rig.messages.empty());
    EXPECT_EQ(rig.host.xruns(), 0u);
    const std::uint32_t frames = rig.engine->GetRealFrameSizeRec(true);
    ASSERT_GE(frames, 4096u);
    // The recording starts four blocks after the first output block; a connection from the
    // client's output to its own input delivers a block one period later. So input sample s is
    // output sample s + 3 blocks.
    const std::size_t shift = 3 * 1024;
    for (std::size_t s = 0; s < 3000; s += 61) {
        const double played =
            std::nearbyint(10000.0 * std::sin(2 * std::numbers::pi * 1000.0 *
                                              static_cast<double>(s + shift) / kRate));
        EXPECT_NEAR(rig.sample(s, true), played, 1.0) << "input 1, sample " << s;
        EXPECT_NEAR(rig.sample(s, false), played, 1.0) << "input 2, sample " << s;
    }
}

TEST(JackHostLoopback, AServerShutDownMidRunEndsTheRunWithAMessage) {
    z5::test::PrivateJackServer server(1024, 48000);
    ASSERT_TRUE(server.isUp());
    JackRig rig(true);
    ASSERT_TRUE(rig.selected);
    std::thread killer([&server] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        server.kill();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(rig.tone(100, 3000), -1);
    killer.join();
    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 6.0) << "no hang: the run ends by its stop time or the wait's limit";
    EXPECT_EQ(rig.messages, std::vector<std::string>{"JACK server shut down"});
    EXPECT_FALSE(rig.host.isActive());
}

// Another program (a patchbay, the desktop's settings) changes the server's block size while a
// tone runs: the blocks no longer match the recording's positions, so the run ends with a
// message, and the next run measures at the new size.
TEST(JackHostLoopback, ABlockSizeChangeMidRunEndsTheRunWithAMessage) {
    z5::test::PrivateJackServer server(1024, 48000);
    ASSERT_TRUE(server.isUp());
    JackRig rig(true);
    ASSERT_TRUE(rig.selected);
    std::thread changer([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        jack_status_t status{};
        jack_client_t* other = jack_client_open("z5other", JackNoStartServer, &status);
        if (other != nullptr) {
            jack_set_buffer_size(other, 2048);
            jack_client_close(other);
        }
    });
    EXPECT_EQ(rig.tone(100, 1500), -1);
    changer.join();
    EXPECT_EQ(rig.messages,
              std::vector<std::string>{"JACK buffer size changed during the measurement"});
    rig.messages.clear();
    rig.engine->ASIOInitStart();
    EXPECT_EQ(rig.host.bufferFrames(), 2048u);
    EXPECT_EQ(rig.tone(1000, 200), 0);
    EXPECT_TRUE(rig.messages.empty());
}

} // namespace
