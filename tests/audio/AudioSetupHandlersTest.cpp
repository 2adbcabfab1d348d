/*
 * Tests the audio setup handlers on a virtual bench. The engine, the interface selection and the
 * handlers share the bench's exclusive devices and callback host. A recording mixer logs mixer
 * calls, and the dialog fake answers questions from a queue, records the message numbers it is
 * asked and shown, and counts stores. The tests cover the latency measurement, device, driver and
 * channel-pair selection, and a sample rate change of the callback host.
 */
#include "audio/AudioSetupHandlers.h"

#include "audio/PlayRecordEngine.h"
#include "audio/device/bench/VirtualBench.h"
#include "core/IniData.h"
#include "core/UiPort.h"
#include "support/FakeDevices.h"
#include "support/FakeEngineHost.h"
#include "support/QueuedSetupDialogs.h"

#include <deque>
#include <gtest/gtest.h>

using namespace z5::audio;
using namespace z5::audio::bench;

namespace {

// Adapter fixed in the AE position, not moved with the mode, with the converter delaying the
// recording by the given number of samples.
BenchSetup aeBench(int latencySamples) {
    BenchSetup setup;
    setup.position = AdapterPosition::AE;
    setup.positionFollowsMode = false;
    setup.converter.latencySamples = latencySamples;
    return setup;
}

// The engine, the selection and the handlers on the bench; dialogs answered from a queue.
struct Rig {
    // Every member is constructed before the body runs, in declaration order. The body can
    // therefore wire the engine, selection and handlers to them. Destruction runs in reverse, so
    // the handlers and the engine are gone before the bench they refer to.
    explicit Rig(const BenchSetup& setup) : bench(setup) {
        engine = std::make_unique<PlayRecordEngine>(generator, &bench.exclusiveDevices(),
                                                    &bench.callbackHost(), program);
        // Recording at 48000 Hz for 200 ms.
        engine->SetSampleRateRec(48000, 200);
        selection =
            std::make_unique<InterfaceSelection>(bench.exclusiveDevices(), bench.callbackHost());
        handlers =
            std::make_unique<AudioSetupHandlers>(*selection, *engine, mixer, inidata, dialogs);
    }

