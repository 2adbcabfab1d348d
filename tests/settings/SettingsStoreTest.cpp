/*
 * Checks that instrument settings survive a save and a load through a Registry32 file at path, and
 * that loading repairs values that are out of range, of the wrong kind or unreadable. save writes
 * a whole Instrument through savereg. store opens kProductKey and lets a callback write raw
 * values, as another version or a hand edit would. loadedAfter runs store and then loads into a
 * fresh Instrument, so most tests write a few raw keys first and then read the resulting fields.
 * Tests that run several cases remove the file between them, so each load sees only what that case
 * wrote.
 */
#include "SettingTestValues.h"
#include "core/Instrument.h"
#include "core/NumberFormat.h"
#include "settings/NumberText.h"
#include "settings/Regis.h"
#include "settings/Registry32.h"
#include "settings/SettingsTable.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <set>

using namespace z5::settings;
using z5::core::Instrument;
using z5::settings::test::testValue;

namespace {

std::string id(const SettingEntry& entry) {
    return test::settingId(entry);
}

// Entries whose value another entry or a rule after loading also decides; tested one by one.
bool coupled(const SettingEntry& entry) {
    // Built once on the first call; the ids are compared in the "Section / Name" form that id
    // returns for these entries.
    static const std::set<std::string> names = {
        "System / KORAX Port Active", "AMPLA / Mic corection", "PHIE / 2", "PHIA / Min Value"};
    return names.count(id(entry)) != 0;
}

// Compares a value saved from the written instrument with the one saved from the reloaded
// instrument, and names the entry in any failure message.
void expectSameValue(const SettingEntry& entry, const SettingValue& expected,
                     const SettingValue& actual) {
    // Decimal entries are compared like Float ones: both go through asDouble and then float, so a
    // double that went through a single-precision field still compares equal within
    // EXPECT_FLOAT_EQ's few-ULP tolerance.
    if (entry.kind == SettingKind::Float || entry.kind == SettingKind::Decimal) {
        // The fields are single precision.
        EXPECT_FLOAT_EQ(static_cast<float>(asDouble(actual)),
                        static_cast<float>(asDouble(expected)))
            << id(entry);
    } else {
        EXPECT_EQ(actual, expected) << id(entry);
    }
}

class SettingsStoreTest : public test::SessionStoreFixture {
protected:
    // Inside a void helper, ASSERT_TRUE on failure returns only from this helper; the calling test
    // goes on and fails later on its own checks.
    void save(const Instrument& in) {
        Registry32 registry(path);
        ASSERT_TRUE(savereg(registry, in, context()));
    }
    // Writes values straight into the store, as another version or a hand edit would.
    template <typename Write> void store(Write write) {
        Registry32 registry(path);
        // Writes go under the same product key that the save and read-back code in this file
        // opens.
        registry.RegistryOpen(kProductKey, true);
        write(registry);
    }
    // Takes a std::function so that capturing lambdas, such as those in the bench-reflection and
    // measurement-box tests, can be passed as well as plain ones.
    std::unique_ptr<Instrument> loadedAfter(const std::function<void(Registry32&)>& write) {
        store(write);
        auto in = std::make_unique<Instrument>();
        load(*in);
        return in;
    }
};

TEST_F(SettingsStoreTest, BuiltInRangesCaptionsAndColoursStayOnAFirstStart) {
    // Nothing has been stored yet, so every value checked here comes from the built-in tables.
    Instrument in;
    load(in);
    EXPECT_EQ(in.modeLimits.ModeFmin(7), 50);
    EXPECT_EQ(in.modeLimits.ModeFmin(3), 20);
    EXPECT_EQ(in.modeLimits.ModeFmax(11), 20000);
    EXPECT_EQ(in.yCaptions[6], "Level/Digit");
    EXPECT_EQ(in.xCaptions[5], "ms");
    EXPECT_EQ(in.channelColours[1], 0x0000FFu);
    EXPECT_EQ(in.channelColours[6], 0x808000u);
}

TEST_F(SettingsStoreTest, EveryValueSurvivesSavingAndLoadingWithItsKind) {
    auto written = std::make_unique<Instrument>();
    // Each writable entry that no other entry or rule decides gets its test value through the
    // entry's own load function. Otherwise the comparison after loading would show the coupling,
    // not the round trip.
    for (const SettingEntry& entry : settingsTable()) {
        if (!entry.readOnly && !coupled(entry)) {
            entry.load(*written, testValue(entry));
        }
    }
    // The colour is set outside the table loop and checked again after loading.
    written->channelColours[3] = 0x123456;
    save(*written);

    {
        Registry32 registry(path);
        registry.RegistryOpen(kProductKey, true);
        // A read-only entry must be absent from the file. Any other entry must be stored with the
        // kind its SettingKind maps to: Integer, Boolean and Float keep their kind, and every
        // other kind, Decimal included, is stored as a string.
        for (const SettingEntry& entry : settingsTable()) {
            const auto kind = registry.storedKind(QString::fromStdString(entry.section),
                                                  QString::fromStdString(entry.name));
            if (entry.readOnly) {
                EXPECT_FALSE(kind.has_value()) << id(entry) << " is never written";
                continue;
            }
            ASSERT_TRUE(kind.has_value()) << id(entry);
            const ValueKind expected = entry.kind == SettingKind::Integer   ? ValueKind::Integer
                                       : entry.kind == SettingKind::Boolean ? ValueKind::Boolean
                                       : entry.kind == SettingKind::Float   ? ValueKind::Float
                                                                            : ValueKind::String;
            EXPECT_EQ(*kind, expected) << id(entry);
        }
        // These two System values are expected with fixed contents, whatever the loop set.
        EXPECT_EQ(
            registry.RegistryReadString(QStringLiteral("System"), QStringLiteral("dir tools"), {}),
            QStringLiteral("/opt/z5/bin"));
        EXPECT_EQ(
            registry.RegistryReadString(QStringLiteral("System"), QStringLiteral("SWVer"), {}),
            QStringLiteral("2.0.0"));
    }

    auto read = std::make_unique<Instrument>();
    load(*read);
    for (const SettingEntry& entry : settingsTable()) {
        // The Cal Flag entry is left out of the per-entry comparison and checked directly on
        // inidata.calflag below.
        if (!entry.readOnly && !coupled(entry) && id(entry) != "System / Cal Flag") {
            expectSameValue(entry, entry.save(*written), entry.save(*read));
        }
    }
    EXPECT_EQ(read->channelColours[3], 0x123456u);
    // shown must still be empty after loading a file written by the same code.
    EXPECT_TRUE(shown.empty()) << "the stored version matches";
    EXPECT_EQ(read->inidata.calflag, written->inidata.calflag);
}

TEST_F(SettingsStoreTest, RangeCorrections) {
    // Every stored value is outside what load accepts. The expectations show what takes its place:
    // decades 7 becomes 3, Mode_Index 12 becomes 1, Rv 0 becomes 470, Shot Length 0 becomes 1,
    // Ulsp % "0" becomes 1.07, PO Index 2 gives trAmplaPo 5, and Duration_ms 1000 becomes 2000. An
    // empty skin gets a default image name, and fmin 20000 with fmax 20 come back swapped.
    auto in = loadedAfter([](Registry32& r) {
        r.RegistryWriteInteger(QStringLiteral("xy"), QStringLiteral("decades"), 7);
        r.RegistryWriteInteger(QStringLiteral("Form"), QStringLiteral("Mode_Index"), 12);
        r.RegistryWriteInteger(QStringLiteral("System"), QStringLiteral("Rv"), 0);
        r.RegistryWriteInteger(QStringLiteral("System"), QStringLiteral("Shot Length"), 0);
        r.RegistryWriteString(QStringLiteral("AMPLA"), QStringLiteral("Ulsp %"),
                              QStringLiteral("0"));
        r.RegistryWriteInteger(QStringLiteral("AMPLA"), QStringLiteral("PO Index"), 2);
        r.RegistryWriteInteger(QStringLiteral("AMPLA"), QStringLiteral("Duration_ms"), 1000);
        r.RegistryWriteString(QStringLiteral("System"), QStringLiteral("skin"), QString());
        r.RegistryWriteString(QStringLiteral("Form"), QStringLiteral("fmin"),
                              QStringLiteral("20000"));
        r.RegistryWriteString(QStringLiteral("Form"), QStringLiteral("fmax"), QStringLiteral("20"));
    });
    EXPECT_EQ(in->inidata.setupdata.xy_xAchseLogDekaden, 3);
    EXPECT_EQ(in->inidata.modeindex, 1);
    EXPECT_EQ(in->inidata.Rv, 470);
    EXPECT_EQ(in->inidata.ShotLength, 1);
    EXPECT_FLOAT_EQ(in->inidata.Ampla.siUlspkorrProzent, 1.07f);
    EXPECT_EQ(in->panel.trAmplaPo, 5);
    EXPECT_EQ(in->inidata.Ampla.dauer_ms, 2000u);
    EXPECT_EQ(in->inidata.vardohintergrundlogo, "mensoDES.jpg");
    EXPECT_EQ(in->panel.fmin, "20");
    EXPECT_EQ(in->panel.fmax, "20000");
}

// The bench's reflection under its own two keys: a first start has none (0 m) at -6 dB, a
// stored one loads, and a save writes it back under the same names.
TEST_F(SettingsStoreTest, BenchReflectionTravelsUnderItsTwoKeys) {
    const QString bench = QStringLiteral("Bench");
    const QString pathKey = QStringLiteral("Reflection path m");
    const QString levelKey = QStringLiteral("Reflection level dB");
    auto fresh = std::make_unique<Instrument>();
    load(*fresh);
    EXPECT_EQ(fresh->benchSetup.microphone.reflectionPathMetres, 0.0);
    EXPECT_EQ(fresh->benchSetup.microphone.reflectionLevelDb, -6.0);

    auto in = loadedAfter([&](Registry32& r) {
        // 1.25 and -12.5 are exact in binary, so EXPECT_EQ on doubles can be used without a
        // tolerance.
        r.RegistryWriteFloat(bench, pathKey, 1.25);
        r.RegistryWriteFloat(bench, levelKey, -12.5);
    });
    EXPECT_EQ(in->benchSetup.microphone.reflectionPathMetres, 1.25);
    EXPECT_EQ(in->benchSetup.microphone.reflectionLevelDb, -12.5);

    in->benchSetup.microphone.reflectionPathMetres = 42.5;
    in->benchSetup.microphone.reflectionLevelDb = -0.5;
    // A new Registry32 reads the file after the save. Its defaults, -1.0 and 1.0, differ from the
    // expected values, so a key that is missing would fail the check.
    save(*in);
    Registry32 registry(path);
    registry.RegistryOpen(kProductKey, true);
    EXPECT_EQ(registry.RegistryReadFloat(bench, pathKey, -1.0), 42.5);
    EXPECT_EQ(registry.RegistryReadFloat(bench, levelKey, 1.0), -0.5);
}

TEST_F(SettingsStoreTest, FrequencyRangeGuards) {
    // The digit at the end of each key is the mode number. The values 5 and 99 leave the built-in
    // limits 20 and 20000, 30 and 18000 replace them, and mode 7 has no key and keeps 50.
    auto in = loadedAfter([](Registry32& r) {
        r.RegistryWriteInteger(QStringLiteral("f Range"), QStringLiteral("fmin3"), 5);
        r.RegistryWriteInteger(QStringLiteral("f Range"), QStringLiteral("fmin4"), 30);
        r.RegistryWriteInteger(QStringLiteral("f Range"), QStringLiteral("fmax5"), 99);
        r.RegistryWriteInteger(QStringLiteral("f Range"), QStringLiteral("fmax6"), 18000);
    });
    EXPECT_EQ(in->modeLimits.ModeFmin(3), 20) << "5 is ignored";
    EXPECT_EQ(in->modeLimits.ModeFmin(4), 30);
    EXPECT_EQ(in->modeLimits.ModeFmin(7), 50) << "nothing stored: the built-in value";
    EXPECT_EQ(in->modeLimits.ModeFmax(5), 20000) << "99 is ignored";
    EXPECT_EQ(in->modeLimits.ModeFmax(6), 18000);
}

TEST_F(SettingsStoreTest, DecimalTextsMoveBetweenLocales) {
    // Decimal texts are read with a comma or a dot. An unreadable text gives a different result
    // per entry: a numeric fallback for A on, the text "ERROR" in the U Ref edit, and "10" for MLS
    // toff.
    auto in = loadedAfter([](Registry32& r) {
        r.RegistryWriteString(QStringLiteral("System"), QStringLiteral("Rtest"),
                              QStringLiteral("12,5"));
        r.RegistryWriteString(QStringLiteral("Mic"), QStringLiteral("Mic E"),
                              QStringLiteral("12.25"));
        r.RegistryWriteString(QStringLiteral("SPL"), QStringLiteral("A off"),
                              QStringLiteral("-20,5"));
        r.RegistryWriteString(QStringLiteral("SPL"), QStringLiteral("A on"), QStringLiteral("abc"));
        r.RegistryWriteString(QStringLiteral("AMPLA"), QStringLiteral("U Ref"),
                              QStringLiteral("abc"));
        r.RegistryWriteString(QStringLiteral("AMPLA"), QStringLiteral("Mic Dis"),
                              QStringLiteral("2"));
        r.RegistryWriteString(QStringLiteral("AMPLA"), QStringLiteral("MLS toff"),
                              QStringLiteral("x"));
    });
    EXPECT_FLOAT_EQ(in->inidata.Rtest, 12.5f);
    EXPECT_FLOAT_EQ(in->inidata.siMicEmV, 12.25f);
    EXPECT_FLOAT_EQ(in->inidata.spla_off_korrektur, -20.5f) << "read as stored";
    EXPECT_FLOAT_EQ(in->inidata.spla_on_korrektur, -17.0f) << "unreadable: the fallback";
    EXPECT_EQ(in->panel.Editvolt, "ERROR") << "the edit shows what could not be read";
    // "2" is shown with two decimals and the user's own decimal separator.
    EXPECT_EQ(in->panel.micabstand, std::string("2") + z5::core::userDecimalSeparator() + "00");
    EXPECT_EQ(in->panel.edMLStoff, "10");
}

TEST_F(SettingsStoreTest, SignalModeFourFollowsSignalModeOne) {
    // Mode four takes WAVELEVEL and CALMIN from MODE1 and ignores its own WAVELEVEL4. UEFFL4 77
    // still gives ueff 0. The MODE2 caption loads, and caption 1 keeps its built-in text.
    auto in = loadedAfter([](Registry32& r) {
        r.RegistryWriteInteger(QStringLiteral("MODE1"), QStringLiteral("WAVELEVEL1"), 3000);
        r.RegistryWriteInteger(QStringLiteral("MODE1"), QStringLiteral("CALMIN1"), 17000);
        r.RegistryWriteInteger(QStringLiteral("MODE4"), QStringLiteral("WAVELEVEL4"), 999);
        r.RegistryWriteInteger(QStringLiteral("MODE4"), QStringLiteral("UEFFL4"), 77);
        r.RegistryWriteString(QStringLiteral("MODE2"), QStringLiteral("y2"),
                              QStringLiteral("|Z|/Ohm"));
    });
    EXPECT_EQ(in->inidata.KALDATA[4].wavvalue, 3000);
    EXPECT_EQ(in->inidata.KALDATA[4].MIN, 17000);
    EXPECT_EQ(in->inidata.KALDATA[4].ueff, 0);
    EXPECT_EQ(in->yCaptions[2], "|Z|/Ohm");
    EXPECT_EQ(in->yCaptions[1], "A(SPL)/dB");
}

TEST_F(SettingsStoreTest, ChannelColoursOnlyWhenTheFirstIsStored) {
    auto in = loadedAfter([](Registry32& r) {
        // When C1 is stored, C2 to C6 all get the same colour instead of their built-in ones.
        r.RegistryWriteInteger(QStringLiteral("COLOR"), QStringLiteral("C1"), 0x123456);
    });
    EXPECT_EQ(in->channelColours[1], 0x123456u);
    for (int n = 2; n <= 6; ++n) {
        EXPECT_EQ(in->channelColours[n], 0x00FFFFu) << n;
    }
    // The file is removed so that the second load sees C2 alone.
    QFile::remove(path);
    auto withoutFirst = loadedAfter([](Registry32& r) {
        r.RegistryWriteInteger(QStringLiteral("COLOR"), QStringLiteral("C2"), 0x123456);
    });
    EXPECT_EQ(withoutFirst->channelColours[2], 0xFF0000u) << "built-in colours stay";
}

TEST_F(SettingsStoreTest, MeasurementBoxPortOnlyForTheSerialBox) {
    // Pairs of the KORAX value and the Auto expected for it. The port flag is stored as 1 in every
    // case, but only box 3 keeps it.
    const std::pair<int, int> cases[] = {{4, 0}, {3, 1}, {1, 0}};
    for (const auto& [box, expectedAuto] : cases) {
        QFile::remove(path);
        // The init-capture is needed because C++17 does not allow a lambda to capture a structured
        // binding directly.
        auto in = loadedAfter([box = box](Registry32& r) {
            r.RegistryWriteInteger(QStringLiteral("System"), QStringLiteral("KORAX"), box);
            r.RegistryWriteInteger(QStringLiteral("System"), QStringLiteral("KORAX Port Active"),
                                   1);
        });
        EXPECT_EQ(in->vardobox.Auto, expectedAuto) << "box " << box;
    }
}

TEST_F(SettingsStoreTest, ButtonsAndTheirFieldsAreWrittenApart) {
    Instrument in;
    // The button and its field are set to opposite values, and so are phie_sb2 and sb2phase, so
    // the file shows which value each key was taken from.
    in.panel.amplamik = true;                   // button down
    in.inidata.Ampla.boMikKorrekturein = false; // field off
    in.inidata.phie_sb2 = true;
    in.panel.sb2phase = false; // four-pole button down
    save(in);
    {
        Registry32 registry(path);
        registry.RegistryOpen(kProductKey, true);
        // "Mic corection" follows the panel button and "Mic Cor" follows the field. "PHIE / 2"
        // holds false although phie_sb2 is true, so it follows sb2phase. Each read default is the
        // opposite of the expected value.
        EXPECT_TRUE(registry.RegistryReadBool(QStringLiteral("AMPLA"),
                                              QStringLiteral("Mic corection"), false));
        EXPECT_FALSE(
            registry.RegistryReadBool(QStringLiteral("AMPLA"), QStringLiteral("Mic Cor"), true));
        EXPECT_FALSE(registry.RegistryReadBool(QStringLiteral("PHIE"), QStringLiteral("2"), true));
    }
    Instrument read;
    load(read);
    EXPECT_FALSE(read.inidata.Ampla.boMikKorrekturein) << "\"Mic Cor\" decides";
    EXPECT_FALSE(read.inidata.phie_sb2);
    EXPECT_FALSE(read.panel.sb2phase);
}

TEST_F(SettingsStoreTest, GuardedValuesFallBackOnTheWrongKind) {
    // The values are loaded into an instrument whose fields were set beforehand, so "keeps its
    // value" means the value from before the load survives.
    Instrument in;
    in.inidata.druckerindex = 4;
    in.inidata.Ampla.boFastMeas = false;
    in.inidata.Ampla.dauer_ms = 3000;
    // Every value is written with the wrong kind: text where a number belongs, an integer for a
    // decimal entry, a float for an index.
    store([](Registry32& r) {
        r.RegistryWriteString(QStringLiteral("System"), QStringLiteral("Printer"),
                              QStringLiteral("HP"));
        r.RegistryWriteString(QStringLiteral("System"), QStringLiteral("Rv"),
                              QStringLiteral("220"));
        r.RegistryWriteInteger(QStringLiteral("System"), QStringLiteral("Rtest"), 5);
        r.RegistryWriteString(QStringLiteral("AMPLE"), QStringLiteral("Level"),
                              QStringLiteral("-10"));
        r.RegistryWriteFloat(QStringLiteral("Form"), QStringLiteral("Mode_Index"), 3.0);
        r.RegistryWriteString(QStringLiteral("System"), QStringLiteral("Latenz"),
                              QStringLiteral("fifty"));
        // The guarded block: a failure in "PO Index" leaves the rest of the block alone.
        r.RegistryWriteString(QStringLiteral("AMPLA"), QStringLiteral("PO Index"),
                              QStringLiteral("7"));
        r.RegistryWriteBool(QStringLiteral("AMPLA"), QStringLiteral("Fast Meas"), true);
        r.RegistryWriteInteger(QStringLiteral("AMPLA"), QStringLiteral("Duration_ms"), 5000);
    });
    // The expectations split by kind of guard. Printer keeps the value set before the load, Rv,
    // Rtest and Mode_Index get their defaults, Level gets a fallback of its own, and Latenz gets
    // the plain default. In the AMPLA block, the failing PO Index leaves Fast Meas and Duration_ms
    // at the values from before the load, although the file holds true and 5000 for them.
    load(in);
    EXPECT_EQ(in.inidata.druckerindex, 4) << "keeps its value";
    EXPECT_EQ(in.inidata.Rv, 470);
    EXPECT_FLOAT_EQ(in.inidata.Rtest, 10.0f);
    EXPECT_EQ(in.panel.TrackBarlae, -30) << "the fallback, not the default -40";
    EXPECT_EQ(in.inidata.modeindex, 1);
    EXPECT_EQ(in.inidata.LatenzDefault, 50) << "unguarded: the default";
    EXPECT_FALSE(in.inidata.Ampla.boFastMeas);
    EXPECT_EQ(in.inidata.Ampla.dauer_ms, 3000u);
}

TEST_F(SettingsStoreTest, DamagedFileLoadsWithoutHarm) {
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\x00\x01garbage\n[z5A\\2.x\\System]\nRv=dword:\nRtest=\"twelve\"\n"
                   "SK fmax=double:-1e400\nCal Flag=bool:1\n=\n[z5A\\2.x\\Form]\n"
                   "fmin=dword:5\nMode_Index=\"3\nF1MIN=dword:99999999999\n[[[\n");
    }
    Instrument in;
    load(in);
    // Every field checked is at its built-in value after the damaged load.
    EXPECT_EQ(in.inidata.Rv, 470);
    EXPECT_FLOAT_EQ(in.inidata.Rtest, 10.0f);
    EXPECT_EQ(in.inidata.dwSystemfmax, 20000u);
    EXPECT_EQ(in.panel.fmin, "20");
    EXPECT_EQ(in.inidata.modeindex, 1);
    EXPECT_EQ(in.fx[1].lower, 0);
    // Saving and loading once more must give the built-in Rv again.
    save(in); // and the file is whole again
    Instrument again;
    load(again);
    EXPECT_EQ(again.inidata.Rv, 470);
}

} // namespace
