#pragma once

#include "core/RepeatTimer.h"
#include "core/UiPort.h"

#include <string>

namespace z5::core {

class Instrument;
class RunDriver;

// The frequency step buttons; the first letter of each name orders them.
enum class StepButton { Amin_up, Bmin_down, Cmax_up, Dmax_down };

// The operating panel around the run driver: mode tabs, frequency displays with typed entry
// and step buttons, the numeric display, the channel label and the audio-interface panels.
// Main thread only.
class ModeSelection {
public:
    // `stepTimer` repeats a held step button; it outlives this object.
    ModeSelection(Instrument& instrument, UiPort& ui, RunDriver& driver, RepeatTimer& stepTimer);

    // While starting, a mode selection is not remembered as the next start mode.
    void setStarting(bool starting) { m_starting = starting; }
    // The start mode the window opens with (`modeindex`): a stored mode without a tab is
    // replaced by the acoustic response, so the tab shown and the limits checked agree.
    int resolveStartMode();

    // The audio interface runs at `sampleRate` Hz (at start and after every change):
    // `dwSystemfmax` becomes half the rate, the per-mode upper limits follow it and the
    // frequency displays are brought into the current mode's limits.
    void followSampleRate(int sampleRate);

    // A mode tab was shown: select its mode (tab tag - 200).
    void m1Click(int tag, const std::string& caption);
    // Shows the tab of a mode (modes without a tab, and RLC, leave the tab as it is).
    void SelectMessMode(int mode);
    // Brings the frequency displays into the limits of mode `stm`.
    void checkfrange(int stm);
    // The range check of `stm`, then the displays' texts kept as the last range (after a
    // frequency preset was recalled).
    void checkAndKeepRange(int stm);

    // Typed entry: a click on a display starts it, keys (after NumKeyChar) feed it.
    void beginEntry(FrequencyInput which);
    bool isEntering() const { return m_entering; }
    void entryKey(char command);
    const std::string& feingabe() const { return m_feingabe; }

    // Step buttons: pressing repeats a step every 150 ms until released (the pending step
    // still runs, so a click steps once).
    void stepPressed(StepButton button);
    void stepReleased();
    bool isStepping() const { return m_timerupdown.isActive(); }
    void timerupdownTick();

    // The user's frequency texts, kept while the acoustic mode forces its range.
    const std::string& fminMerker() const { return m_fminMerker; }
    const std::string& fmaxMerker() const { return m_fmaxMerker; }

    // Numeric display: a negative value clears it.
    void showxvalue(int data, const std::string& einheit);
    void ViewAutoChannelLabel(bool boOn);
    void lbxyChannelClick();
    void ShowAudioInterfaceSettings();
    // The device in use as the status bar names it (else the stored driver name).
    void setAudioDeviceCaption(std::string caption) { m_deviceCaption = std::move(caption); }
    // The remote-access panel shows the stored level only while the remote server runs.
    void setRemoteServerRunning(bool running) { m_remoteRunning = running; }

private:
    // The acoustic response measures a fixed range: the displays show it, the user's own
    // values wait in the Merker texts.
    void showAcousticRange();
    void confirmEntry();
    void cancelEntry();
    void endEntry();
    void performStep(StepButton button);
    void rememberFrequencies();
    std::string displayText(FrequencyInput which) const;
    void setDisplayText(FrequencyInput which, const std::string& text);

    Instrument& m_instrument;
    UiPort& m_ui;
    RunDriver& m_driver;
    bool m_starting = false;

    bool m_entering = false;
    FrequencyInput m_entryInput = FrequencyInput::Lower;
    std::string m_feingabe;
    std::string m_textBeforeEntry;
    std::string m_fminMerker;
    std::string m_fmaxMerker;
    std::string m_EingangText;

    RepeatTimer& m_timerupdown;
    StepButton m_stepButton = StepButton::Amin_up;
    bool m_stopStepping = false;
    std::string m_deviceCaption;
    bool m_remoteRunning = false;
};

} // namespace z5::core
