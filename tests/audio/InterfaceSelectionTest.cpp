/*
 * Tests InterfaceSelection on a virtual bench whose converter bit depth a test picks, and on
 * scripted doubles that record what they are asked. The selection lists endpoints and checks their
 * stored indices, probes sample rates per resolution on the Streams path or the callback host, and
 * derives the formats it sends from the device's mix format. It fills a Taudiointerface table from
 * those probes; ViewAudioInterfaceSettings turns the table into list lines, and
 * SetIniSamplerateFromListBox parses a line back into tinidata. Further tests cover the step and
 * stop-timer durations and the driver choice, with its channel pairs and reported messages.
 */
#include "audio/InterfaceSelection.h"

#include "audio/device/bench/VirtualBench.h"

#include <gtest/gtest.h>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace z5::audio {
namespace {

using bench::BenchSetup;
using bench::VirtualBench;

// Only the converter's bit depth differs from a default setup.
BenchSetup converterBits(int bits) {
    BenchSetup setup;
    setup.converter.bits = bits;
    return setup;
}

// The bench with a selection on top, recording what the selection reports.
struct Fixture {
    // Members start in declaration order, so bench exists before selection takes its devices and
    // host. The lambdas capture this and append to the vectors below, so a Fixture must stay where
    // it was built.
    explicit Fixture(int converterBitsValue = 16)
        : bench(converterBits(converterBitsValue)),
          selection(
              bench.exclusiveDevices(), bench.callbackHost(),
              [this](int level, const std::string& text) { log.emplace_back(level, text); },
              [this](const std::string& text) { debug.push_back(text); },
              [this](int kind, const std::string& text) { messages.emplace_back(kind, text); }) {}

    VirtualBench bench;
    InterfaceSelection selection;
    // Each entry pairs a level with its text.
    std::vector<std::pair<int, std::string>> log;
    std::vector<std::string> debug;
    // Each entry pairs a message kind with its text.
    std::vector<std::pair<int, std::string>> messages;
};

// A callback host whose driver list and channel counts a test chooses; it only answers the
// questions of the driver choice.
class ScriptedHost final : public device::CallbackHost {
public:
    std::vector<std::string> driverNames;
    // When set, selectDriver fails for every index.
    bool refuse = false;
    std::size_t inputs = 2;
    std::size_t outputs = 2;

    std::vector<std::string> drivers() override { return driverNames; }
    bool selectDriver(std::size_t index) override {
        // A refused or out-of-range index leaves the earlier choice in place.
        if (refuse || index >= driverNames.size()) {
            return false;
        }
        m_selected = static_cast<int>(index);
        return true;
    }
    int selectedDriver() const override { return m_selected; }
    std::size_t bufferFrames() const override { return 1024; }
    double sampleRate() const override { return 48000.0; }
    bool setSampleRate(double) override { return false; }
    // Only 48000 is accepted, and setSampleRate never succeeds, so only the driver-choice paths
    // get useful answers.
    bool canSampleRate(double rate) const override { return rate == 48000.0; }
    std::size_t inputChannels() const override { return inputs; }
    std::size_t outputChannels() const override { return outputs; }
    // Names count from 0, which gives the "In0 / In1" pairs expected below.
    std::string inputChannelName(std::size_t channel) const override {
        return "In" + std::to_string(channel);
    }
    std::string outputChannelName(std::size_t channel) const override {
        return "Out" + std::to_string(channel);
    }
    void setBlockCallback(device::BlockCallback) override {}
    bool setActive(bool) override { return false; }
    bool isActive() const override { return false; }
    void setEventHandler(std::function<void(device::HostEvent)>) override {}

private:
    // -1 while no driver has been selected.
    int m_selected = -1;
};

// What the scripted device offers and what it was asked.
struct ProbeRecord {
    // What mixFormat() returns; tests rewrite it between probes.
    device::StreamFormat mix;
    // Every format passed to the exclusive-format check, in order: back() is the last one sent,
    // and size() shows whether the device was asked at all.
    std::vector<device::StreamFormat> probed;
};

// A stream that only answers format questions, accepting every format it is asked about.
template <class Base> class ScriptedStream : public Base {
public:
    // Holds a reference into the ScriptedDevices record, which must outlive the stream.
    explicit ScriptedStream(ProbeRecord& record) : m_record(record) {}
    device::StreamFormat mixFormat() override { return m_record.mix; }
    bool isFormatSupportedExclusive(const device::StreamFormat& format) override {
        m_record.probed.push_back(format);
        return true;
    }
    // Initialising and starting fail, so the stream can only be questioned about formats.
    device::StreamResult initialize(const device::StreamFormat&, std::int64_t) override {
        return device::StreamResult::Failed;
    }
    std::uint32_t bufferFrames() override { return 0; }
    std::int64_t streamLatency100ns() override { return 0; }
    device::StreamResult start() override { return device::StreamResult::Failed; }
    device::StreamResult stop() override { return device::StreamResult::Ok; }

private:
    ProbeRecord& m_record;
};

class ScriptedRender final : public ScriptedStream<device::RenderStream> {
public:
    using ScriptedStream::ScriptedStream;
    device::StreamResult writeBuffer(std::span<const std::byte>) override {
        return device::StreamResult::Failed;
    }
};

class ScriptedCapture final : public ScriptedStream<device::CaptureStream> {
public:
    using ScriptedStream::ScriptedStream;
    std::uint32_t nextPacketFrames() override { return 0; }
    device::StreamResult readPacket(device::CapturePacket&) override {
        return device::StreamResult::Failed;
    }
    void releasePacket() override {}
};

// One endpoint per flow whose mix format a test chooses.
class ScriptedDevices final : public device::ExclusiveDevices {
public:
    ProbeRecord record;

