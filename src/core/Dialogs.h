#pragma once

#include "core/DialogTypes.h"

#include <string>

namespace z5::core {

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
