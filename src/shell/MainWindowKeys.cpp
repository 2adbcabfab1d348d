// The main window's keys: Ctrl+0 (Start), Ctrl+1..6 (channel keys), ESC (stop a run) and the
// digits typed into a frequency display.

#include "core/FrequencyRules.h"
#include "core/Instrument.h"
#include "core/ModeSelection.h"
#include "core/RunDriver.h"
#include "shell/MainWindow.h"
#include "shell/RunControls.h"
#include "shell/RunPanelWidget.h"

#include <QKeyEvent>

namespace z5::shell {

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The window sees its keys before the focused control, wherever its focus is. A key event
    // reaches the filter once per widget it propagates through; the handlers consume what
    // they use.
    if (event->type() == QEvent::KeyPress && ownsKeysOf(watched)) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (handleKeyDown(key.key(), key.modifiers()) || handleKeyPress(key)) {
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::ownsKeysOf(const QObject* target) const {
    const auto* widget = qobject_cast<const QWidget*>(target);
    return widget != nullptr && widget->window() == this;
}

bool MainWindow::handleKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    if (!(modifiers & Qt::ControlModifier)) {
        return false;
    }
    if (key == Qt::Key_0) {
        if (!m_runPanel->isStartEnabled()) {
            return true; // a run or the test tone is going on: Start is not to be pressed
        }
        m_runPanel->setStartDown(true);
        messenClick();
        return true;
    }
    if (key >= Qt::Key_1 && key <= Qt::Key_6) {
        const int channel = key - Qt::Key_0;
        pressChannelKey(channel);
        m_instrument.mode.lspindex = static_cast<std::uint8_t>(channel);
        return true;
    }
    return false;
}

bool MainWindow::handleKeyPress(const QKeyEvent& event) {
    char key = 0;
    switch (event.key()) {
    case Qt::Key_Backspace:
        key = 8;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        key = 13;
        break;
    case Qt::Key_Escape:
        key = 27;
        break;
    default:
        if (event.text().size() == 1 && event.text().at(0).unicode() < 128) {
            key = static_cast<char>(event.text().at(0).unicode());
        }
        break;
    }
    if (m_controls == nullptr) {
        return false;
    }
    if (key == 27) {
        m_controls->runDriver().abortByUser();
    }
    core::ModeSelection& modes = m_controls->modeSelection();
    if (!modes.isEntering()) {
        return false; // dialogs still close on ESC
    }
    modes.entryKey(core::NumKeyChar(key));
    return true;
}

} // namespace z5::shell
