/*
 * Builds the `SettingEntry` records for each kind of setting. One private helper fills in the
 * section, name, kind, default and the load and save functions; each public builder picks the kind
 * and turns its default into a `SettingValue`. The decimal builders also set `decimals`, which
 * `loadedDefault` uses to read the default text as a number.
 */
#include "settings/SettingBuilders.h"

namespace z5::settings::entries {

namespace {

SettingEntry make(const std::string& section, const std::string& name, SettingKind kind,
                  SettingValue def, Loader load, Saver save) {
    SettingEntry entry;
    entry.section = section;
    entry.name = name;
    entry.kind = kind;
    entry.def = std::move(def);
    entry.load = std::move(load);
    entry.save = std::move(save);
    return entry;
}

} // namespace

SettingEntry integer(const std::string& s, const std::string& n, int def, Loader l, Saver w) {
    return make(s, n, SettingKind::Integer, def, std::move(l), std::move(w));
}
SettingEntry boolean(const std::string& s, const std::string& n, bool def, Loader l, Saver w) {
    return make(s, n, SettingKind::Boolean, def, std::move(l), std::move(w));
}
SettingEntry floating(const std::string& s, const std::string& n, double def, Loader l, Saver w) {
    return make(s, n, SettingKind::Float, def, std::move(l), std::move(w));
}
// `def` must not be null, since building a `std::string` from a null pointer is undefined; "" is
// the empty default.
SettingEntry text(const std::string& s, const std::string& n, const char* def, Loader l, Saver w) {
    return make(s, n, SettingKind::String, std::string(def), std::move(l), std::move(w));
}
SettingEntry decimal(const std::string& s, const std::string& n, const char* def, int precision,
                     int decimals, Loader l, Saver w) {
    // The default stays text, such as "10"; `loadedDefault` turns it into a number only when the
    // loader needs it.
    SettingEntry entry =
        make(s, n, SettingKind::Decimal, std::string(def), std::move(l), std::move(w));
    entry.precision = precision;
    entry.decimals = decimals;
    return entry;
}
SettingEntry decimalText(const std::string& s, const std::string& n, const char* def, int decimals,
                         Loader l, Saver w) {
    SettingEntry entry =
        make(s, n, SettingKind::DecimalText, std::string(def), std::move(l), std::move(w));
    entry.decimals = decimals;
    return entry;
}

} // namespace z5::settings::entries
