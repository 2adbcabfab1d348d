/*
 * Turns the stored audio settings, optionally rewritten by command-line options, into the device
 * the program measures with. chooseAudioInterface first writes the override into the session's
 * three audio fields. It then takes one of two paths by byDriver_type: the callback host, where
 * one driver from the host's list is selected, or the stream path, where capture and render
 * endpoints are found by friendly name and their indices become SoundkartenidRec and
 * SoundkartenidPlay. A device that is absent, refuses to open or accepts no rate turns into a
 * bench choice carrying an AudioProblem, the missing name and two texts, which unavailableText
 * expands for the user. configuredDeviceThere repeats the presence test without selecting
 * anything, and storedAudioFields with restoreAudioFields lets a caller save and put back the
 * fields an override replaces.
 */
#include "procedures/AudioInterfaceChoice.h"

#include "audio/InterfaceSelection.h"
#include "audio/device/AudioDevices.h"
#include "core/IniData.h"

#include <algorithm>
#include <tuple>

namespace z5::procedures {

namespace {

using audio::device::AudioDevices;
using audio::device::DataFlow;
using audio::device::Endpoint;

// Values of byDriver_type: every test in this file compares with kCallbackPath only, so any value
// other than 0 takes the stream path.
constexpr std::uint8_t kCallbackPath = 0;
constexpr std::uint8_t kStreamPath = 1;
constexpr const char* kBenchCaption = "Virtual bench";

// Matching is exact and case-sensitive, so "ALSA" gives nullopt, which parseAudioArguments
// reports; Settings has no name and comes only from leaving `--audio` out.
std::optional<AudioBackend> backendNamed(const std::string& name) {
    if (name == "bench") {
        return AudioBackend::Bench;
    }
    if (name == "alsa") {
        return AudioBackend::Alsa;
    }
    if (name == "jack") {
        return AudioBackend::Jack;
    }
    return std::nullopt;
}

// The value of `--name VALUE` or `--name=VALUE` at argument i (i advanced past a separate
// value); nullopt when argument i is not that option.
std::optional<std::string> optionValue(const std::vector<std::string>& arguments, std::size_t& i,
                                       const std::string& name) {
    const std::string& a = arguments[i];
    if (a == name) {
        // A separate value is always consumed, even one that starts with "--": `--audio --device`
        // takes "--device" as the back end name.
        if (i + 1 < arguments.size()) {
            return arguments[++i];
        }
        // A bare option as the last argument yields an empty string rather than nullopt, so the
        // caller still sees the option and can reject the missing value.
        return std::string();
    }
    // rfind at position 0 is a prefix test: "--device=hw:0" yields "hw:0", while "--devices"
    // matches neither form.
    if (a.rfind(name + "=", 0) == 0) {
        return a.substr(name.size() + 1);
    }
    return std::nullopt;
}

// Returns list.size() when no endpoint has that name, so callers test `< size()` for presence;
// with duplicate names the first one wins.
std::size_t indexOfName(const std::vector<Endpoint>& list, const std::string& name) {
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const Endpoint& e) { return e.friendlyName == name; });
    return static_cast<std::size_t>(it - list.begin());
}

// The endpoint `pcm` names, else the first one after the bench's.
std::string alsaEndpointName(AudioDevices& devices, DataFlow flow, const std::string& pcm) {
    const std::vector<Endpoint> list = devices.exclusive().activeEndpoints(flow);
    const std::size_t bench = devices.benchEndpointCount(flow);
    // The first benchEndpointCount entries of the list are the bench's; an empty pcm takes the
    // first entry after them, e.g. with 2 bench endpoints, index 2.
    const std::size_t at = pcm.empty() ? bench : devices.endpointIndex(flow, pcm);
    // An index inside the bench's range or past the list's end gives an empty string, which
    // applyOverride replaces with a name that cannot be found.
    return at < list.size() && at >= bench ? list[at].friendlyName : std::string();
}

