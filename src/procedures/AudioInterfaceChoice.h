#pragma once

#include <optional>
#include <string>
#include <vector>

namespace z5::audio::device {
class AudioDevices;
}
namespace z5::core {
struct tinidata;
}

namespace z5::procedures {

// The back end a user names for one run of the program (`--audio`), and the device
// (`--device`: an ALSA PCM name such as "hw:CARD=USB,DEV=0", or a JACK server name).
enum class AudioBackend { Settings, Bench, Alsa, Jack };

struct AudioOverride {
    AudioBackend backend = AudioBackend::Settings;
    std::string device;
};

// `--audio bench|alsa|jack` and `--device NAME` (also as `--audio=...`, `--device=...`) from
// the program's arguments; `error` names a value that is not understood.
struct ParsedAudioArguments {
    AudioOverride value;
    std::string error;
};
ParsedAudioArguments parseAudioArguments(const std::vector<std::string>& arguments);

// Why the configured device is not the one in use.
enum class AudioProblem {
    None,
    PlaybackMissing,  // the stream path's playback device is not listed
    RecordingMissing, // the stream path's recording device is not listed
    DriverMissing,    // the callback host's driver is not listed
    DriverNotOpened,  // listed, but it cannot be opened (a JACK server that is not running)
    Unusable,         // it opens, but offers no format the program measures with (or is busy)
};

// What the program measures with after the choice.
struct AudioInterfaceChoice {
    std::string caption; // the device in use, for the status bar
    std::string notice;  // why it is not the configured device (empty when it is)
    bool onBench = false;
    int sampleRate = 0; // non-zero: the device cannot run at the stored rate, but at this one
    AudioProblem problem = AudioProblem::None;
    std::string missingName; // the device the problem is about
};

// The stored audio fields the choice reads and an override replaces for one run.
struct StoredAudioFields {
    int driverType = 1;
    std::string recordName;
    std::string playName;
    bool operator==(const StoredAudioFields&) const = default;
};
StoredAudioFields storedAudioFields(const core::tinidata& ini);
void restoreAudioFields(core::tinidata& ini, const StoredAudioFields& fields);

// Applies `override` to the session's audio fields, then makes them name a device that is
// there: on the callback path the host driver named by `stDriver_Name_In_ASIO` (JACK) is
// opened; on the stream path the devices named by `stDriver_Name_In_ASIO` (recording) and
// `stDriver_Name_Out` (playback) become `SoundkartenidRec` / `SoundkartenidPlay`; no names
// mean the virtual bench. A device that is missing, busy or whose server is not running
// leaves the stored names as they are and measures on the bench, and says so. A real device
// that cannot run at the stored rate (a JACK server runs at one) proposes one it can.
AudioInterfaceChoice chooseAudioInterface(core::tinidata& ini, const AudioOverride& override,
                                          audio::device::AudioDevices& devices);

// The settings name the callback host ("ASIO": JACK or the bench's driver), not the streams.
bool usesCallbackHost(const core::tinidata& ini);

// Why nothing measures after `choice` (a real device was asked for and is not there), for
// the information line and the remote client; empty when it measures.
std::string unavailableText(const AudioInterfaceChoice& choice);

// The real device the settings name is still there: the callback host's driver open and its
// server alive, the stream path's devices listed. True on the bench.
bool configuredDeviceThere(const core::tinidata& ini, audio::device::AudioDevices& devices);

} // namespace z5::procedures
