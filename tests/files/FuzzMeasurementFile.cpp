// A seeded random-mutation fuzzer for the measurement-file reader, built with the address and
// undefined-behaviour sanitizers. It mutates valid files (bit flips, junk, cut and doubled
// lines, format keywords in odd places, overlong lines and counts) and feeds them to the
// reader: any crash or sanitizer report fails it, as does a store or limit curve grown beyond
// its bounds, or a file read complete that does not read complete again once written back.
//
//   fuzz_measurement_file [--seconds N] [--seed S]

#include "files/MeasurementFile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace z5;

namespace {

// Collects everything written into one string and never refuses a write, so the writer's result
// depends only on the writer.
class StringSink : public files::ByteSink {
public:
    bool write(std::string_view bytes) override {
        text += bytes;
        return true;
    }
    std::string text;
};

// Builds the starting file with real content: channels 1 to 3 in slots 1, 3 and 5, twelve points
// each (x from 20 to 240), a tag, a title, info, a channel text and both limit curves. It is
// written with ',' so mutations start from decimal commas.
std::string validFile() {
    core::CurveStore store;
    for (int slot = 1; slot <= 6; slot += 2) {
        for (int channel = 1; channel <= 3; ++channel) {
            for (int i = 0; i < 12; ++i) {
                store(channel, slot)
                    ->append(20.0f * static_cast<float>(i + 1),
                             static_cast<float>(i * channel) - 3.25f);
            }
        }
    }
    store(1, 3)->sttag = "tag";
    files::FileTexts texts;
    texts.title = "title";
    texts.info = "info";
    texts.channelTexts[1] = "one";
    // Limit curve 1 gets two points and curve 2 one point; curve 0 stays empty, and withinBounds
    // later requires it to stay that way.
    texts.limits[1] = {{20.0f, 1.0f}, {200.0f, 2.0f}};
    texts.limits[2] = {{20.0f, -1.0f}};
    StringSink sink;
    files::writeMeasurementFile(store, texts, ',', sink);
    return sink.text;
}

// Fragments of the format's own syntax, line endings, separators, number pieces and exponents
// beyond float range, plus odd bytes and a NUL. Each is inserted whole, so mutations reach the
// reader's keyword and number paths and not only random bytes.
const std::vector<std::string> kTokens = {"#M",
                                          "#M1;K1;x;2;",
                                          "#M9;K0;",
                                          "#I",
                                          "#I1;K2;",
                                          "#I0;K7;",
                                          "#END",
                                          "#EOF",
                                          "#XINFO;",
                                          "#?;",
                                          "#TXT;",
                                          "#mensoDAT;21724",
                                          "mensoDAT;99999",
                                          ";",
                                          ";;;",
                                          "\r\n",
                                          "\n",
                                          "\r",
                                          "65535",
                                          "-",
                                          ",",
                                          ".",
                                          "e308",
                                          "1e-400",
                                          "nan",
                                          "inf",
                                          "\xff\xfe",
                                          std::string(1, '\0')};

std::string mutate(std::string text, std::mt19937_64& random) {
    // pick(n) returns a value in [0, n), and 0 for n == 0, so picks on an empty text stay in
    // range.
    auto pick = [&random](std::size_t n) {
        return n == 0 ? std::size_t{0} : static_cast<std::size_t>(random() % n);
    };
    // Each input gets between 1 and 6 mutations.
    const int rounds = 1 + static_cast<int>(pick(6));
    for (int k = 0; k < rounds; ++k) {
        // The position ranges over [0, size], so an insert may append at the end, while erase and
        // resize at size change nothing.
        const std::size_t at = pick(text.size() + 1);
        switch (pick(9)) {
        case 0: // flip a bit
            if (!text.empty()) {
                // The shift is 0 to 7, so exactly one bit of one byte is flipped.
                text[pick(text.size())] ^= static_cast<char>(1 << pick(8));
            }
            break;
        case 1: // random bytes
            for (std::size_t n = pick(16); n > 0; --n) {
                text.insert(text.begin() + static_cast<std::ptrdiff_t>(at),
                            static_cast<char>(pick(256)));
            }
            break;
        case 2: // a format keyword
            text.insert(at, kTokens[pick(kTokens.size())]);
            break;
        case 3: // cut a range
            // erase clamps the count to what remains after at, so a cut near the end only removes
            // the tail.
            text.erase(at, pick(64));
            break;
        case 4: // truncate
            text.resize(at);
            break;
        case 5: { // double a piece
            // substr also clamps at the end; the piece is inserted 1 to 4 times at the same place,
            // so it appears up to 5 times in a row.
            const std::string piece = text.substr(at, pick(200));
            for (std::size_t n = 1 + pick(4); n > 0; --n) {
                text.insert(at, piece);
            }
            break;
        }
        case 6: // an overlong line
            // A run of 200 to 599 copies of one digit, past the 255 characters a line may hold.
            text.insert(at, std::string(200 + pick(400), static_cast<char>('0' + pick(10))));
            break;
        case 7: { // a block of points, now and then one beyond the format's count
            // Opens a block for slot 2, channel 3. One time in 16 it carries 65530 to 65539
            // points; otherwise it carries 0 to 99.
            std::string block = "\r\n#M2;K3;p;1;\r\n";
            for (std::size_t n = pick(16) == 0 ? 65530 + pick(10) : pick(100); n > 0; --n) {
                block += "1;2\r\n";
            }
            text.insert(at, block);
            break;
        }
        default: // swap two bytes
            if (text.size() > 1) {
                // Both indices may be the same, which leaves the text unchanged.
                std::swap(text[pick(text.size())], text[pick(text.size())]);
            }
            break;
        }
    }
    return text;
}

// The bounds checked after every read: no curve longer than core::kMaxCurvePoints, limit curve 0
// empty, and limit curves 1 and 2 no longer than files::kMaxLimitPoints.
bool withinBounds(const core::CurveStore& store, const files::FileTexts& texts) {
    for (int channel = 1; channel <= core::kChannelCount; ++channel) {
        for (int slot = 1; slot <= core::kSlotCount; ++slot) {
            if (store(channel, slot)->eintraege > core::kMaxCurvePoints) {
                return false;
            }
        }
    }
    return texts.limits[0].empty() && texts.limits[1].size() <= files::kMaxLimitPoints &&
           texts.limits[2].size() <= files::kMaxLimitPoints;
}

} // namespace

