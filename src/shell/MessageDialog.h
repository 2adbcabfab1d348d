#pragma once

#include "core/UiPort.h"

#include <QMessageBox>
#include <memory>
#include <string>

namespace z5::core {
class TextTable;
}

namespace z5::shell {

// The message box of the UI port: the icon and caption of its kind and the buttons asked for,
// captions and buttons in the user's language.
std::unique_ptr<QMessageBox> makeMessageDialog(core::MsgDlgType kind, const std::string& text,
                                               core::DlgButtons buttons,
                                               const core::TextTable& texts, QWidget* parent);

// The caption of a message box of `kind` ("Error", "Warning" ...).
QString messageCaption(core::MsgDlgType kind, const core::TextTable& texts);

// The answer a closed box gives: the button pressed, or the most cautious of `buttons` when it
// was closed without one.
core::DlgButton answerOf(const QMessageBox& box, core::DlgButtons buttons);

// The answer that changes least: No, Abort or Cancel when offered, else Ok.
core::DlgButton cautiousAnswer(core::DlgButtons buttons);

// Shows the box modally over `parent` and returns the answer. `headless`: no one can answer,
// so the text goes to standard error and the most cautious answer is taken.
core::DlgButton askUser(core::MsgDlgType kind, const std::string& text, core::DlgButtons buttons,
                        const core::TextTable& texts, QWidget* parent, bool headless);

} // namespace z5::shell
