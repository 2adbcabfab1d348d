/*
 * Loads the session from the settings store and saves it back, entry by entry, as settingsTable()
 * lists them. readEntry reads each entry with the store's typed reads and turns it into a
 * SettingValue for loadSetting. A value that cannot be used falls back according to the entry's
 * guard, or fails its whole block. openreg opens the store with the base key set, then reads
 * language, table, colours and version before adjusting paths, frequency displays and derived
 * fields. savereg writes the same table plus language, version, tools folder and colours, and
 * reports whether the file was written.
 */
#include "settings/Regis.h"

#include "core/Instrument.h"
#include "core/NumberFormat.h"
#include "core/QtText.h"
#include "settings/BasisProc.h"
#include "settings/NumberText.h"
#include "settings/Registry32.h"
#include "settings/SettingsTable.h"

#include <QDir>

namespace z5::settings {

namespace {

constexpr int kVersionMessage = 600;
constexpr std::uint8_t kCalflagNewVersion = 253;
constexpr std::uint32_t kChannelColourDefault = 0x00FFFF;

// The stored value of an entry as the session takes it; nothing when the entry's guard says
// the field keeps its value or a block failed.
enum class Outcome { Value, Failed };

struct Loaded {
    Outcome outcome = Outcome::Value;
    SettingValue value;
};

// Used when the stored value has the wrong kind or is unreadable text. Guard::Fallback loads the
// entry's fallback, and an unguarded entry outside any block (block 0) loads its default; every
// other case fails.
Loaded failed(const SettingEntry& entry) {
    if (entry.guard == Guard::Fallback) {
        return {Outcome::Value, entry.fallback};
    }
    if (entry.guard == Guard::None && entry.block == 0) {
        return {Outcome::Value, entry.def};
    }
    return {Outcome::Failed, {}};
}

// A missing value loads the default, so a fresh file yields every default; strings become
// std::string before they are stored in a SettingValue.
template <typename T> Loaded fromStored(const SettingEntry& entry, const Stored<T>& stored) {
    switch (stored.status) {
    case ReadStatus::Missing:
        return {Outcome::Value, entry.def};
    case ReadStatus::WrongKind:
        return failed(entry);
    case ReadStatus::Present:
        break;
    }
    if constexpr (std::is_same_v<T, QString>) {
        return {Outcome::Value, stored.value.toStdString()};
    } else {
        return {Outcome::Value, stored.value};
    }
}

Loaded readEntry(Registry32& registry, const SettingEntry& entry) {
    const QString section = qs(entry.section);
    const QString name = qs(entry.name);
    switch (entry.kind) {
    case SettingKind::Integer:
        return fromStored(entry, registry.readInteger(section, name));
    case SettingKind::Boolean:
        return fromStored(entry, registry.readBool(section, name));
    case SettingKind::Float:
        return fromStored(entry, registry.readFloat(section, name));
    case SettingKind::String:
        return fromStored(entry, registry.readString(section, name));
    case SettingKind::Decimal:
    case SettingKind::DecimalText:
        break;
    }
    // Decimal texts go through the tolerant reader, so files move between locales.
    const auto stored = registry.readString(section, name);
    if (stored.status == ReadStatus::WrongKind) {
        return failed(entry);
    }
    // A missing decimal text uses the default rendered as a string, so it is normalised the same
    // way as stored text.
    const std::string text = stored.present() ? stored.value.toStdString() : asString(entry.def);
    const std::string normalised = SetDecimalPoint(text, entry.decimals);
    // A DecimalText entry keeps the normalised text itself, including "ERROR" unless its guard is
    // Fallback; only a Decimal entry is parsed to a number.
    if (entry.kind == SettingKind::DecimalText) {
        if (normalised == "ERROR" && entry.guard == Guard::Fallback) {
            return {Outcome::Value, entry.fallback};
        }
        return {Outcome::Value, normalised};
    }
    if (const auto number = parseUserNumber(normalised)) {
        return {Outcome::Value, *number};
    }
    return failed(entry);
}

// failedBlock holds only the latest failed block. Later entries of that block are skipped, and
// entries loaded before the failure stay loaded. A failure in another block ends the skipping of
// the first. Block 0 is never skipped.
void loadTable(Registry32& registry, core::Instrument& instrument, core::LogSink* log) {
    int failedBlock = 0;
    for (const SettingEntry& entry : settingsTable()) {
        if (entry.block != 0 && entry.block == failedBlock) {
            continue;
        }
        const Loaded loaded = readEntry(registry, entry);
        if (loaded.outcome == Outcome::Failed) {
            failedBlock = entry.block;
            continue;
        }
        loadSetting(entry, instrument, loaded.value, log);
    }
}

void loadChannelColours(Registry32& registry, core::Instrument& instrument) {
    const QString section = QStringLiteral("COLOR");
    // Only C1 is checked; once it exists, each of C1 to C6 is read, and a missing one gets
    // kChannelColourDefault.
    if (!registry.RegistryReadValueExists(section, QStringLiteral("C1"))) {
        return; // the built-in colours stay
    }
    for (int n = 1; n <= 6; ++n) {
        instrument.channelColours[n] = static_cast<std::uint32_t>(registry.RegistryReadInteger(
            section, QStringLiteral("C%1").arg(n), static_cast<int>(kChannelColourDefault)));
    }
}

// The stored version is empty when SWVer is missing or not text, so any start with another or no
// stored version sets calflag to kCalflagNewVersion.
void checkVersion(Registry32& registry, core::Instrument& instrument, const RegisContext& context) {
    const QString stored =
        registry.RegistryReadString(QStringLiteral("System"), QStringLiteral("SWVer"), QString());
    if (stored == context.programVersion) {
        return;
    }
    instrument.inidata.calflag = kCalflagNewVersion;
    // A first start has no earlier version to speak of: it is uncalibrated all the same.
    if (context.showMessage && !stored.isEmpty()) {
        context.showMessage(instrument.texts.translate(
            "New software version detected. Please renew the system calibration!",
            kVersionMessage));
    }
}

// The frequency displays must hold a usable range.
void checkFrequencyDisplays(core::PanelState& panel) {
    // Both displays must read as integers with lower below upper, else both are reset: "20000" and
    // "20" give lower >= upper and become "20" and "20000".
    bool lowerOk = false;
    bool upperOk = false;
    const int lower = qs(panel.fmin).toInt(&lowerOk);
    const int upper = qs(panel.fmax).toInt(&upperOk);
    if (!lowerOk || !upperOk || lower >= upper) {
        panel.fmin = "20";
        panel.fmax = "20000";
    }
}

// Runs after the store is closed and overwrites loaded values: w_SymmetrieSchwelle is fixed at 300
// and KALDATA[4] copies KALDATA[1].
void afterLoading(core::Instrument& instrument) {
    core::tinidata& ini = instrument.inidata;
    ini.w_SymmetrieSchwelle = 300;
    ini.KALDATA[4] = ini.KALDATA[1];
    if (instrument.vardobox.BoxType != 3) {
        instrument.vardobox.Auto = 0;
    }
    instrument.panel.sb2phase = ini.phie_sb2;
    instrument.panel.amplamik = ini.Ampla.boMikKorrekturein;
}

} // namespace

// Decimal values are stored as text in the user's notation, with the entry's precision and
// decimals, and readEntry reads them back through SetDecimalPoint. DecimalText already holds text.
void writeEntry(Registry32& registry, const SettingEntry& entry, const SettingValue& value) {
    const QString section = qs(entry.section);
    const QString name = qs(entry.name);
    switch (entry.kind) {
    case SettingKind::Integer:
        registry.RegistryWriteInteger(section, name, asInt(value));
        break;
    case SettingKind::Boolean:
        registry.RegistryWriteBool(section, name, asBool(value));
        break;
    case SettingKind::Float:
        registry.RegistryWriteFloat(section, name, asDouble(value));
        break;
    case SettingKind::String:
    case SettingKind::DecimalText:
        registry.RegistryWriteString(section, name, qs(asString(value)));
        break;
    case SettingKind::Decimal:
        registry.RegistryWriteString(section, name,
                                     qs(floatToStrF(asDouble(value), entry.precision,
                                                    entry.decimals, core::userDecimalSeparator())));
        break;
    }
}

void openreg(Registry32& registry, core::Instrument& instrument, const RegisContext& context) {
    Check_Suite(registry, kThisProduct);
    // makeBase sets the base key; without it every read of Registry32 finds nothing and loading
    // would yield defaults only.
    registry.RegistryOpen(registry.RegistryKey(), true);

    instrument.inidata.language = static_cast<std::uint16_t>(
        registry.RegistryReadInteger(QStringLiteral("system"), QStringLiteral("lng"), 0));
    if (context.loadLanguage) {
        context.loadLanguage(instrument.inidata.language);
    }

    // checkVersion comes after loadTable, so the calflag it sets is not overwritten by loaded
    // values.
    loadTable(registry, instrument, context.log);
    loadChannelColours(registry, instrument);
    checkVersion(registry, instrument, context);

    // The measurement folder keeps a loaded value and is only defaulted when empty; the program
    // folder is always the current one.
    if (instrument.Pfad[1].empty()) {
        instrument.Pfad[1] =
            QDir(context.documentsFolder).filePath(QStringLiteral("z5Analyzer")).toStdString();
    }
    instrument.Pfad[2] = context.executableFolder.toStdString();
    checkFrequencyDisplays(instrument.panel);
    registry.RegistryClose();
    afterLoading(instrument);
}

bool savereg(Registry32& registry, const core::Instrument& instrument,
             const RegisContext& context) {
    Check_Suite(registry, kThisProduct);
    registry.RegistryOpen(registry.RegistryKey(), true);

    registry.RegistryWriteInteger(QStringLiteral("system"), QStringLiteral("lng"),
                                  instrument.inidata.language);
    registry.RegistryWriteString(QStringLiteral("System"), QStringLiteral("SWVer"),
                                 context.programVersion);
    for (const SettingEntry& entry : settingsTable()) {
        if (!entry.readOnly) {
            writeEntry(registry, entry, entry.save(instrument));
        }
    }
    // Always the folder of the running program, whatever was loaded.
    registry.RegistryWriteString(QStringLiteral("System"), QStringLiteral("dir tools"),
                                 context.executableFolder);
    for (int n = 1; n <= 6; ++n) {
        registry.RegistryWriteInteger(QStringLiteral("COLOR"), QStringLiteral("C%1").arg(n),
                                      static_cast<int>(instrument.channelColours[n]));
    }
    registry.RegistryClose();
    // RegistryClose writes nothing; sync writes the file, and its status becomes the result.
    return registry.sync();
}

} // namespace z5::settings
