/*
 * Turns the UI port's message requests into Qt message boxes. The kind picks the icon and caption,
 * and the button flags pick standard buttons from one table. That table's order sets the order of
 * the buttons in the box, and its texts replace Qt's. askUser either shows the box modally and
 * maps the clicked standard button back through the same table, or, when headless, writes the
 * message to standard error and takes the most cautious answer offered.
 */
#include "shell/MessageDialog.h"

#include "core/MessageTexts.h"
#include "core/QtText.h"

#include <QPushButton>
#include <array>
#include <cstdio>

namespace z5::shell {

namespace {

// Custom falls through to NoIcon.
QMessageBox::Icon iconOf(core::MsgDlgType kind) {
    switch (kind) {
    case core::MsgDlgType::Warning:
        return QMessageBox::Warning;
    case core::MsgDlgType::Error:
        return QMessageBox::Critical;
    case core::MsgDlgType::Information:
        return QMessageBox::Information;
    case core::MsgDlgType::Confirmation:
        return QMessageBox::Question;
    case core::MsgDlgType::Custom:
        break;
    }
    return QMessageBox::NoIcon;
}

// One row links a port button flag to its Qt standard button and the two captions that pick
// chooses between.
struct ButtonMapping {
    core::DlgButton ours;
    QMessageBox::StandardButton qt;
    const char* english;
    const char* german;
};
// Buttons in the order the boxes show them; texts as the German system shows them, since Qt's
// own button texts follow Qt's translation files, which the program does not ship.
constexpr std::array kButtonMap = {
    ButtonMapping{core::kButtonYes, QMessageBox::Yes, "&Yes", "&Ja"},
    ButtonMapping{core::kButtonNo, QMessageBox::No, "&No", "&Nein"},
    ButtonMapping{core::kButtonOk, QMessageBox::Ok, "OK", "OK"},
    ButtonMapping{core::kButtonCancel, QMessageBox::Cancel, "Cancel", "Abbrechen"},
    ButtonMapping{core::kButtonAbort, QMessageBox::Abort, "Abort", "Abbrechen"},
    ButtonMapping{core::kButtonRetry, QMessageBox::Retry, "&Retry", "&Wiederholen"},
};

} // namespace

QString messageCaption(core::MsgDlgType kind, const core::TextTable& texts) {
    switch (kind) {
    case core::MsgDlgType::Warning:
        return qs(texts.pick("Warning", "Warnung"));
    case core::MsgDlgType::Error:
        return qs(texts.pick("Error", "Fehler"));
    case core::MsgDlgType::Information:
        return qs(texts.pick("Information", "Information"));
    case core::MsgDlgType::Confirmation:
        return qs(texts.pick("Confirmation", "Bestätigung"));
    case core::MsgDlgType::Custom:
        break;
    }
    // Custom boxes carry the program name instead of a kind caption.
    return QStringLiteral("z5Analyzer");
}

std::unique_ptr<QMessageBox> makeMessageDialog(core::MsgDlgType kind, const std::string& text,
                                               core::DlgButtons buttons,
                                               const core::TextTable& texts, QWidget* parent) {
    auto box =
        std::make_unique<QMessageBox>(iconOf(kind), messageCaption(kind, texts),
                                      qs(texts.translate(text, 0)), QMessageBox::NoButton, parent);
    // Buttons are added in table order, not flag order, and each caption is overwritten from the
    // table.
    for (const auto& mapping : kButtonMap) {
        if (buttons & mapping.ours) {
            box->addButton(mapping.qt)->setText(qs(texts.pick(mapping.english, mapping.german)));
        }
    }
    return box;
}

core::DlgButton answerOf(const QMessageBox& box, core::DlgButtons buttons) {
    // When no button was clicked, standardButton yields NoButton, which no row holds, so the
    // cautious answer follows.
    const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
    for (const auto& mapping : kButtonMap) {
        // The pressed button must also be among those asked for, else the cautious answer stands.
        if (mapping.qt == pressed && (buttons & mapping.ours)) {
            return mapping.ours;
        }
    }
    return cautiousAnswer(buttons);
}

core::DlgButton cautiousAnswer(core::DlgButtons buttons) {
    // Checked in this order, so with Yes, No and Cancel offered the answer is No; with only Yes
    // offered it falls back to Ok although Ok was not offered.
    for (const auto answer : {core::kButtonNo, core::kButtonAbort, core::kButtonCancel}) {
        if (buttons & answer) {
            return answer;
        }
    }
    return core::kButtonOk;
}

core::DlgButton askUser(core::MsgDlgType kind, const std::string& text, core::DlgButtons buttons,
                        const core::TextTable& texts, QWidget* parent, bool headless) {
    if (headless) {
        // The caption is the translated one, but the text is written as given, untranslated.
        std::fprintf(stderr, "[z5Analyzer] %s: %s\n", qPrintable(messageCaption(kind, texts)),
                     text.c_str());
        return cautiousAnswer(buttons);
    }
    const auto box = makeMessageDialog(kind, text, buttons, texts, parent);
    box->exec();
    return answerOf(*box, buttons);
}

} // namespace z5::shell
