#pragma once

#include "core/PathText.h"

#include <cstddef>
#include <string>
#include <vector>

namespace z5::settings {

// Small text helpers for settings lines, window titles and file names. Texts are UTF-8.

// The next word at or after the 1-based byte `position` (0 counts as 1). Leading separators
// are skipped; afterwards `position` is the 1-based index just past the word, so repeated calls
// walk through the text. No word left: returns "" with `position` = text.size() + 1.
// Separators are single bytes, so only ASCII separators are meaningful.
std::string nextword(const std::string& text, std::size_t& position, const std::string& separators);

// Every field between delimiters, empty ones included, so column positions stay intact;
// an empty text has no fields at all.
std::vector<std::string> Split(char delimiter, const std::string& text);

// A path shortened for a title bar; it lives in the core, whose status display uses it.
using core::CutString;

// Two digits with a leading zero, clamped to 00..99, for fixed-width time and index fields.
std::string IntStr2(int value);

// Upper case with the German umlauts and ß spelled out (ä -> AE, ß -> SS), so the result
// still compares and sorts sensibly where only plain capitals are expected.
std::string UpString(const std::string& text);

} // namespace z5::settings
