#pragma once

#include <string>
#include <string_view>

namespace z5::files {

// Texts in files exchanged with Windows installations are in the Windows-1252 code page; the
// program keeps UTF-8.

// UTF-8 to Windows-1252; characters the code page lacks become "?".
std::string toAnsi(std::string_view utf8);

// A file text to UTF-8: kept as it is when it is valid UTF-8 (files this program wrote
// before, plain ASCII), else read as Windows-1252.
std::string fromAnsi(std::string_view text);

} // namespace z5::files
