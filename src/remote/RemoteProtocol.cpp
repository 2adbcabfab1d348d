/*
 * Parses one request line into ';'-separated fields, answers the query commands from a RemoteState
 * and maps the action commands to a RemoteAction. A caller parses once, then passes the result to
 * queryReply for a reply line (nullopt for a non-query) and to actionOf for what to do afterwards.
 * Numbers in replies go through core::formatFixed with the caller's decimal separator, and texts
 * from the program or a client are reduced to printable ASCII before they are shown or sent.
 */
#include "remote/RemoteProtocol.h"

#include "core/DecimalText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace z5::remote {

namespace {

constexpr std::size_t kShownWordChars = 40;
constexpr int kDefaultSmoothing = 64;

// Bytes up to and including a space, and DEL; bytes of 0x80 and above are not trimmed, since the
// unsigned cast makes them larger than a space.
bool isTrimmed(char c) {
    return static_cast<unsigned char>(c) <= ' ' || c == 0x7F;
}

std::string fixed(double value, int decimals, char separator) {
    return core::formatFixed(value, decimals, separator);
}

// Whole numbers for chart bounds and presets: 19999.6 becomes "20000".
std::string rounded(float value) {
    return std::to_string(std::lround(value));
}

constexpr long kMeasDecimals = 1; // of "MEAS;n"

// Boolean reply fields use -1 for true.
std::string flag(bool value) {
    return value ? "-1" : "0";
}

// Each point adds "x;y;", and only as many points as both spans hold are sent. Fewer than two
// points, or a channel outside 1..6 (empty spans), give an empty text, which is still sent as a
// reply line.
std::string meas(const RemoteState& state, long channel, int decimals, char separator) {
    const std::span<const float> x = state.channelX(static_cast<int>(channel));
    const std::span<const float> y = state.channelY(static_cast<int>(channel));
    const std::size_t count = std::min(x.size(), y.size());
    if (count < 2) {
        return {};
    }
    std::string reply;
    reply.reserve(count * 16);
    for (std::size_t i = 0; i < count; ++i) {
        reply += fixed(x[i], decimals, separator);
        reply += ';';
        reply += fixed(y[i], decimals, separator);
        reply += ';';
    }
    return reply;
}

std::string chartDetails(const RemoteState& state) {
    const RemoteState::ChartDetails d = state.chartDetails();
    std::string reply = rounded(d.xMin) + ";" + rounded(d.xMax) + ";" + flag(d.xLog) + ";" +
                        d.xCaption + ";" + rounded(d.y1Min) + ";" + rounded(d.y1Max) + ";" +
                        rounded(d.y2Min) + ";" + rounded(d.y2Max) + ";" + flag(d.y2Off) + ";";
    // Index 0 of texts, units and modes is skipped; six texts, six units, then six modes follow.
    for (int k = 1; k <= 6; ++k) {
        reply += d.texts[static_cast<std::size_t>(k)] + ";";
    }
    for (int k = 1; k <= 6; ++k) {
        reply += d.units[static_cast<std::size_t>(k)] + ";";
    }
    for (int k = 1; k <= 6; ++k) {
        reply += std::to_string(d.modes[static_cast<std::size_t>(k)]) + ";";
    }
    return reply;
}

} // namespace

const std::string& RemoteLine::word() const {
    // A static empty string, so the returned reference stays valid when there are no fields.
    static const std::string kNone;
    return fields.empty() ? kNone : fields.front();
}

std::string RemoteLine::field(std::size_t i) const {
    return i < fields.size() ? fields[i] : std::string();
}

