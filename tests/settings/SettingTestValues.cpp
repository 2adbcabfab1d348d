/*
 * Helpers for the settings tests. settingId names an entry as "section / name". testValue picks a
 * value that differs from the entry's default. It first looks the entry up in a table of
 * hand-picked values, then gives "f Range" entries a frequency by name, and otherwise derives a
 * value from the default according to the entry's kind.
 */
#include "SettingTestValues.h"

#include "settings/NumberText.h"

#include <map>

namespace z5::settings::test {

std::string settingId(const SettingEntry& entry) {
    return entry.section + " / " + entry.name;
}

SettingValue testValue(const SettingEntry& entry) {
    // Built once. The keys must be spelled exactly as settingId builds them, or the entry falls
    // through to the generic rules.
    static const std::map<std::string, SettingValue> special = {
        {"xy / decades", 2},
        {"Form / Mode_Index", 7},
        {"Form / fmin", std::string("100")},
        {"Form / fmax", std::string("5000")},
        {"System / Export LspCAD Delemiter", 59},
        {"System / RE2", 2},
        {"System / Audio Driver Res", 24},
        {"System / Audio Driver type", 0},
        {"System / KORAX", 1},
        {"System / KORAX Port Active", 0},
        {"System / Cal Flag", 0},
        {"AMPLA / Auto Smooth", 6},
        {"AMPLA / Meas Mode", 1},
        // A start raises every item below the last to the last: nothing else survives.
        {"AMPLA / PO Index", 5},
        {"FFT / Window Type", 2},
        {"IS / Method", 1},
        {"THS / Sd Type", 2},
        {"Bench / Position", 2},
        {"Bench / Load", 1},
        {"Bench / Bits", 24},
        {"Bench / Sample rate", 96000},
        {"Bench / Two-port HP order", 2},
        {"Bench / Two-port LP order", 1},
    };
    if (const auto it = special.find(settingId(entry)); it != special.end()) {
        return it->second;
    }
    if (entry.section == "f Range") {
        // rfind at position 0 is a prefix test: names beginning with fmin get 30, every other name
        // gets 15000.
        return entry.name.rfind("fmin", 0) == 0 ? 30 : 15000;
    }
    switch (entry.kind) {
    case SettingKind::Integer:
        // A default of 470 gives 473.
        return asInt(entry.def) + 3;
    case SettingKind::Boolean:
        return !asBool(entry.def);
    case SettingKind::Float:
        return asDouble(entry.def) + 1.25;
    case SettingKind::String:
        return "Wert ä/" + entry.name;
    case SettingKind::Decimal:
        // The default text is brought to the user's format and parsed back. The result is
        // dereferenced unchecked, so the default must be a readable number.
        return *parseUserNumber(SetDecimalPoint(asString(entry.def), entry.decimals)) + 1.5;
    case SettingKind::DecimalText:
        return SetDecimalPoint("2.5", entry.decimals);
    }
    // Reached only for a kind outside the switch, giving an empty value.
    return {};
}

} // namespace z5::settings::test