void applyOverride(core::tinidata& ini, const AudioOverride& override, AudioDevices& devices) {
    auto& audio = ini.ActiveAudioInterface;
    switch (override.backend) {
    // Settings leaves the stored fields untouched, so the saved choice is used as it is.
    case AudioBackend::Settings:
        return;
    case AudioBackend::Bench: {
        // The bench's first capture and render endpoints are named, and chooseStreams then finds
        // them below benchEndpointCount and reports the bench.
        audio.byDriver_type = kStreamPath;
        audio.stDriver_Name_In_ASIO =
            devices.exclusive().activeEndpoints(DataFlow::Capture)[0].friendlyName;
        audio.stDriver_Name_Out =
            devices.exclusive().activeEndpoints(DataFlow::Render)[0].friendlyName;
        return;
    }
    case AudioBackend::Alsa: {
        audio.byDriver_type = kStreamPath;
        std::string rec = alsaEndpointName(devices, DataFlow::Capture, override.device);
        std::string play = alsaEndpointName(devices, DataFlow::Render, override.device);
        // Nothing to open under that name: it stays named, so the choice reports it missing.
        const std::string missing = override.device.empty() ? "ALSA sound card" : override.device;
        audio.stDriver_Name_In_ASIO = rec.empty() ? missing : rec;
        audio.stDriver_Name_Out = play.empty() ? missing : play;
        return;
    }
    case AudioBackend::Jack: {
        // Only the first driver the host lists is named; `override.device` is not read on this
        // path, and the playback name is cleared because the callback path reads only the
        // recording name.
        audio.byDriver_type = kCallbackPath;
        const std::vector<std::string> drivers = devices.host().drivers();
        audio.stDriver_Name_In_ASIO = drivers.empty() ? std::string() : drivers.front();
        audio.stDriver_Name_Out.clear();
        return;
    }
    }
}

// Measures on the bench; `reason` (short, for the status bar) and `notice` (a sentence)
// say why when the configured device is not there.
AudioInterfaceChoice onBench(core::tinidata& ini, AudioDevices& devices,
                             AudioProblem problem = AudioProblem::None,
                             const std::string& name = {}, const std::string& reason = {},
                             const std::string& notice = {}) {
    // On the callback path a driver must be selected even on the bench; the bench's driver is
    // taken to be the last one listed.
    if (ini.ActiveAudioInterface.byDriver_type == kCallbackPath) {
        const std::vector<std::string> drivers = devices.host().drivers();
        devices.host().selectDriver(drivers.size() - 1); // the bench's driver comes last
    }
    // Both stream indices go back to 0, the first endpoint of each flow, which is the one
    // applyOverride's bench case names.
    ini.SoundkartenidRec = 0;
    ini.SoundkartenidPlay = 0;
    AudioInterfaceChoice choice;
    // With a problem nothing measures, not even the bench: the status bar names the device.
    choice.caption = reason.empty() ? std::string(kBenchCaption) : reason;
    choice.notice = notice;
    choice.onBench = true;
    choice.problem = problem;
    choice.missingName = name;
    return choice;
}

// An empty name or the bench driver's own name is the bench with no problem; an unlisted name is
// DriverMissing; a listed driver that selectDriver refuses is DriverNotOpened, with the host's
// runProblem text when it gives one.
AudioInterfaceChoice chooseCallbackHost(core::tinidata& ini, AudioDevices& devices) {
    const std::string& name = ini.ActiveAudioInterface.stDriver_Name_In_ASIO;
    const std::vector<std::string> drivers = devices.host().drivers();
    const auto it = std::find(drivers.begin(), drivers.end(), name);
    if (name.empty() || name == devices.benchDriverName()) {
        return onBench(ini, devices);
    }
    if (it == drivers.end()) {
        return onBench(ini, devices, AudioProblem::DriverMissing, name, name + " not found",
                       "The audio driver \"" + name + "\" was not found.");
    }
    if (!devices.host().selectDriver(static_cast<std::size_t>(it - drivers.begin()))) {
        const std::string why = devices.host().runProblem();
        return onBench(ini, devices, AudioProblem::DriverNotOpened, name, name + " not running",
                       name + ": " + (why.empty() ? "the driver cannot be opened" : why) + ".");
    }
    // Caption is the driver name, notice empty, not on the bench.
    AudioInterfaceChoice choice{name, {}, false};
    const int serverRate = static_cast<int>(devices.host().sampleRate());
    // Only a difference is reported: stored 44100 with a server at 48000 gives sampleRate 48000,
    // equal rates leave 0.
    if (serverRate != ini.ActiveAudioInterface.iSamplerate) {
        choice.sampleRate = serverRate;
    }
    return choice;
}

