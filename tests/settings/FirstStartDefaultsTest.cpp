// A start with an empty settings file must give every stored value the default the settings
// description names. The expected defaults come from a fixture written by hand from that
// description, never from the table of entries under test.

#include "SettingTestValues.h"
#include "core/Instrument.h"
#include "settings/BasisProc.h"
#include "settings/NumberText.h"
#include "settings/Regis.h"
#include "settings/Registry32.h"
#include "settings/SettingsTable.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTextStream>
#include <array>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>

using namespace z5::settings;
using z5::core::Instrument;
using z5::settings::test::settingId;
using z5::settings::test::testValue;

namespace {

const QString kFixture = QStringLiteral(Z5_TEST_DATA "/first_start_defaults.txt");
const std::string kVersionMessage =
    "New software version detected. Please renew the system calibration!";

// One value of the fixture.
struct Expected {
    std::string section;
    std::string name;
    SettingKind kind = SettingKind::Integer;
    int precision = 0; // decimal numbers: significant digits when written
    int decimals = 0;  // decimal kinds: digits after the separator
    std::string def;   // as written, texts without their quotes; "-" for none
    int line = 0;

    std::string where() const {
        return section + " / " + name + " (fixture line " + std::to_string(line) + ")";
    }
};

// Section and value names compare without regard to case, as in the store.
std::string keyOf(const std::string& section, const std::string& name) {
    return QString::fromStdString(section + " / " + name).toLower().toStdString();
}

std::string keyOf(const SettingEntry& entry) {
    return keyOf(entry.section, entry.name);
}

// The kind column: "integer", "boolean", "float", "string", "decimal <precision> <decimals>"
// or "decimal <decimals>".
bool parseKind(const QString& text, Expected& e) {
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() == 1) {
        static const std::map<QString, SettingKind> plain = {
            {QStringLiteral("integer"), SettingKind::Integer},
            {QStringLiteral("boolean"), SettingKind::Boolean},
            {QStringLiteral("float"), SettingKind::Float},
            {QStringLiteral("string"), SettingKind::String}};
        const auto it = plain.find(words[0]);
        if (it == plain.end()) {
            return false;
        }
        e.kind = it->second;
        return true;
    }
    if (words.empty() || words[0] != QStringLiteral("decimal") || words.size() > 3) {
        return false;
    }
    bool ok = true;
    if (words.size() == 3) {
        e.kind = SettingKind::Decimal;
        e.precision = words[1].toInt(&ok);
        e.decimals = ok ? words[2].toInt(&ok) : 0;
    } else {
        e.kind = SettingKind::DecimalText;
        e.decimals = words[1].toInt(&ok);
    }
    return ok;
}

bool isText(SettingKind kind) {
    return kind == SettingKind::String || kind == SettingKind::Decimal ||
           kind == SettingKind::DecimalText;
}

// Every value of the fixture by its key; a malformed or repeated line is a failure.
std::map<std::string, Expected> readFixture() {
    std::map<std::string, Expected> fixture;
    QFile file(kFixture);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ADD_FAILURE() << "cannot read " << kFixture.toStdString();
        return fixture;
    }
    QTextStream stream(&file);
    for (int line = 1; !stream.atEnd(); ++line) {
        const QString text = stream.readLine();
        if (text.trimmed().isEmpty() || text.trimmed().startsWith(QLatin1Char('#'))) {
            continue;
        }
        const QStringList fields = text.split(QLatin1Char('|'));
        Expected e;
        e.line = line;
        if (fields.size() != 4 || !parseKind(fields[2].trimmed(), e)) {
            ADD_FAILURE() << "fixture line " << line << " is malformed: " << text.toStdString();
            continue;
        }
        e.section = fields[0].trimmed().toStdString();
        e.name = fields[1].trimmed().toStdString();
        QString def = fields[3].trimmed();
        if (isText(e.kind) && def != QStringLiteral("-")) {
            if (def.size() < 2 || !def.startsWith(QLatin1Char('"')) ||
                !def.endsWith(QLatin1Char('"'))) {
                ADD_FAILURE() << e.where() << ": a text default goes in double quotes";
                continue;
            }
            def = def.mid(1, def.size() - 2);
        }
        e.def = def.toStdString();
        if (!fixture.emplace(keyOf(e.section, e.name), e).second) {
            ADD_FAILURE() << e.where() << " is listed twice";
        }
    }
    return fixture;
}

