#pragma once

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
};
using DlgButtons = unsigned;

// Colour of the information line (the `zeigecode` of ShowInfoString).
enum class InfoColour { Black = 0, Red = 1, Yellow = 2 };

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
    // The acoustic mode's signal-check button.
    virtual bool isSignalCheckDown() const = 0;
    virtual void releaseSignalCheck() = 0;
    virtual void setSignalCheckCaption(const std::string& caption) = 0;
    // Empties the numeric value display and its unit.
    virtual void clearNumericDisplay() = 0;
    // Opens the setup dialog on its audio-interface page.
    virtual void openSetupOnAudioPage() = 0;
};

} // namespace z5::core
