// The system start: the audio interface's outcome in the system's words, the Start button,
// the limits that follow the sample rate, the log, and the command line.

#include "procedures/SystemStart.h"

#include "core/ModeSelection.h"
#include "core/Modes.h"
#include "core/ProcedureRegistry.h"
#include "core/RunDriver.h"
#include "support/BenchRig.h"
#include "support/FakeDevices.h"
#include "support/ManualTimer.h"

#include <gtest/gtest.h>

using namespace z5;
using procedures::AudioInterfaceChoice;
using procedures::AudioProblem;

namespace {

// Keeps every log entry in order, so tests can check a single line's presence or the exact
// sequence.
class RecordingLog final : public core::LogSink {
public:
    void InsertLogEntry(core::MsgDlgType level, const std::string& text) override {
        entries.emplace_back(level, text);
    }
    bool has(core::MsgDlgType level, const std::string& text) const {
        // Level and text must both match exactly.
        return std::find(entries.begin(), entries.end(), std::pair{level, text}) != entries.end();
    }
    std::vector<std::pair<core::MsgDlgType, std::string>> entries;
};

// A session the start has yet to set to its rate; the mode selection's run driver plays on a
// fake, the start's own chain is the bench's.
struct StartRig : test::BenchRig {
    // Rate::LeftToTheStart leaves the interface rate for the start to set. Each hook appends an
    // event, so tests can check which ones ran, how often and in what order.
    StartRig() : test::BenchRig({}, Rate::LeftToTheStart) {
        hooks.clearAll = [this] { events.push_back("clear"); };
        hooks.openMeasurementFile = [this](const std::string& path) {
            events.push_back("open " + path);
            // Reports the file as opened, so it leaves the pending list.
            return true;
        };
        hooks.startStatusTimer = [this] { events.push_back("timer"); };
        hooks.startRemoteServer = [this] { events.push_back("remote"); };
    }
    // Runs twice on one SystemStart; the second run must add no events, messages or log work,
    // which the tests see as single entries. pendingFiles is taken between the runs.
    void run(const AudioInterfaceChoice& choice, const procedures::StartArguments& args = {}) {
        procedures::SystemStart start(in, ui, startLog, modes, audio, mixer, hooks);
        start.run(choice, args);
        pending = start.pendingFiles();
        start.run(choice, args); // a second activation does not start again
    }

