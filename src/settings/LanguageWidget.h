#pragma once

class QWidget;

namespace z5::settings {

class Language;

// Replaces the captions of a window's controls that carry a text number (dynamic property
// "tag", 101 or more) by the language list's text; a number the list lacks shows as itself.
// Does nothing without a language list.
void LNGTool_ControlChangeTextFromTag101(QWidget* form, const Language& language);

} // namespace z5::settings
