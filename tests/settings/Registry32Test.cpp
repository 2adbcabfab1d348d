/*
 * Tests Registry32, a file-backed store of kind-tagged values such as "=dword:" and "bool:" lines
 * under bracketed section headers. Each header carries the product key path before the section
 * name. An object reads and writes nothing until RegistryOpen is called with a base key. sync
 * writes the file, and a value written in an inner scope is read by a fresh object, so leaving the
 * scope also stores it. Section and value names match without regard to case, with the first
 * spelling kept. The read* calls return a status telling Present, Missing and WrongKind apart,
 * while the Registry*Read calls fall back to their default argument.
 */
#include "settings/Registry32.h"

#include "support/ScopedEnv.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace z5::settings;

namespace {

class Registry32Test : public ::testing::Test {
protected:
    // Every test object opens the same base key with true as the second argument; without this
    // call reads and writes are ignored.
    std::unique_ptr<Registry32> open() {
        auto registry = std::make_unique<Registry32>(path);
        registry->RegistryOpen(kProductKey, true);
        return registry;
    }
    QString fileText() const {
        QFile file(path);
        // A file that does not exist yet reads as an empty string.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // An ASSERT failure here ends only this helper, so the calling test still runs on.
    void writeFile(const QByteArray& content) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("z5.ini"));
};

TEST_F(Registry32Test, NamesCompareWithoutRegardToCase) {
    {
        auto registry = open();
        registry->RegistryWriteInteger(QStringLiteral("System"), QStringLiteral("WAVE_PEGEL"),
                                       1234);
    }
    auto registry = open();
    EXPECT_EQ(
        registry->RegistryReadInteger(QStringLiteral("system"), QStringLiteral("WAVE_Pegel"), 0),
        1234);
    // The same section and name in another case replace the stored value rather than adding a
    // second line.
    registry->RegistryWriteInteger(QStringLiteral("SYSTEM"), QStringLiteral("wave_pegel"), 99);
    // The file is written here so that fileText sees the change.
    registry->sync();
    EXPECT_EQ(fileText().count(QStringLiteral("=dword:")), 1) << "one value, not two";
}

TEST_F(Registry32Test, OneSectionPerKeyPathWhateverTheCase) {
    struct Value {
        const char* section;
        const char* name;
        int value;
    };
    // Written in turn; a later write of a name in another case replaces the value.
    const Value writes[] = {
        {"System", "Rv", 470},  {"system", "lng", 1033}, {"SYSTEM", "Latenz", 50},
        {"Z", "fmin", 20},      {"z", "fmax", 20000},    {"z", "FMIN", 30},
        {"Ample\\Sub", "a", 1}, {"ample\\SUB", "b", 2},
    };
    const Value reads[] = {
        {"SyStEm", "rv", 470}, {"System", "LNG", 1033}, {"system", "latenz", 50}, {"Z", "Fmin", 30},
        {"Z", "fmax", 20000},  {"AMPLE\\sub", "A", 1},  {"ample\\sub", "B", 2},
    };
    const auto q = [](const char* text) { return QString::fromUtf8(text); };
    const auto readAll = [&](Registry32& registry) {
        for (const Value& r : reads) {
            SCOPED_TRACE(std::string(r.section) + "/" + r.name);
            const auto stored = registry.readInteger(q(r.section), q(r.name));
            EXPECT_EQ(stored.status, ReadStatus::Present);
            EXPECT_EQ(stored.value, r.value);
        }
    };
    {
        auto registry = open();
        for (const Value& w : writes) {
            registry->RegistryWriteInteger(q(w.section), q(w.name), w.value);
        }
        // The reads are checked once in memory before sync and again after reopening the file.
        readAll(*registry);
        ASSERT_TRUE(registry->sync());
    }
    const QString file = fileText();
    // The first spelling of each section is the one kept.
    for (const char* header : {"[z5A\\2.x\\System]", "[z5A\\2.x\\Z]", "[z5A\\2.x\\Ample\\Sub]"}) {
        EXPECT_EQ(file.count(q(header), Qt::CaseInsensitive), 1) << header;
        EXPECT_TRUE(file.contains(q(header))) << header;
    }
    EXPECT_EQ(file.count(QStringLiteral("=dword:")), 7) << file.toStdString();
    // The object returned by open() lives until the end of this statement, which covers the whole
    // readAll call.
    readAll(*open());
}

TEST_F(Registry32Test, AFileWithBothSpellingsLoadsMergedAndIsWrittenBackAsOneSection) {
    // Two spellings each of System and z. lng appears in both System sections, and the merged
    // System section holds Rv, lng and Latenz.
    writeFile("[z5A\\2.x\\System]\n"
              "Rv=dword:470\n"
              "lng=dword:1\n"
              "[z5A\\2.x\\system]\n"
              "lng=dword:1033\n"
              "Latenz=dword:50\n"
              "[z5A\\2.x\\z]\n"
              "fmin=dword:20\n"
              "[z5A\\2.x\\Z]\n"
              "fmax=dword:20000\n");
    {
        auto registry = open();
        for (const QString& section : {QStringLiteral("System"), QStringLiteral("system")}) {
            EXPECT_EQ(registry->RegistryReadInteger(section, QStringLiteral("Rv"), 0), 470);
            EXPECT_EQ(registry->RegistryReadInteger(section, QStringLiteral("lng"), 0), 1033)
                << "the later value of a name wins";
            EXPECT_EQ(registry->RegistryReadInteger(section, QStringLiteral("Latenz"), 0), 50);
        }
        for (const QString& section : {QStringLiteral("Z"), QStringLiteral("z")}) {
            EXPECT_EQ(registry->RegistryReadInteger(section, QStringLiteral("fmin"), 0), 20);
            EXPECT_EQ(registry->RegistryReadInteger(section, QStringLiteral("fmax"), 0), 20000);
        }
        // Written under a third spelling, Mode_Index still joins the single System section.
        registry->RegistryWriteInteger(QStringLiteral("SYSTEM"), QStringLiteral("Mode_Index"), 3);
        ASSERT_TRUE(registry->sync());
    }
    const QString file = fileText();
    EXPECT_EQ(file.count(QStringLiteral("[z5A\\2.x\\System]"), Qt::CaseInsensitive), 1);
    EXPECT_EQ(file.count(QStringLiteral("[z5A\\2.x\\z]"), Qt::CaseInsensitive), 1);
    EXPECT_TRUE(file.contains(QStringLiteral("[z5A\\2.x\\System]")));
    EXPECT_TRUE(file.contains(QStringLiteral("[z5A\\2.x\\z]")));
    // Rv, lng, Latenz, Mode_Index, fmin and fmax make six values, since the duplicate lng
    // collapses to one.
    EXPECT_EQ(file.count(QStringLiteral("=dword:")), 6) << file.toStdString();
    auto registry = open();
    EXPECT_EQ(registry->RegistryReadInteger(QStringLiteral("system"), QStringLiteral("lng"), 0),
              1033);
    EXPECT_EQ(
        registry->RegistryReadInteger(QStringLiteral("system"), QStringLiteral("mode_index"), 0),
        3);
    EXPECT_EQ(registry->RegistryReadInteger(QStringLiteral("Z"), QStringLiteral("FMAX"), 0), 20000);
}

TEST_F(Registry32Test, KindsSurviveTheFile) {
    // Backslash, quotes, a newline, a semicolon, an equals sign and non-ASCII letters, all of
    // which must come back unchanged.
    const QString text = QStringLiteral("C:\\Mess \"Daten\"\nzweite Zeile; ä=ß");
    {
        auto registry = open();
        registry->RegistryWriteInteger(QStringLiteral("AMPLE"), QStringLiteral("P/D"), -40);
        registry->RegistryWriteBool(QStringLiteral("AMPLE"), QStringLiteral("2chmode"), true);
        registry->RegistryWriteFloat(QStringLiteral("Z"), QStringLiteral("Zdelta"), 0.1);
        registry->RegistryWriteString(QStringLiteral("Mic"), QStringLiteral("Mic Import File"),
                                      text);
        // An empty section name is accepted and read back like any other.
        registry->RegistryWriteString(QString(), QStringLiteral("path"),
                                      QStringLiteral("/opt/z5/"));
        ASSERT_TRUE(registry->sync());
    }
    auto registry = open();
    const auto integer = registry->readInteger(QStringLiteral("ample"), QStringLiteral("P/D"));
    EXPECT_EQ(integer.status, ReadStatus::Present);
    EXPECT_EQ(integer.value, -40);
    EXPECT_TRUE(registry->readBool(QStringLiteral("AMPLE"), QStringLiteral("2chmode")).value);
    // Exact equality on 0.1 is intended: the stored text must give back the same double.
    EXPECT_EQ(registry->readFloat(QStringLiteral("z"), QStringLiteral("Zdelta")).value, 0.1)
        << "doubles are stored exactly";
    EXPECT_EQ(registry->readString(QStringLiteral("Mic"), QStringLiteral("Mic Import File")).value,
              text);
    EXPECT_EQ(registry->RegistryReadString(QString(), QStringLiteral("path"), {}),
              QStringLiteral("/opt/z5/"));

    const QString file = fileText();
    EXPECT_TRUE(file.contains(QStringLiteral("[z5A\\2.x\\AMPLE]")));
    EXPECT_TRUE(file.contains(QStringLiteral("P/D=dword:-40")));
    // Integers are tagged dword and booleans are stored as bool:1.
    EXPECT_TRUE(file.contains(QStringLiteral("2chmode=bool:1")));
}

TEST_F(Registry32Test, MissingIsToldApartFromStoredAndFromAnotherKind) {
    auto registry = open();
    EXPECT_FALSE(registry->RegistryReadValueExists(QStringLiteral("System"), QStringLiteral("Rv")));
    EXPECT_EQ(registry->readInteger(QStringLiteral("System"), QStringLiteral("Rv")).status,
              ReadStatus::Missing);
    // A stored 0 counts as present, so the read returns 0 and not the default 470.
    registry->RegistryWriteInteger(QStringLiteral("System"), QStringLiteral("Rv"), 0);
    EXPECT_TRUE(registry->RegistryReadValueExists(QStringLiteral("System"), QStringLiteral("Rv")));
    EXPECT_EQ(registry->RegistryReadInteger(QStringLiteral("System"), QStringLiteral("Rv"), 470),
              0);

    registry->RegistryWriteString(QStringLiteral("System"), QStringLiteral("Latenz"),
                                  QStringLiteral("50"));
    // Text is never converted to a number: "50" read as an integer is WrongKind, and the plain
    // read gives its default 7.
    EXPECT_EQ(registry->readInteger(QStringLiteral("System"), QStringLiteral("Latenz")).status,
              ReadStatus::WrongKind);
    EXPECT_EQ(registry->RegistryReadInteger(QStringLiteral("System"), QStringLiteral("Latenz"), 7),
              7);
    // An integer is not read as a float, but it is read as a boolean.
    EXPECT_EQ(registry->readFloat(QStringLiteral("System"), QStringLiteral("Rv")).status,
              ReadStatus::WrongKind);
    EXPECT_EQ(registry->readBool(QStringLiteral("System"), QStringLiteral("Rv")).status,
              ReadStatus::Present)
        << "a boolean is stored as a number";
}

TEST_F(Registry32Test, WithoutBaseKeyNothingIsReadOrWritten) {
    // No RegistryOpen call, so the write is dropped and the read returns its default.
    Registry32 registry(path);
    registry.RegistryWriteInteger(QStringLiteral("System"), QStringLiteral("Rv"), 1);
    EXPECT_EQ(registry.RegistryReadInteger(QStringLiteral("System"), QStringLiteral("Rv"), 5), 5);
    EXPECT_FALSE(registry.RegistryReadValueExists(QStringLiteral("System"), QStringLiteral("Rv")));
}

TEST_F(Registry32Test, DamagedFileLoadsWhatItCan) {
    // Each kind of damage stands alone: a line without "=", an integer that does not parse, an
    // empty name, a value without a kind, a NaN double, an unclosed header, non-UTF-8 bytes and a
    // bool of 7.
    writeFile("garbage without equals\n"
              "[z5A\\2.x\\System]\n"
              "Rv=dword:abc\n"
              "Latenz=dword:80\n"
              "=dword:3\n"
              "user=plain text without kind\n"
              "SK fmax=double:nan\n"
              "[broken section\n"
              "\xff\xfe binary junk\n"
              "lng=bool:7\n");
    auto registry = open();
    // An integer that does not parse is treated as absent, not as another kind.
    EXPECT_EQ(registry->readInteger(QStringLiteral("System"), QStringLiteral("Rv")).status,
              ReadStatus::Missing);
    EXPECT_EQ(registry->RegistryReadInteger(QStringLiteral("System"), QStringLiteral("Latenz"), 0),
              80);
    // A value with no kind prefix is kept as a string.
    EXPECT_EQ(registry->RegistryReadString(QStringLiteral("System"), QStringLiteral("user"), {}),
              QStringLiteral("plain text without kind"));
    EXPECT_EQ(registry->readFloat(QStringLiteral("System"), QStringLiteral("SK fmax")).status,
              ReadStatus::WrongKind);
    // lng, written after the unclosed header, is not found in System.
    EXPECT_FALSE(
        registry->RegistryReadValueExists(QStringLiteral("System"), QStringLiteral("lng")));
}

// --settings wins in both its two-word and its "=" form, then the Z5_SETTINGS variable, and an
// empty variable counts as unset.
TEST(Registry32Location, CommandLineThenEnvironmentThenDefault) {
    z5::test::ScopedEnv env;
    env.set("Z5_SETTINGS", "/tmp/from-env.ini");
    EXPECT_EQ(Registry32::resolveFileName({QStringLiteral("prog"), QStringLiteral("--settings"),
                                           QStringLiteral("/tmp/a.ini")}),
              QStringLiteral("/tmp/a.ini"));
    EXPECT_EQ(Registry32::resolveFileName(
                  {QStringLiteral("prog"), QStringLiteral("--settings=/tmp/b.ini")}),
              QStringLiteral("/tmp/b.ini"));
    EXPECT_EQ(Registry32::resolveFileName({QStringLiteral("prog")}),
              QStringLiteral("/tmp/from-env.ini"));
    env.set("Z5_SETTINGS", "");
    EXPECT_EQ(Registry32::resolveFileName({QStringLiteral("prog")}), Registry32::defaultFileName());
    // The default ends in a fixed folder and z5.ini.
    EXPECT_TRUE(
        Registry32::defaultFileName().endsWith(QStringLiteral("tessaro-engineering/z5.ini")));
}

} // namespace
