#include "settings/TextHelpers.h"

#include <QString>
#include <algorithm>

namespace z5::settings {

namespace {

bool isContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Byte offsets where each character starts, plus text.size() as a final sentinel, so that
// character i spans [starts[i], starts[i + 1]).
std::vector<std::size_t> characterStarts(const std::string& text) {
    std::vector<std::size_t> starts;
    starts.reserve(text.size() + 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A stray continuation byte at the very start still has to be a character of its own.
        if (i == 0 || !isContinuationByte(text[i])) {
            starts.push_back(i);
        }
    }
    starts.push_back(text.size());
    return starts;
}

} // namespace

std::string nextword(const std::string& text, std::size_t& position,
                     const std::string& separators) {
    const std::size_t start = position == 0 ? 0 : position - 1;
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
            fields.push_back(text.substr(begin));
            return fields;
        }
        fields.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
}

std::string CutString(const std::string& path, std::size_t length) {
    static const std::string ellipsis = "...";
    const std::vector<std::size_t> starts = characterStarts(path);
    const std::size_t characters = starts.size() - 1;
    if (characters <= length) {
        return path;
    }
    if (length <= ellipsis.size()) {
        return path.substr(0, starts[length]);
    }

    const std::size_t lastSeparator = path.find_last_of("\\/");
    const std::size_t room = length - ellipsis.size();
    if (lastSeparator != std::string::npos) {
        // Separators are ASCII, so their byte offset is always a character start.
        const auto separatorIt = std::lower_bound(starts.begin(), starts.end(), lastSeparator);
        const std::size_t tailCharacters =
            characters - static_cast<std::size_t>(separatorIt - starts.begin());
        if (tailCharacters <= room) {
            const std::size_t headEnd = starts[room - tailCharacters];
            return path.substr(0, headEnd) + ellipsis + path.substr(lastSeparator);
        }
    }
    return ellipsis + path.substr(starts[characters - room]);
}

std::string IntStr2(int value) {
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
        result.replace(QChar(replacement.letter), QLatin1String(replacement.spelled));
    }
    return result.toUpper().toStdString();
}

} // namespace z5::settings
