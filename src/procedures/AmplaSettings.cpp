/*
 * Builds the six points-per-octave choices from text. linesOf splits at LF, trims each line and
 * drops blank ones. applyLine reads Q and N from the first two ";" fields of a line. The defaults
 * come from kShippedLines, and parseAmplaSettings overwrites one entry per line it is given.
 */
#include "procedures/AmplaSettings.h"

#include <charconv>
#include <optional>
#include <vector>

namespace z5::procedures {

namespace {

constexpr std::string_view kShippedLines[] = {"3;2;", "10;2;", "15;3;", "20;3;", "25;4;", "30;5;"};

std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// Rejects empty fields, trailing characters and values outside 0..255, e.g. "12x", "-3" and "256"
// all fail.
std::optional<std::uint8_t> parseByte(std::string_view field) {
    field = trimmed(field);
    int value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (field.empty() || error != std::errc() || end != field.data() + field.size() || value < 0 ||
        value > 255) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

void applyLine(AmplaSettingsTable& table, std::size_t index, std::string_view line) {
    const auto first = line.find(';');
    const std::string_view qText = line.substr(0, first);
    std::optional<std::uint8_t> q = parseByte(qText);
    std::optional<std::uint8_t> n;
    // A line without ";" has no N, so it falls back to (15, 2).
    if (first != std::string_view::npos) {
        const std::string_view rest = line.substr(first + 1);
        n = parseByte(rest.substr(0, rest.find(';')));
    }
    if (q && n) {
        table.pairs[index] = {*q, *n};
        // The item keeps Q's text as written, once trimmed, e.g. "015" stays "015".
        table.items[index] = std::string(trimmed(qText));
    } else {
        table.pairs[index] = AmplaPair{};
        table.items[index] = "15";
    }
}

std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        // Trimming removes the CR of a CR LF ending; a lone CR does not split lines.
        const std::string_view line = trimmed(text.substr(0, end));
        if (!line.empty()) {
            lines.push_back(line);
        }
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return lines;
}

} // namespace

AmplaSettingsTable defaultAmplaSettings() {
    AmplaSettingsTable table;
    for (std::size_t i = 0; i < table.pairs.size(); ++i) {
        applyLine(table, i, kShippedLines[i]);
    }
    return table;
}

AmplaSettingsTable parseAmplaSettings(std::string_view text) {
    AmplaSettingsTable table = defaultAmplaSettings();
    const auto lines = linesOf(text);
    // Lines beyond the sixth are ignored.
    for (std::size_t i = 0; i < lines.size() && i < table.pairs.size(); ++i) {
        applyLine(table, i, lines[i]);
    }
    return table;
}

} // namespace z5::procedures
