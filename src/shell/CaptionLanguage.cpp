/*
 * Puts built-in German texts into controls that already exist, and lists the texts they show. Both
 * public functions walk `root` and every object below it with forEachObject. For each object,
 * forEachCaption offers its text slots as getter/setter pairs. translateCaptions rewrites the
 * slots through the TextTable. shownCaptions only reads them.
 */
#include "shell/CaptionLanguage.h"

#include "core/MessageTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QWidget>
#include <functional>

namespace z5::shell {

namespace {

// One text of a control: how to read it and how to set it.
struct CaptionSlot {
    // Both callables capture the control's raw pointer and the item index. A slot must therefore
    // be used while the control exists and before its items change.
    std::function<QString()> get;
    std::function<void(const QString&)> set;
};

// Calls `visit` with every text slot of `object`.
void forEachCaption(QObject* object, const std::function<void(const CaptionSlot&)>& visit) {
    // Every widget offers its tooltip. Only a top-level window also offers its title. After that,
    // at most one of the type branches below adds more slots.
    if (auto* widget = qobject_cast<QWidget*>(object)) {
        visit({[widget] { return widget->toolTip(); },
               [widget](const QString& t) { widget->setToolTip(t); }});
        if (widget->isWindow()) {
            visit({[widget] { return widget->windowTitle(); },
                   [widget](const QString& t) { widget->setWindowTitle(t); }});
        }
    }
    // The order of the branches decides which text a control offers. Check boxes, radio buttons
    // and tool buttons are all QAbstractButton, so they stop at this branch.
    if (auto* button = qobject_cast<QAbstractButton*>(object)) {
        visit({[button] { return button->text(); },
               [button](const QString& t) { button->setText(t); }});
    } else if (auto* label = qobject_cast<QLabel*>(object)) {
        visit(
            {[label] { return label->text(); }, [label](const QString& t) { label->setText(t); }});
    } else if (auto* group = qobject_cast<QGroupBox*>(object)) {
        visit({[group] { return group->title(); },
               [group](const QString& t) { group->setTitle(t); }});
    } else if (auto* menu = qobject_cast<QMenu*>(object)) {
        visit({[menu] { return menu->title(); }, [menu](const QString& t) { menu->setTitle(t); }});
    } else if (auto* edit = qobject_cast<QLineEdit*>(object)) {
        visit({[edit] { return edit->placeholderText(); },
               [edit](const QString& t) { edit->setPlaceholderText(t); }});
    } else if (auto* box = qobject_cast<QComboBox*>(object)) {
        // A combo box offers one slot per item, so a box with three items is visited three times.
        // An empty box offers none.
        for (int i = 0; i < box->count(); ++i) {
            visit({[box, i] { return box->itemText(i); },
                   [box, i](const QString& t) { box->setItemText(i, t); }});
        }
    } else if (auto* tabs = qobject_cast<QTabWidget*>(object)) {
        for (int i = 0; i < tabs->count(); ++i) {
            visit({[tabs, i] { return tabs->tabText(i); },
                   [tabs, i](const QString& t) { tabs->setTabText(i, t); }});
        }
    } else if (auto* action = qobject_cast<QAction*>(object)) {
        // QAction is not a QWidget, so an action offers only these two slots and never the widget
        // tooltip above.
        visit({[action] { return action->text(); },
               [action](const QString& t) { action->setText(t); }});
        visit({[action] { return action->toolTip(); },
               [action](const QString& t) { action->setToolTip(t); }});
    }
}

void forEachObject(QWidget* root, const std::function<void(QObject*)>& visit) {
    if (root == nullptr) {
        return;
    }
    visit(root);
    // findChildren searches recursively by default, so grandchildren, actions and layouts are
    // visited too. Objects with no text slot produce no visit.
    for (QObject* child : root->findChildren<QObject*>()) {
        visit(child);
    }
}

} // namespace

void translateCaptions(QWidget* root, const core::TextTable& texts) {
    // On a non-German system nothing is walked and every text stays as it is.
    if (!texts.isGerman()) {
        return;
    }
    forEachObject(root, [&texts](QObject* object) {
        forEachCaption(object, [&texts](const CaptionSlot& slot) {
            const QString english = slot.get();
            // Empty texts are skipped, so an empty tooltip is never looked up.
            if (english.isEmpty()) {
                return;
            }
            const std::string shown = texts.translate(english.toStdString(), 0);
            // The setter runs only when the lookup returned a different text, so controls whose
            // text comes back unchanged are not touched.
            if (shown != english.toStdString()) {
                slot.set(QString::fromStdString(shown));
            }
        });
    });
}

QStringList shownCaptions(QWidget* root) {
    QStringList captions;
    forEachObject(root, [&captions](QObject* object) {
        forEachCaption(object, [&captions, object](const CaptionSlot& slot) {
            const QString text = slot.get();
            if (!text.isEmpty()) {
                // Each entry reads "objectName: text". A control with several slots, such as a
                // combo box, yields one entry per non-empty slot under the same name.
                captions << object->objectName() + QStringLiteral(": ") + text;
            }
        });
    });
    return captions;
}

} // namespace z5::shell