std::optional<long> RemoteLine::number(std::size_t i) const {
    const std::string text = field(i);
    long value = 0;
    const char* end = text.data() + text.size();
    // The whole field must parse: "-5" gives -5, while "", "+3", "12 " and values beyond long's
    // range give nothing.
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

RemoteLine parseRemoteLine(std::string_view line) {
    while (!line.empty() && isTrimmed(line.front())) {
        line.remove_prefix(1);
    }
    while (!line.empty() && isTrimmed(line.back())) {
        line.remove_suffix(1);
    }
    RemoteLine request;
    // A blank line has no fields: its word is empty and actionOf returns Unknown.
    if (line.empty()) {
        return request;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t end = line.find(';', start);
        // Every ';' starts a field, so "MEAS;2;" gives "MEAS", "2", ""; for the last field end is
        // npos and substr takes the rest.
        request.fields.emplace_back(line.substr(start, end - start));
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return request;
}

std::optional<std::string> queryReply(const RemoteLine& line, const RemoteState& state,
                                      char separator) {
    const std::string& word = line.word();
    if (word == "THS") {
        const std::array<float, 12> t = state.thieleSmall();
        std::string reply;
        for (std::size_t i = 0; i < t.size(); ++i) {
            reply += fixed(t[i], i == 10 ? 1 : 2, separator) + ";"; // SD with 1 decimal
        }
        return reply;
    }
    if (word == "MEAS") {
        // "MEAS;n;d": d decimals (0..6, a larger or smaller number is taken to the nearest of
        // them); without d, or when it is no number, one decimal as always.
        const long decimals = std::clamp(line.number(2).value_or(kMeasDecimals), 0L, 6L);
        // A missing or non-numeric channel becomes 0, which gets empty spans and so an empty
        // reply.
        return meas(state, line.number(1).value_or(0), static_cast<int>(decimals), separator);
    }
    if (word == "BUSY?") {
        return std::string("BUSY;") + (state.busy() ? "1" : "0") + ";";
    }
    if (word == "VER?") {
        return state.version() + ";z5Analyzer;";
    }
    if (word == "MODE?") {
        return state.modeIndex() + ";" + state.fminText() + ";" + state.fmaxText() + ";" +
               std::to_string(state.channel()) + ";" + (state.responseKeyLit() ? "1" : "0") + ";" +
               (state.impedanceKeyLit() ? "1" : "0") + ";";
    }
    if (word == "FPRESET?") {
        std::string reply;
        const auto presets = state.presets();
        for (int k = 1; k <= 6; ++k) {
            const auto& [lower, upper] = presets[static_cast<std::size_t>(k)];
            reply += rounded(lower) + " " + rounded(upper) + ";";
        }
        return reply;
    }
    if (word == "CHARTDETAILS?") {
        return chartDetails(state);
    }
    if (word == "ERROR?") {
        const RemoteState::RunOutcome outcome = state.lastRemoteRun();
        if (outcome.code == 0) {
            return std::string("0;");
        }
        // The text goes through replyField, so a ';' in it cannot split the reply into extra
        // fields.
        return std::to_string(outcome.code) + ";" + replyField(outcome.text) + ";";
    }
    if (word == "GETMAXXPOINTS?") {
        const long channel = line.number(1).value_or(0);
        // The count of x values alone, with no separator after it.
        return std::to_string(state.channelX(static_cast<int>(channel)).size());
    }
    // The server writes no reply line for action commands or unknown words.
    return std::nullopt;
}

RemoteAction actionOf(const RemoteLine& line) {
    const std::string& word = line.word();
    // Queries map to None, so nothing runs after their reply. The array size must equal the entry
    // count: a spare, value-initialized pair would map the empty word to None.
    static constexpr std::array<std::pair<std::string_view, RemoteAction>, 19> kWords = {{
        {"THS", RemoteAction::None},
        {"MEAS", RemoteAction::None},
        {"BUSY?", RemoteAction::None},
        {"VER?", RemoteAction::None},
        {"MODE?", RemoteAction::None},
        {"FPRESET?", RemoteAction::None},
        {"CHARTDETAILS?", RemoteAction::None},
        {"GETMAXXPOINTS?", RemoteAction::None},
        {"ERROR?", RemoteAction::None},
        {"SMOOTH", RemoteAction::Smooth},
        {"FPR", RemoteAction::Preset},
        {"TES", RemoteAction::Test},
        {"FILESAVE", RemoteAction::FileSave},
        {"FILEOPEN", RemoteAction::FileOpen},
        {"CHANNEL", RemoteAction::Channel},
        {"XY_MODE", RemoteAction::XyMode},
        {"XY_SHOW_DATA", RemoteAction::XyShowData},
        {"FMIN", RemoteAction::Fmin},
        {"FMAX", RemoteAction::Fmax},
    }};
    // Matching is exact and case-sensitive; the four mode words share one action.
    if (word == "AMPLA" || word == "AMPLE" || word == "Z" || word == "FFT") {
        return RemoteAction::ModeWord;
    }
    if (word == "MEASURE") {
        return RemoteAction::Measure;
    }
    if (word == "CLOSE") {
        return RemoteAction::Close;
    }
    for (const auto& [known, action] : kWords) {
        if (word == known) {
            return action;
        }
    }
    return RemoteAction::Unknown;
}

int smoothingArgument(const RemoteLine& line) {
    const std::optional<long> n = line.number(1);
    // "SMOOTH;12" gives 12; "SMOOTH" or "SMOOTH;x" gives 64.
    return n ? static_cast<int>(*n) : kDefaultSmoothing;
}

namespace {

// Printable ASCII of `text`, at most `limit` characters.
std::string printable(std::string_view text, std::size_t limit) {
    std::string shown;
    for (const char c : text) {
        // The limit counts characters kept, not bytes read, so dropped bytes do not use it up.
        if (shown.size() >= limit) {
            break;
        }
        const auto byte = static_cast<unsigned char>(c);
        // Keeps 0x20..0x7E only: control characters, DEL and every byte of 0x80 or above are
        // dropped.
        if ((!isTrimmed(c) || c == ' ') && byte < 0x80) {
            shown += c;
        }
    }
    return shown;
}

} // namespace

std::string shownWord(std::string_view word) {
    return printable(word, kShownWordChars);
}

std::string replyField(std::string_view text) {
    // Using the text's own length as the limit means no cap: only the character filter applies.
    std::string field = printable(text, text.size());
    std::replace(field.begin(), field.end(), ';', ',');
    return field;
}

} // namespace z5::remote
