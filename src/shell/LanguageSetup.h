#pragma once

namespace z5::core {
class TextTable;
}
namespace z5::settings {
class Language;
}

namespace z5::shell {

// Chooses the user-interface language at start. On a German system the language file
// "DE.txt" is loaded from the program folder, numbered messages are shown through it and
// built-in text pairs in German; elsewhere everything stays English. Returns whether the
// system is German.
bool setUpLanguage(settings::Language& language, core::TextTable& texts);

} // namespace z5::shell
