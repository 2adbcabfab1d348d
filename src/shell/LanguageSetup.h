#pragma once

namespace z5::core {
class TextTable;
}
namespace z5::settings {
class Language;
}

namespace z5::shell {

class MainWindow;

// Chooses the user-interface language at start. On a German system the language file
// "DE.txt" is loaded from the program folder, numbered messages are shown through it and
// built-in text pairs in German; elsewhere everything stays English. Returns whether the
// system is German.
bool setUpLanguage(settings::Language& language, core::TextTable& texts);

// Puts the language's captions on the main window's numbered controls, then rebuilds the
// captions made of translated parts (start mode, channel label with its auto suffix). Without
// a language list nothing changes.
void applyLanguage(MainWindow& window, const settings::Language& language);

} // namespace z5::shell
