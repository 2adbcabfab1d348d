/*
 * Text helpers for settings lines: a word scanner, a field splitter, a two-digit formatter and an
 * upper-caser that spells out German umlauts and ß. nextword keeps its place in a caller-held
 * position, so a loop of calls walks through a line. The other functions each work on their input
 * alone.
 */
#include "settings/TextHelpers.h"

#include <QString>
#include <algorithm>

namespace z5::settings {

std::string nextword(const std::string& text, std::size_t& position,
                     const std::string& separators) {
    // Turns the 1-based position into a 0-based index. For example, "ab  cd" with separator " "
    // and position 0 starts at index 0, finds "ab" at 0..2 and leaves position 3. The next call
    // starts at index 2, skips the spaces and finds "cd" at 4..6.
    const std::size_t start = position == 0 ? 0 : position - 1;
    // The bound check matters because the position past the last word is text.size() + 1, which
    // gives start == text.size(); with "ab  cd" that is 6 and 6, so the word is empty.
    const std::size_t wordBegin =
        start < text.size() ? text.find_first_not_of(separators, start) : std::string::npos;
    if (wordBegin == std::string::npos) {
        position = text.size() + 1;
        return {};
    }
    std::size_t wordEnd = text.find_first_of(separators, wordBegin);
    if (wordEnd == std::string::npos) {
        wordEnd = text.size();
    }
    // Setting the position one past the end index gives the 1-based index of the separator after
    // the word, which is where the next call should begin.
    position = wordEnd + 1;
    return text.substr(wordBegin, wordEnd - wordBegin);
}

std::vector<std::string> Split(char delimiter, const std::string& text) {
    std::vector<std::string> fields;
    if (text.empty()) {
        return fields;
    }
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = text.find(delimiter, begin);
        if (end == std::string::npos) {
            // The part after the last delimiter is kept even when it is empty, so "a,b," gives
            // "a", "b" and "".
            fields.push_back(text.substr(begin));
            return fields;
        }
        fields.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
}

std::string IntStr2(int value) {
    // -5 gives "00", 7 gives "07" and 123 gives "99"; after clamping, both digits are always in
    // 0..9.
    const int clamped = std::clamp(value, 0, 99);
    return {static_cast<char>('0' + clamped / 10), static_cast<char>('0' + clamped % 10)};
}

std::string UpString(const std::string& text) {
    QString result = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Spelled out before upper-casing, because toUpper would keep Ä, Ö and Ü as they are.
    static const struct {
        char16_t letter;
        const char* spelled;
    } replacements[] = {
        {u'ä', "AE"}, {u'Ä', "AE"}, {u'ö', "OE"}, {u'Ö', "OE"},
        {u'ü', "UE"}, {u'Ü', "UE"}, {u'ß', "SS"}, {u'\u1E9E', "SS"},
    };
    for (const auto& replacement : replacements) {
        // QString::replace changes every occurrence, and each letter becomes two characters, so
        // "Straße" becomes "STRASSE".
        result.replace(QChar(replacement.letter), QLatin1String(replacement.spelled));
    }
    // toStdString returns UTF-8, which matches what was read at the start.
    return result.toUpper().toStdString();
}

} // namespace z5::settings
