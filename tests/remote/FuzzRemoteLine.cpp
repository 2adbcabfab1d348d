// A seeded random fuzzer for the remote line protocol, built with the address and
// undefined-behaviour sanitizers: random and mutated request lines go through the parser, the
// query replies and the action choice. Any crash or sanitizer report fails it, as does a
// parse that does not give the trimmed line back when joined, or a shown word with a control
// character or over its length.
//
//   fuzz_remote_line [--seconds N] [--seed S]

#include "remote/RemoteProtocol.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace z5::remote;

namespace {

// A fixed state for the query replies: channels 1 to 6 all give the same 1000 points of 1.5, and
// the last run's text holds an escape character and bytes above 0x7F, so replies that echo it
// carry characters outside printable ASCII.
struct ChartState : RemoteState {
    std::vector<float> points = std::vector<float>(1000, 1.5f);
    std::array<float, 12> thieleSmall() const override { return {}; }
    bool busy() const override { return false; }
    std::string version() const override { return "1"; }
    std::string modeIndex() const override { return "01"; }
    std::string fminText() const override { return "20"; }
    std::string fmaxText() const override { return "20000"; }
    int channel() const override { return 1; }
    bool responseKeyLit() const override { return true; }
    bool impedanceKeyLit() const override { return false; }
    std::array<std::pair<float, float>, 7> presets() const override { return {}; }
    ChartDetails chartDetails() const override { return {}; }
    RunOutcome lastRemoteRun() const override { return {3, "Signal error;\x1b\xc3\xa4 -9dB"}; }
    // Any channel number outside 1 to 6, as random fields often give, reads an empty span.
    std::span<const float> channelX(int c) const override {
        return c >= 1 && c <= 6 ? std::span<const float>(points) : std::span<const float>();
    }
    std::span<const float> channelY(int c) const override { return channelX(c); }
};

// Picked for 7 lines in 10, so most lines start with a word the protocol names instead of random
// bytes.
const std::vector<std::string> kWords = {"THS",     "MEAS",     "BUSY?",         "VER?",
                                         "MODE?",   "FPRESET?", "CHARTDETAILS?", "GETMAXXPOINTS?",
                                         "AMPLA",   "Z",        "MEASURE",       "SMOOTH",
                                         "FPR",     "TES",      "FILESAVE",      "FILEOPEN",
                                         "CHANNEL", "XY_MODE",  "XY_SHOW_DATA",  "FMIN",
                                         "FMAX",    "CLOSE",    "ERROR?"};

// Plain char may be signed, so the cast keeps bytes from 0x80 up, which are not trimmed; only
// bytes up to space and DEL are.
bool trimmedAway(char c) {
    return static_cast<unsigned char>(c) <= ' ' || c == 0x7F;
}

// Only the ends are stripped: control bytes inside the line stay, and the parsed fields must still
// hold them for the join to match.
std::string trimmed(std::string s) {
    while (!s.empty() && trimmedAway(s.front())) {
        s.erase(s.begin());
    }
    while (!s.empty() && trimmedAway(s.back())) {
        s.pop_back();
    }
    return s;
}

// Fields come in three kinds: a large signed number, a small one from -2 to 7, or up to 19 random
// bytes, which may themselves hold ';' or NUL.
std::string randomLine(std::mt19937_64& random) {
    std::uniform_int_distribution<int> pick(0, 9);
    std::string line;
    if (pick(random) < 7) {
        line = kWords[random() % kWords.size()];
    }
    // Ten values of pick mod 4 give 0 or 1 fields three times each and 2 or 3 fields twice each.
    const int fields = pick(random) % 4;
    for (int f = 0; f < fields; ++f) {
        line += ';';
        switch (pick(random) % 4) {
        case 0:
            // random() >> 1 lies in [0, 2^63), so subtracting 2^62 gives [-2^62, 2^62) without
            // signed overflow.
            line += std::to_string(static_cast<long long>(random() >> 1) - (1LL << 62));
            break;
        case 1:
            line += std::to_string(pick(random) - 2);
            break;
        default:
            for (int n = static_cast<int>(random() % 20); n > 0; --n) {
                line += static_cast<char>(random() % 256);
            }
        }
    }
    // One line in ten gets up to 2999 'x' at a random place, for words and fields far over any
    // shown length.
    if (pick(random) == 0) {
        line.insert(random() % (line.size() + 1), std::string(random() % 3000, 'x'));
    }
    return line;
}

} // namespace

// Options are read in pairs; an unknown option skips its value, and a bad number from atof gives 0
// seconds, so no line is run.
int main(int argc, char** argv) {
    double seconds = 10.0;
    unsigned long long seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--seconds") {
            seconds = std::atof(argv[i + 1]);
        } else if (option == "--seed") {
            seed = std::strtoull(argv[i + 1], nullptr, 10);
        }
    }
    std::mt19937_64 random(seed);
    const ChartState state;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    long long lines = 0;
    while (std::chrono::steady_clock::now() < end) {
        // The clock is read once per 100 lines; lines counts each line, so a failure's count plus
        // the seed find it again.
        for (int batch = 0; batch < 100; ++batch, ++lines) {
            const std::string text = randomLine(random);
            const RemoteLine line = parseRemoteLine(text);
            std::string joined;
            // Joining the fields with ';' must give back the trimmed line exactly.
            for (std::size_t f = 0; f < line.fields.size(); ++f) {
                joined += (f == 0 ? "" : ";") + line.fields[f];
            }
            if (joined != trimmed(text)) {
                std::fprintf(stderr, "fields do not give the line back (line %lld)\n", lines);
                return 1;
            }
            (void)queryReply(line, state, lines % 2 == 0 ? '.' : ',');
            (void)actionOf(line);
            (void)smoothingArgument(line);
            // A shown word must be printable ASCII only and at most 40 characters.
            const std::string shown = shownWord(line.word());
            for (const char c : shown) {
                if (static_cast<unsigned char>(c) < ' ' || static_cast<unsigned char>(c) >= 0x7F) {
                    std::fprintf(stderr, "control character shown (line %lld)\n", lines);
                    return 1;
                }
            }
            if (shown.size() > 40) {
                std::fprintf(stderr, "shown word too long (line %lld)\n", lines);
                return 1;
            }
        }
    }
    std::printf("fuzz_remote_line: %lld lines, seed %llu\n", lines, seed);
    return 0;
}
