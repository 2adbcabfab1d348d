#pragma once

#include <cstdint>
#include <string>

namespace z5::core {

// Kind of a message box, also the level of a log entry.
enum class MsgDlgType { Warning = 0, Error = 1, Information = 2, Confirmation = 3, Custom = 4 };

// Buttons of a message box; a set is their bitwise or, the answer is one of them.
enum DlgButton : unsigned {
    kButtonYes = 1u << 0,
    kButtonNo = 1u << 1,
    kButtonOk = 1u << 2,
    kButtonCancel = 1u << 3,
    kButtonAbort = 1u << 4,
    kButtonRetry = 1u << 5,
};
using DlgButtons = unsigned;

// Colour of the information line (the `zeigecode` of ShowInfoString).
enum class InfoColour { Black = 0, Red = 1, Yellow = 2 };

enum class FrequencyInput { Lower, Upper };

// How a frequency display looks: normal, typing, a range the mode fixes, or dark (an input
// the mode does not use).
enum class DisplayLook { On, Entry, FixedRange, Dark };

// `StatusBar1` (upper: audio interface, driver kind, rate, input, remote access) and
// `StatusBar2` (lower: the information line).
enum class StatusBar { Upper, Lower };

// How the measurement logic reaches the user: dialogs, the information line, event pumping,
// and the run panel's controls (Start, Auto Repeat, frequency inputs, channel keys, level
// indicators, signal-check button). The main window implements it with widgets; tests with a
// scripted fake. Main thread only.
class UiPort {
public:
    virtual ~UiPort() = default;

    // A modal message box; returns the button pressed (one of `buttons`).
    virtual DlgButton message(MsgDlgType kind, const std::string& text, DlgButtons buttons) = 0;
    // Lower status bar panel 0; the upper bar takes the same colour.
    virtual void showInfoLine(const std::string& text, InfoColour colour) = 0;
    // Lets pending window events run (repaint, keys, a released Start button).
    virtual void processEvents() = 0;
    // Waits `ms` milliseconds while processing events.
    virtual void delay(int ms) = 0;
    virtual void setBusyCursor(bool busy) = 0;
    virtual void beep() = 0;
    // Progress of long work, 0..100.
    virtual void setProgress(int percent) = 0;

    // Start button (`messen`): down = a run is requested or running.
    virtual bool isStartDown() const = 0;
    virtual void setStartDown(bool down) = 0;
    virtual void setStartEnabled(bool enabled) = 0;
    // "Auto Repeat" box (`auto`).
    virtual bool isAutoChecked() const = 0;
    virtual void setAutoChecked(bool checked) = 0;
    // Frequency displays `fmin` / `fmax`: integer text in Hz.
    virtual std::string fminText() const = 0;
    virtual void setFminText(const std::string& text) = 0;
    virtual std::string fmaxText() const = 0;
    virtual void setFmaxText(const std::string& text) = 0;
    // Shows channel key `k<channel>` pressed.
    virtual void pressChannelKey(int channel) = 0;
    // The "Lo" and "Hi" level indicators back to neutral grey.
    virtual void setLevelIndicatorsGrey() = 0;
    // Lights "Hi" (`over`) or "Lo" yellow: the input left the level window.
    virtual void showLevelAlarm(bool over) = 0;
    // The acoustic mode's signal-check button.
    virtual bool isSignalCheckDown() const = 0;
    virtual void releaseSignalCheck() = 0;
    virtual void setSignalCheckCaption(const std::string& caption) = 0;
    // The level gauge of the acoustic signal check: position in digits, colour 0x00BBGGRR.
    virtual void setSignalCheckGauge(int digits, std::uint32_t colour) = 0;
    // The external response's signal panel ("paExtern_blink"), colour 0x00BBGGRR.
    virtual void setExternalSignalPanel(std::uint32_t colour) = 0;
    // The numeric value display and its unit label; empty texts clear both.
    virtual void showNumericValue(const std::string& value, const std::string& unit) = 0;
    // Opens the setup dialog on its audio-interface page.
    virtual void openSetupOnAudioPage() = 0;

    // Mode panel.
    // Shows page `index` of the mode tabs (0 "Acoustical " .. 6 "RLC").
    virtual void showModeTab(int index) = 0;
    // The lower display enabled; the upper display with its step buttons enabled; both shown.
    virtual void setFrequencyInputs(bool lowerEnabled, bool upperEnabled, bool visible) = 0;
    virtual void setFrequencyDisplayLook(FrequencyInput which, DisplayLook look) = 0;
    // The frequency-window keys F1..F6 and "Store Fx".
    virtual void setFrequencyPresetsEnabled(bool enabled) = 0;
    virtual void setStatusPanel(StatusBar bar, int panel, const std::string& text) = 0;
    // The channel label ("xy Channel", " auto (+1)").
    virtual void setChannelLabel(const std::string& text) = 0;
    // The status timer pauses while the user types into a frequency display.
    virtual void setStatusTimerRunning(bool running) = 0;
};

// An error box captioned "Error", after a beep.
inline void FehlerMeldung(UiPort& ui, const std::string& text) {
    ui.beep();
    ui.message(MsgDlgType::Error, text, kButtonOk);
}

} // namespace z5::core
