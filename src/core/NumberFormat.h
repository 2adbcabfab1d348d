#pragma once

#include "core/DecimalText.h"

#include <string>

namespace z5::core {

// The decimal separator of the user's numeric locale (LC_NUMERIC / LC_ALL / LANG).
char userDecimalSeparator();

// Fixed-point text in the user's number format, for texts shown to the user.
std::string formatFixedForUser(double value, int decimals);

} // namespace z5::core
