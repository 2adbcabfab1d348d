#pragma once

#include <string_view>

namespace z5::core {

// y-unit text of a curve, by `bEinheitIndex` 1..19; empty outside that range.
std::string_view EinheitText(int index);

// x-unit text of a data slot 1..6; empty outside that range.
std::string_view XEinheitText(int slot);

} // namespace z5::core
