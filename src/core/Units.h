#pragma once

#include <string_view>

namespace z5::core {

// y-unit text of a curve, by `bEinheitIndex` 1..19; empty outside that range.
std::string_view EinheitText(int index);

// x-unit text of a data slot 1..6; empty outside that range.
std::string_view XEinheitText(int slot);

// A distortion in percent as a level: 20 log10(percent / 100) dB, 1 % = -40 dB; 0 % and below
// (and anything under it) read -200 dB.
double percentToDb(double percent);
// The inverse; -200 dB and below read 0 %.
double dbToPercent(double db);

} // namespace z5::core
