#pragma once

// Building blocks of the settings table's sections (inside the settings library only).

#include "charts/Smoothing.h"
#include "settings/SettingsTable.h"

#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace z5::settings::entries {

using core::Instrument;
using Loader = std::function<void(Instrument&, const SettingValue&)>;
using Saver = std::function<SettingValue(const Instrument&)>;

template <typename T> void assignValue(T& field, const SettingValue& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        field = asString(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        field = asBool(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        field = static_cast<T>(asDouble(value));
    } else {
        field = static_cast<T>(asInt(value)); // narrower fields keep the low bits
    }
}

template <typename T> SettingValue valueOf(const T& field) {
    if constexpr (std::is_same_v<T, std::string>) {
        return field;
    } else if constexpr (std::is_same_v<T, bool>) {
        return field;
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<double>(field);
    } else {
        return static_cast<int>(field);
    }
}

// Load and save lambdas of a field of the session.
#define Z5_LOAD(expr) [](Instrument& in, const SettingValue& v) { assignValue(in.expr, v); }
#define Z5_SAVE(expr) [](const Instrument& in) { return valueOf(in.expr); }
#define Z5_FIELD(expr) Z5_LOAD(expr), Z5_SAVE(expr)

SettingEntry integer(const std::string& s, const std::string& n, int def, Loader l, Saver w);
SettingEntry boolean(const std::string& s, const std::string& n, bool def, Loader l, Saver w);
SettingEntry floating(const std::string& s, const std::string& n, double def, Loader l, Saver w);
SettingEntry text(const std::string& s, const std::string& n, const char* def, Loader l, Saver w);
SettingEntry decimal(const std::string& s, const std::string& n, const char* def, int precision,
                     int decimals, Loader l, Saver w);
SettingEntry decimalText(const std::string& s, const std::string& n, const char* def, int decimals,
                         Loader l, Saver w);

// Ends of the declared ranges shared by the sections.
inline constexpr double kAboveZero = std::numeric_limits<double>::min(); // "greater than 0"
inline constexpr double kNoUpperLimit = std::numeric_limits<double>::max();
inline constexpr double kHighestHz = 1e6;
inline constexpr double kFullScaleDigits = 32767;   // the converters' full scale, digits
inline constexpr double kDecibelLimit = 200;        // |dB| of any level, gain or correction
inline constexpr double kLargestQuantity = 1e6;     // Ohm, mV, mV/Pa, V/V of the calibration
inline constexpr double kMostPointsPerDecade = 100; // of the sweeps
// The last item of the smoothing choices (chart window and acoustic response).
inline constexpr double kLastSmoothingItem = charts::kSmoothingDivisors.size() - 1;

} // namespace z5::settings::entries
