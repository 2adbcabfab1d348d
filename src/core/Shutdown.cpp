/*
 * Decides whether the program may close. userClose offers to save and asks "Quit program?", while
 * quietClose marks the close confirmed and quiet, so nothing is asked. A busy run is stopped
 * through the abort flags and WaitForRun is returned; the caller asks again once runEnded is true.
 * After a Close, `m_closing` makes every later call return Close.
 */
#include "core/Shutdown.h"

#include "core/Instrument.h"
#include "core/UiPort.h"

namespace z5::core {

Shutdown::Shutdown(Instrument& instrument, UiPort& ui) : m_instrument(instrument), m_ui(ui) {}

Shutdown::Decision Shutdown::userClose() {
    return decide(true);
}

Shutdown::Decision Shutdown::quietClose() {
    m_confirmed = true;
    m_quiet = true;
    return decide(false);
}

bool Shutdown::runEnded() const {
    return m_waiting && !m_instrument.messenbusy;
}

Shutdown::Decision Shutdown::decide(bool ask) {
    if (m_closing) {
        return Decision::Close;
    }
    if (ask && !m_confirmed) {
        if (!unsavedSettled()) {
            return Decision::Refuse;
        }
        const std::string question = m_instrument.texts.translate("Quit program?", 139);
        if (m_ui.message(MsgDlgType::Confirmation, question, kButtonYes | kButtonNo) !=
            kButtonYes) {
            // A No makes the next close offer saving again.
            m_saveSettled = false;
            return Decision::Refuse;
        }
        m_confirmed = true;
    }
    // A run frees nothing it uses only when it has returned: stop it, then close.
    if (m_instrument.messenbusy) {
        m_instrument.MessAbruch = true;
        m_instrument.chartStopRequest = true;
        m_ui.setAutoChecked(false);
        m_waiting = true;
        return Decision::WaitForRun;
    }
    // A close that waited for its run: the run left measurements behind.
    if (!unsavedSettled()) {
        // The waited run left unsaved data the user kept: the close starts over, confirmation
        // included.
        m_waiting = false;
        m_confirmed = false;
        return Decision::Refuse;
    }
    m_waiting = false;
    m_closing = true;
    return Decision::Close;
}

bool Shutdown::unsavedSettled() {
    if (m_quiet || m_saveSettled || !m_offerToSave || m_instrument.messenbusy ||
        !m_instrument.aenderungsflag) {
        return true;
    }
    m_saveSettled = m_offerToSave();
    return m_saveSettled;
}

} // namespace z5::core
