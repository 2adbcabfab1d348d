/*
 * Checks Language: loading a numbered text list from a data directory, looking texts up by number
 * for messages and control captions, deciding German from the locale environment variables,
 * finding a Qt translation module for a settings language number, and rewriting widget captions
 * from their "tag" property. A list has to be loaded with LNGTool_Create before lookups translate
 * anything; until then messages stay English. Problems are reported through the callback given to
 * the constructor, which the fixture collects in shown.
 */
#include "settings/Language.h"

#include "settings/LanguageWidget.h"
#include "support/ScopedEnv.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using z5::settings::Language;
using z5::test::ScopedEnv;

namespace {

// The data directory holds DE_utf8.txt and DE_latin1.txt.
const QString kData = QStringLiteral(Z5_TEST_DATA);

class LanguageTest : public ::testing::Test {
protected:
    // Successful lookups must report nothing, so the tests expect this to stay empty except when a
    // file is missing.
    std::vector<std::string> shown;
    Language language{[this](const std::string& text) { shown.push_back(text); }, kData};
};

TEST_F(LanguageTest, LookupOfPresentMissingAndLowNumbers) {
    ASSERT_TRUE(language.LNGTool_Create(QStringLiteral("DE_utf8.txt"), false));
    EXPECT_TRUE(language.hasList());

    struct Case {
        int number;
        const char* english;
        const char* message; // what a message shows
        const char* control; // what a control caption shows
    };
    // Numbers 100 and below give "Fehler Text Id" from both lookups once a list is loaded. A
    // number the file lacks keeps the English text as a message but shows the number as a caption,
    // for example 165. An entry that is empty in the file gives an empty text, and a trailing
    // blank, as in 201, is kept.
    const Case cases[] = {
        {316, "Re-start needed to change the style.",
         "Zum Ändern des Stils ist ein Neustart erforderlich.",
         "Zum Ändern des Stils ist ein Neustart erforderlich."},
        {150, "Overwrite data?", "Daten überschreiben?", "Daten überschreiben?"},
        {147, "Abort", "Abbruch_durch_ESC", "Abbruch_durch_ESC"}, // only the first "_" separates
        {999, "empty in the file", "", ""},
        {201, "Acoustical ", "Akustisch ", "Akustisch "},
        {165, "Overwrite existing data?", "Overwrite existing data?", "165"},
        {148, "No audio interface found!", "No audio interface found!", "148"},
        {100, "low", "Fehler Text Id", "Fehler Text Id"},
        {42, "low", "Fehler Text Id", "Fehler Text Id"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(language.LNGTool_ChangeTextMessages(QString::fromUtf8(c.english), c.number),
                  QString::fromUtf8(c.message))
            << c.number;
        EXPECT_EQ(language.ControlgetComponentText(c.number), QString::fromUtf8(c.control))
            << c.number;
    }
    EXPECT_TRUE(shown.empty());
}

TEST_F(LanguageTest, WithoutListMessagesStayEnglish) {
    EXPECT_FALSE(language.hasList());
    EXPECT_EQ(language.LNGTool_ChangeTextMessages(QStringLiteral("Overwrite data?"), 150),
              QStringLiteral("Overwrite data?"));
    // Without a list even a low number such as 50 returns the English text unchanged.
    EXPECT_EQ(language.LNGTool_ChangeTextMessages(QStringLiteral("low"), 50),
              QStringLiteral("low"));
}

TEST_F(LanguageTest, MissingFileSaysSoAndKeepsEnglish) {
    // A bare name is looked up in the data directory, and the single report carries the full path
    // with native separators.
    EXPECT_FALSE(language.LNGTool_Create(QStringLiteral("DE.txt"), false));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "DE Sprachdatei nicht gefunden: " +
                            QDir::toNativeSeparators(QDir(kData).filePath("DE.txt")).toStdString());
    EXPECT_FALSE(language.hasList());
    EXPECT_EQ(language.LNGTool_ChangeTextMessages(QStringLiteral("Overwrite data?"), 150),
              QStringLiteral("Overwrite data?"));
    // An empty name fails without any report.
    EXPECT_FALSE(language.LNGTool_Create(QString(), false));
    EXPECT_EQ(shown.size(), 1u) << "an empty name is no file to look for";
}

TEST_F(LanguageTest, FullPathAndWindowsEncodedFile) {
    // A full path is used as given; the second argument true makes the file read as Latin-1 rather
    // than UTF-8.
    ASSERT_TRUE(language.LNGTool_Create(kData + QStringLiteral("/DE_latin1.txt"), true));
    EXPECT_EQ(language.ControlgetComponentText(150), QStringLiteral("Daten überschreiben?"));
    EXPECT_EQ(language.ControlgetComponentText(102), QStringLiteral("Dauerlauf"))
        << "CR LF line ends";
}

TEST(LanguageEnvironment, GermanFromTheMessageLocale) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        bool german;
    };
    // LC_ALL is tried first, then LC_MESSAGES, then LANG, skipping empty values, so "C.UTF-8" in
    // LC_ALL overrides a German LANG. Only a name starting with "de" and ending there or
    // continuing with '_', '.' or '@' counts, so "deu" does not.
    const Case cases[] = {
        {"", "", "de_DE.UTF-8", true},
        {"", "", "en_US.UTF-8", false},
        {"C.UTF-8", "", "de_DE.UTF-8", false},
        {"", "de_AT.UTF-8", "en_US.UTF-8", true},
        {"de_CH.UTF-8", "", "", true},
        {"", "", "", false},
        {"", "", "de", true},
        {"", "", "deu", false},
    };
    for (const auto& c : cases) {
        ScopedEnv env;
        env.set("LC_ALL", c.lcAll);
        env.set("LC_MESSAGES", c.lcMessages);
        env.set("LANG", c.lang);
        EXPECT_EQ(Language::LngIsGerman(), c.german)
            << c.lcAll << " | " << c.lcMessages << " | " << c.lang;
        // Lng_String returns its second text when German, otherwise its first.
        EXPECT_EQ(Language::Lng_String(QStringLiteral("Yes"), QStringLiteral("Ja")),
                  c.german ? QStringLiteral("Ja") : QStringLiteral("Yes"));
    }
}

