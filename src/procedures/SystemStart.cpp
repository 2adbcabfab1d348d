/*
 * Runs the program's one-time start sequence. It reports the outcome of the audio device chosen
 * earlier and normalises the sample rate, resolution and highest frequency. With a usable device
 * it applies the rate to the modes, audio chain and mixer. It then loads the seven correction
 * files, clears the curves, opens the command line's files, reports the calibration state and
 * starts the optional timer and server. parseStartArguments splits the command line beforehand.
 * Each step logs to LogSink; hooks left empty are skipped, and files without an open hook wait in
 * m_pendingFiles.
 */
#include "procedures/SystemStart.h"

#include "audio/device/Mixer.h"
#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/ModeSelection.h"
#include "core/UiPort.h"
#include "procedures/AudioChain.h"
#include "procedures/StatusText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace z5::procedures {

namespace {

using core::InfoColour;
using core::MsgDlgType;

constexpr const char* kProgramName = "z5Analyzer";
// The measurement-box types as the setup lists them (index = type).
constexpr std::array<const char*, 5> kBoxTypes = {"keine", "KORAX L", "-----------", "KORAX 3",
                                                  "KORAX M"};
// Written to the log only.
constexpr int kMeasurementLibraryBuild = 21733;
constexpr int kDefaultSampleRate = 48000; // Hz, before the user chose one
// followSampleRate sets ShotLength 2 above this rate and 1 at or below it.
constexpr int kHighRate = 48000;          // above it shots are twice as long
constexpr int kDurationFrequency = 20;    // Hz: the step duration of the lowest frequency
// 254 counts as calibrated for the info line in run, yet reportCalibration logs it as an error.
constexpr std::uint8_t kCalflagDeviceChanged = 254;

// Options of the program that take a value; their values are no files.
constexpr std::array<const char*, 5> kValueOptions = {"--settings", "--program-dir", "--audio",
                                                      "--device", "--remote"};

// Goes through unsigned char because std::toupper is undefined for negative char values other than
// EOF.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Shortest text that reads back as the same double. If std::to_chars reports an error, the result
// is an empty string.
std::string general(double value) {
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string();
}

// failureIsError: a failed load logs as Error instead of Warning; the two noise corrections are
// the ones marked so.
struct CorrectionLines {
    const char* ok;
    const char* failed;
    bool failureIsError;
};

// The seven correction files in their loading order, with their log lines.
constexpr std::array<CorrectionLines, 7> kCorrections = {{
    {"SYSSTART; LadeKorrektur, NOISE LineOut->KORAX->LineIn ok",
     "SYSSTART; LadeKorrektur, NOISE LineOut->KORAX->LineIn", true},
    {"SYSSTART; LadeKorrektur, Mikrofon ok", "SYSSTART; LadeKorrektur, Akust Ampl MIK fehlerhaft",
     false},
    {"SYSSTART; LadeKorrektur, Phase-e ok", "SYSSTART; LadeKorrektur, Phase fehlerhaft", false},
    {"SYSSTART; LadeKorrektur, Z ok", "SYSSTART; LadeKorrektur, Z fehlerhaft", false},
    {"SYSSTART; LadeKorrektur, AMPLE ok", "SYSSTART; LadeKorrektur, AMPLE fehlerhaft", false},
    {"SYSSTART; LadeKorrektur, Akust Phase MIK ok",
     "SYSSTART; LadeKorrektur, Akust Ampl Phase MIK fehlerhaft", false},
    {"SYSSTART; LadeKorrektur, NOISE -> MicIn ok",
     "SYSSTART; LadeKorrektur, NOISE -> MicIn fehlerhaft", true},
}};

} // namespace

// An argument that starts with "--" is skipped, and the five value options also skip the next one:
// "--audio X f.dat" leaves only f.dat. "SI:TRUE" or "SI:FALSE", in any letter case, sets
// shotInverted, and the last one wins. Every other argument goes, in order, to files or
// missingFiles according to fileExists.
StartArguments parseStartArguments(const std::vector<std::string>& arguments,
                                   const std::function<bool(const std::string&)>& fileExists) {
    StartArguments parsed;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a.rfind("--", 0) == 0) {
            const bool takesValue =
                std::find(kValueOptions.begin(), kValueOptions.end(), a) != kValueOptions.end();
            if (takesValue) {
                ++i; // its value
            }
            continue;
        }
        const std::string switchText = upper(a);
        if (switchText == "SI:TRUE" || switchText == "SI:FALSE") {
            parsed.shotInverted = switchText == "SI:TRUE";
        } else if (fileExists(a)) {
            parsed.files.push_back(a);
        } else {
            parsed.missingFiles.push_back(a);
        }
    }
    return parsed;
}

SystemStart::SystemStart(core::Instrument& instrument, core::UiPort& ui, core::LogSink& log,
                         core::ModeSelection& modes, AudioChain& audio, audio::device::Mixer& mixer,
                         SystemStartHooks hooks)
    : m_instrument(instrument), m_ui(ui), m_log(log), m_modes(modes), m_audio(audio),
      m_mixer(mixer), m_hooks(std::move(hooks)) {}

