#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace z5::core {
class Instrument;
}

namespace z5::settings {

enum class SettingKind {
    Integer,
    Boolean,
    Float,
    String,
    Decimal,     // a number stored as fixed-point text in the user's format
    DecimalText, // a text control's content, normalised by the tolerant reader
};

// What happens when a stored value cannot be read or converted.
enum class Guard {
    None,     // the default is used
    Fallback, // the entry's fallback is used
    Keep,     // the field keeps its value
};

using SettingValue = std::variant<int, bool, double, std::string>;

int asInt(const SettingValue& value);
bool asBool(const SettingValue& value);
double asDouble(const SettingValue& value);
std::string asString(const SettingValue& value);

// One persistent value: where it is stored, its kind and default, and how it reaches the
// session's fields.
struct SettingEntry {
    std::string section;
    std::string name;
    SettingKind kind = SettingKind::Integer;
    SettingValue def;      // when the value is missing (decimal kinds: the default text)
    SettingValue fallback; // with Guard::Fallback, when the stored value is unusable
    Guard guard = Guard::None;
    int precision = 8; // decimal kinds: significant digits when written
    int decimals = 2;  // decimal kinds: digits after the separator
    int block = 0;     // values of one guarded block: a failure skips the rest of the block
    bool readOnly = false;
    std::function<void(core::Instrument&, const SettingValue&)> load;
    std::function<SettingValue(const core::Instrument&)> save;

    SettingEntry guarded(SettingValue fallbackValue) &&;
    SettingEntry keepOnFailure() &&;
    SettingEntry inBlock(int id) &&;
    SettingEntry neverWritten() &&;
};

// Every value of the settings store, in load order.
const std::vector<SettingEntry>& settingsTable();

} // namespace z5::settings
