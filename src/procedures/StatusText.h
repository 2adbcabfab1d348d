#pragma once

#include "core/NumberFormat.h"

#include <cmath>
#include <cstddef>
#include <string>

namespace z5::procedures {

// Pieces of the status lines the stepped-sine modes show while they measure.

// An RMS reading as whole digits.
inline int roundedDigits(double value) {
    return static_cast<int>(std::nearbyint(value));
}

// `value` with `decimals` decimals in the user's number format, right-aligned in `width`
// characters.
inline std::string fixedInWidth(double value, int decimals, std::size_t width) {
    std::string text = core::formatFixedForUser(value, decimals);
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

} // namespace z5::procedures