TEST(LanguageEnvironment, LocaleNames) {
    // Lower-case "de" must be the whole language part: "deu", "DE_de" and "en_DE" are not German.
    for (const char* german : {"de", "de_DE", "de_DE.UTF-8", "de.UTF-8", "de@euro"}) {
        EXPECT_TRUE(Language::isGermanLocaleName(QString::fromLatin1(german))) << german;
    }
    for (const char* other : {"deu", "en_DE", "C", "", "DE_de"}) {
        EXPECT_FALSE(Language::isGermanLocaleName(QString::fromLatin1(other))) << other;
    }
}

TEST(LanguageModule, MissingModuleIsNoError) {
    QTemporaryDir dir;
    Language language({}, dir.path());
    // With no module in the directory, Set_Lng returns 0 and lng_handle stays 0 for both numbers.
    EXPECT_EQ(language.Set_Lng(1033), 0u);
    EXPECT_EQ(language.Set_Lng(0), 0u);
    EXPECT_EQ(language.lng_handle(), 0u);
}

TEST(LanguageModule, LooksForTheModuleOfTheSettingsLanguage) {
    // An empty Qt translation module: the file magic and nothing else.
    const QByteArray emptyModule = QByteArray::fromHex("3cb86418caef9c95cd211cbf60a1bddd");
    // The module name is the test program's base name plus the case's suffix. Numbers 0 and 1031
    // find a German module (_deu or _de), 1033 finds an English one (_eng or _en). A module of the
    // other language, or the unknown number 7, is not found.
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    struct Case {
        const char* file;
        int lng;
        bool found;
    };
    const Case cases[] = {
        {"_deu.qm", 0, true},   {"_de.qm", 1031, true},   {"_eng.qm", 1033, true},
        {"_en.qm", 1033, true}, {"_deu.qm", 1033, false}, {"_eng.qm", 7, false},
    };
    for (const auto& c : cases) {
        // A new directory per case, so exactly one module is there to find.
        QTemporaryDir dir;
        QFile module(dir.filePath(program + QLatin1String(c.file)));
        ASSERT_TRUE(module.open(QIODevice::WriteOnly));
        module.write(emptyModule);
        module.close();
        Language language({}, dir.path());
        // Set_Lng's result and lng_handle are both nonzero only when a module was loaded.
        EXPECT_EQ(language.Set_Lng(c.lng) != 0, c.found) << c.file << " lng " << c.lng;
        EXPECT_EQ(language.lng_handle() != 0, c.found);
    }
}

TEST(LanguageWidget, NumberedCaptionsFollowTheList) {
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* autoBox = new QCheckBox(QStringLiteral("Auto Repeat"), &form);
    // Each widget carries its text number in the "tag" property; the tab page's tag sets the tab's
    // text.
    autoBox->setProperty("tag", 102);
    auto* unknown = new QPushButton(QStringLiteral("Cancel"), &form);
    unknown->setProperty("tag", 504);
    auto* channelKey = new QPushButton(QStringLiteral("1"), &form);
    channelKey->setProperty("tag", 1);
    auto* label = new QLabel(QStringLiteral("XY channel"), &form);
    label->setProperty("tag", 104);
    auto* tabs = new QTabWidget(&form);
    auto* page = new QWidget(tabs);
    page->setProperty("tag", 201);
    tabs->addTab(page, QStringLiteral("Acoustical "));
    for (QWidget* w : {static_cast<QWidget*>(autoBox), static_cast<QWidget*>(unknown),
                       static_cast<QWidget*>(channelKey), static_cast<QWidget*>(label),
                       static_cast<QWidget*>(tabs)}) {
        layout->addWidget(w);
    }

    // An empty callback; nothing is reported here.
    Language language({}, kData);
    z5::settings::LNGTool_ControlChangeTextFromTag101(&form, language);
    // Before a list is loaded captions keep their own text.
    EXPECT_EQ(autoBox->text(), QStringLiteral("Auto Repeat")) << "no list, no change";

    ASSERT_TRUE(language.LNGTool_Create(QStringLiteral("DE_utf8.txt"), false));
    // Tag 504 is missing from the file, so its button shows "504". Tag 1 is below 101 and stays
    // "1". The label and the tab take their listed texts.
    z5::settings::LNGTool_ControlChangeTextFromTag101(&form, language);
    EXPECT_EQ(autoBox->text(), QStringLiteral("Dauerlauf"));
    EXPECT_EQ(unknown->text(), QStringLiteral("504"))
        << "a caption the file lacks shows its number";
    EXPECT_EQ(channelKey->text(), QStringLiteral("1")) << "tags below 101 are no text numbers";
    EXPECT_EQ(label->text(), QStringLiteral("xy-Kanal"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Akustisch "));
}

} // namespace
