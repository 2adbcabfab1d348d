#pragma once

#include <optional>
#include <string>

namespace z5::settings {

// Numbers as the user reads and types them: with the decimal separator of the numeric locale,
// independent of the C library's locale.

// Fixed-point text with `decimals` digits after the separator, of a value first rounded to
// `precision` significant digits; scientific notation when the integer part alone has more
// than `precision` digits.
std::string floatToStrF(double value, int precision, int decimals, char separator);

// Fixed-point text with 7 significant digits in the user's format.
std::string floatstrs(double value, int decimals);

// The tolerant reader: the text parsed with the user's format, else with decimal comma, else
// with decimal point, and returned as fixed-point text (precision 8, `decimals` decimals) in
// the user's format; "ERROR" when no format reads it. Thousands separators are not accepted.
std::string SetDecimalPoint(const std::string& text, int decimals);

// The text read with the user's format only (finite values).
std::optional<double> parseUserNumber(const std::string& text);

// A typed field as a number: read the tolerant way of SetDecimalPoint, rounded to `decimals`;
// nothing when no format reads it.
std::optional<double> readFieldNumber(const std::string& text, int decimals);

} // namespace z5::settings
