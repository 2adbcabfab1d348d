#pragma once

#include "audio/DevicePath.h"
#include "audio/device/CallbackHost.h"
#include "audio/device/ExclusiveStreams.h"
#include "core/IniData.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace z5::audio {

// Which audio back end the engine uses, with which devices, rate and resolution; which
// combinations a device accepts; how long a measurement step lasts. Main thread only.

// First index of Taudiointerface::Driver_Resolution_Samplerate.
inline constexpr int kDriverTypeAsio = 0; // callback host
inline constexpr int kDriverTypeWdm = 1;  // exclusive streams

// Candidate rates (Hz) and resolutions (bits), in the order of the capability table.
inline constexpr std::array<int, 5> tsSamplerate = {44100, 48000, 96000, 176400, 192000};
inline constexpr std::array<int, 2> tsResolution = {16, 24};

inline constexpr int kNoSamplerateMin = 9999999;
inline constexpr int kNoSamplerateMax = -9999999;

// Capabilities of the selected interface.
struct Taudiointerface {
    // [driver type][resolution index][rate index]: combination accepted.
    std::array<std::array<std::array<bool, tsSamplerate.size()>, tsResolution.size()>, 2>
        Driver_Resolution_Samplerate{};
    std::array<bool, 2> boWDMMixerAvailable{};
    int iSamplerateMin = kNoSamplerateMin; // Hz
    int iSamplerateMax = kNoSamplerateMax; // Hz
    std::string DriverName;                // "WDM driver" or the callback host's driver name
    int iUSer1 = 0;
    int iUser2 = 0;
};

// Log entry sink; the level is a message-box kind (2 = information).
using LogCallback = std::function<void(int level, const std::string& text)>;
// Development traces (the debugger output).
using DebugCallback = std::function<void(const std::string& text)>;
// A message box to show; kind: 0 warning, 1 error, 2 information, 3 confirmation.
using MessageCallback = std::function<void(int kind, const std::string& text)>;
// The text of a numbered message in the user's language (the language table), from its
// English text and its number.
using TextCallback = std::function<std::string(const std::string& english, int number)>;

inline constexpr int kMessageWarning = 0;
inline constexpr int kMessageError = 1;
inline constexpr int kMessageInformation = 2;
inline constexpr int kMessageConfirmation = 3;

// The interface list lines and the line to select (-1 when the list is empty).
struct InterfaceSettingsView {
    std::vector<std::string> lines;
    int selected = -1;
};

// What the driver and channel-pair boxes of the callback-host page show after a driver choice.
struct AsioDriverChoice {
    bool ok = false; // the named driver was found and opened
    std::vector<std::string> drivers;
    int selectedDriver = -1;
    std::string driverText; // shown in the driver box ("No ASIO Driver active" without drivers)
    std::vector<std::string> outputPairs;
    std::vector<std::string> inputPairs;
    int selectedOutputPair = -1;
    int selectedInputPair = -1;
};

inline constexpr const char* kNoAsioDriverText = "No ASIO Driver active";

// Duration (ms) of one measurement step whose lowest frequency is `fmin` (Hz), at the
// recording rate `recRate` (Hz), on the stream path ("WDM") or the callback host
// with driver `asioDriverName`.
std::uint32_t SetDauer_msToFrequencyRecPlay(std::uint32_t fmin, std::uint32_t recRate,
                                            DevicePath path, const std::string& asioDriverName);

// Stop-timer interval (ms) of a callback-host run of `ms` ms, with host blocks of
// `bufferFrames` frames at `hostRate` Hz.
std::uint32_t ASIOSetStopTimer_ms(std::uint32_t ms, std::size_t bufferFrames, double hostRate);

// The table entry for that combination (driverType 0 = ASIO, other = WDM).
bool CheckAudioInterfaceSettings(std::uint8_t driverType, int resolution, int rate,
                                 const Taudiointerface& info);

