#include "files/MeasurementFile.h"

#include "core/DecimalText.h"
#include "files/AnsiText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>

namespace z5::files {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kFlushBytes = 1 << 16;
constexpr std::size_t kChannelTextChars = 100;
constexpr int kValueDigits = 7;       // significant digits of written values
constexpr int kMinValueDecimals = 2;  // "1000.00", as files always had them
constexpr int kMaxValueDecimals = 12; // values below 1e-6 lose digits, below 5e-13 read as 0
constexpr int kReadPrecision = 8;     // what the reader keeps: 8 significant digits, 12 decimals
constexpr int kReadDecimals = 12;

// ---- writing ---------------------------------------------------------------------------------

// Buffers lines and hands them to the sink in large pieces.
class LineWriter {
public:
    explicit LineWriter(ByteSink& sink) : m_sink(sink) { m_buffer.reserve(kFlushBytes + 512); }

    std::string& buffer() { return m_buffer; }
    void endLine() {
        m_buffer += kLineEnd;
        if (m_buffer.size() >= kFlushBytes) {
            flush();
        }
    }
    void line(std::string_view text) {
        m_buffer += text;
        endLine();
    }
    bool flush() {
        if (m_ok && !m_buffer.empty()) {
            m_ok = m_sink.write(m_buffer);
        }
        m_buffer.clear();
        return m_ok;
    }
    bool ok() const { return m_ok; }

private:
    ByteSink& m_sink;
    std::string m_buffer;
    bool m_ok = true;
};

// A text as the format can hold it: no separators or line breaks, in the file's code page,
// at most `limit` characters.
std::string fileText(std::string_view text, std::size_t limit) {
    std::string cleaned(text);
    for (char& c : cleaned) {
        if (c == ';') {
            c = ',';
        } else if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    std::string ansi = toAnsi(cleaned);
    if (ansi.size() > limit) {
        ansi.resize(limit);
    }
    return ansi;
}

// Powers of ten from 10^kLowestPower on, for finding a value's decimal exponent and scaling.
constexpr int kLowestPower = -kMaxValueDecimals;
constexpr int kHighestPower = 22;
constexpr std::array<double, kHighestPower - kLowestPower + 1> kPowersOfTen = [] {
    std::array<double, kHighestPower - kLowestPower + 1> p{};
    double up = 1.0;
    for (int e = 0; e <= kHighestPower; ++e, up *= 10.0) {
        p[static_cast<std::size_t>(e - kLowestPower)] = up;
    }
    double down = 1.0;
    for (int e = 0; e >= kLowestPower; --e, down /= 10.0) {
        p[static_cast<std::size_t>(e - kLowestPower)] = down;
    }
    return p;
}();

double powerOfTen(int e) {
    return kPowersOfTen[static_cast<std::size_t>(e - kLowestPower)];
}

// floor(log10(magnitude)) for a positive magnitude within the table, from its binary exponent
// and one comparison.
int decimalExponent(double magnitude) {
    int binary = 0;
    std::frexp(magnitude, &binary);
    int e = static_cast<int>(std::floor((binary - 1) * 0.30102999566398120));
    e = std::clamp(e, kLowestPower, kHighestPower - 1);
    return magnitude >= powerOfTen(e + 1) ? e + 1 : e;
}

// A value with kValueDigits significant digits (what the store's floats hold), with at least
// two and at most kMaxValueDecimals decimals, zeros after the second dropped: "1000.00",
// "-45.25", "0.0035", "0.000123457". Two decimals alone lost small values (0.0035 % was saved
// as 0.00). Values that are not numbers are written as 0: the reader could not read them back.
void appendValue(std::string& out, double value, char separator) {
    if (!std::isfinite(value)) {
        value = 0.0;
    }
    const double magnitude = std::fabs(value);
    int decimals = kMinValueDecimals;
    if (magnitude >= powerOfTen(kLowestPower)) {
        decimals = std::clamp(kValueDigits - 1 - decimalExponent(magnitude), kMinValueDecimals,
                              kMaxValueDecimals);
    }
    const double scaled = std::nearbyint(magnitude * powerOfTen(decimals));
    std::array<char, 48> digits{};
    char* end = digits.data();
    if (scaled < 9.0e15) {
        // The usual way: the scaled value as an integer, the separator put in.
        const auto whole = static_cast<std::uint64_t>(scaled);
        std::array<char, 24> raw{};
        const auto rawEnd = std::to_chars(raw.data(), raw.data() + raw.size(), whole).ptr;
        const auto length = static_cast<int>(rawEnd - raw.data());
        if (whole != 0 && value < 0.0) {
            *end++ = '-';
        }
        if (length <= decimals) {
            *end++ = '0'; // below one: "0.0035"
        }
        const int integerDigits = std::max(length - decimals, 0);
        end = std::copy(raw.data(), raw.data() + integerDigits, end);
        *end++ = separator;
        const int leadingZeros = std::max(decimals - length, 0);
        end = std::fill_n(end, leadingZeros, '0');
        end = std::copy(raw.data() + integerDigits, rawEnd, end);
    } else {
        end = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                            std::chars_format::fixed, decimals)
                  .ptr;
        const auto point = std::find(digits.data(), end, '.');
        if (point != end) {
            *point = separator;
        }
    }
    // Zeros after the second decimal say nothing.
    const char* point = std::find(digits.data(), end, separator);
    while (end - point > 1 + kMinValueDecimals && end[-1] == '0') {
        --end;
    }
    out.append(digits.data(), end);
}

void writeCurveBlock(LineWriter& out, const core::TDatentyp& curve, int slot, int channel,
                     const FileTexts& texts, const std::string& slotTag, char separator) {
    std::string head = "#M" + std::to_string(slot) + ";K" + std::to_string(channel) + ";";
    head += fileText(texts.channelTexts[channel], kChannelTextChars);
    head += ';';
    head += std::to_string(curve.bEinheitIndex);
    head += ';';
    out.line(head);
    if (!slotTag.empty()) {
        out.line(slotTag);
    }
    const std::uint32_t count = std::min(curve.eintraege, kMaxFilePoints);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string& line = out.buffer();
        appendValue(line, curve.xx[i], separator);
        line.push_back(';');
        appendValue(line, curve.yy[i], separator);
        out.endLine();
    }
    out.line("#END");
}