AudioInterfaceChoice chooseStreams(core::tinidata& ini, AudioDevices& devices) {
    const auto& audio = ini.ActiveAudioInterface;
    // Both names empty means the bench; with only one empty, the empty name is looked up like any
    // other.
    if (audio.stDriver_Name_In_ASIO.empty() && audio.stDriver_Name_Out.empty()) {
        return onBench(ini, devices);
    }
    const std::vector<Endpoint> recs = devices.exclusive().activeEndpoints(DataFlow::Capture);
    const std::vector<Endpoint> plays = devices.exclusive().activeEndpoints(DataFlow::Render);
    const std::size_t rec = indexOfName(recs, audio.stDriver_Name_In_ASIO);
    const std::size_t play = indexOfName(plays, audio.stDriver_Name_Out);
    // The playback device is looked up first, as the system start reports it.
    for (const auto& [index, list, name, problem] :
         {std::tuple{play, &plays, audio.stDriver_Name_Out, AudioProblem::PlaybackMissing},
          std::tuple{rec, &recs, audio.stDriver_Name_In_ASIO, AudioProblem::RecordingMissing}}) {
        if (index >= list->size()) {
            return onBench(ini, devices, problem, name, name + " not found",
                           "The audio device \"" + name + "\" was not found.");
        }
    }
    // The indices are stored before the bench test, so they hold on the bench too.
    ini.SoundkartenidRec = static_cast<int>(rec);
    ini.SoundkartenidPlay = static_cast<int>(play);
    // Both indices must fall in the bench's range; a bench endpoint paired with a real one counts
    // as a real device.
    const bool bench = rec < devices.benchEndpointCount(DataFlow::Capture) &&
                       play < devices.benchEndpointCount(DataFlow::Render);
    if (bench) {
        return {kBenchCaption, {}, true};
    }
    AudioInterfaceChoice choice{"ALSA: " + recs[rec].friendlyName, {}, false};
    audio::InterfaceSelection probe(devices.exclusive(), devices.host());
    probe.AudioInterfaceRecSetId(rec);
    probe.AudioInterfacePlaySetId(play);
    // Any resolution other than 24 is probed as 16 bit.
    probe.by24bitWASAPI = audio.iResolution == 24 ? 24 : 16;
    const auto runs = [&probe](int rate) {
        return probe.CheckSampleRateRec_WDMASIO(rate) && probe.CheckSampleRatePlay(rate);
    };
    // A stored rate of 0 or less is tried as 48000; when the device refuses it, the first rate in
    // tsSamplerate that both directions accept is proposed, in that table's order.
    if (!runs(audio.iSamplerate > 0 ? audio.iSamplerate : 48000)) {
        const auto rate =
            std::find_if(audio::tsSamplerate.begin(), audio::tsSamplerate.end(), runs);
        if (rate == audio::tsSamplerate.end()) {
            // openError explains a busy or failing device; without it the generic sentence is
            // used, and unavailableText appends it.
            const std::string why = devices.exclusive().openError();
            const std::string& name = recs[rec].friendlyName;
            return onBench(ini, devices, AudioProblem::Unusable, name, name + " not usable",
                           why.empty() ? "The audio device \"" + name +
                                             "\" offers no format this program measures with."
                                       : why);
        }
        choice.sampleRate = *rate;
    }
    return choice;
}

} // namespace

bool usesCallbackHost(const core::tinidata& ini) {
    return ini.ActiveAudioInterface.byDriver_type == kCallbackPath;
}