    VirtualBench bench;
    SignalGenerator generator{3};
    z5::test::FakeEngineHost program;
    // These references alias fields of program and dialogs, which are declared above them and so
    // already exist when the references bind.
    std::vector<std::string>& mixerSwitches = program.mixerSwitches;
    std::unique_ptr<PlayRecordEngine> engine;
    std::unique_ptr<InterfaceSelection> selection;
    z5::test::RecordingMixer mixer;
    z5::core::tinidata inidata;
    z5::test::QueuedSetupDialogs dialogs;
    std::unique_ptr<AudioSetupHandlers> handlers;
    std::deque<unsigned>& answers = dialogs.answers;
    std::vector<int>& asked = dialogs.asked;
    std::vector<std::pair<int, std::string>>& shown = dialogs.shown;
    int& stored = dialogs.stored;
};

TEST(AudioSetupHandlers, LatencyOfTheStreamPath) {
    // 480 samples are 10 ms; the square wave starts with half a period (1.25 ms at 400 Hz)
    // below zero.
    Rig rig(aeBench(480));
    // 480 samples of latency is 10 ms at 48 kHz; adding the square wave's 1.25 ms half period
    // gives 11.25 ms, reported as 11.
    EXPECT_EQ(rig.engine->GetWDMLatenzInMs(20000, 400), 11);
    EXPECT_EQ(rig.generator.devicePath, z5::audio::DevicePath::Streams)
        << "the engine stays on the stream path";
}

TEST(AudioSetupHandlers, GetLatencyStoresTheResult) {
    Rig rig(aeBench(480));
    EXPECT_EQ(rig.handlers->onGetLatency(), 11);
    // Message 330 is asked first and then 331.
    EXPECT_EQ(rig.asked, (std::vector<int>{330, 331}));
    EXPECT_EQ(rig.stored, 1) << "Yes to 331 stores the setup first";
    EXPECT_EQ(rig.inidata.LatenzDefault, 11);
    EXPECT_TRUE(rig.shown.empty());
}

TEST(AudioSetupHandlers, ImplausibleLatencyBecomesFiftyWithMessage343) {
    // 20000 samples at 48 kHz are about 417 ms, longer than the 400 ms recording.
    Rig rig(aeBench(20000)); // 417 ms: nothing arrives within the 400 ms recording
    EXPECT_EQ(rig.handlers->onGetLatency(), 50);
    ASSERT_EQ(rig.shown.size(), 1u);
    EXPECT_EQ(rig.shown[0].first, 343);
    EXPECT_EQ(rig.shown[0].second, "Error latency measurement. Is d5A connected?");
    EXPECT_EQ(rig.inidata.LatenzDefault, 50);
}

TEST(AudioSetupHandlers, CancelledLatencyMeasuresNothing) {
    Rig rig(aeBench(480));
    rig.inidata.LatenzDefault = 77;
    rig.answers = {z5::core::kButtonCancel};
    // Cancel on the first question ends the handler before measuring, so only 330 is asked and the
    // stored default stays 77.
    EXPECT_EQ(rig.handlers->onGetLatency(), std::nullopt);
    EXPECT_EQ(rig.asked, std::vector<int>{330});
    EXPECT_EQ(rig.inidata.LatenzDefault, 77);
}

TEST(AudioSetupHandlers, DeviceSelectionResetsUnknownIndicesAndTellsTheMixer) {
    Rig rig(aeBench(0));
    rig.inidata.ActiveAudioInterface.iResolution = 16;
    rig.inidata.ActiveAudioInterface.iSamplerate = 48000;
    // Neither index 5 nor 7 exists on the bench, so both stored ids fall back to 0, and the mixer
    // is reloaded and pointed at endpoints (0, 0).
    const InterfaceSettingsView list = rig.handlers->onDeviceSelected(5, 7);
    EXPECT_EQ(rig.inidata.SoundkartenidRec, 0);
    EXPECT_EQ(rig.inidata.SoundkartenidPlay, 0);
    EXPECT_EQ(rig.mixer.calls,
              (std::vector<std::string>{"ReloadWin10AllMixerData", "SetWin10ActiveMixer(0,0)"}));
    ASSERT_FALSE(list.lines.empty());
    EXPECT_EQ(list.lines.at(static_cast<std::size_t>(list.selected)),
              "WDM   Resolution (bit)=16  Sample rate (Hz)=48000");
}

TEST(AudioSetupHandlers, DriverAndPairSelection) {
    Rig rig(aeBench(0));
    rig.inidata.calflag = 0;
    rig.inidata.ActiveAudioInterface.stDriver_Name_In_ASIO = "another card";
    // The driver name differs from the stored "another card", which sets calflag from 0 to 254.
    const auto selected = rig.handlers->onDriverSelected("z5 Virtual Bench", false);
    EXPECT_TRUE(selected.choice.ok);
    EXPECT_EQ(rig.inidata.calflag, 254) << "a different driver needs a new calibration";
    EXPECT_EQ(selected.choice.inputPairs, std::vector<std::string>{"Bench In 1 / Bench In 2"});
    rig.handlers->onInputPairSelected(0);
    rig.handlers->onOutputPairSelected(0);
    EXPECT_EQ(rig.engine->inputChannelPair(), 0);
    EXPECT_EQ(rig.inidata.ActiveAudioInterface.iASIOutId, 0);
}

TEST(AudioSetupHandlers, SampleRateChangeOfTheHost) {
    Rig rig(aeBench(0));
    rig.bench.callbackHost().selectDriver(0);
    rig.generator.devicePath = z5::audio::DevicePath::CallbackHost;
    // Requires the callback host path and a selected driver, both set just above.
    rig.engine->ASIOChangeSampleRate(96000);
    EXPECT_EQ(rig.bench.callbackHost().sampleRate(), 96000.0);
    EXPECT_EQ(rig.generator.PlayRate, 96000u);
    EXPECT_EQ(rig.engine->preparedHostOutputs(), 2u);
    // The mixer switch calls the rate change made, in order.
    EXPECT_EQ(rig.mixerSwitches, (std::vector<std::string>{"00", "11"}));
}

} // namespace