void writeLimitBlock(LineWriter& out, const FileTexts& texts, int limit, char separator) {
    out.line(std::string("#I") + (texts.limitsVisible ? "1" : "0") + ";K" + std::to_string(limit) +
             ";" + fileText(texts.channelTexts[limit], kChannelTextChars));
    const std::vector<core::CurvePoint>& points = texts.limits[limit];
    const std::size_t count = std::min<std::size_t>(points.size(), kMaxLimitPoints);
    for (std::size_t i = 0; i < count; ++i) {
        std::string& line = out.buffer();
        appendValue(line, points[i].x, separator);
        line.push_back(';');
        appendValue(line, points[i].y, separator);
        out.endLine();
    }
}

// ---- reading ---------------------------------------------------------------------------------

// The first four fields of a line (missing ones empty).
struct Fields {
    std::array<std::string_view, 4> t;
};

Fields split(std::string_view line) {
    Fields fields;
    for (std::size_t k = 0; k < fields.t.size(); ++k) {
        const std::size_t separator = line.find(';');
        fields.t[k] = line.substr(0, separator);
        if (separator == std::string_view::npos) {
            break;
        }
        line.remove_prefix(separator + 1);
    }
    return fields;
}

// A plain number at `p`: a sign, at most 8 significant digits and at most 12 decimals, which
// the reader keeps exactly as written. Returns where it ends; nullptr when the text there is
// anything else (blanks, an exponent, more digits: the general way reads those).
const char* plainNumber(const char* p, const char* end, double& value) {
    const bool negative = p < end && *p == '-';
    p += negative ? 1 : 0;
    std::uint64_t mantissa = 0;
    int significant = 0;
    int decimals = -1;
    bool anyDigit = false;
    for (; p < end; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            anyDigit = true;
            significant += (mantissa != 0 || c != '0') ? 1 : 0;
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
            decimals += decimals >= 0 ? 1 : 0;
        } else if ((c == '.' || c == ',') && decimals < 0) {
            decimals = 0;
        } else {
            break;
        }
    }
    if (!anyDigit || significant > kReadPrecision || decimals > kReadDecimals) {
        return nullptr;
    }
    static constexpr std::array<double, kReadDecimals + 1> kPowers = {
        1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
    value = static_cast<double>(mantissa) / kPowers[std::max(decimals, 0)];
    value = negative ? -value : value;
    return p;
}

// A number as the reader keeps it: rounded to 8 significant digits and 12 decimals, as if
// written out with those and read back. The usual file number ("1234.56") is read directly.
std::optional<double> readNumber(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    const char* const end = text.data() + text.size();
    double plainValue = 0.0;
    if (plainNumber(text.data(), end, plainValue) == end && !text.empty()) {
        return plainValue;
    }
    const auto value = core::parseDecimal(text);
    if (!value) {
        return std::nullopt;
    }
    return core::parseDecimal(core::formatSignificant(*value, kReadPrecision, kReadDecimals, '.'));
}

