// Declared ranges and choices of the settings: a stored value within them is taken, one outside
// loads the default and is logged, a value of the wrong kind stays with its guard, and every
// value the program writes lies within them.

#include "SettingTestValues.h"
#include "core/Instrument.h"
#include "settings/NumberText.h"
#include "settings/Regis.h"
#include "settings/Registry32.h"
#include "settings/SettingsTable.h"
#include "support/FakeUi.h"

#include <QFile>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace z5::settings;
using z5::core::Instrument;
using z5::core::MsgDlgType;
using z5::settings::test::settingId;
using z5::settings::test::testValue;

namespace {

const SettingEntry* entryNamed(const std::string& section, const std::string& name) {
    for (const SettingEntry& entry : settingsTable()) {
        if (entry.section == section && entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

bool declares(const SettingEntry& entry) {
    return entry.declaredRange.has_value() || !entry.declaredChoices.empty();
}

// Numbers compare as the single-precision fields hold them.
void expectSameNumber(const SettingValue& expected, const SettingValue& actual) {
    if (std::holds_alternative<double>(expected)) {
        EXPECT_FLOAT_EQ(static_cast<float>(asDouble(actual)),
                        static_cast<float>(asDouble(expected)));
    } else {
        EXPECT_EQ(actual, expected);
    }
}

// Writes a value the way the program stores the entry's kind.
class SettingRangesTest : public test::SessionStoreFixture {
protected:
    // Loads `in` from a file that holds nothing but what `write` stores.
    void loadAfter(Instrument& in, const std::function<void(Registry32&)>& write) {
        QFile::remove(path);
        {
            Registry32 registry(path);
            registry.RegistryOpen(kProductKey, true);
            write(registry);
        }
        load(in);
    }
};

struct RangeCase {
    const char* section;
    const char* name;
    SettingValue stored; // as the store hands it to the entry
    SettingValue loaded; // what the session holds after loading
    const char* logged;  // empty: taken as stored
};

const RangeCase kRangeCases[] = {
    {"xy", "decades", 1, 1, ""},
    {"xy", "decades", 4, 4, ""},
    {"xy", "decades", 0, 3, "xy; \"decades\" 0 is out of range; default 3 used"},
    {"xy", "decades", 5, 3, "xy; \"decades\" 5 is out of range; default 3 used"},
    {"AMPLE", "Level", -60, -60, ""},
    {"AMPLE", "Level", 0, 0, ""},
    {"AMPLE", "Level", -61, -40, "AMPLE; \"Level\" -61 is out of range; default -40 used"},
    {"AMPLE", "Level", 1, -40, "AMPLE; \"Level\" 1 is out of range; default -40 used"},
    {"System", "Rv", 1, 1, ""},
    {"System", "Rv", 0, 470, "System; \"Rv\" 0 is out of range; default 470 used"},
    {"System", "Rv", 65536, 470, "System; \"Rv\" 65536 is out of range; default 470 used"},
    {"System", "Rtest", 0.5, 0.5, ""},
    {"System", "Rtest", 0.0, 10.0, "System; \"Rtest\" 0 is out of range; default 10 used"},
    {"System", "Rtest", -2.5, 10.0, "System; \"Rtest\" -2.5 is out of range; default 10 used"},
    // The mode of the last run: the RLC mode is one, and a start begins in mode 1 after it.
    {"Form", "Mode_Index", 12, 1, ""},
    {"Form", "Mode_Index", 13, 1, "Form; \"Mode_Index\" 13 is out of range; default 1 used"},
    // Any item of the points-per-octave choice; a start begins at the last.
    {"AMPLA", "PO Index", 0, 5, ""},
    {"AMPLA", "PO Index", 6, 5, "AMPLA; \"PO Index\" 6 is out of range; default 5 used"},
    {"Bench", "Sample rate", 96000, 96000, ""},
    {"Bench", "Sample rate", 22050, 48000,
     "Bench; \"Sample rate\" 22050 cannot be simulated; default 48000 used"},
    {"Bench", "Position", 2, 2, ""},
    {"Bench", "Position", 3, 0, "Bench; \"Position\" 3 cannot be simulated; default 0 used"},
    {"Bench", "Load", -1, 1, "Bench; \"Load\" -1 cannot be simulated; default 1 used"},
    {"Bench", "Two-port HP order", 3, 0,
     "Bench; \"Two-port HP order\" 3 cannot be simulated; default 0 used"},
    {"Bench", "Noise floor", -250.0, -200.0,
     "Bench; \"Noise floor\" -250 cannot be simulated; default -200 used"},
    {"Bench", "Noise floor", 0.0, 0.0, ""},
};

TEST_F(SettingRangesTest, AStoredValueOutsideItsDeclarationLoadsTheDefaultWithOneLogLine) {
    for (const RangeCase& c : kRangeCases) {
        const SettingEntry* entry = entryNamed(c.section, c.name);
        ASSERT_NE(entry, nullptr) << c.section << " / " << c.name;
        SCOPED_TRACE(settingId(*entry) + " = " + std::to_string(asDouble(c.stored)));

        Instrument direct;
        z5::test::RecordingLog log;
        loadSetting(*entry, direct, c.stored, &log);
        expectSameNumber(c.loaded, entry->save(direct));
        std::vector<std::pair<MsgDlgType, std::string>> expected;
        if (*c.logged != '\0') {
            expected.emplace_back(MsgDlgType::Warning, c.logged);
        }
        EXPECT_EQ(log.entries, expected);

        // The program's load from its file replaces the value the same way.
        auto fromFile = std::make_unique<Instrument>();
        loadAfter(*fromFile, [&](Registry32& registry) { writeEntry(registry, *entry, c.stored); });
        expectSameNumber(c.loaded, entry->save(*fromFile));
    }
}

TEST_F(SettingRangesTest, NotANumberLiesWithinNoRange) {
    const SettingEntry* entry = entryNamed("Bench", "Noise floor");
    ASSERT_NE(entry, nullptr);
    Instrument in;
    z5::test::RecordingLog log;
    loadSetting(*entry, in, std::numeric_limits<double>::quiet_NaN(), &log);
    EXPECT_EQ(in.benchSetup.converter.noiseFloorDbfs, -200.0);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].second,
              "Bench; \"Noise floor\" nan cannot be simulated; default -200 used");
}

// A value of the wrong kind is no number to check: the entry's guard decides as before.
TEST_F(SettingRangesTest, AValueOfTheWrongKindStaysWithItsGuard) {
    struct GuardCase {
        const char* section;
        const char* name;
        SettingValue loaded;
    };
    const GuardCase cases[] = {
        {"AMPLE", "Level", -30},   // the fallback, not the default -40
        {"System", "Latenz", 50},  // unguarded: the default
        {"System", "Rtest", 10.0}, // a decimal stored as an integer: the fallback
        {"AMPLE", "Mode", 4},      // keeps the session's value
    };
    for (const GuardCase& c : cases) {
        const SettingEntry* entry = entryNamed(c.section, c.name);
        ASSERT_NE(entry, nullptr) << c.section << " / " << c.name;
        SCOPED_TRACE(settingId(*entry));
        ASSERT_TRUE(declares(*entry));
        const QString section = QString::fromStdString(entry->section);
        const QString name = QString::fromStdString(entry->name);
        Instrument in;
        in.panel.cbAmpleEinheit = 4;
        loadAfter(in, [&](Registry32& registry) {
            if (entry->kind == SettingKind::Decimal) {
                registry.RegistryWriteInteger(section, name, 5);
            } else {
                registry.RegistryWriteString(section, name, QStringLiteral("x"));
            }
        });
        expectSameNumber(c.loaded, entry->save(in));
    }
}

// Whatever the program writes must load again as written: the defaults, the fallbacks and a
// first start's values lie within every declaration, and so do the values the store tests use.
TEST_F(SettingRangesTest, EveryDeclarationHoldsTheValuesTheProgramWrites) {
    Instrument firstStart;
    load(firstStart);
    for (const SettingEntry& entry : settingsTable()) {
        if (!declares(entry)) {
            continue;
        }
        SCOPED_TRACE(settingId(entry));
        EXPECT_TRUE(entry.kind == SettingKind::Integer || entry.kind == SettingKind::Float ||
                    entry.kind == SettingKind::Decimal)
            << "only numbers have a range";
        if (entry.declaredRange) {
            EXPECT_LE(entry.declaredRange->min, entry.declaredRange->max);
        }
        EXPECT_TRUE(entry.accepts(entry.loadedDefault()));
        if (entry.guard == Guard::Fallback) {
            EXPECT_TRUE(entry.accepts(entry.fallback));
        }
        EXPECT_TRUE(entry.accepts(entry.save(firstStart)));
        EXPECT_TRUE(entry.accepts(testValue(entry)));
    }
}

} // namespace
