/*
 * Formats and parses chart numbers in the user's decimal-separator format. Texts are written with
 * std::to_chars in fixed notation, and parsed with std::from_chars after the separator is swapped
 * for a point. Thousands shortening parses a text back and writes it again divided by the limit.
 * axisDigits and GetDigit pick decimal counts from a span or a value.
 */
#include "charts/ChartNumberText.h"

#include <array>
#include <charconv>
#include <cmath>

namespace z5::charts {

// For example, an X span of 0.5 gives 2, a span of 5 gives 1, a Y span of 2000 gives 1, an X span
// of 2000 gives 0.
int axisDigits(float min, float max, AxisKind kind) {
    const float span = std::fabs(max - min);
    if (kind == AxisKind::X && span <= 1.0f) {
        return 2;
    }
    if (span < 10.0f || (kind == AxisKind::Y && span > 1000.0f)) {
        return 1;
    }
    return 0;
}

std::string fixedText(double value, int decimals, char separator) {
    // NaN and infinities give an empty label.
    if (!std::isfinite(value)) {
        return {};
    }
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, decimals);
    // A value whose fixed text does not fit into 64 characters also gives an empty text.
    if (error != std::errc()) {
        return {};
    }
    std::string text(buffer.data(), end);
    if (text.starts_with("-0") && text.find_first_not_of("-0.") == std::string::npos) {
        text.erase(0, 1); // no "-0.0" labels from values a rounding step below zero
    }
    if (const auto dot = text.find('.'); dot != std::string::npos) {
        text[dot] = separator;
    }
    return text;
}

std::optional<double> parseNumberText(const std::string& text, char separator) {
    std::string plain = text;
    // The separator is checked first, so with '.' as the separator points are accepted.
    for (char& c : plain) {
        if (c == separator) {
            c = '.';
        } else if (c == '.') {
            return std::nullopt; // a point is no separator of this format
        }
    }
    const char* first = plain.data();
    const char* last = plain.data() + plain.size();
    // std::from_chars rejects a leading '+', so it is skipped here; it also skips no whitespace.
    if (first != last && *first == '+') {
        ++first;
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(first, last, value);
    // The whole text must be a number; an empty text or trailing characters give nothing.
    if (error != std::errc() || end != last || first == last) {
        return std::nullopt;
    }
    return value;
}

std::string dez_to_k(const std::string& text, int digits, char suffix, float limit,
                     char separator) {
    const auto value = parseNumberText(text, separator);
    // Texts that do not parse, such as an already shortened "1.5k", pass unchanged.
    if (!value || std::fabs(*value) < limit) {
        return text;
    }
    return fixedText(*value / limit, digits, separator) + suffix;
}

int GetDigit(float value) {
    // 5 gives 2 decimals, 500 one, -5 one, 12000 none.
    if (value > 9999.0f) {
        return 0;
    }
    if (value < 0.0f) {
        return 1;
    }
    return value < 10.0f ? 2 : 1;
}

} // namespace z5::charts
