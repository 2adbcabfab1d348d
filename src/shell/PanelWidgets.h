#pragma once

#include <QString>
#include <QVariant>
#include <functional>

class QAbstractButton;
class QLabel;
class QSlider;
class QToolButton;
class QWidget;

// Small builders the parameter pages share.
namespace z5::shell {

// A horizontal slider named `name` over low..high at `value` (clamped).
QSlider* slider(QWidget* parent, const char* name, int low, int high, int value);

// A slider with its value written beside it (and the unit, when there is one), as a form
// row's field. The value label is named after the slider plus "Value".
QWidget* showingValue(QSlider* slider, const char* unit = "");
// The same with what `text` makes of the position beside it.
QWidget* showingText(QSlider* slider, std::function<QString(int position)> text);

// A checkable tool button.
QToolButton* toggle(QWidget* parent, const char* name, const char* caption, bool down);

// Marks a control with its text number: its caption comes from the language file.
template <typename Control> Control* numbered(Control* control, int tag) {
    control->setProperty("tag", tag);
    return control;
}

// A key's caption in the program's light style: the active text colour while it stands for
// something stored, else the normal one.
void paintKeyText(QAbstractButton* key, bool active);

// A form row's caption that carries a text number (its caption in the language file).
QLabel* numberedCaption(QWidget* parent, const char* name, const char* english, int tag);

} // namespace z5::shell
