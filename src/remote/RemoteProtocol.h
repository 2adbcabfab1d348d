#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The remote-control line protocol: one request line per connection, a reply line for the
// query commands, an action for the others. Plain C++ without Qt: a request and a state in,
// a reply and an action out. Any thread on data the caller owns.
namespace z5::remote {

inline constexpr std::uint16_t kRemotePort = 49198;
// A longer request is not read: the connection closes without a reply.
inline constexpr std::size_t kMaxLineBytes = 64 * 1024;

// One request: the trimmed line split at every ";". fields[0] is the command word.
struct RemoteLine {
    std::vector<std::string> fields;

    const std::string& word() const;
    // Field i (1 = the first argument); empty when missing.
    std::string field(std::size_t i) const;
    // Field i as a whole number; empty when missing or not a number.
    std::optional<long> number(std::size_t i) const;
};

// Drops a final CR, trims blanks and control characters at both ends, splits at ";".
RemoteLine parseRemoteLine(std::string_view line);

// What the query commands read. Filled by the program on its main thread for each request.
class RemoteState {
public:
    virtual ~RemoteState() = default;

    // Vas, Qts, Qes, Qms, fms, Nref, BL, Cms, Mms, SPL, SD, Re.
    virtual std::array<float, 12> thieleSmall() const = 0;
    virtual bool busy() const = 0;
    virtual std::string version() const = 0;
    virtual std::string modeIndex() const = 0; // two characters, e.g. "05"
    virtual std::string fminText() const = 0;
    virtual std::string fmaxText() const = 0;
    virtual int channel() const = 0;
    // The view keys `ma` / `mi` show that curves are present.
    virtual bool responseKeyLit() const = 0;
    virtual bool impedanceKeyLit() const = 0;
    // Frequency-window keys 1..6: lower and upper frequency (index 0 unused).
    virtual std::array<std::pair<float, float>, 7> presets() const = 0;

    struct ChartDetails {
        float xMin = 0;
        float xMax = 0;
        bool xLog = false;
        std::string xCaption;
        float y1Min = 0;
        float y1Max = 0;
        float y2Min = 0;
        float y2Max = 0;
        bool y2Off = false;
        std::array<std::string, 7> texts; // channels 1..6
        std::array<std::string, 7> units;
        std::array<int, 7> modes{};
    };
    virtual ChartDetails chartDetails() const = 0;
    // How the last measurement a client started ("MEASURE") ended: code 0 for success, else
    // the number of the outcome and the information line's text (see the README).
    struct RunOutcome {
        int code = 0;
        std::string text;
    };
    virtual RunOutcome lastRemoteRun() const = 0;
    // Chart channel 1..6's points; empty for any other number.
    virtual std::span<const float> channelX(int channel) const = 0;
    virtual std::span<const float> channelY(int channel) const = 0;
};

// The reply line of a query command (without its line end), numbers with `separator`; empty
// when the line is no query.
std::optional<std::string> queryReply(const RemoteLine& line, const RemoteState& state,
                                      char separator);

// What an action command asks for, after the connection has closed.
enum class RemoteAction {
    None, // a query, answered already
    ModeWord,
    Measure,
    Smooth,
    Preset,
    Test,
    FileSave,
    FileOpen,
    Channel,
    XyMode,
    XyShowData,
    Fmin,
    Fmax,
    Close,
    Unknown,
};
RemoteAction actionOf(const RemoteLine& line);

// The "SMOOTH" argument: 1/n octave, 64 when missing or not a number.
int smoothingArgument(const RemoteLine& line);

// A client's text as it may be shown: control characters removed, at most 40 characters.
std::string shownWord(std::string_view word);
// A text of the program as a reply field: printable ASCII only, as shownWord keeps it, and ","
// for the field separator ";".
std::string replyField(std::string_view text);

} // namespace z5::remote
