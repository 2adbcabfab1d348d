#pragma once

#include <charconv>
#include <string_view>
#include <system_error>

namespace z5::core {

// The whole text as a number in plain decimal notation ("." as separator), whatever the
// locale; false for an empty text or anything left over. Header-only, so plain C++ libraries
// use it too.
template <typename Number> bool parseNumber(std::string_view text, Number& value) {
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && last == end;
}

} // namespace z5::core