    // One endpoint for either flow, so only index 0 is valid.
    std::vector<device::Endpoint> activeEndpoints(device::DataFlow) override {
        return {{"id", "Scripted"}};
    }
    std::unique_ptr<device::RenderStream> openRender(std::size_t index) override {
        // Render and capture streams share one record, so play and record probes land in the same
        // probed list.
        return index == 0 ? std::make_unique<ScriptedRender>(record) : nullptr;
    }
    std::unique_ptr<device::CaptureStream> openCapture(std::size_t index) override {
        return index == 0 ? std::make_unique<ScriptedCapture>(record) : nullptr;
    }
};

// --- device lists and endpoint indices ---

TEST(InterfaceSelectionDevices, ListsAreTheFriendlyNamesOfTheActiveEndpoints) {
    Fixture f;
    const std::vector<std::string> play = f.selection.AudioInterfaceReadAllPlay();
    const std::vector<std::string> rec = f.selection.AudioInterfaceReadAllRec();
    EXPECT_EQ(play, std::vector<std::string>{"z5 Virtual Bench (Output)"});
    EXPECT_EQ(rec, std::vector<std::string>{"z5 Virtual Bench (Input)"});
    // The device lists give the same names as the read-all calls.
    EXPECT_EQ(f.selection.AudioInterfacePlayDeviceList(), play);
    EXPECT_EQ(f.selection.AudioInterfaceRecDeviceList(), rec);
}

TEST(InterfaceSelectionDevices, StoredIndexIsCheckedAgainstTheRebuiltList) {
    struct Case {
        int index;
        bool valid;
    };
    // With one endpoint per flow only index 0 is valid; the counts stay 1 whatever the index.
    for (const Case c : {Case{0, true}, Case{1, false}, Case{-1, false}, Case{7, false}}) {
        SCOPED_TRACE(c.index);
        Fixture f;
        EXPECT_EQ(f.selection.CheckWDMSKPlayId(c.index), c.valid);
        EXPECT_EQ(f.selection.CheckWDMSKRecId(c.index), c.valid);
        EXPECT_EQ(f.selection.iAnzahlPlayAudioInterfaces, 1);
        EXPECT_EQ(f.selection.iAnzahlRecAudioInterfaces, 1);
        EXPECT_EQ(f.selection.AudioInterfacePlayDeviceList().size(), 1u);
    }
}

TEST(InterfaceSelectionDevices, SetSoundkarteSelectsBothEndpointsAndLogs) {
    Fixture f;
    // The first argument becomes the record id and the second the play id; 3 and 5 are taken
    // although the bench has one endpoint per flow, and one level-2 line is logged.
    EXPECT_TRUE(f.selection.SetSoundkarte(3, 5));
    EXPECT_EQ(f.selection.AudioInterfaceRecGetId(), 3u);
    EXPECT_EQ(f.selection.AudioInterfacePlayGetId(), 5u);
    ASSERT_EQ(f.log.size(), 1u);
    EXPECT_EQ(f.log[0].first, 2);
    EXPECT_EQ(f.log[0].second, "cal; Soundkarte gefunden, RecId=3 PlayId=5");
}

TEST(InterfaceSelectionDevices, AnInvalidEndpointIndexMakesEveryProbeFalse) {
    Fixture f(24);
    // Play index 1 is invalid while the record index keeps its default, so only the play probe
    // fails; SetSoundkarte(1, 0) then moves the invalid index to the record side.
    f.selection.AudioInterfacePlaySetId(1);
    EXPECT_FALSE(f.selection.CheckSampleRatePlay(48000));
    EXPECT_TRUE(f.selection.CheckSampleRateRec_WDMASIO(48000));
    f.selection.SetSoundkarte(1, 0);
    EXPECT_TRUE(f.selection.CheckSampleRatePlay(48000));
    EXPECT_FALSE(f.selection.CheckSampleRateRec_WDMASIO(48000));
}

// --- rate probing ---

TEST(InterfaceSelectionProbe, ConverterBitsDecideTheAcceptedResolutionsOnWdm) {
    struct Case {
        int converter;
        std::uint8_t resolution;
        bool accepted;
    };
    for (const Case c :
         {Case{16, 16, true}, Case{16, 24, false}, Case{24, 16, true}, Case{24, 24, true}}) {
        Fixture f(c.converter);
        // The resolution asked for by the probes; with a 16-bit converter, 24 is refused at every
        // rate in tsSamplerate.
        f.selection.by24bitWASAPI = c.resolution;
        for (const int rate : tsSamplerate) {
            SCOPED_TRACE(std::to_string(c.converter) + " bit converter, " +
                         std::to_string(c.resolution) + " bit at " + std::to_string(rate));
            EXPECT_EQ(f.selection.CheckSampleRatePlay(rate), c.accepted);
            EXPECT_EQ(f.selection.CheckSampleRateRec_WDMASIO(rate), c.accepted);
        }
    }
}

TEST(InterfaceSelectionProbe, RatesTheConverterDoesNotOfferAreRefused) {
    Fixture f;
    EXPECT_FALSE(f.selection.CheckSampleRatePlay(22050));
    EXPECT_FALSE(f.selection.CheckSampleRateRec_WDMASIO(88200));
    // On the callback host, 96000 is accepted while 22050 is still refused.
    f.selection.devicePath = z5::audio::DevicePath::CallbackHost;
    EXPECT_FALSE(f.selection.CheckSampleRatePlay(22050));
    EXPECT_TRUE(f.selection.CheckSampleRateRec_WDMASIO(96000));
}

TEST(InterfaceSelectionProbe, ProbesWriteTheDebugLine) {
    Fixture f;
    f.selection.CheckSampleRatePlay(48000);
    f.selection.by24bitWASAPI = 24;
    f.selection.CheckSampleRateRec_WDMASIO(96000);
    // Prefix by direction, then the rate, the resolution after "byte", and the result; the record
    // probe fails because 24 bit was asked of a 16-bit converter.
    EXPECT_EQ(f.debug, (std::vector<std::string>{"######## Play 48000 byte 16 Result 1",
                                                 "<<< REC 96000 byte 24 Result 0"}));
}

TEST(InterfaceSelectionProbe, FormatsSentToTheDeviceFollowTheMixFormat) {
    ScriptedDevices devices;
    ScriptedHost host;
    // Built without callbacks, so probes only reach the scripted devices.
    InterfaceSelection selection(devices, host);

    // Extensible float at 24 bit: extensible PCM, 3 bytes per sample.
    devices.record.mix.tag = device::kFormatExtensible;
    devices.record.mix.subFormatFloat = true;
    devices.record.mix.bitsPerSample = 32;
    devices.record.mix.validBits = 32;
    devices.record.mix.sampleRate = 44100;
    selection.by24bitWASAPI = 24;
    // The sent rate is the probe's 96000, not the mix's 44100.
    ASSERT_TRUE(selection.CheckSampleRatePlay(96000));
    device::StreamFormat sent = devices.record.probed.back();
    EXPECT_EQ(sent.tag, device::kFormatExtensible);
    EXPECT_FALSE(sent.subFormatFloat);
    EXPECT_EQ(sent.sampleRate, 96000u);
    EXPECT_EQ(sent.bitsPerSample, 24);
    EXPECT_EQ(sent.validBits, 24);
    // 2 channels × 3 bytes = 6; 96000 × 6 = 576000 bytes per second.
    EXPECT_EQ(sent.blockAlign, 6);
    EXPECT_EQ(sent.bytesPerSecond, 576000u);
    EXPECT_EQ(sent.extensionSize, 22);
    // Bits 0 and 1 set: the two channels.
    EXPECT_EQ(sent.channelMask, 3u);

    // Extensible float at 16 bit.
    selection.by24bitWASAPI = 16;
    ASSERT_TRUE(selection.CheckSampleRateRec_WDMASIO(48000));
    sent = devices.record.probed.back();
    EXPECT_EQ(sent.tag, device::kFormatExtensible);
    EXPECT_FALSE(sent.subFormatFloat);
    EXPECT_EQ(sent.bitsPerSample, 16);
    EXPECT_EQ(sent.validBits, 16);
    // 2 × 2 bytes = 4; 48000 × 4 = 192000.
    EXPECT_EQ(sent.blockAlign, 4);
    EXPECT_EQ(sent.bytesPerSecond, 192000u);

    // Plain float: PCM with the container size kept.
    devices.record.mix = {};
    devices.record.mix.tag = device::kFormatIeeeFloat;
    devices.record.mix.bitsPerSample = 32;
    ASSERT_TRUE(selection.CheckSampleRatePlay(44100));
    sent = devices.record.probed.back();
    EXPECT_EQ(sent.tag, device::kFormatPcm);
    // The 32-bit container stays although by24bitWASAPI is 16: 2 × 4 = 8 bytes, and 44100 × 8 =
    // 352800.
    EXPECT_EQ(sent.blockAlign, 8);
    EXPECT_EQ(sent.bytesPerSecond, 352800u);

    // Anything else is refused without asking the device.
    const std::size_t asked = devices.record.probed.size();
    // A PCM mix and an extensible mix that is not float are both refused before any format is
    // sent.
    for (const auto& [tag, subFloat] :
         {std::pair{device::kFormatPcm, false}, std::pair{device::kFormatExtensible, false}}) {
        devices.record.mix.tag = tag;
        devices.record.mix.subFormatFloat = subFloat;
        EXPECT_FALSE(selection.CheckSampleRatePlay(48000));
    }
    EXPECT_EQ(devices.record.probed.size(), asked);
}

TEST(InterfaceSelectionProbe, MaxSamplerateFillsTheWdmTableAndRestoresTheResolution) {
    Fixture f(16);
    f.selection.by24bitWASAPI = 24;
    Taudiointerface info;
    // The WDM table gets 16 bit at every rate and no 24 bit because the converter has 16 bits; the
    // ASIO row stays empty on this path.
    f.selection.AudioInterfaceMaxSamplerate(info);
    EXPECT_EQ(info.DriverName, "WDM driver");
    EXPECT_EQ(info.iSamplerateMin, 44100);
    EXPECT_EQ(info.iSamplerateMax, 192000);
    for (std::size_t r = 0; r < tsSamplerate.size(); ++r) {
        EXPECT_TRUE(info.Driver_Resolution_Samplerate[kDriverTypeWdm][0][r]);
        EXPECT_FALSE(info.Driver_Resolution_Samplerate[kDriverTypeWdm][1][r]);
        EXPECT_FALSE(info.Driver_Resolution_Samplerate[kDriverTypeAsio][0][r]);
    }
    // The call changes by24bitWASAPI while probing and leaves it at the value it had before: 24
    // here, and 16 for the second fixture.
    EXPECT_EQ(f.selection.by24bitWASAPI, 24);
    // The arguments are driver type, bits and rate: only an entry the probe set reads true, so the
    // wrong type, 24 bit or 88200 (not in the table) give false.
    EXPECT_TRUE(CheckAudioInterfaceSettings(1, 16, 96000, info));
    EXPECT_FALSE(CheckAudioInterfaceSettings(1, 24, 96000, info));
    EXPECT_FALSE(CheckAudioInterfaceSettings(0, 16, 96000, info));
    EXPECT_FALSE(CheckAudioInterfaceSettings(1, 16, 88200, info));

    Fixture full(24);
    Taudiointerface fullInfo;
    full.selection.AudioInterfaceMaxSamplerate(fullInfo);
    EXPECT_TRUE(CheckAudioInterfaceSettings(1, 24, 192000, fullInfo));
    EXPECT_EQ(full.selection.by24bitWASAPI, 16);
}

TEST(InterfaceSelectionProbe, MaxSamplerateOnTheCallbackHost) {
    Fixture f(16);
    f.selection.devicePath = z5::audio::DevicePath::CallbackHost;
    // A driver must be selected first; its name becomes DriverName.
    ASSERT_TRUE(f.bench.callbackHost().selectDriver(0));
    Taudiointerface info;
    f.selection.AudioInterfaceMaxSamplerate(info);
    EXPECT_EQ(info.DriverName, "z5 Virtual Bench");
    EXPECT_EQ(info.iSamplerateMin, 44100);
    EXPECT_EQ(info.iSamplerateMax, 192000);
    // The host converts its float blocks itself: both resolutions are offered.
    for (const int res : tsResolution) {
        for (const int rate : tsSamplerate) {
            // On this path every entry goes under type 0 and none under type 1.
            EXPECT_TRUE(CheckAudioInterfaceSettings(0, res, rate, info)) << res << " " << rate;
            EXPECT_FALSE(CheckAudioInterfaceSettings(1, res, rate, info));
        }
    }
}

TEST(InterfaceSelectionProbe, NoAcceptedRateLeavesTheNoneMarkers) {
    Fixture f;
    // Index 4 makes every probe fail.
    f.selection.AudioInterfacePlaySetId(4);
    Taudiointerface info;
    info.iSamplerateMin = 48000;
    info.iSamplerateMax = 48000;
    f.selection.AudioInterfaceMaxSamplerate(info);
    // The preset 48000 bounds are overwritten, not widened.
    EXPECT_EQ(info.iSamplerateMin, 9999999);
    EXPECT_EQ(info.iSamplerateMax, -9999999);
}

// --- the interface list ---

Taudiointerface tableWith(std::initializer_list<std::tuple<int, int, int>> accepted) {
    Taudiointerface info;
    for (const auto& [type, res, rate] : accepted) {
        // Indices are driver type, resolution index and rate index; the tests below read rate
        // index 0 as 44100, 1 as 48000, 2 as 96000, 3 as 176400 and 4 as 192000.
        info.Driver_Resolution_Samplerate[type][res][rate] = true;
    }
    return info;
}

TEST(InterfaceSelectionView, WdmLinesInResolutionThenRateOrder) {
    // 16 bit at 48000 and 192000, 24 bit at 96000.
    const Taudiointerface info = tableWith({{1, 0, 4}, {1, 1, 2}, {1, 0, 1}, {0, 0, 0}});
    // The order of the table entries does not matter, and the type-0 entry is left out because
    // type 1 was asked for.
    const InterfaceSettingsView view = ViewAudioInterfaceSettings(1, 24, 96000, info);
    EXPECT_EQ(view.lines, (std::vector<std::string>{
                              "WDM   Resolution (bit)=16  Sample rate (Hz)=48000",
                              "WDM   Resolution (bit)=16  Sample rate (Hz)=192000",
                              "WDM   Resolution (bit)=24  Sample rate (Hz)=96000",
                          }));
    // Index of the line that matches 24 bit at 96000.
    EXPECT_EQ(view.selected, 2);
}

TEST(InterfaceSelectionView, AsioMarksResolutionsAbove16Bit) {
    const Taudiointerface info = tableWith({{0, 0, 0}, {0, 1, 3}});
    const InterfaceSettingsView view = ViewAudioInterfaceSettings(0, 16, 44100, info);
    // The ASIO label is padded to the width of the WDM one, and resolutions above 16 bit get a
    // leading '*'.
    EXPECT_EQ(view.lines, (std::vector<std::string>{
                              "ASIO  Resolution (bit)=16  Sample rate (Hz)=44100",
                              "*ASIO  Resolution (bit)=24  Sample rate (Hz)=176400",
                          }));
    EXPECT_EQ(view.selected, 0);
}

TEST(InterfaceSelectionView, SelectionFallsBackToTheFirstLine) {
    const Taudiointerface info = tableWith({{1, 0, 1}, {1, 0, 2}});
    EXPECT_EQ(ViewAudioInterfaceSettings(1, 16, 96000, info).selected, 1);
    EXPECT_EQ(ViewAudioInterfaceSettings(1, 24, 96000, info).selected, 0);
    const InterfaceSettingsView empty = ViewAudioInterfaceSettings(0, 16, 48000, info);
    EXPECT_TRUE(empty.lines.empty());
    // -1 only when there are no lines.
    EXPECT_EQ(empty.selected, -1);
}

TEST(InterfaceSelectionView, ListLineSetsRateResolutionAndCalibrationFlag) {
    struct Case {
        int iniResolution;
        int iniRate;
        std::uint8_t expectedCalflag;
    };
    const std::string line = "WDM   Resolution (bit)=24  Sample rate (Hz)=96000";
    // calflag becomes 255 when either the resolution or the rate differs from what the ini held,
    // and stays 0 when both match.
    for (const Case c : {Case{24, 96000, 0}, Case{16, 96000, 255}, Case{24, 48000, 255}}) {
        SCOPED_TRACE(std::to_string(c.iniResolution) + " " + std::to_string(c.iniRate));
        Fixture f;
        core::tinidata ini;
        ini.calflag = 0;
        ini.ActiveAudioInterface.iResolution = c.iniResolution;
        ini.ActiveAudioInterface.iSamplerate = c.iniRate;
        ASSERT_TRUE(f.selection.SetIniSamplerateFromListBox(line, ini));
        EXPECT_EQ(ini.ActiveAudioInterface.iResolution, 24);
        EXPECT_EQ(ini.ActiveAudioInterface.iSamplerate, 96000);
        // Half the parsed rate: 96000 / 2 = 48000.
        EXPECT_EQ(ini.dwSystemfmax, 48000u);
        EXPECT_EQ(f.selection.by24bitWASAPI, 24);
        EXPECT_EQ(ini.calflag, c.expectedCalflag);
    }
}

TEST(InterfaceSelectionView, EveryShownLineIsTakenBack) {
    Fixture f(24);
    Taudiointerface info;
    f.selection.AudioInterfaceMaxSamplerate(info);
    const InterfaceSettingsView view = ViewAudioInterfaceSettings(1, 16, 48000, info);
    // With a 24-bit converter both resolutions are accepted at all five rates, which gives ten
    // lines.
    ASSERT_EQ(view.lines.size(), 10u);
    core::tinidata ini;
    // The last line is 24 bit at 192000.
    ASSERT_TRUE(f.selection.SetIniSamplerateFromListBox(view.lines.back(), ini));
    EXPECT_EQ(ini.ActiveAudioInterface.iResolution, 24);
    EXPECT_EQ(ini.ActiveAudioInterface.iSamplerate, 192000);
}

TEST(InterfaceSelectionView, MalformedLinesChangeNothing) {
    // Empty text, no prefix, truncated text, an unsupported 20-bit resolution and a rate that is
    // not a number all make the call return false, leaving the ini and by24bitWASAPI at their
    // defaults.
    for (const std::string line :
         {"", "no interface", "WDM   Resolution (bit)=", "WDM   Resolution (bit)=24  Rate",
          "WDM   Resolution (bit)=20  Sample rate (Hz)=48000",
          "WDM   Resolution (bit)=16  Sample rate (Hz)=fast"}) {
        SCOPED_TRACE(line);
        Fixture f;
        core::tinidata ini;
        ini.calflag = 0;
        ini.ActiveAudioInterface.iSamplerate = 44100;
        EXPECT_FALSE(f.selection.SetIniSamplerateFromListBox(line, ini));
        EXPECT_EQ(ini.calflag, 0);
        EXPECT_EQ(ini.ActiveAudioInterface.iSamplerate, 44100);
        EXPECT_EQ(f.selection.by24bitWASAPI, 16);
    }
}

// --- durations ---

TEST(InterfaceSelectionDuration, StepDurationFromLowestFrequency) {
    struct Case {
        std::uint32_t fmin;
        std::uint32_t rate;
        std::uint8_t wdm;
        const char* driver;
        std::uint32_t ms;
    };
    // With the same fmin and rate, the second callback-host driver name gets twice the first one's
    // time (400 against 200, 60 against 30); at 192000 both paths give 1000, and at 1000 Hz the
    // Streams path gives 100.
    const Case cases[] = {
        {20, 48000, 0, "ASIO4ALL v2", 200},
        {20, 48000, 0, "Steinberg UR22", 400},
        {20, 48000, 1, "", 200},
        {20, 192000, 0, "ASIO4ALL v2", 1000},
        {20, 192000, 1, "", 1000},
        {1000, 48000, 1, "", 100},
        {1000, 48000, 0, "ASIO4ALL v2", 30},
        {1000, 48000, 0, "Steinberg UR22", 60},
        {10, 48000, 1, "", 400}, // long steps keep their length on current systems
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fmin) + " Hz at " + std::to_string(c.rate) + " wdm " +
                     std::to_string(c.wdm) + " " + c.driver);
        // wdm 0 selects the callback host, any other value the Streams path.
        const auto path = c.wdm != 0 ? DevicePath::Streams : DevicePath::CallbackHost;
        EXPECT_EQ(SetDauer_msToFrequencyRecPlay(c.fmin, c.rate, path, c.driver), c.ms);
    }
}