std::string unavailableText(const AudioInterfaceChoice& choice) {
    const std::string& name = choice.missingName;
    switch (choice.problem) {
    case AudioProblem::None:
        return {};
    case AudioProblem::DriverNotOpened:
        return name + " not running: nothing is measured until the server runs (--audio bench "
                      "measures on the virtual bench)";
    case AudioProblem::DriverMissing:
        return "Audio driver \"" + name +
               "\" not found: nothing is measured (--audio bench "
               "measures on the virtual bench)";
    case AudioProblem::PlaybackMissing:
    case AudioProblem::RecordingMissing:
        return "Audio device \"" + name +
               "\" not connected: nothing is measured until it is "
               "back (--audio bench measures on the virtual bench)";
    case AudioProblem::Unusable:
        return "Audio device \"" + name + "\" not usable: " + choice.notice;
    }
    return {};
}

// On the callback path only a selected driver and a live server are checked, not the driver's
// name; on the stream path the names are looked up again, so bench endpoint names also count as
// there.
bool configuredDeviceThere(const core::tinidata& ini, AudioDevices& devices) {
    const auto& audio = ini.ActiveAudioInterface;
    if (audio.byDriver_type == kCallbackPath) {
        return devices.host().selectedDriver() >= 0 && !devices.host().deviceLost();
    }
    if (audio.stDriver_Name_In_ASIO.empty() && audio.stDriver_Name_Out.empty()) {
        return true;
    }
    const std::vector<Endpoint> recs = devices.exclusive().activeEndpoints(DataFlow::Capture);
    const std::vector<Endpoint> plays = devices.exclusive().activeEndpoints(DataFlow::Render);
    return indexOfName(recs, audio.stDriver_Name_In_ASIO) < recs.size() &&
           indexOfName(plays, audio.stDriver_Name_Out) < plays.size();
}

// A later option overrides an earlier one, arguments that are neither option are skipped, and the
// first bad value stops parsing with `value` holding what was read so far.
ParsedAudioArguments parseAudioArguments(const std::vector<std::string>& arguments) {
    ParsedAudioArguments parsed;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (const auto audio = optionValue(arguments, i, "--audio")) {
            const std::optional<AudioBackend> backend = backendNamed(*audio);
            if (!backend) {
                parsed.error = "--audio takes bench, alsa or jack, not \"" + *audio + "\"";
                return parsed;
            }
            parsed.value.backend = *backend;
        } else if (const auto device = optionValue(arguments, i, "--device")) {
            if (device->empty()) {
                parsed.error = "--device takes a device name";
                return parsed;
            }
            parsed.value.device = *device;
        }
    }
    // `--device` alone is refused because the Settings back end would ignore it.
    if (!parsed.value.device.empty() && parsed.value.backend == AudioBackend::Settings) {
        parsed.error = "--device needs --audio alsa or --audio jack";
    }
    return parsed;
}

StoredAudioFields storedAudioFields(const core::tinidata& ini) {
    const auto& audio = ini.ActiveAudioInterface;
    return {audio.byDriver_type, audio.stDriver_Name_In_ASIO, audio.stDriver_Name_Out};
}

void restoreAudioFields(core::tinidata& ini, const StoredAudioFields& fields) {
    auto& audio = ini.ActiveAudioInterface;
    // driverType is narrowed to a byte, so only values 0 to 255 survive the round trip.
    audio.byDriver_type = static_cast<std::uint8_t>(fields.driverType);
    audio.stDriver_Name_In_ASIO = fields.recordName;
    audio.stDriver_Name_Out = fields.playName;
}

AudioInterfaceChoice chooseAudioInterface(core::tinidata& ini, const AudioOverride& override,
                                          AudioDevices& devices) {
    // The override is written into `ini` itself, so a caller that must keep the stored fields
    // saves them first with storedAudioFields.
    applyOverride(ini, override, devices);
    if (ini.ActiveAudioInterface.byDriver_type == kCallbackPath) {
        return chooseCallbackHost(ini, devices);
    }
    return chooseStreams(ini, devices);
}

} // namespace z5::procedures
