#pragma once

#include <optional>
#include <string>
#include <string_view>

// Decimal number texts independent of any locale: the separator is always passed in. Plain
// C++, for the file formats as much as for the texts the user reads.
namespace z5::core {

// Fixed-point text with `decimals` digits after `separator`; "NaN", "INF", "-INF" for values
// that are not finite.
std::string formatFixed(double value, int decimals, char separator);

// The value rounded to `precision` significant decimal digits.
double roundToSignificant(double value, int precision);

// Fixed-point text with `decimals` digits after the separator, of a value first rounded to
// `precision` significant digits; scientific notation when the integer part alone has more
// than `precision` digits.
std::string formatSignificant(double value, int precision, int decimals, char separator);

// A decimal number written with either "." or "," as its separator (at most one of them, no
// thousands separators), optional sign and exponent, surrounding blanks ignored; nothing
// when the text is no such number or not finite.
std::optional<double> parseDecimal(std::string_view text);

} // namespace z5::core