TEST(InterfaceSelectionDuration, StopTimerAddsTheFourLaggingBlocks) {
    // Four blocks are 4096 / 48000 ≈ 85.3 ms, added as 85 to the 200.
    EXPECT_EQ(ASIOSetStopTimer_ms(200, 1024, 48000.0), 285u);
    EXPECT_EQ(ASIOSetStopTimer_ms(500, 256, 44100.0), 523u); // 23.2 ms of lag
    // Four blocks take 1.3 ms here, so the 10 ms floor applies.
    EXPECT_EQ(ASIOSetStopTimer_ms(0, 64, 192000.0), 10u);    // the shortest interval
}

// --- driver choice ---

TEST(InterfaceSelectionDriver, FoundDriverFillsTheChannelPairs) {
    Fixture f;
    // The second argument is whether the dialog is shown.
    const AsioDriverChoice choice = f.selection.ASIODriverWahl("z5 Virtual Bench", true);
    EXPECT_TRUE(choice.ok);
    EXPECT_EQ(choice.drivers, std::vector<std::string>{"z5 Virtual Bench"});
    EXPECT_EQ(choice.selectedDriver, 0);
    EXPECT_EQ(choice.driverText, "z5 Virtual Bench");
    EXPECT_EQ(f.bench.callbackHost().selectedDriver(), 0);
    // Pairs are built from consecutive channel names joined by " / ".
    EXPECT_EQ(choice.outputPairs, std::vector<std::string>{"Bench Out 1 / Bench Out 2"});
    EXPECT_EQ(choice.inputPairs, std::vector<std::string>{"Bench In 1 / Bench In 2"});
    EXPECT_EQ(choice.selectedOutputPair, 0);
    EXPECT_EQ(choice.selectedInputPair, 0);
    EXPECT_TRUE(f.messages.empty());
}