// Numbers as the description writes them: a decimal point, colours in hex.
int integerOf(const Expected& e) {
    bool ok = false;
    const int value = QString::fromStdString(e.def).toInt(&ok, 0);
    EXPECT_TRUE(ok) << e.where() << ": not an integer";
    return value;
}

double numberOf(const std::string& text, const std::string& where) {
    bool ok = false;
    const double value = QLocale::c().toDouble(QString::fromStdString(text), &ok);
    EXPECT_TRUE(ok) << where << ": not a number";
    return value;
}

bool booleanOf(const Expected& e) {
    EXPECT_TRUE(e.def == "true" || e.def == "false") << e.where() << ": not a boolean";
    return e.def == "true";
}

// A value of an entry against the fixture's default; `what` names the value in failures.
void expectDefault(const Expected& e, const SettingValue& actual, const char* what) {
    switch (e.kind) {
    case SettingKind::Integer:
        EXPECT_EQ(actual, SettingValue(integerOf(e))) << e.where() << ", " << what;
        break;
    case SettingKind::Boolean:
        EXPECT_EQ(actual, SettingValue(booleanOf(e))) << e.where() << ", " << what;
        break;
    case SettingKind::String:
        EXPECT_EQ(actual, SettingValue(e.def)) << e.where() << ", " << what;
        break;
    case SettingKind::Float:
    case SettingKind::Decimal:
        // A number; the fields are single precision.
        ASSERT_TRUE(std::holds_alternative<double>(actual)) << e.where() << ", " << what;
        EXPECT_FLOAT_EQ(static_cast<float>(asDouble(actual)),
                        static_cast<float>(numberOf(e.def, e.where())))
            << e.where() << ", " << what;
        break;
    case SettingKind::DecimalText:
        // An edit's text, in the user's format.
        EXPECT_EQ(actual, SettingValue(SetDecimalPoint(e.def, e.decimals)))
            << e.where() << ", " << what;
        break;
    }
}

// The table's own default, for values whose first-start state a rule decides, so that loading
// cannot show it. The table keeps decimal defaults as texts.
void expectTableDefault(const Expected& e, const SettingEntry& entry) {
    if (e.kind == SettingKind::Decimal) {
        expectDefault(e, numberOf(asString(entry.def), settingId(entry)), "the table's default");
    } else if (e.kind == SettingKind::DecimalText) {
        expectDefault(e, SetDecimalPoint(asString(entry.def), e.decimals), "the table's default");
    } else {
        expectDefault(e, entry.def, "the table's default");
    }
}

// Values a rule after loading decides on a first start; each is checked on its own below.
const std::set<std::string> kRuled = {"system / cal flag", "system / korax port active",
                                      "system / dir measure"};

// Values kept outside the table of entries; each is checked on its own below.
const std::set<std::string> kOutsideTable = {
    " / path",    "system / lng", "system / swver", "system / dir tools", "color / c1",
    "color / c2", "color / c3",   "color / c4",     "color / c5",         "color / c6"};

// Values loaded only when the stored value qualifies (a range above its floor, a caption that
// is not empty, a button pressed when true): a first start leaves them as they were.
bool keepsItsState(const SettingEntry& entry) {
    return entry.section == "f Range" ||
           (entry.section.rfind("MODE", 0) == 0 && entry.kind == SettingKind::String) ||
           settingId(entry) == "SPL / RT60" || settingId(entry) == "SPL / BURST";
}

class FirstStartDefaultsTest : public test::SessionStoreFixture {
protected:
    const std::map<std::string, Expected> fixture = readFixture();
};

TEST_F(FirstStartDefaultsTest, FixtureAndTableNameTheSameValues) {
    ASSERT_FALSE(fixture.empty());
    std::set<std::string> inTable;
    for (const SettingEntry& entry : settingsTable()) {
        const std::string key = keyOf(entry);
        inTable.insert(key);
        const auto it = fixture.find(key);
        if (it == fixture.end()) {
            ADD_FAILURE() << settingId(entry) << " has no line in the fixture";
            continue;
        }
        const Expected& e = it->second;
        EXPECT_EQ(entry.kind, e.kind) << e.where() << ": kind";
        if (e.kind == SettingKind::Decimal) {
            EXPECT_EQ(entry.precision, e.precision) << e.where() << ": precision";
        }
        if (e.kind == SettingKind::Decimal || e.kind == SettingKind::DecimalText) {
            EXPECT_EQ(entry.decimals, e.decimals) << e.where() << ": decimals";
        }
    }
    for (const auto& [key, e] : fixture) {
        if (kOutsideTable.count(key) != 0) {
            EXPECT_EQ(inTable.count(key), 0u) << e.where() << " is stored outside the table";
        } else {
            EXPECT_EQ(inTable.count(key), 1u) << e.where() << " names no entry of the table";
        }
    }
    for (const std::string& key : kOutsideTable) {
        EXPECT_EQ(fixture.count(key), 1u) << key << " has no line in the fixture";
    }
}

