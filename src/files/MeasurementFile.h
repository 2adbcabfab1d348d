#pragma once

#include "core/CurveStore.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The measurement file (".mdt"): every curve of a 6 x 6 store with more than one point, the
// chart's title and channel texts, the file's info text and the two reference-limit curves,
// as lines of text. Calibration and correction files have the same format. Plain C++.
namespace z5::files {

inline constexpr int kFileVersion = 21724;
// The point count is a 16-bit number in the format.
inline constexpr std::uint32_t kMaxFilePoints = 65535;
// A limit curve holds what a chart channel holds.
inline constexpr std::uint32_t kMaxLimitPoints = 32768;
// Longest line the reader takes; the writer shortens texts to stay within it.
inline constexpr std::size_t kMaxLineChars = 255;

enum class ReadStatus : std::uint8_t {
    Complete = 0,
    OlderVersion = 1, // version below kFileVersion, or not a number: nothing read
    NewerVersion = 2, // only the magic line read
    SyntaxError = 100 // damaged or unreadable; what was read up to the faulty line stays
};

// What a file holds beside the curves: the chart's and the main window's part.
struct FileTexts {
    int sampleRate = 48000;                              // informational; the reader ignores it
    std::string title;                                   // the chart title
    std::string info;                                    // the file's info text
    std::array<std::string, 7> channelTexts;             // chart channels 1..6 (index 0 unused)
    std::array<std::vector<core::CurvePoint>, 3> limits; // upper (1) and lower (2) limit curve
    bool limitsVisible = false;
};

// Where the writer puts its bytes. `write` returns false on an error, which ends the save.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool write(std::string_view bytes) = 0;
};

// A curve the format could not hold whole.
struct CutCurve {
    int channel = 0;
    int slot = 0;
    std::uint32_t points = 0; // what it held; the file keeps the first kMaxFilePoints
};

struct WriteResult {
    bool ok = false;
    std::vector<CutCurve> cut;
};

// The whole file into `sink`, numbers with `decimalSeparator`. Texts lose ";" and line
// breaks (the format cannot hold them) and are shortened to keep every line within
// kMaxLineChars.
WriteResult writeMeasurementFile(const core::CurveStore& store, const FileTexts& texts,
                                 char decimalSeparator, ByteSink& sink);

struct ReadResult {
    ReadStatus status = ReadStatus::Complete;
    int version = 0;
    std::size_t line = 0; // the line the reading stopped at (1-based)
};

// Parses a file's contents into `store` and `texts` (`readdata`). Curves, texts and limit
// curves the file holds replace what was there; the rest is left as it was. Numbers are read
// with either decimal separator, rounded to 8 significant digits and 12 decimals.
ReadResult readMeasurementData(std::string_view contents, core::CurveStore& store,
                               FileTexts& texts);

} // namespace z5::files