int main(int argc, char** argv) {
    double seconds = 10.0;
    std::uint64_t seed = 1;
    // Options are read in pairs, so a trailing option with no value and any unknown option are
    // ignored. atof and strtoull return 0 for text that is no number, so a bad --seconds runs no
    // inputs.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--seconds") {
            seconds = std::atof(argv[i + 1]);
        } else if (option == "--seed") {
            seed = std::strtoull(argv[i + 1], nullptr, 10);
        }
    }
    // A fixed seed makes the sequence of inputs repeatable; the time limit only decides how far
    // into it a run gets.
    std::mt19937_64 random(seed);
    // There are three starting points: a full valid file, a file of only the magic line and #EOF,
    // and an empty string.
    const std::vector<std::string> seeds = {validFile(), "#mensoDAT;21724\r\n#EOF", ""};
    core::CurveStore store; // reused: the reader meets whatever an earlier file left
    files::FileTexts texts;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::uint64_t runs = 0;
    std::uint64_t complete = 0;
    while (std::chrono::steady_clock::now() < end) {
        // Each run mutates a fresh copy of a randomly chosen seed.
        const std::string input = mutate(seeds[random() % seeds.size()], random);
        const files::ReadResult result = files::readMeasurementData(input, store, texts);
        ++runs;
        // Checked after every read, whatever its status, because a read that fails part-way may
        // already have stored points.
        if (!withinBounds(store, texts)) {
            std::fprintf(stderr, "run %llu: store beyond its bounds\n",
                         static_cast<unsigned long long>(runs));
            return 1;
        }
        // Round trip: a complete read is written back with '.' and must read complete again, into
        // a separate store.
        if (result.status == files::ReadStatus::Complete) {
            ++complete;
            StringSink sink;
            files::writeMeasurementFile(store, texts, '.', sink);
            // Static, so the store is built once and kept across runs; like the main store, it is
            // never cleared between files.
            static core::CurveStore again;
            files::FileTexts againTexts;
            if (files::readMeasurementData(sink.text, again, againTexts).status !=
                files::ReadStatus::Complete) {
                std::fprintf(stderr, "run %llu: a file read complete does not read back\n",
                             static_cast<unsigned long long>(runs));
                return 1;
            }
        }
    }
    std::printf("%llu inputs (%llu read complete) in %.0f s, seed %llu: no finding\n",
                static_cast<unsigned long long>(runs), static_cast<unsigned long long>(complete),
                seconds, static_cast<unsigned long long>(seed));
    return 0;
}