void SystemStart::log(bool error, const std::string& text) {
    m_log.InsertLogEntry(error ? MsgDlgType::Error : MsgDlgType::Information, text);
}

void SystemStart::info(const std::string& text) {
    log(false, text);
}

void SystemStart::run(const AudioInterfaceChoice& choice, const StartArguments& arguments) {
    // Marked first: a start that fails halfway is not run again (with its "Clear all") on the
    // next activation.
    if (m_started) {
        return;
    }
    m_started = true;
    core::Instrument& in = m_instrument;
    core::tinidata& ini = in.inidata;
    auto& audio = ini.ActiveAudioInterface;

    // Missing command-line files are reported before the start's info line appears.
    for (const std::string& missing : arguments.missingFiles) {
        core::FehlerMeldung(m_ui, "Remote meas. file not found: " + missing);
    }
    m_ui.showInfoLine("Init. program, please wait...", InfoColour::Yellow);
    m_modes.SelectMessMode(ini.modeindex);

    // A rate the device imposes, else the stored one; nothing stored (or a negative value,
    // which would wrap the highest frequency): the default.
    if (choice.sampleRate > 0) {
        audio.iSamplerate = choice.sampleRate;
    }
    if (audio.iSamplerate <= 0) {
        audio.iSamplerate = kDefaultSampleRate;
    }
    // Any resolution other than 16 or 24 bits becomes 16.
    if (audio.iResolution != 16 && audio.iResolution != 24) {
        audio.iResolution = 16;
    }
    // Only a highest frequency at or above the rate is capped, to half the rate: a 48000 Hz rate
    // with 96000 stored gives 24000.
    if (ini.dwSystemfmax >= static_cast<std::uint32_t>(audio.iSamplerate)) {
        ini.dwSystemfmax = static_cast<std::uint32_t>(audio.iSamplerate / 2);
    }
    logConfiguration();
    // Without an SI switch the stored shot setting stays.
    if (arguments.shotInverted) {
        ini.bshotinvers = *arguments.shotInverted;
    }

    // checkAudioInterface decides no_soundkarte. The rate reaches the modes, chain and mixer only
    // when an interface is usable.
    checkAudioInterface(choice);
    if (in.fehler.no_soundkarte) {
        core::FehlerMeldung(m_ui, "Audio interface issue! Open the program setup to select an "
                                  "audio interface. Current selected: " +
                                      audio.stDriver_Name_In_ASIO);
        m_ui.showInfoLine("No audio interface found!", InfoColour::Red);
    } else {
        followSampleRate();
    }
    info("SYSSTART; SK max Sample Rate =" + std::to_string(audio.iSamplerate));
    info("SYSSTART; System dwSamplerate=" + std::to_string(audio.iSamplerate));
    info("SYSSTART; System dwSystemfmax =" + std::to_string(ini.dwSystemfmax));
    info("SYSSTART; SampleRate Rec DLL =" + std::to_string(m_audio.engine().recordRate()));
    m_ui.setStartEnabled(!in.fehler.no_soundkarte);

    // Corrections load before the curves are cleared and the command line's files are opened.
    loadCorrections();

    if (m_hooks.clearAll) {
        m_hooks.clearAll();
    }
    in.mode.lspindex = 1;
    m_ui.pressChannelKey(1);
    // The command line's files once, after everything that clears or overwrites curves.
    openFiles(arguments);
    reportCalibration();
    if (m_hooks.showWindows) {
        m_hooks.showWindows();
    }

    // calflag 0, 1 or 254 shows the mode's text; every other value shows the not-calibrated
    // warning.
    if (ini.calflag < 2 || ini.calflag == kCalflagDeviceChanged) {
        m_ui.showInfoLine(in.mode.txt, InfoColour::Black);
    } else {
        m_ui.showInfoLine(in.texts.translate("Software not calibrated!", 190), InfoColour::Yellow);
    }
    // Repeats the red no-interface line after the calibration line has been shown.
    if (in.fehler.no_soundkarte) {
        m_ui.showInfoLine("No audio interface found!", InfoColour::Red);
    }
    if (m_hooks.startStatusTimer) {
        m_hooks.startStatusTimer();
    }
    if (m_hooks.startRemoteServer) {
        m_hooks.startRemoteServer();
    }
}

void SystemStart::logConfiguration() {
    const core::tinidata& ini = m_instrument.inidata;
    info(std::string("SYSSTART; ") + kProgramName + ";" + m_hooks.fileVersion);
    const std::uint8_t box = m_instrument.vardobox.BoxType;
    // A box type beyond the table's five entries logs an empty name with its index.
    info(std::string("SYSSTART; Messelektronik=") + (box < kBoxTypes.size() ? kBoxTypes[box] : "") +
         ",  Index=" + std::to_string(box));
    info("SYSSTART; Basis Offset=" + general(ini.Ampla.offset_basis));
    info("SYSSTART; Rv=" + std::to_string(ini.Rv));
    info("SYSSTART; Emv=" + fixedInWidth(ini.siMicEmV, 2, 0));
    info("SYSSTART; mV_Digit=" + fixedInWidth(ini.mv_digit, 4, 0));
    info("wavcore32 DLL Build:" + std::to_string(kMeasurementLibraryBuild));
}

