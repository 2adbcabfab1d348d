/*
 * Table-driven tests for the text helpers nextword, Split, CutString, IntStr2 and UpString, run on
 * ASCII text and on UTF-8 text with umlauts. nextword cases carry a 1-based byte position in and
 * out. CutString is measured in characters, with the two local helpers using QString to count
 * characters and to check that a byte string is whole UTF-8.
 */
#include "settings/TextHelpers.h"

#include <QString>
#include <climits>
#include <gtest/gtest.h>

using namespace z5::settings;

namespace {

std::size_t characterCount(const std::string& text) {
    // QString::size counts UTF-16 units; this equals the character count for the texts here,
    // because all their characters fit in one unit.
    return static_cast<std::size_t>(QString::fromUtf8(text.data(), text.size()).size());
}

bool isWholeUtf8(const std::string& text) {
    // Invalid or split UTF-8 is replaced during the conversion, so the round trip gives different
    // bytes and the check fails.
    return QString::fromUtf8(text.data(), text.size()).toStdString() == text;
}

} // namespace

TEST(TextHelpers, NextwordFromAPosition) {
    const struct {
        const char* text;
        std::size_t position;
        const char* separators;
        const char* word;
        std::size_t positionAfter;
    } cases[] = {
        {"  alpha beta", 1, " ", "alpha", 8},
        {"  alpha beta", 8, " ", "beta", 13},
        {"  alpha beta", 0, " ", "alpha", 8},
        {"alpha", 3, " ", "pha", 6},
        {"a;, b", 2, ";, ", "b", 6},
        {"Größe;Maß", 1, ";", "Größe", 8},
        {"Größe;Maß", 8, ";", "Maß", 13},
        {"word  ", 5, " ", "", 7},
        {" ;; ", 1, "; ", "", 5},
        {"", 1, " ", "", 1},
        {"abc", 4, " ", "", 4},
        {"abc", 10, " ", "", 4},
        {"one two", 1, "", "one two", 8},
    };
    // Positions are 1-based byte offsets. From 1 in "  alpha beta", the leading spaces are
    // skipped, "alpha" is read, and the position ends at 8, the separator after it. Position 0
    // acts like 1. In "Größe;Maß", "Größe" takes bytes 1 to 7, so the result is 8. A start past
    // the end is clamped to length + 1, and empty separators give the whole rest of the text.
    for (const auto& c : cases) {
        std::size_t position = c.position;
        EXPECT_EQ(nextword(c.text, position, c.separators), c.word)
            << "text '" << c.text << "' from " << c.position;
        EXPECT_EQ(position, c.positionAfter) << "text '" << c.text << "' from " << c.position;
    }
}

TEST(TextHelpers, NextwordWalksThroughAllWords) {
    const std::string text = "\tFreq=1000 ; Level=-6\t";
    std::size_t position = 1;
    std::vector<std::string> words;
    // The loop stops at the first empty word, which nextword returns once only separators remain.
    // The position then rests at length + 1, which is 23 here.
    for (std::string word = nextword(text, position, " \t;"); !word.empty();
         word = nextword(text, position, " \t;")) {
        words.push_back(word);
    }
    EXPECT_EQ(words, (std::vector<std::string>{"Freq=1000", "Level=-6"}));
    EXPECT_EQ(position, text.size() + 1);
}

TEST(TextHelpers, SplitKeepsEveryField) {
    const struct {
        const char* text;
        char delimiter;
        std::vector<std::string> fields;
    } cases[] = {
        {"a;b;;c", ';', {"a", "b", "", "c"}},
        {"a;", ';', {"a", ""}},
        {";a", ';', {"", "a"}},
        {";", ';', {"", ""}},
        {"", ';', {}},
        {"abc", ';', {"abc"}},
        {"1,5 dB;2,0 dB", ';', {"1,5 dB", "2,0 dB"}},
        {"\"x;y\" z", ';', {"\"x", "y\" z"}},
        {"Größe|Maß", '|', {"Größe", "Maß"}},
    };
    // Split takes the delimiter first. An empty text gives no fields, but ";" gives two empty
    // ones, and quotes do not protect a delimiter.
    for (const auto& c : cases) {
        EXPECT_EQ(Split(c.delimiter, c.text), c.fields) << "text '" << c.text << "'";
    }
}

