#pragma once

#include "settings/SettingsTable.h"

#include <string>

namespace z5::settings::test {

// "section / name" of an entry, as failure messages show it.
std::string settingId(const SettingEntry& entry);

// A value of the entry's kind that differs from its default and survives the entry's load
// corrections, so that a session loaded with it tells a loaded default from an untouched field.
SettingValue testValue(const SettingEntry& entry);

} // namespace z5::settings::test
