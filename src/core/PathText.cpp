#include "core/PathText.h"

#include <algorithm>
#include <vector>

namespace z5::core {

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

} // namespace z5::core
