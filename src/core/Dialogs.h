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
    kButtonRetry = 1u << 5,
};
using DlgButtons = unsigned;

// Colour of the information line (the `zeigecode` of ShowInfoString).
enum class InfoColour { Black = 0, Red = 1, Yellow = 2 };

// How the measurement logic tells the user something and asks: message boxes, the information
// line, the busy cursor, a beep and the setup dialog. Main thread only.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A modal message box; returns the button pressed (one of `buttons`).
    virtual DlgButton message(MsgDlgType kind, const std::string& text, DlgButtons buttons) = 0;
    // Lower status bar panel 0; the upper bar takes the same colour.
    virtual void showInfoLine(const std::string& text, InfoColour colour) = 0;
    virtual void setBusyCursor(bool busy) = 0;
    virtual void beep() = 0;
    // Opens the setup dialog on its audio-interface page.
    virtual void openSetupOnAudioPage() = 0;
};

// An error box captioned "Error", after a beep.
inline void FehlerMeldung(Dialogs& dialogs, const std::string& text) {
    dialogs.beep();
    dialogs.message(MsgDlgType::Error, text, kButtonOk);
}

} // namespace z5::core