    core::ProcedureRegistry registry;
    test::FakeAudio driverAudio;
    // The mode selection's run driver plays on driverAudio, which is kept apart from the bench
    // audio that the start itself uses.
    core::RunDriver driver{in, registry, {ui, chart, driverAudio, mixer, log}};
    test::ManualTimer stepTimer;
    core::ModeSelection modes{in, ui, driver, stepTimer};
    RecordingLog startLog;
    procedures::SystemStartHooks hooks;
    std::vector<std::string> events;
    std::vector<std::string> pending;
};

// A bench choice with no problem set, which the start accepts as usable.
AudioInterfaceChoice bench() {
    AudioInterfaceChoice choice;
    choice.caption = "Virtual bench";
    choice.onBench = true;
    return choice;
}

TEST(SystemStart, OnTheBenchStartIsEnabledAndTheStatusBarShowsRateAndResolution) {
    StartRig rig;
    rig.modes.setAudioDeviceCaption("Virtual bench");
    rig.run(bench());
    EXPECT_TRUE(rig.ui.messages.empty());
    EXPECT_FALSE(rig.in.fehler.no_soundkarte);
    EXPECT_TRUE(rig.ui.startEnabled);
    EXPECT_EQ(rig.ui.upperPanels[0], "Virtual bench");
    EXPECT_EQ(rig.ui.upperPanels[1], "WDM");
    // No rate was stored, so the start falls back to 48000 at 16 bit, giving a highest frequency
    // of 24000.
    EXPECT_EQ(rig.ui.upperPanels[2], "48000@16") << "nothing stored: the default rate";
    EXPECT_EQ(rig.in.inidata.dwSystemfmax, 24000u);
    EXPECT_EQ(rig.events, (std::vector<std::string>{"clear", "timer", "remote"}))
        << "once, and the timer and the remote server only after everything else";
    EXPECT_TRUE(rig.startLog.has(core::MsgDlgType::Information, "SYSSTART; Rv=470"));
    EXPECT_TRUE(
        rig.startLog.has(core::MsgDlgType::Information, "SYSSTART; System dwSystemfmax =24000"));
    // Not calibrated yet (a first start): the information line says so.
    ASSERT_FALSE(rig.ui.infoLines.empty());
    EXPECT_EQ(rig.ui.infoLines.back().text, "Software not calibrated!");
}

// The upper limits follow the interface's rate: half of it, the acoustic response 21 kHz, the
// distortion mode a quarter; and long shots above 48 kHz.
TEST(SystemStart, FrequencyLimitsFollowTheSampleRate) {
    // Per rate: the electric mode reaches half the rate, the acoustic mode stays at 21000 and the
    // distortion mode a quarter. For example, 44100 gives 22050, 21000 and 11025 with shot length
    // 1, and 96000 gives 48000, 21000 and 24000 with shot length 2.
    struct Case {
        int rate;
        int electric;
        int acoustic;
        int distortion;
        int shotLength;
    };
    for (const Case c :
         {Case{44100, 22050, 21000, 11025, 1}, Case{96000, 48000, 21000, 24000, 2}}) {
        StartRig rig;
        rig.in.inidata.ActiveAudioInterface.iSamplerate = c.rate;
        // Preset to a value unrelated to either rate, so the check proves the start recomputes it.
        rig.in.inidata.dwSystemfmax = 20000;
        rig.run(bench());
        EXPECT_EQ(rig.in.inidata.dwSystemfmax, static_cast<std::uint32_t>(c.rate / 2));
        EXPECT_EQ(rig.in.modeLimits.ModeFmax(core::kModeAMPLE), c.electric) << c.rate;
        EXPECT_EQ(rig.in.modeLimits.ModeFmax(core::kModeAMPLA), c.acoustic) << c.rate;
        EXPECT_EQ(rig.in.modeLimits.ModeFmax(core::kModeTHD), c.distortion) << c.rate;
        EXPECT_EQ(rig.in.inidata.ShotLength, c.shotLength) << c.rate;
        EXPECT_EQ(rig.ui.upperPanels[2], std::to_string(c.rate) + "@16");
    }
}

// A negative stored rate would wrap the highest frequency to 4294945246 and be saved so.
TEST(SystemStart, ANegativeStoredRateBecomesTheDefault) {
    // A stored -44100 is replaced by 48000 and the highest frequency becomes 24000.
    StartRig rig;
    rig.in.inidata.ActiveAudioInterface.iSamplerate = -44100;
    rig.run(bench());
    EXPECT_EQ(rig.in.inidata.ActiveAudioInterface.iSamplerate, 48000);
    EXPECT_EQ(rig.in.inidata.dwSystemfmax, 24000u);
}

// Whatever keeps the configured device away, the user reads the system's message, Start stays
// disabled (nothing is measured on a stand-in without the user choosing it) and the
// information line says so.
TEST(SystemStart, AMissingDeviceKeepsStartDisabledWithTheSystemsMessages) {
    struct Case {
        AudioProblem problem;
        core::MsgDlgType kind;
        // An empty text means the problem has no message of its own; every case still gets the
        // general audio issue message naming the stored driver.
        std::string text; // empty: no message of its own
    };
    const Case cases[] = {
        {AudioProblem::PlaybackMissing, core::MsgDlgType::Error,
         "Selected WDM playback audio interfaces not connected! Re-connect the audio interface "
         "or select another one:USB Audio"},
        {AudioProblem::RecordingMissing, core::MsgDlgType::Error,
         "Selected WDM record audio interfaces not connected! Re-connect the audio interface or "
         "select another one:USB Audio"},
        {AudioProblem::DriverMissing, core::MsgDlgType::Warning,
         "ASIO Driver not found :USB Audio. Select another ASIO driver (setup panel)"},
        {AudioProblem::DriverNotOpened, core::MsgDlgType::Error,
         "ASIO Audio Interface not connected!"},
        {AudioProblem::Unusable, core::MsgDlgType::Error, ""},
    };
    for (const Case& c : cases) {
        StartRig rig;
        rig.in.inidata.ActiveAudioInterface.stDriver_Name_In_ASIO = "USB Audio";
        AudioInterfaceChoice choice = bench();
        choice.problem = c.problem;
        choice.missingName = "USB Audio";
        // The notice goes to the start log as an error, prefixed with SYSSTART.
        choice.notice = "The audio device \"USB Audio\" was not found.";
        rig.run(choice);
        std::vector<std::string> shown;
        for (const auto& m : rig.ui.messages) {
            shown.push_back(m.text);
        }
        std::vector<std::string> expected;
        if (!c.text.empty()) {
            expected.push_back(c.text);
            EXPECT_EQ(rig.ui.messages.front().kind, c.kind) << c.text;
        }
        expected.push_back("Audio interface issue! Open the program setup to select an audio "
                           "interface. Current selected: USB Audio");
        EXPECT_EQ(shown, expected);
        EXPECT_TRUE(rig.in.fehler.no_soundkarte);
        EXPECT_FALSE(rig.ui.startEnabled);
        ASSERT_FALSE(rig.ui.infoLines.empty());
        EXPECT_EQ(rig.ui.infoLines.back().text, "No audio interface found!");
        EXPECT_EQ(rig.ui.infoLines.back().colour, core::InfoColour::Red);
        EXPECT_TRUE(rig.startLog.has(core::MsgDlgType::Error,
                                     "SYSSTART; The audio device \"USB Audio\" was not found."));
        // The mixer stays enabled for every problem except a missing recording device.
        EXPECT_EQ(rig.in.inidata.ActiveAudioInterface.boMixerEnable,
                  c.problem != AudioProblem::RecordingMissing);
    }
}

TEST(SystemStart, CorrectionFilesAreLoggedInTheirOrder) {
    StartRig rig;
    // Only one correction kind loads. The log must list all seven corrections in a fixed order,
    // the loaded one as Information and each failure as a Warning or an Error depending on its
    // kind.
    rig.hooks.loadCorrection = [](int kind) { return kind == 3; };
    rig.run(bench());
    using core::MsgDlgType;
    const std::vector<std::pair<MsgDlgType, std::string>> expected = {
        {MsgDlgType::Error, "SYSSTART; LadeKorrektur, NOISE LineOut->KORAX->LineIn"},
        {MsgDlgType::Warning, "SYSSTART; LadeKorrektur, Akust Ampl MIK fehlerhaft"},
        {MsgDlgType::Information, "SYSSTART; LadeKorrektur, Phase-e ok"},
        {MsgDlgType::Warning, "SYSSTART; LadeKorrektur, Z fehlerhaft"},
        {MsgDlgType::Warning, "SYSSTART; LadeKorrektur, AMPLE fehlerhaft"},
        {MsgDlgType::Warning, "SYSSTART; LadeKorrektur, Akust Ampl Phase MIK fehlerhaft"},
        {MsgDlgType::Error, "SYSSTART; LadeKorrektur, NOISE -> MicIn fehlerhaft"},
    };
    std::vector<std::pair<MsgDlgType, std::string>> corrections;
    for (const auto& entry : rig.startLog.entries) {
        if (entry.second.find("LadeKorrektur") != std::string::npos) {
            corrections.push_back(entry);
        }
    }
    EXPECT_EQ(corrections, expected);
}

TEST(StartArguments, SwitchesFilesAndTheProgramsOwnOptions) {
    // Treats every .mdt path as present, so gone.txt lands among the missing files.
    const auto exists = [](const std::string& path) { return path.ends_with(".mdt"); };
    // Switches starting with "--" are skipped together with their value, or alone when written
    // with "=". The si: switch ignores case and the last one wins. The remaining words are split
    // into present and missing files.
    const procedures::StartArguments parsed =
        procedures::parseStartArguments({"--headless", "--settings", "my.ini", "si:true", "a.mdt",
                                         "--audio=alsa", "--device", "hw:1", "gone.txt", "b.mdt"},
                                        exists);
    EXPECT_EQ(parsed.files, (std::vector<std::string>{"a.mdt", "b.mdt"}));
    EXPECT_EQ(parsed.missingFiles, std::vector<std::string>{"gone.txt"});
    ASSERT_TRUE(parsed.shotInverted.has_value());
    EXPECT_TRUE(*parsed.shotInverted);
    EXPECT_FALSE(*procedures::parseStartArguments({"SI:TRUE", "Si:False"}, exists).shotInverted);
}

// The files load once, after the start's "Clear all" (which would wipe them); a switch is not
// taken for a missing file; a missing file is reported once.
TEST(SystemStart, CommandLineFilesLoadOnceAfterTheClearAndSwitchesApply) {
    // The file opens after the clear and before the timer and the remote server. The switch sets
    // bshotinvers, and the missing file is reported once although run starts twice.
    StartRig rig;
    procedures::StartArguments args;
    args.files = {"a.mdt"};
    args.missingFiles = {"gone.mdt"};
    args.shotInverted = true;
    rig.run(bench(), args);
    EXPECT_EQ(rig.events, (std::vector<std::string>{"clear", "open a.mdt", "timer", "remote"}));
    EXPECT_TRUE(rig.in.inidata.bshotinvers);
    ASSERT_EQ(rig.ui.messages.size(), 1u);
    EXPECT_EQ(rig.ui.messages[0].text, "Remote meas. file not found: gone.mdt");

    StartRig withoutReader;
    // Without a reader hook the files cannot be opened, so the start keeps them pending.
    withoutReader.hooks.openMeasurementFile = nullptr;
    withoutReader.run(bench(), args);
    EXPECT_EQ(withoutReader.pending, std::vector<std::string>{"a.mdt"})
        << "remembered until the file format can read them";
}

} // namespace
