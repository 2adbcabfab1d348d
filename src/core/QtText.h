#pragma once

#include <QString>
#include <string>

namespace z5 {

// A UTF-8 text of the program's logic as Qt shows it.
inline QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace z5
