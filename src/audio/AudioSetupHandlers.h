#pragma once

#include "audio/InterfaceSelection.h"

#include <functional>
#include <optional>
#include <string>

namespace z5::core {
struct tinidata;
}
namespace z5::audio::device {
class Mixer;
}

namespace z5::audio {

class PlayRecordEngine;

// How the handlers reach the user. Texts come with their text number and English wording so
// the program can show them in the user's language.
struct SetupDialogs {
    // A question; buttons and the answer use the button values of the UI port.
    std::function<unsigned(int kind, int number, const std::string& english, unsigned buttons)> ask;
    std::function<void(int kind, int number, const std::string& english)> show;
    // Waits with a busy cursor, keeping the window alive.
    std::function<void(int ms)> busyWait;
    // The setup dialog stores what it shows before a latency measurement.
    std::function<void()> storeSetup;
};

// What the audio page of the setup dialog does when the user acts on it; the dialog only
// wires its controls to these and shows what they return.
class AudioSetupHandlers {
public:
    AudioSetupHandlers(InterfaceSelection& selection, PlayRecordEngine& engine,
                       device::Mixer& mixer, core::tinidata& inidata, SetupDialogs dialogs);

    // WDM page: a capture or render device was chosen (indices into the device lists).
    // Returns the interface list to show.
    InterfaceSettingsView onDeviceSelected(int captureIndex, int renderIndex);
    // ASIO page: a driver was chosen; the capabilities are probed and listed.
    struct DriverSelected {
        AsioDriverChoice choice;
        InterfaceSettingsView list;
    };
    DriverSelected onDriverSelected(const std::string& name, bool dialogShown);
    void onInputPairSelected(int index);
    void onOutputPairSelected(int index);
    // "Get Latency": the measured latency in ms as stored, or nothing when the user cancelled.
    std::optional<int> onGetLatency();

    const Taudiointerface& capabilities() const { return m_info; }

private:
    InterfaceSettingsView probeAndList(std::uint8_t driverType);

    InterfaceSelection& m_selection;
    PlayRecordEngine& m_engine;
    device::Mixer& m_mixer;
    core::tinidata& m_inidata;
    SetupDialogs m_dialogs;
    Taudiointerface m_info;
};

} // namespace z5::audio
