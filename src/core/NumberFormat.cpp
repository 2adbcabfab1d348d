#include "core/NumberFormat.h"

#include <QLocale>
#include <array>
#include <charconv>
#include <cmath>

namespace z5::core {

char userDecimalSeparator() {
    const QString separator = QLocale::system().decimalPoint();
    return (separator.size() == 1 && separator.at(0).unicode() < 0x80)
               ? static_cast<char>(separator.at(0).unicode())
               : '.';
}

std::string formatFixed(double value, int decimals, char separator) {
    if (!std::isfinite(value)) {
        return std::isnan(value) ? "NaN" : (value > 0 ? "INF" : "-INF");
    }
    std::array<char, 400> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, decimals);
    if (error != std::errc()) {
        return "ERROR";
    }
    std::string text(buffer.data(), end);
    if (const auto dot = text.find('.'); dot != std::string::npos) {
        text[dot] = separator;
    }
    return text;
}

std::string formatFixedForUser(double value, int decimals) {
    return formatFixed(value, decimals, userDecimalSeparator());
}

} // namespace z5::core
