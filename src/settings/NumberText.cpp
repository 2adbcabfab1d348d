/*
 * Turns numbers into text and back in the user's decimal notation, leaving the formatting and
 * parsing themselves to the core helpers. Every read goes through parseWith, which refuses text
 * holding the separator not in use before it parses. SetDecimalPoint tries the user's separator,
 * then comma, then point, and renders the first value read in the user's notation. readFieldNumber
 * parses that rendering again, so its number carries the rounding to `decimals`.
 */
#include "settings/NumberText.h"

#include "core/DecimalText.h"
#include "core/NumberFormat.h"

#include <string_view>

namespace z5::settings {

namespace {

constexpr int kReaderPrecision = 8;
constexpr int kFloatstrsPrecision = 7;

// The text read as a number whose decimal separator is `separator` ("." or ","): the other
// one is a thousands separator there, which is not accepted.
std::optional<double> parseWith(char separator, std::string_view text) {
    // Under '.', "1,5" is refused before parsing because it holds ','.
    const char other = separator == ',' ? '.' : ',';
    if (text.find(other) != std::string_view::npos) {
        return std::nullopt;
    }
    return core::parseDecimal(text);
}

} // namespace

std::string floatToStrF(double value, int precision, int decimals, char separator) {
    return core::formatSignificant(value, precision, decimals, separator);
}

std::string floatstrs(double value, int decimals) {
    return floatToStrF(value, kFloatstrsPrecision, decimals, core::userDecimalSeparator());
}

std::optional<double> parseUserNumber(const std::string& text) {
    return parseWith(core::userDecimalSeparator(), text);
}

std::string SetDecimalPoint(const std::string& text, int decimals) {
    for (const char separator : {core::userDecimalSeparator(), ',', '.'}) {
        if (const auto value = parseWith(separator, text)) {
            return floatToStrF(*value, kReaderPrecision, decimals, core::userDecimalSeparator());
        }
    }
    return "ERROR";
}

std::optional<double> readFieldNumber(const std::string& text, int decimals) {
    const std::string normalised = SetDecimalPoint(text, decimals);
    if (normalised == "ERROR") {
        return std::nullopt;
    }
    return parseUserNumber(normalised);
}

} // namespace z5::settings
