#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace z5::core {
class TextTable;
}

namespace z5::shell {

// Captions that carry no number in the language file: every button and label text, tooltip,
// list item, menu entry and window title below `root` (itself included) that has a built-in
// German pair shows it on a German system. Controls created later need a pass of their own;
// texts set while the program runs go through TextTable themselves.
void translateCaptions(QWidget* root, const core::TextTable& texts);

// Every caption, tooltip, list item, menu entry and window title below `root`, as shown.
QStringList shownCaptions(QWidget* root);

} // namespace z5::shell
