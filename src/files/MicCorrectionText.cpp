/*
 * Reads a microphone correction text into a table of ascending frequencies, levels and, when the
 * data lines carry a third number, phases. The text is walked line by line after a leading UTF-8
 * byte-order mark is dropped. Blank lines are passed over. Comment lines, and lines that do not
 * start with two numbers, are counted in skippedLines. Every other line is split into at most
 * three fields, read as numbers and checked against the points before it. The first faulty data
 * line, or fewer than two points in all, ends the parse with a message and an emptied table.
 */
#include "files/MicCorrectionText.h"

#include "core/DecimalText.h"
#include "files/MeasurementFile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace z5::files {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// Fields after the third are never looked at, so extra columns on a data line are ignored.
constexpr std::size_t kUsedColumns = 3; // frequency, level, phase
// Longest field looked at for a number that is not finite; longer ones are no number.
constexpr std::size_t kMaxNumberChars = 64;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isFieldSeparator(char c) {
    return isBlank(c) || c == ';';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Takes the next line off `text`; LF, CR LF and a lone CR all end a line.
std::string_view takeLine(std::string_view& text) {
    const std::size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos) {
        const std::string_view line = text;
        text = {};
        return line;
    }
    const std::string_view line = text.substr(0, end);
    // For "20\r\n30", end is 2 and text[3] is '\n', so four characters go and the next line is
    // "30"; a CR that ends the text counts alone.
    const bool crLf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    text.remove_prefix(end + (crLf ? 2 : 1));
    return line;
}

bool isComment(std::string_view line) {
    return line.starts_with('*') || line.starts_with('"') || line.starts_with('#') ||
           line.starts_with("//");
}

// The first kUsedColumns fields of a trimmed line (fewer when the line has fewer).
struct Fields {
    std::array<std::string_view, kUsedColumns> text;
    std::size_t count = 0;
};

Fields splitFields(std::string_view line) {
    // With no blank, tab or ";" on the line, every comma separates: "20,-1.2" gives the fields
    // "20" and "-1.2", and "20,0" gives "20" and "0".
    const bool commaSeparated = std::none_of(line.begin(), line.end(), isFieldSeparator);
    // Beside blanks, tabs or ";" a comma belongs to the separator ("20.0, -1.2"); between
    // digits it is the decimal separator ("20,0 -1,2").
    const auto separates = [&](std::size_t i) {
        if (isFieldSeparator(line[i])) {
            return true;
        }
        if (line[i] != ',') {
            return false;
        }
        // In "20,0 -1,2" the comma at index 2 has digits on both sides, so it stays inside the
        // field "20,0".
        return commaSeparated || i == 0 || i + 1 == line.size() || isFieldSeparator(line[i - 1]) ||
               isFieldSeparator(line[i + 1]);
    };
    Fields fields;
    std::size_t pos = 0;
    while (fields.count < kUsedColumns && pos < line.size()) {
        std::size_t end = pos;
        while (end < line.size() && !separates(end)) {
            ++end;
        }
        fields.text[fields.count++] = line.substr(pos, end - pos);
        pos = end;
        if (commaSeparated) {
            ++pos; // every comma ends a field, so two in a row leave an empty one
        } else {
            // A run of separators such as ", " or "\t;" counts as one, so no empty field arises
            // between them.
            while (pos < line.size() && separates(pos)) {
                ++pos;
            }
        }
    }
    return fields;
}

enum class NumberKind { None, Finite, NotFinite, OutOfRange };

struct Number {
    NumberKind kind = NumberKind::None;
    double value = 0.0;
};

// A field as a number. "nan", "inf" and numbers beyond the range of a double are written as
// numbers, so they make a faulty data line rather than a header line.
Number readNumber(std::string_view field) {
    if (const auto value = core::parseDecimal(field)) {
        return {NumberKind::Finite, *value};
    }
    // std::from_chars takes no leading "+", so it is dropped before the fallback reading.
    if (field.starts_with('+')) {
        field.remove_prefix(1);
    }
    if (field.empty() || field.size() > kMaxNumberChars) {
        return {};
    }
    // The copy lets commas become points for std::from_chars; the size check above keeps the copy
    // inside the buffer.
    std::array<char, kMaxNumberChars> buffer{};
    std::transform(field.begin(), field.end(), buffer.begin(),
                   [](char c) { return c == ',' ? '.' : c; });
    const char* end = buffer.data() + field.size();
    double value = 0.0;
    const auto [stop, error] = std::from_chars(buffer.data(), end, value);
    // Characters left after the number make the field no number, so "12dB" ends a line's numbers
    // there.
    if (stop != end) {
        return {};
    }
    if (error == std::errc::result_out_of_range) {
        return {NumberKind::OutOfRange, 0.0};
    }
    if (error == std::errc() && !std::isfinite(value)) {
        return {NumberKind::NotFinite, 0.0};
    }
    // A finite value that parseDecimal refused is still treated as no number.
    return {};
}