// The usual point line "x;y" with plain numbers and its line end, read in one pass. Returns
// the start of the next line; nullptr for any other line.
const char* plainPointLine(const char* p, const char* end, double& x, double& y) {
    p = plainNumber(p, end, x);
    if (p == nullptr || p == end || *p != ';') {
        return nullptr;
    }
    p = plainNumber(p + 1, end, y);
    if (p == nullptr) {
        return nullptr;
    }
    if (p < end && *p == '\r') {
        ++p;
    }
    if (p == end) {
        return p;
    }
    return *p == '\n' ? p + 1 : nullptr;
}

std::optional<int> readInteger(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The digit at `position` of a line; nothing when there is none.
std::optional<int> digitAt(std::string_view line, std::size_t position) {
    if (position >= line.size() || line[position] < '0' || line[position] > '9') {
        return std::nullopt;
    }
    return line[position] - '0';
}

std::string readText(std::string_view text, std::size_t limit) {
    return fromAnsi(text.substr(0, limit));
}

class Reader {
public:
    Reader(core::CurveStore& store, FileTexts& texts) : m_store(store), m_texts(texts) {}

    ReadResult read(std::string_view contents) {
        std::size_t position = 0;
        const char* const end = contents.data() + contents.size();
        while (position < contents.size()) {
            double x = 0.0;
            double y = 0.0;
            const char* next = m_curve != nullptr && m_points < kMaxFilePoints
                                   ? plainPointLine(contents.data() + position, end, x, y)
                                   : nullptr;
            if (next != nullptr) {
                ++m_result.line;
                storePoint(x, y);
                position = static_cast<std::size_t>(next - contents.data());
                continue;
            }
            const std::size_t lineEnd = contents.find('\n', position);
            std::string_view line =
                contents.substr(position, lineEnd == std::string_view::npos ? std::string_view::npos
                                                                            : lineEnd - position);
            position = lineEnd == std::string_view::npos ? contents.size() : lineEnd + 1;
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            ++m_result.line;
            if (line.size() > kMaxLineChars) {
                fail();
            } else if (line.empty()) {
                // never written; skipped
            } else if (m_curve != nullptr && line.front() != '#' && line.front() != 'm') {
                curvePoint(line); // the usual line, which no other rule concerns
            } else {
                apply(line);
            }
            if (m_stopped) {
                break;
            }
            if (m_result.line == 1 && m_result.version == 0) {
                fail();
            }
            if (line == "#EOF" || m_result.status != ReadStatus::Complete) {
                break;
            }
        }
        if (m_result.line == 0) {
            fail(); // an empty file has no magic line
        }
        return m_result;
    }

private:
    void fail() { m_result.status = ReadStatus::SyntaxError; }

    void apply(std::string_view line) {
        const Fields f = split(line);
        const std::string_view t0 = f.t[0];
        if (t0 == "#?") {
            m_texts.title = readText(f.t[1], kMaxLineChars);
        }
        if (t0 == "#TXT") {
            m_texts.info = readText(f.t[1], kMaxLineChars);
        }
        if (line.starts_with("#M")) {
            curveHead(line, f);
        }
        if (t0 == "#mensoDAT" || t0 == "mensoDAT") {
            m_result.version = readInteger(f.t[1]).value_or(0);
            if (m_result.version < kFileVersion) {
                m_result.status = ReadStatus::OlderVersion;
                m_stopped = true;
                return;
            }
            if (m_result.version > kFileVersion) {
                m_result.status = ReadStatus::NewerVersion;
            }
        }
        if (line.starts_with("#I")) {
            limitHead(line);
        }
        if (line == "#END") {
            m_slot = 0;
            m_channel = 0;
            m_curve = nullptr;
        }
        if (!line.starts_with('#')) {
            if (m_curve != nullptr) {
                curvePoint(line);
            } else if (m_limitSection) {
                limitPoint(f);
            }
        }
        if (t0 == "#XINFO" && m_slot != 0) {
            m_store(1, m_slot)->sttag = readText(f.t[1], kMaxLineChars);
        }
    }

    // "#M<slot>;K<channel>;<channel text>;<unit>;"
    void curveHead(std::string_view line, const Fields& f) {
        const auto slot = digitAt(line, 2);
        const auto channel = digitAt(line, 5);
        m_slot = slot.value_or(1);
        m_channel = channel.value_or(1);
        m_points = 0;
        m_curve = nullptr;
        if (!slot || !channel || !core::isValidSlot(m_slot) || !core::isValidChannel(m_channel)) {
            // Points after it would belong to no curve of the store.
            m_slot = 0;
            m_channel = 0;
            fail();
            return;
        }
        m_curve = m_store(m_channel, m_slot);
        if (!f.t[3].empty()) {
            if (const auto unit = readInteger(f.t[3]); unit && *unit >= 0 && *unit <= 255) {
                m_store(m_channel, m_slot)->bEinheitIndex = static_cast<std::uint8_t>(*unit);
            }
        }
        m_texts.channelTexts[m_channel] = readText(f.t[2], kChannelTextChars);
    }

    // "#I<visible>;K<limit>;<text>"
    void limitHead(std::string_view line) {
        m_slot = 0;
        m_curve = nullptr;
        m_texts.limitsVisible = line.size() < 3 || line[2] != '0';
        m_channel = digitAt(line, 5).value_or(1);
        m_points = 0;
        m_limitSection = true;
        if (m_channel < 1 || m_channel > 2) {
            m_channel = 0;
            fail();
        }
    }

    // "x;y": the first two fields of a point line.
    void curvePoint(std::string_view line) {
        if (m_points == kMaxFilePoints) {
            fail(); // the format's count ends here
            return;
        }
        const std::size_t separator = line.find(';');
        const auto x = readNumber(line.substr(0, separator));
        if (!x) {
            fail();
            return;
        }
        std::string_view rest =
            separator == std::string_view::npos ? std::string_view{} : line.substr(separator + 1);
        const auto y = readNumber(rest.substr(0, rest.find(';')));
        if (!y) {
            fail(); // stored as 0
        }
        storePoint(*x, y.value_or(0.0));
    }

    void storePoint(double x, double y) {
        const std::uint32_t n = ++m_points;
        m_curve->xx[n - 1] = static_cast<float>(x);
        m_curve->yy[n - 1] = static_cast<float>(y);
        m_curve->eintraege = n;
    }

    void limitPoint(const Fields& f) {
        if (m_channel == 0) {
            fail(); // after a curve block's end: no limit curve is addressed
            return;
        }
        const std::uint32_t n = ++m_points;
        const auto x = readNumber(f.t[0]);
        const auto y = readNumber(f.t[1]);
        if (n > kMaxLimitPoints || !x || !y) {
            fail();
            return;
        }
        std::vector<core::CurvePoint>& points = m_texts.limits[m_channel];
        if (n == 1) {
            points.clear();
        }
        points.push_back({static_cast<float>(*x), static_cast<float>(*y)});
    }

    core::CurveStore& m_store;
    FileTexts& m_texts;
    ReadResult m_result;
    int m_slot = 0;    // r
    int m_channel = 0; // s: the store's channel, or the limit curve in the limit section
    core::TDatentyp* m_curve = nullptr; // [s, r] inside a curve block
    std::uint32_t m_points = 0;
    bool m_limitSection = false;
    bool m_stopped = false;
};

} // namespace