TEST_F(FirstStartDefaultsTest, EmptyFileGivesEveryDefault) {
    ASSERT_FALSE(fixture.empty());
    {
        Registry32 registry(path);
        EXPECT_EQ(Get_PRGPath(registry, kThisProduct).toStdString(), fixture.at(" / path").def);
    }

    // Start from a session where every value differs from its default.
    auto in = std::make_unique<Instrument>();
    for (const SettingEntry& entry : settingsTable()) {
        entry.load(*in, testValue(entry));
    }
    load(*in);

    for (const SettingEntry& entry : settingsTable()) {
        const auto it = fixture.find(keyOf(entry));
        if (it == fixture.end()) {
            continue; // reported by FixtureAndTableNameTheSameValues
        }
        const Expected& e = it->second;
        if (kRuled.count(keyOf(entry)) != 0) {
            expectTableDefault(e, entry);
        } else if (keepsItsState(entry)) {
            expectTableDefault(e, entry);
            EXPECT_EQ(entry.save(*in), testValue(entry)) << e.where() << " stays as it was";
        } else {
            expectDefault(e, entry.save(*in), "saved");
        }
    }

    // The rules after loading.
    EXPECT_EQ(in->inidata.calflag, 253) << "a first start asks for a new calibration";
    EXPECT_TRUE(shown.empty()) << "no earlier version: no new-version message";
    EXPECT_EQ(in->vardobox.Auto, 0) << "only the serial measurement box keeps its port active";
    EXPECT_EQ(in->Pfad[1], "/home/user/Documents/z5Analyzer");
    EXPECT_EQ(in->Pfad[2], "/opt/z5/bin") << "what \"dir tools\" is written from";
    EXPECT_EQ(languages, std::vector<int>{integerOf(fixture.at("system / lng"))});
    EXPECT_EQ(in->inidata.language, integerOf(fixture.at("system / lng")));
    const std::array<std::uint32_t, 7> builtInColours = {0,        0x0000FF, 0xFF0000, 0x008000,
                                                         0x800000, 0x800080, 0x808000};
    EXPECT_EQ(in->channelColours, builtInColours) << "no \"C1\": the built-in colours stay";
}

TEST_F(FirstStartDefaultsTest, ChannelColoursBesideTheFirstTakeTheirDefault) {
    ASSERT_FALSE(fixture.empty());
    {
        Registry32 registry(path);
        registry.RegistryOpen(kProductKey, true);
        registry.RegistryWriteInteger(QStringLiteral("COLOR"), QStringLiteral("C1"), 0x123456);
    }
    auto in = std::make_unique<Instrument>();
    load(*in);
    EXPECT_EQ(in->channelColours[1], 0x123456u);
    for (int n = 2; n <= 6; ++n) {
        const Expected& e = fixture.at("color / c" + std::to_string(n));
        EXPECT_EQ(in->channelColours[n], static_cast<std::uint32_t>(integerOf(e))) << e.where();
    }
}

// A version stored by an earlier program asks for a new calibration with the message; the
// same version asks nothing.
TEST_F(FirstStartDefaultsTest, AnEarlierVersionAsksForANewCalibration) {
    for (const auto& [stored, message] : {std::pair{"1.9.0", true}, std::pair{"2.0.0", false}}) {
        SCOPED_TRACE(stored);
        shown.clear();
        {
            Registry32 registry(path);
            registry.RegistryOpen(kProductKey, true);
            registry.RegistryWriteString(QStringLiteral("System"), QStringLiteral("SWVer"),
                                         QString::fromLatin1(stored));
        }
        auto in = std::make_unique<Instrument>();
        load(*in);
        EXPECT_EQ(shown.size(), message ? 1u : 0u);
        if (message) {
            EXPECT_EQ(shown[0], kVersionMessage);
            EXPECT_EQ(in->inidata.calflag, 253);
        }
    }
}

} // namespace
