#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The calibration table that comes with a measurement microphone: a text file with one point
// per line (frequency, level correction, optionally phase) among comment and header lines, in
// whatever layout its maker chose. Plain C++; numbers are read without the process locale.
namespace z5::files {

struct MicCorrection {
    std::vector<double> frequency; // Hz, strictly ascending, > 0
    std::vector<double> level;     // dB correction
    std::vector<double> phase;     // degrees; empty when the file has no third column
    std::size_t skippedLines = 0;  // comment, header and junk lines passed over
};

struct MicCorrectionResult {
    bool ok = false;
    std::string error;   // for the user, naming the faulty line where there is one
    MicCorrection table; // empty unless ok
};

// Reads a calibration file's text.
//
// A data line starts with two numbers: frequency and level; a third number is the phase,
// further columns are ignored. Fields are separated by tabs, ";" or blanks (runs count once;
// a comma is then the decimal separator unless it stands next to one of them, as in
// "20.0, -1.2"), or, on a line with none of those, by commas ("20.0,-1.2"). Numbers take "."
// or "," as decimal separator, a sign and an exponent. Every other line (comments starting
// with "*", a double quote, "#" or "//", headers, junk) is skipped; empty lines are ignored.
// LF, CR LF and a lone CR end a line; a UTF-8 byte order mark is passed over.
//
// Fails on the first fault: no or only one point, a frequency not above 0 or not above the
// one before, a value that is not finite, a phase on some data lines only, more points than
// a measurement file holds (kMaxFilePoints).
MicCorrectionResult parseMicCorrection(std::string_view text);

} // namespace z5::files
