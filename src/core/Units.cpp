#include "core/Units.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace z5::core {

namespace {
// Entry 13 is the power of the electric response's unit choice "µW(Z)": its values are
// microwatts into `ZBezug` (the unit conversion scales watts by 10^6).
constexpr std::array<std::string_view, 19> kYUnits = {
    "A(SPL)/dB", "Z/Ohm", "Phi/°",    "kx/%", "Level/%", "Level/Digit", "-",
    "-",         "-",     "mV trms",  "dB",   "dBV",     "µW(Z)",       "dBm(Z)",
    "Level/%",   "ms",    "Level/dB", "-",    "-"};

constexpr std::array<std::string_view, 6> kXUnits = {"f/Hz", "f/Hz", "f/Hz", "f/Hz", "ms", "ms"};
} // namespace

std::string_view EinheitText(int index) {
    if (index < 1 || index > static_cast<int>(kYUnits.size())) {
        return {};
    }
    return kYUnits[index - 1];
}

std::string_view XEinheitText(int slot) {
    if (slot < 1 || slot > static_cast<int>(kXUnits.size())) {
        return {};
    }
    return kXUnits[slot - 1];
}

namespace {
constexpr double kLowestDistortionDb = -200.0;
}

double percentToDb(double percent) {
    if (!(percent > 0.0)) {
        return kLowestDistortionDb;
    }
    return std::max(20.0 * std::log10(percent / 100.0), kLowestDistortionDb);
}

double dbToPercent(double db) {
    if (!(db > kLowestDistortionDb)) {
        return 0.0;
    }
    return 100.0 * std::pow(10.0, db / 20.0);
}

} // namespace z5::core
