/*
 * Watches the audio interface, looking at most once per kIntervalMs on the injected clock. While
 * the current choice has no problem, it checks that the configured device is still present.
 * Otherwise it reruns chooseAudioInterface to see whether the device is back. Each change of state
 * updates the instrument's error flags, the log, the start button and the information line, then
 * passes the new choice to the changed callback.
 */
#include "procedures/AudioDeviceWatch.h"

#include "audio/device/AudioDevices.h"
#include "audio/device/SteadyClock.h"
#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/UiPort.h"

namespace z5::procedures {

namespace {

std::int64_t steadyMs() {
    return audio::nowNanoseconds() / 1'000'000;
}

} // namespace

AudioDeviceWatch::AudioDeviceWatch(Ports ports, AudioInterfaceChoice start, Clock clock)
    : m_ports(ports), m_choice(std::move(start)), m_clock(clock ? std::move(clock) : steadyMs) {}

void AudioDeviceWatch::markSession(core::Instrument& instrument,
                                   const AudioInterfaceChoice& choice) {
    // no_soundkarte is set for any problem other than None, and the reason text follows the
    // choice.
    instrument.fehler.no_soundkarte = choice.problem != AudioProblem::None;
    instrument.fehler.soundkarteReason = unavailableText(choice);
}

bool AudioDeviceWatch::onCallbackHost() const {
    return usesCallbackHost(m_ports.instrument.inidata);
}

void AudioDeviceWatch::restart(const AudioInterfaceChoice& choice) {
    m_choice = choice;
    markSession(m_ports.instrument, m_choice);
    // Clearing m_looked makes the next check look at once instead of waiting out the interval.
    m_looked = false;
    announce();
}

void AudioDeviceWatch::check() {
    const std::int64_t now = m_clock();
    if (m_looked && now - m_lastLook < kIntervalMs) {
        return;
    }
    m_looked = true;
    m_lastLook = now;
    if (m_choice.problem == AudioProblem::None) {
        lookForLostDevice();
    } else {
        lookForDeviceBack();
    }
}

void AudioDeviceWatch::lookForLostDevice() {
    core::tinidata& ini = m_ports.instrument.inidata;
    // A device on the bench is never reported lost.
    if (m_choice.onBench || configuredDeviceThere(ini, m_ports.devices)) {
        return;
    }
    const auto& audio = ini.ActiveAudioInterface;
    AudioInterfaceChoice lost;
    // The kind of problem follows the path: the driver on the callback host, the recording device
    // otherwise.
    lost.problem =
        onCallbackHost() ? AudioProblem::DriverNotOpened : AudioProblem::RecordingMissing;
    lost.missingName = audio.stDriver_Name_In_ASIO;
    lost.caption = lost.missingName + (onCallbackHost() ? " lost" : " not connected");
    m_choice = lost;
    const std::string text = lost.missingName + " lost: nothing is measured until it is back";
    m_ports.instrument.fehler.no_soundkarte = true;
    m_ports.instrument.fehler.soundkarteReason = text;
    m_ports.log.InsertLogEntry(core::MsgDlgType::Error, "Audio interface: " + text);
    m_ports.ui.setStartEnabled(false);
    m_ports.ui.showInfoLine(text, core::InfoColour::Red);
    announce();
}

void AudioDeviceWatch::lookForDeviceBack() {
    core::Instrument& in = m_ports.instrument;
    // The settings still name the device waited for: the choice opens it when it is there.
    AudioInterfaceChoice again = chooseAudioInterface(in.inidata, {}, m_ports.devices);
    if (again.problem != AudioProblem::None) {
        return; // still away: the information line keeps saying why
    }
    const std::string text =
        onCallbackHost()
            ? "JACK server back"
            : "Audio device \"" + in.inidata.ActiveAudioInterface.stDriver_Name_In_ASIO + "\" back";
    m_choice = again;
    markSession(in, m_choice);
    // A rate of 0 or below leaves the session's sample rate unchanged.
    if (again.sampleRate > 0) {
        // A server runs at its own rate: the session follows it.
        in.inidata.ActiveAudioInterface.iSamplerate = again.sampleRate;
    }
    m_ports.log.InsertLogEntry(core::MsgDlgType::Information, "Audio interface: " + text);
    m_ports.ui.setStartEnabled(true);
    m_ports.ui.showInfoLine(text, core::InfoColour::Black);
    announce();
}

void AudioDeviceWatch::announce() {
    if (m_ports.changed) {
        m_ports.changed(m_choice);
    }
}

} // namespace z5::procedures