std::string lineText(std::size_t line) {
    return "Line " + std::to_string(line);
}

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

} // namespace

MicCorrectionResult parseMicCorrection(std::string_view text) {
    MicCorrectionResult result;
    MicCorrection& table = result.table;
    // Emptying the table, skippedLines included, means a caller gets either every point or none.
    const auto fail = [&](std::string error) {
        result.error = std::move(error);
        result.table = {};
        return result;
    };
    if (text.starts_with(kUtf8Bom)) {
        text.remove_prefix(kUtf8Bom.size());
    }
    std::size_t lineNumber = 0;
    std::size_t firstDataLine = 0;
    std::size_t previousDataLine = 0;
    bool withPhase = false;
    while (!text.empty()) {
        ++lineNumber;
        const std::string_view line = trimmed(takeLine(text));
        if (line.empty()) {
            continue;
        }
        if (isComment(line)) {
            ++table.skippedLines;
            continue;
        }
        const Fields fields = splitFields(line);
        std::array<Number, kUsedColumns> numbers{};
        std::size_t count = 0;
        // Reading stops at the first field that is no number, so "20 -1.2 dB" gives two numbers
        // and counts as a point without phase.
        while (count < fields.count) {
            numbers[count] = readNumber(fields.text[count]);
            if (numbers[count].kind == NumberKind::None) {
                break;
            }
            ++count;
        }
        // A line with one number, or a header such as "Hz dB", is skipped rather than failing.
        if (count < 2) {
            ++table.skippedLines;
            continue;
        }
        // "nan", "inf" and overflowing values fail only on lines whose first two fields are
        // numbers; among the text of other lines they are harmless.
        for (std::size_t k = 0; k < count; ++k) {
            if (numbers[k].kind == NumberKind::NotFinite) {
                return fail(lineText(lineNumber) + ": the value " + quoted(fields.text[k]) +
                            " is not a finite number.");
            }
            if (numbers[k].kind == NumberKind::OutOfRange) {
                return fail(lineText(lineNumber) + ": the value " + quoted(fields.text[k]) +
                            " is out of range.");
            }
        }
        // Checked before adding: with 65535 points held, one more data line fails.
        if (table.frequency.size() == kMaxFilePoints) {
            return fail(lineText(lineNumber) + ": the file holds more than " +
                        std::to_string(kMaxFilePoints) +
                        " points, more than a correction file can hold.");
        }
        const double frequency = numbers[0].value;
        if (frequency <= 0.0) {
            return fail(lineText(lineNumber) + ": the frequency " + quoted(fields.text[0]) +
                        " is not above 0 Hz.");
        }
        // Equal frequencies fail too: a 100 after a 100 stops the parse and names the earlier
        // line.
        if (!table.frequency.empty() && frequency <= table.frequency.back()) {
            return fail(lineText(lineNumber) + ": the frequency " + quoted(fields.text[0]) +
                        " is not above that of line " + std::to_string(previousDataLine) +
                        "; the frequencies must ascend.");
        }
        const bool hasPhase = count == kUsedColumns;
        // Line numbers start at 1, so zero means no point yet; the first point decides whether
        // every later one must have a phase.
        if (firstDataLine == 0) {
            firstDataLine = lineNumber;
            withPhase = hasPhase;
        } else if (hasPhase != withPhase) {
            return fail(lineText(lineNumber) + (hasPhase ? " has a" : " has no") +
                        " phase (a third number), but line " + std::to_string(firstDataLine) +
                        ", the first point, has " + (hasPhase ? "none." : "one."));
        }
        previousDataLine = lineNumber;
        table.frequency.push_back(frequency);
        table.level.push_back(numbers[1].value);
        if (hasPhase) {
            table.phase.push_back(numbers[2].value);
        }
    }
    if (table.frequency.empty()) {
        return fail("The file holds no calibration points: no line starts with a frequency and "
                    "a level.");
    }
    // A single point is refused; the message names the line it came from.
    if (table.frequency.size() < 2) {
        return fail("The file holds only one calibration point (" + lineText(firstDataLine) +
                    "); at least two are needed.");
    }
    result.ok = true;
    return result;
}

} // namespace z5::files
