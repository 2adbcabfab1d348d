#pragma once

#include "settings/SettingsTable.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <string>

namespace z5::core {
class Instrument;
class LogSink;
} // namespace z5::core

namespace z5::settings {

class Registry32;

// What loading and saving the settings need besides the store and the session.
struct RegisContext {
    QString programVersion;   // compared with the stored "SWVer", written back
    QString executableFolder; // `Pfad`[2]
    QString documentsFolder;  // the measurement folder defaults to "z5Analyzer" in it
    // Loads the translation module of a language number, returns its handle.
    std::function<std::uintptr_t(int)> loadLanguage;
    // A plain message box.
    std::function<void(const std::string&)> showMessage;
    // Where a stored value that is out of its range is noted (none: it is replaced silently).
    core::LogSink* log = nullptr;
};

// Loads every setting into the session, in the store's order, then applies the version check
// and the steps that follow loading.
void openreg(Registry32& registry, core::Instrument& instrument, const RegisContext& context);

// Writes one setting's value as saving does (the store's type for its kind, decimals in the
// user's notation).
void writeEntry(Registry32& registry, const SettingEntry& entry, const SettingValue& value);

// Writes every setting; false when the file could not be written.
bool savereg(Registry32& registry, const core::Instrument& instrument, const RegisContext& context);

} // namespace z5::settings