WriteResult writeMeasurementFile(const core::CurveStore& store, const FileTexts& texts,
                                 char decimalSeparator, ByteSink& sink) {
    WriteResult result;
    LineWriter out(sink);
    out.line("#mensoDAT;" + std::to_string(kFileVersion));
    out.line("#ffta;" + std::to_string(texts.sampleRate));
    out.line("#?;" + fileText(texts.title, kMaxLineChars - 3));
    out.line("#TXT;" + fileText(texts.info, kMaxLineChars - 5));
    for (int slot = 1; slot <= core::kSlotCount; ++slot) {
        const std::string& tag = store(1, slot)->sttag;
        const std::string tagLine = tag.empty() ? "" : "#XINFO;" + fileText(tag, kMaxLineChars - 7);
        for (int channel = 1; channel <= core::kChannelCount; ++channel) {
            const core::TDatentyp& curve = *store(channel, slot);
            if (curve.eintraege <= 1) {
                continue;
            }
            if (curve.eintraege > kMaxFilePoints) {
                result.cut.push_back({channel, slot, curve.eintraege});
            }
            writeCurveBlock(out, curve, slot, channel, texts, tagLine, decimalSeparator);
        }
    }
    for (int limit = 1; limit <= 2; ++limit) {
        writeLimitBlock(out, texts, limit, decimalSeparator);
    }
    out.buffer() += "#EOF";
    result.ok = out.flush();
    return result;
}

ReadResult readMeasurementData(std::string_view contents, core::CurveStore& store,
                               FileTexts& texts) {
    return Reader(store, texts).read(contents);
}

} // namespace z5::files
