#pragma once

#include <cstddef>
#include <string>

namespace z5::core {

// A path shortened to `length` characters for a title bar: "<beginning>...<\last part>", so
// the file name stays readable. Counts characters, never splits a multibyte sequence (UTF-8).
std::string CutString(const std::string& path, std::size_t length);

} // namespace z5::core