TEST(InterfaceSelectionDriver, MissingNameWarnsAndSelectsTheFirstDriver) {
    Fixture f;
    const AsioDriverChoice choice = f.selection.ASIODriverWahl("Steinberg UR22", true);
    EXPECT_FALSE(choice.ok);
    // The choice reports index 0, but the host itself is left unselected (-1) and no pairs are
    // built.
    EXPECT_EQ(choice.selectedDriver, 0);
    EXPECT_TRUE(choice.outputPairs.empty());
    EXPECT_EQ(f.bench.callbackHost().selectedDriver(), -1);
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0].first, kMessageWarning);
    // One warning that names the missing driver.
    EXPECT_EQ(f.messages[0].second, "ASIO Driver not found :Steinberg UR22. Select another ASIO "
                                    "driver (setup panel)");
}

TEST(InterfaceSelectionDriver, EmptyNameSelectsTheFirstDriverSilently) {
    Fixture f;
    // An empty name gets the first driver's text without any message.
    const AsioDriverChoice choice = f.selection.ASIODriverWahl("", true);
    EXPECT_FALSE(choice.ok);
    EXPECT_EQ(choice.selectedDriver, 0);
    EXPECT_EQ(choice.driverText, "z5 Virtual Bench");
    EXPECT_TRUE(f.messages.empty());
}

