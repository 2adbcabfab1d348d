/*
 * Converts between UTF-8 and Windows-1252 text. toAnsi decodes each UTF-8 sequence with decodeUtf8
 * and maps its code point through ansiOf, which passes 0x00..0x7F and 0xA0..0xFF unchanged and
 * looks everything else up in the table for bytes 0x80..0x9F. fromAnsi first checks the whole text
 * with isValidUtf8 and only when that fails re-encodes every byte with appendUtf8, using the same
 * table for 0x80..0x9F.
 */
#include "files/AnsiText.h"

#include <array>
#include <cstdint>

namespace z5::files {

namespace {

// Code points of Windows-1252 bytes 0x80..0x9F; 0 where the code page has no character.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Encodes one code point in 1 to 4 bytes, the lead byte carrying the length; for example 0xE9
// gives 0xC0|(0xE9>>6) = 0xC3 and 0x80|(0xE9&0x3F) = 0xA9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The code point at `i` and its length in bytes; length 0 when the bytes are no valid UTF-8.
std::pair<char32_t, std::size_t> decodeUtf8(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    const std::uint8_t lead = byte(i);
    if (lead < 0x80) {
        return {lead, 1};
    }
    // The lead byte fixes the length and the payload bits; `lowest` is the smallest code point
    // that length may carry, so overlong forms such as C0 80 (which decodes to 0) fail the range
    // check below.
    std::size_t length = 0;
    char32_t c = 0;
    char32_t lowest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        c = lead & 0x1F;
        lowest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        c = lead & 0x0F;
        lowest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        c = lead & 0x07;
        lowest = 0x10000;
    } else {
        // Continuation bytes (10xxxxxx) and leads from 0xF8 up start no sequence.
        return {0, 0};
    }
    // A sequence cut short by the end of the text.
    if (i + length > text.size()) {
        return {0, 0};
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return {0, 0};
        }
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // Surrogate halves and values above 0x10FFFF are not characters, even when their bytes are
    // well formed.
    if (c < lowest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return {0, 0};
    }
    return {c, length};
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = decodeUtf8(text, i).second;
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

// A code point below 0x80 whose table search fails, such as U+0081, becomes '?', since only the
// 0xA0..0xFF range passes through unchanged.
char ansiOf(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<char>(c);
    }
    for (std::size_t k = 0; k < kHighControls.size(); ++k) {
        if (kHighControls[k] == c) {
            return static_cast<char>(0x80 + k);
        }
    }
    return '?';
}

} // namespace

std::string toAnsi(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto [c, length] = decodeUtf8(utf8, i);
        // A byte that starts no valid sequence becomes one '?', and decoding resumes at the next
        // byte; a three-byte sequence cut after two bytes yields two '?'.
        if (length == 0) {
            out.push_back('?');
            ++i;
            continue;
        }
        out.push_back(ansiOf(c));
        i += length;
    }
    return out;
}

std::string fromAnsi(std::string_view text) {
    // Pure ASCII is valid UTF-8 too and is returned unchanged.
    if (isValidUtf8(text)) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size() * 2);
    for (const char ch : text) {
        const auto b = static_cast<std::uint8_t>(ch);
        // Table entries of 0 have no character and become '?'.
        if (b >= 0x80 && b <= 0x9F) {
            const char32_t c = kHighControls[b - 0x80];
            appendUtf8(out, c != 0 ? c : U'?');
        } else {
            appendUtf8(out, b);
        }
    }
    return out;
}

} // namespace z5::files
