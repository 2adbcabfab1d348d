/*
 * Converts between doubles and decimal text, with to_chars and from_chars, which ignore the
 * locale. The formatters write with '.' and then put the caller's separator in its place.
 * `parseDecimal` copies its text into a local buffer, turning ',' into '.' and dropping a leading
 * '+', before from_chars reads it.
 */
#include "core/DecimalText.h"

#include <array>
#include <charconv>
#include <cmath>

namespace z5::core {

namespace {

// Longest number text parseDecimal takes; longer ones are no number a file or a user writes.
constexpr std::size_t kMaxNumberChars = 64;

// Only spaces and tabs are trimmed, not line ends.
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

std::string formatFixed(double value, int decimals, char separator) {
    // Handled before to_chars, which would otherwise write "nan" or "inf".
    if (!std::isfinite(value)) {
        return std::isnan(value) ? "NaN" : (value > 0 ? "INF" : "-INF");
    }
    // The largest double has 309 integer digits in fixed notation, so 400 chars leave room for a
    // sign and some decimals. A conversion that still does not fit returns "ERROR".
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

double roundToSignificant(double value, int precision) {
    std::array<char, 64> buffer{};
    // Printing in scientific form with precision-1 fraction digits and reading it back does the
    // rounding: 1234.5 at precision 3 gives "1.23e+03", which reads back as 1230. If either step
    // fails, the value comes back unchanged.
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::scientific, precision - 1);
    double rounded = value;
    if (error == std::errc()) {
        std::from_chars(buffer.data(), end, rounded);
    }
    return rounded;
}

std::string formatSignificant(double value, int precision, int decimals, char separator) {
    if (!std::isfinite(value)) {
        return formatFixed(value, decimals, separator);
    }
    const double magnitude = std::fabs(value);
    // A magnitude below 1 counts as one integer digit; 12345 gives floor(4.09) + 1 = 5.
    const int integerDigits =
        magnitude < 1.0 ? 1 : static_cast<int>(std::floor(std::log10(magnitude))) + 1;
    // 12345 at precision 3 becomes "1.23e+04", with the separator swapped in. 123.456 at precision
    // 4 with 2 decimals becomes 123.5 and then "123.50".
    if (integerDigits > precision) {
        std::array<char, 64> buffer{};
        const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                                std::chars_format::scientific, precision - 1);
        // A failed conversion yields an empty string.
        std::string text(buffer.data(), error == std::errc() ? end : buffer.data());
        if (const auto dot = text.find('.'); dot != std::string::npos) {
            text[dot] = separator;
        }
        return text;
    }
    return formatFixed(roundToSignificant(value, precision), decimals, separator);
}

std::optional<double> parseDecimal(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    // Limiting the size to 64 chars guarantees the copy below fits the buffer.
    if (text.empty() || text.size() > kMaxNumberChars) {
        return std::nullopt;
    }
    // from_chars takes neither "," nor a leading "+".
    std::array<char, kMaxNumberChars> buffer{};
    std::size_t length = 0;
    bool separatorSeen = false;
    // A second separator rejects the text, as in "1,2.3"; "+1,5" becomes "1.5". A '+' anywhere but
    // the first position is passed on and makes from_chars fail.
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == ',' || c == '.') {
            if (separatorSeen) {
                return std::nullopt;
            }
            separatorSeen = true;
            c = '.';
        } else if (c == '+' && i == 0) {
            continue;
        }
        buffer[length++] = c;
    }
    double value = 0.0;
    const char* end = buffer.data() + length;
    const auto [stop, error] = std::from_chars(buffer.data(), end, value);
    // Leftover characters ("12a") or an out-of-range exponent reject the text, and so does a
    // non-finite value ("inf").
    if (error != std::errc() || stop != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace z5::core
