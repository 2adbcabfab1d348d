/*
 * Applies the language list to a window. Every child object whose dynamic property "tag" reads as
 * a number of 101 or more gets the list's text as its caption. setCaption picks how the caption is
 * shown from the object's type. Edits and tab pages have no caption of their own, so they pass it
 * on to the label naming the edit or to the tab showing the page.
 */
#include "settings/LanguageWidget.h"

#include "settings/Language.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QWidget>

namespace z5::settings {

namespace {

// A page of a tab control: its tab shows the caption.
bool setTabCaption(QWidget* page, const QString& text) {
    QWidget* stack = page->parentWidget();
    // A tab page sits in the tab widget's internal stack, so the tab widget is the page's
    // grandparent. Any other widget yields index -1 and is left unchanged.
    auto* tabs = stack != nullptr ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    const int index = tabs != nullptr ? tabs->indexOf(page) : -1;
    if (index < 0) {
        return false;
    }
    tabs->setTabText(index, text);
    return true;
}

// An edit shows its caption in the label that names it.
void setEditLabel(QWidget* form, QLineEdit* edit, const QString& text) {
    for (QLabel* label : form->findChildren<QLabel*>()) {
        // Every label whose buddy is this edit takes the text, so an edit named by two labels
        // changes both.
        if (label->buddy() == edit) {
            label->setText(text);
        }
    }
}

void setCaption(QWidget* form, QObject* control, const QString& text) {
    // The order of the casts matters: QMenu and QLabel are widgets too, so the generic QWidget
    // case has to come last.
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        group->setTitle(text);
    } else if (auto* menu = qobject_cast<QMenu*>(control)) {
        menu->setTitle(text);
    } else if (auto* action = qobject_cast<QAction*>(control)) {
        action->setText(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        setEditLabel(form, edit, text);
    } else if (auto* widget = qobject_cast<QWidget*>(control)) {
        setTabCaption(widget, text);
    }
}

} // namespace

void LNGTool_ControlChangeTextFromTag101(QWidget* form, const Language& language) {
    if (form == nullptr || !language.hasList()) {
        return;
    }
    for (QObject* control : form->findChildren<QObject*>()) {
        bool isNumber = false;
        // A missing property, or one that does not convert to int, leaves isNumber false, so
        // untagged objects are skipped.
        const int tag = control->property("tag").toInt(&isNumber);
        if (isNumber && tag >= 101) {
            setCaption(form, control, language.ControlgetComponentText(tag));
        }
    }
}

} // namespace z5::settings