TEST(TextHelpers, CutStringKeepsTheLastPart) {
    const struct {
        const char* path;
        std::size_t length;
        const char* expected;
    } cases[] = {
        {"C:\\z5\\sweep.z5m", 15, "C:\\z5\\sweep.z5m"},
        {"C:\\z5\\sweep.z5m", 40, "C:\\z5\\sweep.z5m"},
        {"C:\\Messungen\\Raum\\sweep.z5m", 20, "C:\\Mess...\\sweep.z5m"},
        {"/home/anna/messungen/sweep.z5m", 20, "/home/a.../sweep.z5m"},
        {"/home/anna/sweep.z5m", 13, ".../sweep.z5m"},
        {"/home/anna/a_very_long_name.z5m", 12, "..._name.z5m"},
        {"no_separator_at_all.txt", 10, "...all.txt"},
        {"C:\\Größe\\Übermaß\\Maß.txt", 18, "C:\\Größ...\\Maß.txt"},
        {"/home/user/Größenmaß.txt", 10, "...maß.txt"},
        {"/home/anna/sweep.z5m", 3, "/ho"},
        {"Ärger/x", 2, "Är"},
        {"/home/anna/sweep.z5m", 0, ""},
    };
    // The result keeps the part from the last separator on, puts "..." in the middle and fills the
    // rest from the front. For the 20-character Windows case, "\sweep.z5m" takes 10 characters,
    // "..." takes 3 and "C:\Mess" takes 7. If even the last part does not fit, its tail follows
    // "...". Below four characters, only the first characters are kept, with no ellipsis.
    for (const auto& c : cases) {
        EXPECT_EQ(CutString(c.path, c.length), c.expected)
            << "path '" << c.path << "' to " << c.length;
    }
}

TEST(TextHelpers, CutStringNeverSplitsACharacter) {
    const std::string path = "D:\\Übung\\Lautsprecher\\Größenmaß_öäü.txt";
    const std::size_t characters = characterCount(path);
    // Every length from 0 to two past the full character count is tried. The cut must be whole
    // UTF-8 and exactly min(length, characters) characters long.
    for (std::size_t length = 0; length <= characters + 2; ++length) {
        const std::string cut = CutString(path, length);
        EXPECT_TRUE(isWholeUtf8(cut)) << "length " << length;
        EXPECT_EQ(characterCount(cut), std::min(length, characters)) << "length " << length;
    }
}

TEST(TextHelpers, IntStr2IsTwoDigitsClamped) {
    const struct {
        int value;
        const char* expected;
    } cases[] = {
        {0, "00"},   {5, "05"},   {9, "09"},       {10, "10"}, {12, "12"},  {99, "99"},
        {100, "99"}, {150, "99"}, {INT_MAX, "99"}, {-1, "00"}, {-50, "00"}, {INT_MIN, "00"},
    };
    // The value is clamped to 0..99 and padded to two digits, with the int limits included.
    for (const auto& c : cases) {
        EXPECT_EQ(IntStr2(c.value), c.expected) << "value " << c.value;
    }
}

TEST(TextHelpers, UpStringSpellsOutUmlauts) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"Größe", "GROESSE"},
        {"Übermaß", "UEBERMASS"},
        {"äÄöÖüÜß", "AEAEOEOEUEUESS"},
        {"Straße 12; a-b_c", "STRASSE 12; A-B_C"},
        {"ALREADY UPPER", "ALREADY UPPER"},
        {"café", "CAFÉ"},
        {"", ""},
    };
    // Umlauts become two letters and ß becomes SS, while other accented letters such as é are
    // uppercased in place. Digits and punctuation stay as they are.
    for (const auto& c : cases) {
        EXPECT_EQ(UpString(c.text), c.expected) << "text '" << c.text << "'";
    }
}
