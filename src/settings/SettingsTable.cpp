/*
 * Converts the `SettingValue` variant to plain types, holds the chained modifiers that shape each
 * `SettingEntry`, checks stored values against declared ranges or choices, and builds the single
 * table of all entries. `range` and `choices` wrap the entry's loader so that a rejected value
 * loads the default instead. `loadSetting` only adds a log warning before it calls that loader.
 * The table is built on the first call of `settingsTable`, section by section, and that order is
 * the load order.
 */
#include "settings/SettingsTable.h"

#include "audio/device/bench/BenchSetupCheck.h"
#include "core/Instrument.h"
#include "core/LogSink.h"
#include "settings/NumberText.h"
#include "settings/SettingSections.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <type_traits>

namespace z5::settings {

using core::Instrument;

int asInt(const SettingValue& value) {
    return std::visit(
        [](const auto& v) -> int {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                // Text reads as 0, so `asBool` of text is false and a range check treats text as
                // 0.
                return 0;
            } else if constexpr (std::is_same_v<T, double>) {
                // In the default rounding mode, 2.5 gives 2 and 3.5 gives 4.
                return static_cast<int>(std::nearbyint(v)); // ties to even
            } else {
                return static_cast<int>(v);
            }
        },
        value);
}

bool asBool(const SettingValue& value) {
    return asInt(value) != 0;
}

double asDouble(const SettingValue& value) {
    return std::visit(
        [](const auto& v) -> double {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return 0.0;
            } else {
                return static_cast<double>(v);
            }
        },
        value);
}

std::string asString(const SettingValue& value) {
    const auto* text = std::get_if<std::string>(&value);
    return text != nullptr ? *text : std::string();
}

// These modifiers act on a temporary and return it, so they chain onto a builder:
// `integer(...).guarded(470).range(1, 65535)`.
SettingEntry SettingEntry::guarded(SettingValue fallbackValue) && {
    guard = Guard::Fallback;
    fallback = std::move(fallbackValue);
    return std::move(*this);
}

SettingEntry SettingEntry::keepOnFailure() && {
    guard = Guard::Keep;
    return std::move(*this);
}

SettingEntry SettingEntry::inBlock(int id) && {
    block = id;
    return std::move(*this);
}

SettingEntry SettingEntry::neverWritten() && {
    readOnly = true;
    return std::move(*this);
}

SettingEntry SettingEntry::range(double min, double max) && {
    declaredRange = SettingRange{min, max};
    // The loader is wrapped at this call, so the snapshot sees only the fields set so far; a `def`
    // changed later is not used for rejected values.
    return std::move(*this).loadingOnlyAccepted();
}

SettingEntry SettingEntry::choices(std::vector<int> values) && {
    declaredChoices = std::move(values);
    return std::move(*this).loadingOnlyAccepted();
}

SettingEntry SettingEntry::loadingOnlyAccepted() && {
    // The loader as declared so far, with the declaration that decides what it may take.
    auto declared = std::make_shared<const SettingEntry>(*this);
    // The wrapper calls the snapshot's loader, which is the one from before wrapping, so it never
    // calls itself. The `shared_ptr` keeps the snapshot alive in every copy of the entry.
    load = [declared](Instrument& in, const SettingValue& value) {
        // "v Air" has range 200..500 and default 343, so a stored 600 loads as 343.
        declared->load(in, declared->accepts(value) ? value : declared->loadedDefault());
    };
    return std::move(*this);
}

bool SettingEntry::accepts(const SettingValue& value) const {
    const double number = asDouble(value);
    // The test is a negated in-range check, so NaN, which fails every comparison, is rejected.
    if (declaredRange && !(number >= declaredRange->min && number <= declaredRange->max)) {
        return false;
    }
    // Ints are compared as doubles: 1.5 matches no choice, and text, read as 0, matches a choice
    // of 0.
    return declaredChoices.empty() || std::find(declaredChoices.begin(), declaredChoices.end(),
                                                number) != declaredChoices.end();
}

SettingValue SettingEntry::loadedDefault() const {
    if (kind == SettingKind::Decimal) {
        // The default text goes through `SetDecimalPoint` with the entry's `decimals`, then
        // `parseUserNumber`; text that does not parse gives 0.0.
        return parseUserNumber(SetDecimalPoint(asString(def), decimals)).value_or(0.0);
    }
    return def;
}

namespace {

// Shortest text that reads back as the same number, "nan" and "inf" as such.
std::string numberText(double value) {
    std::array<char, 32> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    // Without a format, `to_chars` writes the shortest text that reads back as the same value; if
    // it fails, "?" is used.
    return error == std::errc() ? std::string(buffer.data(), end) : std::string("?");
}

} // namespace

std::string rejectionText(const SettingEntry& entry, const SettingValue& value) {
    const double stored = asDouble(value);
    const double replacement = asDouble(entry.loadedDefault());
    if (entry.section == entries::kBenchSection) {
        return entry.section + "; " + audio::bench::describe({entry.name, stored, replacement});
    }
    // For example: `System; "v Air" 600 is out of range; default 343 used`.
    return entry.section + "; \"" + entry.name + "\" " + numberText(stored) +
           " is out of range; default " + numberText(replacement) + " used";
}

void loadSetting(const SettingEntry& entry, Instrument& instrument, const SettingValue& value,
                 core::LogSink* log) {
    // `accepts` is checked here only to log. The value is passed on unchanged, because the wrapped
    // loader does the replacement itself.
    if (log != nullptr && !entry.accepts(value)) {
        log->InsertLogEntry(core::MsgDlgType::Warning, rejectionText(entry, value));
    }
    entry.load(instrument, value);
}

namespace {

std::vector<SettingEntry> buildTable() {
    using namespace entries;
    std::vector<SettingEntry> table;
    addSystem(table);
    addXy(table);
    addMic(table);
    addForm(table);
    addFrequencyRanges(table);
    addSignalModes(table);
    addAmpla(table);
    addAmple(table);
    addPhase(table);
    addImpedance(table);
    addThd(table);
    addImpulse(table);
    addFft(table);
    addThieleSmall(table);
    addSpl(table);
    addBench(table);
    return table;
}

} // namespace

const std::vector<SettingEntry>& settingsTable() {
    // The function-local static is built once, on the first call, and later calls return the same
    // vector.
    static const std::vector<SettingEntry> table = buildTable();
    return table;
}

} // namespace z5::settings
