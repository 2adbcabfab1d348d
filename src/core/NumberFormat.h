#pragma once

#include <string>

namespace z5::core {

// The decimal separator of the user's numeric locale (LC_NUMERIC / LC_ALL / LANG).
char userDecimalSeparator();

// Fixed-point text with `decimals` digits after `separator`; independent of the C locale.
std::string formatFixed(double value, int decimals, char separator);

// Fixed-point text in the user's number format, for texts shown to the user.
std::string formatFixedForUser(double value, int decimals);

} // namespace z5::core
