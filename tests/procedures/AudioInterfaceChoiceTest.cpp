// Which device the program measures with: the settings' path and device names, or the
// command line for one run; the bench when the named device is not there.

#include "procedures/AudioInterfaceChoice.h"

#include "audio/device/AudioDevices.h"
#include "audio/device/bench/VirtualBench.h"
#include "core/IniData.h"
#include "core/Instrument.h"
#include "procedures/AudioDeviceWatch.h"
#include "support/AlsaTestHome.h"
#include "support/FakeUi.h"
#include "support/JackLoopClient.h"
#include "support/PrivateJackServer.h"

#include <gtest/gtest.h>

using namespace z5;
using procedures::AudioBackend;
using procedures::AudioOverride;

namespace {

constexpr const char* kCable = "z5 test cable, converted (z5plug)";

TEST(AudioArguments, BackendAndDeviceForOneRun) {
    struct Case {
        std::vector<std::string> arguments;
        AudioBackend backend;
        std::string device;
        bool error;
    };
    const Case cases[] = {
        {{"z5"}, AudioBackend::Settings, "", false},
        {{"z5", "--audio", "jack"}, AudioBackend::Jack, "", false},
        {{"z5", "--audio=alsa", "--device", "hw:CARD=USB,DEV=0"},
         AudioBackend::Alsa,
         "hw:CARD=USB,DEV=0",
         false},
        {{"z5", "--headless", "--audio", "bench"}, AudioBackend::Bench, "", false},
        {{"z5", "--audio", "asio"}, AudioBackend::Settings, "", true},
        {{"z5", "--audio"}, AudioBackend::Settings, "", true},
        {{"z5", "--device", "hw:1"}, AudioBackend::Settings, "hw:1", true},
        {{"z5", "--audio", "alsa", "--device"}, AudioBackend::Alsa, "", true},
    };
    for (const Case& c : cases) {
        const procedures::ParsedAudioArguments parsed =
            procedures::parseAudioArguments(c.arguments);
        EXPECT_EQ(!parsed.error.empty(), c.error) << c.arguments.back() << ": " << parsed.error;
        if (!c.error) {
            EXPECT_EQ(parsed.value.backend, c.backend) << c.arguments.back();
            EXPECT_EQ(parsed.value.device, c.device) << c.arguments.back();
        }
    }
}

// A JACK server with the cable, the ALSA devices on it, and the program's device set.
struct Rig {
    Rig() : server(1024, 48000), devices(bench) {}
    test::AlsaTestHome home;
    test::PrivateJackServer server;
    test::JackLoopClient cable;
    audio::bench::VirtualBench bench;
    audio::device::AudioDevices devices;
    core::tinidata ini;
};

TEST(AudioInterfaceChoice, DefaultSettingsMeasureOnTheBench) {
    Rig rig;
    const auto choice = procedures::chooseAudioInterface(rig.ini, {}, rig.devices);
    EXPECT_TRUE(choice.onBench);
    EXPECT_EQ(choice.caption, "Virtual bench");
    EXPECT_EQ(choice.notice, "");
    EXPECT_EQ(rig.ini.SoundkartenidRec, 0);
    EXPECT_EQ(rig.ini.SoundkartenidPlay, 0);
}

// The stream path names its devices as the lists show them; the stored rate the device
// cannot run at (the server's is 48 kHz) is replaced by one it can.
TEST(AudioInterfaceChoice, StoredAlsaDeviceIsFoundByItsName) {
    Rig rig;
    rig.ini.ActiveAudioInterface.byDriver_type = 1;
    rig.ini.ActiveAudioInterface.stDriver_Name_In_ASIO = kCable;
    rig.ini.ActiveAudioInterface.stDriver_Name_Out = kCable;
    rig.ini.ActiveAudioInterface.iSamplerate = 44100;
    const auto choice = procedures::chooseAudioInterface(rig.ini, {}, rig.devices);
    EXPECT_FALSE(choice.onBench);
    EXPECT_EQ(choice.caption, std::string("ALSA: ") + kCable);
    EXPECT_EQ(choice.sampleRate, 48000);
    const auto recs = rig.devices.exclusive().activeEndpoints(audio::device::DataFlow::Capture);
    ASSERT_LT(static_cast<std::size_t>(rig.ini.SoundkartenidRec), recs.size());
    EXPECT_EQ(recs[static_cast<std::size_t>(rig.ini.SoundkartenidRec)].id, "z5plug");
}

// Whatever is missing, the choice names it and why (nothing is measured on the bench in its
// place), and keeps the stored names for the next start (the card may be plugged in again).
TEST(AudioInterfaceChoice, AMissingDeviceIsNamedWithTheReasonNothingMeasures) {
    struct Case {
        int driverType;
        std::string name;
        std::string server; // JACK_DEFAULT_SERVER; empty: the rig's
        std::string caption;
        std::string notice;
        std::string unavailable; // the start of the reason nothing measures
    };
    const Case cases[] = {
        {1, "USB Audio CODEC: USB Audio", "", "USB Audio CODEC: USB Audio not found",
         "The audio device \"USB Audio CODEC: USB Audio\" was not found.",
         "Audio device \"USB Audio CODEC: USB Audio\" not connected: nothing is measured"},
        {0, "JACK: studio", "", "JACK: studio not found",
         "The audio driver \"JACK: studio\" was not found.",
         "Audio driver \"JACK: studio\" not found: nothing is measured"},
        {0, "JACK: z5-no-server", "z5-no-server", "JACK: z5-no-server not running",
         "JACK: z5-no-server: JACK server not running.",
         "JACK: z5-no-server not running: nothing is measured until the server runs"},
    };
    for (const Case& c : cases) {
        Rig rig;
        test::ScopedEnv env; // undone before the rig's server puts its own name back
        if (!c.server.empty()) {
            env.set("JACK_DEFAULT_SERVER", c.server);
        }
        rig.ini.ActiveAudioInterface.byDriver_type = static_cast<std::uint8_t>(c.driverType);
        rig.ini.ActiveAudioInterface.stDriver_Name_In_ASIO = c.name;
        rig.ini.ActiveAudioInterface.stDriver_Name_Out = c.driverType == 1 ? c.name : "";
        const auto stored = procedures::storedAudioFields(rig.ini);
        const auto choice = procedures::chooseAudioInterface(rig.ini, {}, rig.devices);
        EXPECT_TRUE(choice.onBench) << c.name;
        EXPECT_EQ(choice.caption, c.caption);
        EXPECT_EQ(choice.notice, c.notice);
        EXPECT_EQ(procedures::unavailableText(choice).rfind(c.unavailable, 0), 0u)
            << procedures::unavailableText(choice);
        EXPECT_TRUE(procedures::storedAudioFields(rig.ini) == stored) << c.name;
        if (c.driverType == 0) {
            EXPECT_EQ(rig.devices.host()
                          .drivers()[static_cast<std::size_t>(rig.devices.host().selectedDriver())],
                      rig.devices.benchDriverName());
        }
    }
}

TEST(AudioInterfaceChoice, CommandLineChoosesForOneRun) {
    Rig rig;
    const auto stored = procedures::storedAudioFields(rig.ini);

    auto choice =
        procedures::chooseAudioInterface(rig.ini, {AudioBackend::Alsa, "z5plug"}, rig.devices);
    EXPECT_EQ(choice.caption, std::string("ALSA: ") + kCable);
    EXPECT_EQ(rig.ini.ActiveAudioInterface.byDriver_type, 1);

    choice = procedures::chooseAudioInterface(rig.ini, {AudioBackend::Jack, ""}, rig.devices);
    EXPECT_EQ(choice.caption, "JACK: " + rig.server.name());
    EXPECT_FALSE(choice.onBench);
    EXPECT_EQ(rig.ini.ActiveAudioInterface.byDriver_type, 0);
    EXPECT_EQ(rig.devices.host().bufferFrames(), 1024u);

    choice = procedures::chooseAudioInterface(rig.ini, {AudioBackend::Bench, ""}, rig.devices);
    EXPECT_TRUE(choice.onBench);
    EXPECT_EQ(choice.notice, "");

    procedures::restoreAudioFields(rig.ini, stored);
    EXPECT_TRUE(procedures::storedAudioFields(rig.ini) == stored);
    EXPECT_EQ(procedures::unavailableText(choice), "") << "a device in use measures";
}

// An ALSA device on a JACK server that is not running (the ALSA jack plugin) cannot be opened:
// nothing measures. Once the server runs, the next look (at most one a second) takes it into
// use and says so.
TEST(AudioDeviceWatch, AnAlsaDeviceIsTakenIntoUseWhenItCanBeOpenedAgain) {
    test::AlsaTestHome home;
    test::PrivateJackServer server(1024, 48000, false);
    audio::bench::VirtualBench bench;
    audio::device::AudioDevices devices(bench);
    core::Instrument in;
    auto& audio = in.inidata.ActiveAudioInterface;
    audio.byDriver_type = 1;
    audio.stDriver_Name_In_ASIO = kCable;
    audio.stDriver_Name_Out = kCable;
    audio.iSamplerate = 48000;
    const auto start = procedures::chooseAudioInterface(in.inidata, {}, devices);
    ASSERT_EQ(start.problem, procedures::AudioProblem::Unusable);
    procedures::AudioDeviceWatch::markSession(in, start);
    EXPECT_TRUE(in.fehler.no_soundkarte);
    EXPECT_EQ(in.fehler.soundkarteReason.rfind(
                  std::string("Audio device \"") + kCable + "\" not usable: ", 0),
              0u)
        << in.fehler.soundkarteReason;

    test::FakeUi ui;
    ui.startEnabled = false; // as the system start left it
    test::RecordingLog log;
    std::int64_t now = 0;
    std::vector<std::string> captions;
    procedures::AudioDeviceWatch watch(
        {in, ui, log, devices,
         [&captions](const procedures::AudioInterfaceChoice& c) { captions.push_back(c.caption); }},
        start, [&now] { return now; });
    watch.check();
    EXPECT_TRUE(in.fehler.no_soundkarte);
    EXPECT_TRUE(captions.empty());

    ASSERT_TRUE(server.start());
    test::JackLoopClient cable(480);
    now += 500;
    watch.check();
    EXPECT_TRUE(in.fehler.no_soundkarte) << "half a second after the last look: not yet";
    now += 500;
    watch.check();
    EXPECT_FALSE(in.fehler.no_soundkarte);
    EXPECT_EQ(in.fehler.soundkarteReason, "");
    EXPECT_TRUE(ui.startEnabled);
    EXPECT_EQ(ui.lastInfoLine().text, std::string("Audio device \"") + kCable + "\" back");
    EXPECT_EQ(captions, std::vector<std::string>{std::string("ALSA: ") + kCable});
    const auto recs = devices.exclusive().activeEndpoints(audio::device::DataFlow::Capture);
    ASSERT_LT(static_cast<std::size_t>(in.inidata.SoundkartenidRec), recs.size());
    EXPECT_EQ(recs[static_cast<std::size_t>(in.inidata.SoundkartenidRec)].id, "z5plug");
}

} // namespace
