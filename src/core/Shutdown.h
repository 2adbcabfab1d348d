#pragma once

#include <functional>

namespace z5::core {

class Instrument;
class UiPort;

// The program's end, decided before any window goes: a measurement in progress is stopped
// first and the close happens once it has ended; a user's close is confirmed; a close the
// system asks for (SIGTERM, the remote "CLOSE") asks nothing. Once closing, the status timer
// and other late work do nothing. Main thread only.
class Shutdown {
public:
    enum class Decision {
        Refuse,     // stay open
        WaitForRun, // a run is being stopped: ask again once it has ended (`runEnded`)
        Close,      // go ahead: settings are written and the devices closed after the loop
    };

    Shutdown(Instrument& instrument, UiPort& ui);

    // Asked at a user's close while there are unsaved measurements (once no run is busy):
    // offers to save them; false keeps the program open.
    void setSaveQuestion(std::function<bool()> offerToSave) {
        m_offerToSave = std::move(offerToSave);
    }

    // The user closes the window (its close button, "Close"): "Quit program?".
    Decision userClose();
    // The system closes the program: no question.
    Decision quietClose();
    // A close is waiting for the run to end.
    bool isWaiting() const { return m_waiting; }
    // Whether the close that waited may go ahead now (the run has ended).
    bool runEnded() const;
    bool isClosing() const { return m_closing; }

private:
    Decision decide(bool ask);
    // The unsaved measurements are saved or let go; false when the user keeps the program.
    bool unsavedSettled();

    Instrument& m_instrument;
    UiPort& m_ui;
    std::function<bool()> m_offerToSave;
    bool m_confirmed = false;   // the user said yes to this close already
    bool m_quiet = false;       // the system closes: no questions at all
    bool m_saveSettled = false; // unsaved measurements were saved or let go for this close
    bool m_waiting = false;
    bool m_closing = false;
};

} // namespace z5::core
