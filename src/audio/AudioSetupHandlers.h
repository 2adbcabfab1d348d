#pragma once

#include "audio/InterfaceSelection.h"
#include "core/DialogTypes.h"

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

// How the handlers reach the user: the setup dialog implements it. Texts come with their text
// number and English wording so the program can show them in the user's language.
class SetupDialogs {
public:
    virtual ~SetupDialogs() = default;

    // A question; returns the button pressed (one of `buttons`).
    virtual core::DlgButton ask(core::MsgDlgType kind, int number, const std::string& english,
                                core::DlgButtons buttons) = 0;
    virtual void show(core::MsgDlgType kind, int number, const std::string& english) = 0;
    // Waits with a busy cursor, keeping the window alive.
    virtual void busyWait(int ms) = 0;
    // The setup dialog stores what it shows before a latency measurement.
    virtual void storeSetup() = 0;
};

// What the audio page of the setup dialog does when the user acts on it; the dialog only
// wires its controls to these and shows what they return.
class AudioSetupHandlers {
public:
    AudioSetupHandlers(InterfaceSelection& selection, PlayRecordEngine& engine,
                       device::Mixer& mixer, core::tinidata& inidata, SetupDialogs& dialogs);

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
    SetupDialogs& m_dialogs;
    Taudiointerface m_info;
};

} // namespace z5::audio