// The device was chosen before the window existed (so the engine never runs on nothing);
// here its outcome is reported with the system's messages.
void SystemStart::checkAudioInterface(const AudioInterfaceChoice& choice) {
    core::Instrument& in = m_instrument;
    auto& audio = in.inidata.ActiveAudioInterface;
    // Starts as "no interface"; only AudioProblem::None clears it, so every other case, Unusable
    // included, leaves it set.
    in.fehler.no_soundkarte = true;
    // The mixer is enabled for any driver type but 0. A missing recording device switches it off
    // again below.
    if (audio.byDriver_type != 0) {
        audio.boMixerEnable = true;
    }
    switch (choice.problem) {
    case AudioProblem::None:
        in.fehler.no_soundkarte = false;
        break;
    case AudioProblem::PlaybackMissing:
        core::FehlerMeldung(m_ui, "Selected WDM playback audio interfaces not connected! "
                                  "Re-connect the audio interface or select another one:" +
                                      choice.missingName);
        break;
    case AudioProblem::RecordingMissing:
        audio.boMixerEnable = false;
        core::FehlerMeldung(m_ui, "Selected WDM record audio interfaces not connected! "
                                  "Re-connect the audio interface or select another one:" +
                                      choice.missingName);
        break;
    case AudioProblem::DriverMissing:
        m_ui.message(MsgDlgType::Warning,
                     "ASIO Driver not found :" + choice.missingName +
                         ". Select another ASIO driver (setup panel)",
                     core::kButtonOk);
        break;
    case AudioProblem::DriverNotOpened:
        core::FehlerMeldung(m_ui, "ASIO Audio Interface not connected!");
        break;
    case AudioProblem::Unusable:
        break; // the settings check fails: reported below
    }
    // Nothing measures on a stand-in while the device asked for is missing: say why.
    in.fehler.soundkarteReason = unavailableText(choice);
    // The choice's notice is logged as an error.
    if (!choice.notice.empty()) {
        log(true, "SYSSTART; " + choice.notice);
    }
}

void SystemStart::followSampleRate() {
    core::Instrument& in = m_instrument;
    core::tinidata& ini = in.inidata;
    const int rate = ini.ActiveAudioInterface.iSamplerate;
    m_modes.ShowAudioInterfaceSettings();
    // At 96000 Hz this gives ShotLength 2; at 48000 Hz it gives 1.
    ini.ShotLength = rate > kHighRate ? 2 : 1;
    // Reset on every start with a usable interface, whatever the setup stored.
    ini.siImpulsfftStart = 0.333f;
    m_audio.generator().noise_memory_init(0, static_cast<std::uint32_t>(rate));
    // Highest frequency, the modes' upper limits (capped there), the current range.
    m_modes.followSampleRate(rate);
    m_audio.applySampleRate(rate, 50);
    // Step durations are computed from the 20 Hz lowest frequency with the chain's driver name.
    m_audio.engine().SetDauer_msToFrequencyRecPlay(kDurationFrequency, m_audio.asioDriverName());
    // The mixer data is reloaded before the active pair is chosen from the stored playback and
    // record ids.
    m_mixer.ReloadWin10AllMixerData();
    m_mixer.SetWin10ActiveMixer(ini.SoundkartenidPlay, ini.SoundkartenidRec);
}

void SystemStart::loadCorrections() {
    // Table index k loads correction k + 1, so the files load as 1 to 7 in table order. Without a
    // loadCorrection hook every file logs its failure line.
    for (std::size_t k = 0; k < kCorrections.size(); ++k) {
        const CorrectionLines& lines = kCorrections[k];
        const bool loaded =
            m_hooks.loadCorrection && m_hooks.loadCorrection(static_cast<int>(k) + 1);
        if (loaded) {
            info(lines.ok);
        } else {
            m_log.InsertLogEntry(lines.failureIsError ? MsgDlgType::Error : MsgDlgType::Warning,
                                 lines.failed);
        }
    }
}

void SystemStart::openFiles(const StartArguments& arguments) {
    // Without an open hook the files wait in m_pendingFiles. With one, a file that fails to open
    // is logged as an error with its name.
    for (const std::string& file : arguments.files) {
        if (!m_hooks.openMeasurementFile) {
            m_pendingFiles.push_back(file);
        } else if (!m_hooks.openMeasurementFile(file)) {
            log(true, "SYSSTART; " + file);
        }
    }
}

void SystemStart::reportCalibration() {
    // Values 2 to 253 and 255 log nothing here; run's info line warns about them instead.
    const std::uint8_t calflag = m_instrument.inidata.calflag;
    if (calflag == kCalflagDeviceChanged) {
        log(true, "SYSSTART; System nicht kalibriert, neue Soundkarte (a) MSUI, b) Kal.");
    } else if (calflag < 2) {
        info("SYSSTART; System ist kalibriert");
    }
}

} // namespace z5::procedures
