/*
 * Checks that the captions in the main, chart and bench windows match the language chosen by the
 * user's locale, and that TextTable keeps a number in place when it translates. everyCaption
 * gathers the captions of all three windows. Each test matches only the part after the first ": "
 * of a caption against a word list for the other language and lists every caption that matches.
 */
#include "shell/CaptionLanguage.h"

#include "shell/BenchWindow.h"
#include "support/ProgramRig.h"
#include "support/ScopedEnv.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace z5 {
namespace {

// What the user sees in the main window, the chart window and the bench window.
QStringList everyCaption(test::FirstStart& program) {
    QStringList captions = shell::shownCaptions(program.window.get());
    captions << shell::shownCaptions(&program.chart().window());
    // The bench window is built here from the instrument's bench setup, with the main window as
    // parent. It is translated with the instrument's texts before its captions are read, and it is
    // destroyed when the function returns.
    shell::BenchWindow bench(program.instrument.benchSetup, program.window.get());
    shell::translateCaptions(&bench, program.instrument.texts);
    captions << shell::shownCaptions(&bench);
    return captions;
}

QString listed(const QStringList& captions) {
    // An empty list gives an empty string. Otherwise each caption goes on its own indented line
    // after the failure message.
    return captions.isEmpty() ? QString() : QStringLiteral("\n  ") + captions.join("\n  ");
}

TEST(CaptionLanguage, GermanWindowsShowNoEnglishCaption) {
    test::ScopedEnv env;
    // The locale is set before FirstStart is created, so the program starts in that language.
    env.setUserLanguage("de_DE.UTF-8");
    test::FirstStart program;
    // Without German the check would pass for the wrong reason, so the test stops here.
    ASSERT_TRUE(program.german);
    // Words that only English captions hold (units, names and abbreviations are the same in
    // both languages).
    const QRegularExpression english(
        QStringLiteral("\\b(the|of|and|on|to|channel|measurement|measure|save|open|copy|"
                       "paste|cut|delete|virtual|bench|microphone|frequency|input|output|"
                       "gain|noise|level|chart|title|picture|closed|box|driver|mass|view|"
                       "show|hide|apply|close|load|store|cursor off|apply|latency|tilt|"
                       "resolution|real time|average|calculate|off|on)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList left;
    for (const QString& caption : everyCaption(program)) {
        // section with start 1 returns everything after the first ": ".
        const QString text = caption.section(QStringLiteral(": "), 1);
        if (english.match(text).hasMatch()) {
            left << caption;
        }
    }
    EXPECT_TRUE(left.isEmpty()) << "still English:" << listed(left).toStdString();
}

TEST(CaptionLanguage, EnglishWindowsShowNoGermanCaption) {
    test::ScopedEnv env;
    env.setUserLanguage("en_US.UTF-8");
    test::FirstStart program;
    // Any umlaut or ß counts. The German words are matched case-sensitively, so "Ein" and "Aus"
    // match only when capitalised.
    const QRegularExpression german(
        QStringLiteral("[äöüÄÖÜß]|\\b(aktiv|Messung|Kanal|Ein|Aus|gr|Pegel|Frequenz\\w*)\\b"));
    QStringList left;
    for (const QString& caption : everyCaption(program)) {
        if (german.match(caption.section(QStringLiteral(": "), 1)).hasMatch()) {
            left << caption;
        }
    }
    EXPECT_TRUE(left.isEmpty()) << "German in the English windows:" << listed(left).toStdString();
}

// A number inside a text stands for "#" in its pair.
TEST(CaptionLanguage, NumbersInsideATextKeepTheirPlace) {
    core::TextTable texts;
    texts.setGerman(true);
    // The second argument is 0 in every call. A text with no pair, such as "Nothing known 42",
    // comes back unchanged, and so does any text once German is off.
    EXPECT_EQ(texts.translate("Delete data in channel 3?", 0), "Daten in Kanal 3 löschen?");
    EXPECT_EQ(texts.translate("Write measurement in channel 12", 0),
              "Messung in Kanal 12 schreiben");
    EXPECT_EQ(texts.translate("Nothing known 42", 0), "Nothing known 42");
    texts.setGerman(false);
    EXPECT_EQ(texts.translate("Delete data in channel 3?", 0), "Delete data in channel 3?");
}

} // namespace
} // namespace z5
