#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace z5::core {
class Instrument;
class LogSink;
} // namespace z5::core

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

// The values a numeric setting may take, both ends included.
struct SettingRange {
    double min = 0.0;
    double max = 0.0;
};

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
    // Numeric kinds: the values a stored one must lie within, or be one of, to be taken.
    std::optional<SettingRange> declaredRange;
    std::vector<int> declaredChoices;
    // Takes a value into the session; with a declared range or choices, a value outside them
    // loads the default instead.
    std::function<void(core::Instrument&, const SettingValue&)> load;
    std::function<SettingValue(const core::Instrument&)> save;

    SettingEntry guarded(SettingValue fallbackValue) &&;
    SettingEntry keepOnFailure() &&;
    SettingEntry inBlock(int id) &&;
    SettingEntry neverWritten() &&;
    SettingEntry range(double min, double max) &&;
    SettingEntry choices(std::vector<int> values) &&;

    // Whether a value lies within the declared range and is one of the declared choices;
    // always, for an entry that declares neither. Not-a-number lies within no range.
    bool accepts(const SettingValue& value) const;
    // The default as the loader takes it: decimal kinds give the number of their default text.
    SettingValue loadedDefault() const;

private:
    SettingEntry loadingOnlyAccepted() &&;
};

// Loads a value read from the store into the session. A value the entry does not accept is
// replaced by its default, and `log` (when given) notes it in one warning line:
// `<section>; "<name>" <value> is out of range; default <default> used`, the bench's values as
// the bench says it (`Bench; "Bits" 20 cannot be simulated; default 16 used`).
void loadSetting(const SettingEntry& entry, core::Instrument& instrument, const SettingValue& value,
                 core::LogSink* log);

// The log line of a value the entry does not accept.
std::string rejectionText(const SettingEntry& entry, const SettingValue& value);

// Every value of the settings store, in load order.
const std::vector<SettingEntry>& settingsTable();

} // namespace z5::settings