// The resolution (16 or 24 bits) and rate (Hz) a line of ViewAudioInterfaceSettings names;
// nothing when it names none.
struct InterfaceLineFormat {
    int rate = 0;
    int resolution = 0;
};
std::optional<InterfaceLineFormat> interfaceLineFormat(std::string_view line);

// One line per accepted combination; the line of `resolution` and `rate` is selected, else the
// first one.
InterfaceSettingsView ViewAudioInterfaceSettings(std::uint8_t driverType, int resolution, int rate,
                                                 const Taudiointerface& info);

class InterfaceSelection {
public:
    // Both device paths stay owned by the caller and must outlive this object.
    InterfaceSelection(audio::device::ExclusiveDevices& devices, audio::device::CallbackHost& host,
                       LogCallback log = {}, DebugCallback debug = {},
                       MessageCallback message = {});

    // Rebuild and return the render / capture endpoint names, in enumeration order.
    std::vector<std::string> AudioInterfaceReadAllPlay();
    std::vector<std::string> AudioInterfaceReadAllRec();
    const std::vector<std::string>& AudioInterfacePlayDeviceList() const { return m_playDevices; }
    const std::vector<std::string>& AudioInterfaceRecDeviceList() const { return m_recDevices; }

    void AudioInterfacePlaySetId(std::size_t index) { m_playDeviceIndex = index; }
    void AudioInterfaceRecSetId(std::size_t index) { m_recDeviceIndex = index; }
    std::size_t AudioInterfacePlayGetId() const { return m_playDeviceIndex; }
    std::size_t AudioInterfaceRecGetId() const { return m_recDeviceIndex; }

    bool SetSoundkarte(std::uint8_t rec, std::uint8_t play);

    // Whether the stored endpoint index (SoundkartenidPlay / SoundkartenidRec) names a device
    // of the freshly built list.
    bool CheckWDMSKPlayId(int storedIndex);
    bool CheckWDMSKRecId(int storedIndex);

    // Whether the selected endpoint (WDM) or the host accepts `rate` Hz at the current
    // resolution.
    bool CheckSampleRatePlay(int rate);
    bool CheckSampleRateRec_WDMASIO(int rate);

    // Probes every candidate combination on the current path.
    void AudioInterfaceMaxSamplerate(Taudiointerface& info);

    // Takes a line of ViewAudioInterfaceSettings; false (nothing changed) when it is not one.
    bool SetIniSamplerateFromListBox(const std::string& line, core::tinidata& inidata);

    // Numbered messages take their text from `texts` from now on (none: the English text).
    void setTexts(TextCallback texts) { m_texts = std::move(texts); }

    // Chooses the callback-host driver `name`; `dialogShown` enables the missing-channel
    // errors of the setup dialog.
    AsioDriverChoice ASIODriverWahl(const std::string& name, bool dialogShown);

    // Kept in step with the engine's copies by the program.
    std::uint8_t by24bitWASAPI = 16; // bits: 16 or 24
    DevicePath devicePath = DevicePath::Streams;

    int iAnzahlPlayAudioInterfaces = 0;
    int iAnzahlRecAudioInterfaces = 0;

private:
    std::vector<std::string> readEndpoints(audio::device::DataFlow flow);
    bool probeExclusive(audio::device::DataFlow flow, int rate);
    void debug(const std::string& text) const;
    void message(int kind, const std::string& text) const;
    std::string text(const std::string& english, int number) const;

    audio::device::ExclusiveDevices& m_devices;
    audio::device::CallbackHost& m_host;
    LogCallback m_log;
    DebugCallback m_debug;
    MessageCallback m_message;
    TextCallback m_texts;
    std::vector<std::string> m_playDevices;
    std::vector<std::string> m_recDevices;
    std::size_t m_playDeviceIndex = 0;
    std::size_t m_recDeviceIndex = 0;
};

} // namespace z5::audio
