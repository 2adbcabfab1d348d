#pragma once

#include <cmath>
#include <optional>
#include <string>

namespace z5::charts {

// Round half to even, as every pixel and label rounding of the chart does. Inline: it runs
// for every point drawn. The default floating-point environment rounds to nearest, ties to
// even.
inline long roundHalfEven(double value) {
    return std::lrint(value);
}

// Which axis a digits rule is for: the y axes also use 1 decimal for spans above 1000 (their
// labels are shortened to thousands), the x axis 2 decimals for spans up to 1.
enum class AxisKind { X, Y };

// Decimals of an axis' label texts for the span MIN..MAX.
int axisDigits(float min, float max, AxisKind kind);

// Fixed-point text with `decimals` digits after `separator`.
std::string fixedText(double value, int decimals, char separator);

// A number text in the user's format (`separator`), or nothing when it is none.
std::optional<double> parseNumberText(const std::string& text, char separator);

// `dez_to_k`: a number text of at least `limit` in magnitude becomes value / limit with
// `digits` decimals followed by `suffix` ("1500" -> "1.5k"); other texts are returned as
// they are.
std::string dez_to_k(const std::string& text, int digits, char suffix, float limit, char separator);

// Decimals of a value display.
int GetDigit(float value);

} // namespace z5::charts
