/*
 * Probes and lists the resolutions and sample rates the selected interface accepts, and picks
 * devices and callback-host drivers. Free functions derive step and stop-timer lengths and read or
 * format the Taudiointerface table, which is indexed by driver type, then by position in
 * tsResolution and tsSamplerate. InterfaceSelection reads endpoint names, probes each rate through
 * an exclusive stream or the callback host depending on devicePath, and fills that table.
 * ViewAudioInterfaceSettings turns the table into list lines, and interfaceLineFormat parses a
 * chosen line back for SetIniSamplerateFromListBox. Probing reads by24bitWASAPI as the resolution
 * to test, so that member must be set before each probe.
 */
#include "audio/InterfaceSelection.h"

#include "audio/StreamFormats.h"
#include "core/ParseNumber.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string_view>

namespace z5::audio {

namespace {

using audio::device::DataFlow;
using audio::device::StreamFormat;

// Recording rates above this (Hz) get the fixed 20000 / fmin rule: their steps are long enough.
constexpr std::uint32_t kHighRateLimit = 100000;
// Floors in ms: kMinStepMs is scaled by the driver factor k, kMinWdmStepMs applies only on the
// stream path, and kMinStopTimerMs bounds the stop timer.
constexpr std::uint32_t kMinStepMs = 30;     // per factor k
constexpr std::uint32_t kMinWdmStepMs = 100; // the exclusive streams need a longer buffer
constexpr std::uint32_t kMinStopTimerMs = 10;
// Blocks by which the host's recording lags its output.
constexpr std::size_t kRecordingLagBlocks = 4;

// Returns the position of rate in tsSamplerate, or -1 when it is absent; callers reject -1 before
// indexing the table.
int rateIndex(int rate) {
    const auto it = std::find(tsSamplerate.begin(), tsSamplerate.end(), rate);
    return it == tsSamplerate.end() ? -1 : static_cast<int>(it - tsSamplerate.begin());
}

int resolutionIndex(int resolution) {
    const auto it = std::find(tsResolution.begin(), tsResolution.end(), resolution);
    return it == tsResolution.end() ? -1 : static_cast<int>(it - tsResolution.begin());
}

// Driver type 0 selects the callback-host table, and every other value selects the
// exclusive-stream table.
int tableDriverType(std::uint8_t driverType) {
    return driverType == 0 ? kDriverTypeAsio : kDriverTypeWdm;
}

} // namespace

std::uint32_t SetDauer_msToFrequencyRecPlay(std::uint32_t fmin, std::uint32_t recRate,
                                            DevicePath path, const std::string& asioDriverName) {
    // Steinberg drivers get twice the step length.
    const std::uint32_t k = asioDriverName.find("Steinberg") != std::string::npos ? 2 : 1;
    // 0 Hz has no period; the longest step (1 Hz) is the safe reading.
    fmin = std::max<std::uint32_t>(fmin, 1);
    // Example: fmin 100 Hz at recRate 48000 with k 1 gives 4000 / 100 = 40 ms, above the 30 ms
    // floor, and the stream path raises it to 100 ms. At 192000 Hz the rule gives 20000 / 100 =
    // 200 ms, without k.
    std::uint32_t ms = recRate > kHighRateLimit ? 20000 / fmin : (4000 * k) / fmin;
    ms = std::max(ms, kMinStepMs * k);
    // Only the rule of current systems: the older "500 - latency" cap for long steps does not
    // apply here.
    if (path == DevicePath::Streams) {
        ms = std::max(ms, kMinWdmStepMs);
    }
    return ms;
}

// Adds the lag of kRecordingLagBlocks host blocks. For example, 256-frame blocks at 48000 Hz give
// 1024 frames = 21.33 ms, rounded to 21, so 40 ms becomes 61. A rate of 0 or less adds nothing.
std::uint32_t ASIOSetStopTimer_ms(std::uint32_t ms, std::size_t bufferFrames, double hostRate) {
    if (hostRate > 0.0) {
        const double lagMs =
            static_cast<double>(bufferFrames * kRecordingLagBlocks) * 1000.0 / hostRate;
        ms += static_cast<std::uint32_t>(std::nearbyint(lagMs)); // ties to even
    }
    return std::max(ms, kMinStopTimerMs);
}

// Returns false for a resolution or rate missing from the tables; otherwise returns the stored
// probe result for that driver type.
bool CheckAudioInterfaceSettings(std::uint8_t driverType, int resolution, int rate,
                                 const Taudiointerface& info) {
    const int res = resolutionIndex(resolution);
    const int r = rateIndex(rate);
    if (res < 0 || r < 0) {
        return false;
    }
    return info.Driver_Resolution_Samplerate[tableDriverType(driverType)][res][r];
}

std::optional<InterfaceLineFormat> interfaceLineFormat(std::string_view line) {
    // "WDM   Resolution (bit)=24  Sample rate (Hz)=96000": the parts after the first and
    // second "=".
    const auto first = line.find('=');
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    const auto second = line.find('=', first + 1);
    // The resolution is exactly the two characters after the first '=', so a line with fewer than
    // two characters before the second '=' is rejected. The rate text runs to a third '=' when
    // there is one, otherwise to the end.
    if (second == std::string_view::npos || second - first - 1 < 2) {
        return std::nullopt;
    }
    const auto third = line.find('=', second + 1);
    const std::string_view rateText = line.substr(
        second + 1, third == std::string_view::npos ? std::string_view::npos : third - second - 1);
    InterfaceLineFormat format;
    // A resolution not in tsResolution, or a rate of 0 or less, rejects the line even when both
    // numbers parse.
    if (!core::parseNumber(line.substr(first + 1, 2), format.resolution) ||
        !core::parseNumber(rateText, format.rate) || resolutionIndex(format.resolution) < 0 ||
        format.rate <= 0) {
        return std::nullopt;
    }
    return format;
}

// Lists every accepted combination for the driver type, resolutions outer and rates inner, in the
// layout interfaceLineFormat reads back. The line matching resolution and rate becomes selected.
// With no match the first line is selected, and an empty list leaves selected unchanged.
InterfaceSettingsView ViewAudioInterfaceSettings(std::uint8_t driverType, int resolution, int rate,
                                                 const Taudiointerface& info) {
    InterfaceSettingsView view;
    const int type = tableDriverType(driverType);
    for (std::size_t res = 0; res < tsResolution.size(); ++res) {
        for (std::size_t r = 0; r < tsSamplerate.size(); ++r) {
            if (!info.Driver_Resolution_Samplerate[type][res][r]) {
                continue;
            }
            const int bits = tsResolution[res];
            const int hz = tsSamplerate[r];
            // "*" marks the combinations to use with care.
            const bool marked = (type == kDriverTypeAsio && bits > 16) || hz > 192000;
            std::string line = marked ? "*" : "";
            line += type == kDriverTypeAsio ? "ASIO " : "WDM  ";
            line += " Resolution (bit)=" + std::to_string(bits) +
                    "  Sample rate (Hz)=" + std::to_string(hz);
            if (bits == resolution && hz == rate) {
                view.selected = static_cast<int>(view.lines.size());
            }
            view.lines.push_back(std::move(line));
        }
    }
    if (view.selected < 0 && !view.lines.empty()) {
        view.selected = 0;
    }
    return view;
}

InterfaceSelection::InterfaceSelection(audio::device::ExclusiveDevices& devices,
                                       audio::device::CallbackHost& host, LogCallback log,
                                       DebugCallback debug, MessageCallback message)
    : m_devices(devices), m_host(host), m_log(std::move(log)), m_debug(std::move(debug)),
      m_message(std::move(message)) {}

// Only std::exception is caught, so the names gathered before a failure are still returned.
std::vector<std::string> InterfaceSelection::readEndpoints(DataFlow flow) {
    std::vector<std::string> names;
    try {
        for (const auto& endpoint : m_devices.activeEndpoints(flow)) {
            names.push_back(endpoint.friendlyName);
        }
    } catch (const std::exception&) {
        // A failing back end leaves the list as far as it was built.
    }
    return names;
}

std::vector<std::string> InterfaceSelection::AudioInterfaceReadAllPlay() {
    m_playDevices = readEndpoints(DataFlow::Render);
    return m_playDevices;
}

std::vector<std::string> InterfaceSelection::AudioInterfaceReadAllRec() {
    m_recDevices = readEndpoints(DataFlow::Capture);
    return m_recDevices;
}

// Only stores the two indices that later probes open; nothing is checked, so it always returns
// true.
bool InterfaceSelection::SetSoundkarte(std::uint8_t rec, std::uint8_t play) {
    m_recDeviceIndex = rec;
    m_playDeviceIndex = play;
    if (m_log) {
        m_log(kMessageInformation, "cal; Soundkarte gefunden, RecId=" + std::to_string(rec) +
                                       " PlayId=" + std::to_string(play));
    }
    return true;
}

// Re-reads the play endpoints to update iAnzahlPlayAudioInterfaces, then accepts only 0 to
// count-1; an empty list rejects every index.
bool InterfaceSelection::CheckWDMSKPlayId(int storedIndex) {
    iAnzahlPlayAudioInterfaces = static_cast<int>(AudioInterfaceReadAllPlay().size());
    return storedIndex >= 0 && storedIndex < iAnzahlPlayAudioInterfaces;
}

bool InterfaceSelection::CheckWDMSKRecId(int storedIndex) {
    iAnzahlRecAudioInterfaces = static_cast<int>(AudioInterfaceReadAllRec().size());
    return storedIndex >= 0 && storedIndex < iAnzahlRecAudioInterfaces;
}

// Opens the stored device and converts its mix format to PCM at rate, with by24bitWASAPI as the
// resolution. It then asks whether exclusive mode accepts that format. An early false or an
// exception returns without the debug line, and the stream is released when it leaves scope.
bool InterfaceSelection::probeExclusive(DataFlow flow, int rate) {
    bool supported = false;
    try {
        std::unique_ptr<audio::device::ExclusiveStream> stream;
        if (flow == DataFlow::Render) {
            stream = m_devices.openRender(m_playDeviceIndex);
        } else {
            stream = m_devices.openCapture(m_recDeviceIndex);
        }
        if (!stream || rate <= 0) {
            return false;
        }
        StreamFormat format = stream->mixFormat();
        if (!pcmFormatFromMix(format, rate, by24bitWASAPI)) {
            return false;
        }
        supported = stream->isFormatSupportedExclusive(format);
    } catch (const std::exception&) {
        return false;
    }
    debug(std::string(flow == DataFlow::Render ? "######## Play " : "<<< REC ") +
          std::to_string(rate) + " byte " + std::to_string(by24bitWASAPI) + " Result " +
          (supported ? "1" : "0"));
    return supported;
}

// The stream path probes the play device; the callback host is asked about the rate alone, without
// a resolution.
bool InterfaceSelection::CheckSampleRatePlay(int rate) {
    if (devicePath == DevicePath::Streams) {
        return probeExclusive(DataFlow::Render, rate);
    }
    return m_host.canSampleRate(rate);
}

bool InterfaceSelection::CheckSampleRateRec_WDMASIO(int rate) {
    if (devicePath == DevicePath::Streams) {
        return probeExclusive(DataFlow::Capture, rate);
    }
    return m_host.canSampleRate(rate);
}

// On the stream path both directions must accept a rate, and && skips the record probe once play
// fails. Min and max start at the sentinels and keep them when nothing is accepted.
void InterfaceSelection::AudioInterfaceMaxSamplerate(Taudiointerface& info) {
    const bool wdm = devicePath == DevicePath::Streams;
    if (wdm) {
        info.DriverName = "WDM driver";
    } else {
        const int driver = m_host.selectedDriver();
        const auto drivers = m_host.drivers();
        info.DriverName = driver >= 0 && static_cast<std::size_t>(driver) < drivers.size()
                              ? drivers[static_cast<std::size_t>(driver)]
                              : std::string();
    }
    // The range describes the interface just probed, not one probed before.
    info.iSamplerateMin = kNoSamplerateMin;
    info.iSamplerateMax = kNoSamplerateMax;
    // The resolution probeExclusive reads is swept through tsResolution here and restored once the
    // loops end.
    const std::uint8_t engineResolution = by24bitWASAPI;
    auto& table = info.Driver_Resolution_Samplerate[wdm ? kDriverTypeWdm : kDriverTypeAsio];
    for (std::size_t res = 0; res < tsResolution.size(); ++res) {
        by24bitWASAPI = static_cast<std::uint8_t>(tsResolution[res]);
        for (std::size_t r = 0; r < tsSamplerate.size(); ++r) {
            const int rate = tsSamplerate[r];
            const bool accepted =
                wdm ? CheckSampleRatePlay(rate) && CheckSampleRateRec_WDMASIO(rate)
                    : CheckSampleRateRec_WDMASIO(rate);
            table[res][r] = accepted;
            if (accepted) {
                info.iSamplerateMin = std::min(info.iSamplerateMin, rate);
                info.iSamplerateMax = std::max(info.iSamplerateMax, rate);
            }
        }
    }
    by24bitWASAPI = engineResolution;
}

bool InterfaceSelection::SetIniSamplerateFromListBox(const std::string& line,
                                                     core::tinidata& inidata) {
    const std::optional<InterfaceLineFormat> format = interfaceLineFormat(line);
    // An unreadable line returns false and leaves inidata untouched.
    if (!format) {
        return false;
    }
    const int rate = format->rate;
    const int resolution = format->resolution;
    auto& active = inidata.ActiveAudioInterface;
    if (rate != active.iSamplerate || resolution != active.iResolution) {
        inidata.calflag = 255; // another rate or resolution invalidates the calibration
    }
    active.iSamplerate = rate;
    // The maximum frequency is half the rate in integers: 96000 gives 48000. Setting by24bitWASAPI
    // below also fixes the resolution later probes use.
    inidata.dwSystemfmax = static_cast<std::uint32_t>(rate / 2);
    active.iResolution = resolution;
    by24bitWASAPI = static_cast<std::uint8_t>(resolution);
    return true;
}

// With no drivers only the no-driver text is filled in. An unknown name falls back to the first
// driver for display without opening it, and warns only when a name was given.
AsioDriverChoice InterfaceSelection::ASIODriverWahl(const std::string& name, bool dialogShown) {
    AsioDriverChoice choice;
    choice.drivers = m_host.drivers();
    if (choice.drivers.empty()) {
        choice.driverText = kNoAsioDriverText;
        return choice;
    }
    const auto found = std::find(choice.drivers.begin(), choice.drivers.end(), name);
    if (found == choice.drivers.end()) {
        choice.selectedDriver = 0;
        choice.driverText = choice.drivers.front();
        if (!name.empty()) {
            message(kMessageWarning, "ASIO Driver not found :" + name +
                                         ". Select another ASIO driver (setup panel)");
        }
        return choice;
    }
    const auto index = static_cast<std::size_t>(found - choice.drivers.begin());
    choice.selectedDriver = static_cast<int>(index);
    choice.driverText = *found;
    bool opened = false;
    // An exception while opening the driver counts as not opened and gets the same error message.
    try {
        opened = m_host.selectDriver(index);
    } catch (const std::exception&) {
        opened = false;
    }
    if (!opened) {
        message(kMessageError, "ASIO Audio Interface not connected!");
        return choice;
    }
    const std::size_t outputs = m_host.outputChannels();
    const std::size_t inputs = m_host.inputChannels();
    // Channels are paired two by two, so an odd last channel is left out: 5 outputs give the pairs
    // 0/1 and 2/3.
    for (std::size_t i = 0; i < outputs / 2; ++i) {
        choice.outputPairs.push_back(m_host.outputChannelName(2 * i) + " / " +
                                     m_host.outputChannelName(2 * i + 1));
    }
    for (std::size_t i = 0; i < inputs / 2; ++i) {
        choice.inputPairs.push_back(m_host.inputChannelName(2 * i) + " / " +
                                    m_host.inputChannelName(2 * i + 1));
    }
    // The boxes were emptied, so their selection falls to the first pair.
    choice.selectedOutputPair = choice.outputPairs.empty() ? -1 : 0;
    choice.selectedInputPair = choice.inputPairs.empty() ? -1 : 0;
    // Missing channels are reported only when the dialog is shown, and ok is still set with empty
    // pair lists.
    if (dialogShown) {
        if (outputs == 0) {
            message(kMessageError, text("Error ASIO interface: No output channels detected!", 328));
        }
        if (inputs == 0) {
            message(kMessageError, text("Error ASIO interface: No input channels detected!", 329));
        }
    }
    choice.ok = true;
    return choice;
}

// Each hook does nothing when its callback is unset, and text falls back to the English string.
void InterfaceSelection::debug(const std::string& text) const {
    if (m_debug) {
        m_debug(text);
    }
}

std::string InterfaceSelection::text(const std::string& english, int number) const {
    return m_texts ? m_texts(english, number) : english;
}

void InterfaceSelection::message(int kind, const std::string& text) const {
    if (m_message) {
        m_message(kind, text);
    }
}

} // namespace z5::audio
