/*
 * Turns each action on the audio page of the setup dialog into calls on the interface selection,
 * the play/record engine, the mixer and the settings record, and returns what the page should
 * show. A device choice goes to the WDM streams path and a driver choice to the callback-host
 * path. Each sets `devicePath` before `probeAndList`, which fills `m_info` and builds the list
 * from it. The latency handler asks twice, waits for the hardware to settle, measures through the
 * engine and stores the result, or a fallback, as the default latency.
 */
#include "audio/AudioSetupHandlers.h"

#include "audio/PlayRecordEngine.h"
#include "audio/device/Mixer.h"
#include "core/DialogTypes.h"
#include "core/IniData.h"

namespace z5::audio {

namespace {

constexpr std::uint8_t kCalflagDeviceChanged = 254;
constexpr int kLatencyLevel = 20000;      // digits of the square wave
constexpr std::uint32_t kLatencyMs = 400; // recording length of the measurement
constexpr int kLatencyImplausible = 350;  // ms: nothing came back, or far too late
constexpr int kLatencyFallback = 50;      // ms
constexpr int kSettleMs = 1800;           // before the measurement

} // namespace

AudioSetupHandlers::AudioSetupHandlers(InterfaceSelection& selection, PlayRecordEngine& engine,
                                       device::Mixer& mixer, core::tinidata& inidata,
                                       SetupDialogs& dialogs)
    : m_selection(selection), m_engine(engine), m_mixer(mixer), m_inidata(inidata),
      m_dialogs(dialogs) {}

// The maximum sample rate is probed into `m_info` first, because the view is built from it
// together with the stored resolution and rate. Both callers set `devicePath` before calling this.
InterfaceSettingsView AudioSetupHandlers::probeAndList(std::uint8_t driverType) {
    m_selection.AudioInterfaceMaxSamplerate(m_info);
    const auto& audio = m_inidata.ActiveAudioInterface;
    return ViewAudioInterfaceSettings(driverType, audio.iResolution, audio.iSamplerate, m_info);
}

InterfaceSettingsView AudioSetupHandlers::onDeviceSelected(int captureIndex, int renderIndex) {
    const int captures = static_cast<int>(m_selection.AudioInterfaceReadAllRec().size());
    const int renders = static_cast<int>(m_selection.AudioInterfaceReadAllPlay().size());
    // An index beyond the list is reset to the first device, in the settings too.
    captureIndex = captureIndex >= 0 && captureIndex < captures ? captureIndex : 0;
    renderIndex = renderIndex >= 0 && renderIndex < renders ? renderIndex : 0;
    m_inidata.SoundkartenidRec = captureIndex;
    m_inidata.SoundkartenidPlay = renderIndex;
    // The same pair of indices goes to the selection, the engine and, after the list is built, the
    // mixer, so all three name the same devices.
    m_selection.SetSoundkarte(static_cast<std::uint8_t>(captureIndex),
                              static_cast<std::uint8_t>(renderIndex));
    m_engine.selectStreamDevices(static_cast<std::uint32_t>(captureIndex),
                                 static_cast<std::uint32_t>(renderIndex));
    m_selection.devicePath = DevicePath::Streams;
    // The list is built before the mixer data is reloaded, but it is returned only after the mixer
    // is pointed at the chosen devices.
    const InterfaceSettingsView list = probeAndList(kDriverTypeWdm);
    m_mixer.ReloadWin10AllMixerData();
    m_mixer.SetWin10ActiveMixer(renderIndex, captureIndex);
    return list;
}

AudioSetupHandlers::DriverSelected AudioSetupHandlers::onDriverSelected(const std::string& name,
                                                                        bool dialogShown) {
    DriverSelected result;
    result.choice = m_selection.ASIODriverWahl(name, dialogShown);
    m_selection.devicePath = DevicePath::CallbackHost;
    result.list = probeAndList(kDriverTypeAsio);
    // The flag is set only when the driver was accepted and its name differs from the stored one.
    // Choosing the stored driver again leaves `calflag` as it was, and the stored name itself is
    // not changed here.
    if (result.choice.ok && name != m_inidata.ActiveAudioInterface.stDriver_Name_In_ASIO) {
        m_inidata.calflag = kCalflagDeviceChanged;
    }
    return result;
}

// Only the input pair changes; the output pair is read back from the engine so that it stays as it
// is.
void AudioSetupHandlers::onInputPairSelected(int index) {
    m_inidata.ActiveAudioInterface.iASIOInId = index;
    m_engine.selectChannelPairs(index, m_engine.outputChannelPair());
}

void AudioSetupHandlers::onOutputPairSelected(int index) {
    m_inidata.ActiveAudioInterface.iASIOutId = index;
    m_engine.selectChannelPairs(m_engine.inputChannelPair(), index);
}

std::optional<int> AudioSetupHandlers::onGetLatency() {
    using core::kButtonCancel;
    using core::kButtonNo;
    using core::kButtonYes;
    using core::MsgDlgType;
    // Anything other than Yes ends the handler before any measurement, with nothing stored.
    if (m_dialogs.ask(MsgDlgType::Confirmation, 330,
                      "Connect d5a with the audio interface. Continue?",
                      kButtonYes | kButtonCancel) != kButtonYes) {
        return std::nullopt;
    }
    // No only skips `storeSetup`; the measurement still runs.
    if (m_dialogs.ask(
            MsgDlgType::Confirmation, 331,
            "Start the measurement? (Note: The selected audio interface will set as default. If "
            "it is different to the current the system must be re-calibrated.)",
            kButtonYes | kButtonNo) == kButtonYes) {
        m_dialogs.storeSetup();
    }
    // The wait runs through `busyWait`, which keeps the window alive during the pause.
    m_dialogs.busyWait(kSettleMs);
    int latency = m_engine.GetWDMLatenzInMs(kLatencyLevel, kLatencyMs);
    // A result of 350 ms or more is reported and replaced: for example, a measured 420 ms is both
    // stored and returned as 50 ms.
    if (latency >= kLatencyImplausible) {
        m_dialogs.show(MsgDlgType::Error, 343, "Error latency measurement. Is d5A connected?");
        latency = kLatencyFallback;
    }
    m_inidata.LatenzDefault = static_cast<std::uint16_t>(latency);
    return latency;
}

} // namespace z5::audio