TEST(InterfaceSelectionDriver, PairsOfAMultichannelDriver) {
    VirtualBench bench;
    ScriptedHost host;
    host.driverNames = {"Dummy", "Octa"};
    // Five outputs give pairs 0/1 and 2/3 and leave channel 4 out.
    host.outputs = 5; // the odd channel forms no pair
    host.inputs = 4;
    InterfaceSelection selection(bench.exclusiveDevices(), host);
    const AsioDriverChoice choice = selection.ASIODriverWahl("Octa", false);
    EXPECT_TRUE(choice.ok);
    EXPECT_EQ(choice.selectedDriver, 1);
    EXPECT_EQ(host.selectedDriver(), 1);
    EXPECT_EQ(choice.outputPairs, (std::vector<std::string>{"Out0 / Out1", "Out2 / Out3"}));
    EXPECT_EQ(choice.inputPairs, (std::vector<std::string>{"In0 / In1", "In2 / In3"}));
}

TEST(InterfaceSelectionDriver, FailuresAreReported) {
    struct Case {
        std::vector<std::string> drivers;
        bool refuse;
        std::size_t outputs;
        std::size_t inputs;
        bool dialogShown;
        bool ok;
        std::string driverText;
        std::vector<std::pair<int, std::string>> messages;
    };
    const std::string noOut = "Error ASIO interface: No output channels detected!";
    const std::string noIn = "Error ASIO interface: No input channels detected!";
    // No drivers gives a fixed text and no message; a refused driver gives one kind-1 message;
    // missing channels give ok with one kind-1 message each, output first, but only while the
    // dialog is shown.
    const Case cases[] = {
        {{}, false, 2, 2, true, false, "No ASIO Driver active", {}},
        {{"A"}, true, 2, 2, true, false, "A", {{1, "ASIO Audio Interface not connected!"}}},
        {{"A"}, false, 0, 0, true, true, "A", {{1, noOut}, {1, noIn}}},
        {{"A"}, false, 2, 0, true, true, "A", {{1, noIn}}},
        {{"A"}, false, 0, 0, false, true, "A", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driverText + (c.refuse ? " refused" : "") + " out " +
                     std::to_string(c.outputs) + " in " + std::to_string(c.inputs));
        VirtualBench bench;
        ScriptedHost host;
        host.driverNames = c.drivers;
        host.refuse = c.refuse;
        host.outputs = c.outputs;
        host.inputs = c.inputs;
        std::vector<std::pair<int, std::string>> messages;
        // Empty functions are passed for the log and debug callbacks; only messages are collected.
        InterfaceSelection selection(
            bench.exclusiveDevices(), host, {}, {},
            [&messages](int kind, const std::string& text) { messages.emplace_back(kind, text); });
        const AsioDriverChoice choice = selection.ASIODriverWahl("A", c.dialogShown);
        EXPECT_EQ(choice.ok, c.ok);
        EXPECT_EQ(choice.driverText, c.driverText);
        EXPECT_EQ(messages, c.messages);
        if (!c.ok) {
            EXPECT_TRUE(choice.outputPairs.empty());
            EXPECT_TRUE(choice.inputPairs.empty());
        }
    }
}

TEST(InterfaceSelectionDriver, MissingChannelMessagesComeFromTheLanguageTable) {
    VirtualBench bench;
    ScriptedHost host;
    host.driverNames = {"A"};
    host.outputs = 0;
    host.inputs = 0;
    std::vector<std::string> messages;
    InterfaceSelection selection(
        bench.exclusiveDevices(), host, {}, {},
        [&messages](int, const std::string& text) { messages.push_back(text); });
    std::vector<int> numbers;
    // Each message text is replaced by what this lookup returns for the English text and a number;
    // the first five English characters prove the default texts were passed in.
    selection.setTexts([&numbers](const std::string& english, int number) {
        numbers.push_back(number);
        return "#" + std::to_string(number) + " " + english.substr(0, 5);
    });
    selection.ASIODriverWahl("A", true);
    // The output message asks for 328 and the input message for 329, in that order.
    EXPECT_EQ(numbers, (std::vector<int>{328, 329}));
    EXPECT_EQ(messages, (std::vector<std::string>{"#328 Error", "#329 Error"}));
}

} // namespace
} // namespace z5::audio
