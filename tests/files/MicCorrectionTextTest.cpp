// Microphone calibration files: the layouts makers ship (read under either process locale),
// the faults that refuse a file with the line at fault, and the junk a file may carry.

#include "files/MicCorrectionText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

using namespace std::string_view_literals;
using testing::HasSubstr;

namespace z5::files {
namespace {

// One file a maker might ship and the table it must yield. An empty phase vector stands for a file
// whose points carry only two numbers.
struct LayoutCase {
    const char* name;
    std::string_view text;
    std::vector<double> frequency;
    std::vector<double> level;
    std::vector<double> phase;
    // Counts the non-blank lines that held no point, such as a quoted sensitivity line, a header
    // or a comment. A blank or CR-only line is not counted, so the CrLf case gives 4 (two "*"
    // lines, "// checked" and "# by hand").
    std::size_t skipped;
};

// gtest finds this overload by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes when a parameter is reported.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class MicCorrectionLayout : public testing::TestWithParam<LayoutCase> {};

// The three vectors are compared with ==, so each literal must come out bit for bit as written:
// "1.0E4" must read 10000.0 and "+1.5e-1" must read 0.15.
TEST_P(MicCorrectionLayout, ReadsEveryPoint) {
    const LayoutCase& c = GetParam();
    const MicCorrectionResult result = parseMicCorrection(c.text);
    // ASSERT stops here, so a refused file prints its error and the table is not compared.
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.table.frequency, c.frequency);
    EXPECT_EQ(result.table.level, c.level);
    EXPECT_EQ(result.table.phase, c.phase);
    EXPECT_EQ(result.table.skippedLines, c.skipped);
}

// The name generator turns each case's name into the test name, so names must stay unique
// identifiers. A trailing separator ("20000,-3,-45.5," or "1000;0,5;") adds no value. With
// semicolons the comma is a decimal mark. A leading byte order mark is not a skipped line (the
// count is 0). A lone CR ends a line. Fourth and later fields, even "x", are ignored.
INSTANTIATE_TEST_SUITE_P(
    Layouts, MicCorrectionLayout,
    testing::Values(LayoutCase{"TabWithPhaseAndQuotedSensitivity",
                               "\"Sens Factor =-1.378dB, AGain =18dB, SERNO: 7023270\"\n"
                               "10.054\t-0.3621\t-12.5\n"
                               "20.0\t-0.1\t-5.25\n"
                               "1000\t0\t0\n",
                               {10.054, 20.0, 1000.0},
                               {-0.3621, -0.1, 0.0},
                               {-12.5, -5.25, 0.0},
                               1},
                    LayoutCase{"BlankAlignedWithHeaders",
                               "\"Freq\"  \"SPL\"\n"
                               "Freq(Hz)  SPL(dB)  Phase(deg)\n"
                               "   20.00    -1.20   \n"
                               "  100.0      0.05\n"
                               " 1.0E4     +1.5e-1\n",
                               {20.0, 100.0, 10000.0},
                               {-1.2, 0.05, 0.15},
                               {},
                               2},
                    LayoutCase{"CommaSeparatedWithDots",
                               "Frequency,Level,Phase\n"
                               "20.0,-1.2,3.5\n"
                               "2.5e2,0.25,-1\n"
                               "20000,-3,-45.5,\n",
                               {20.0, 250.0, 20000.0},
                               {-1.2, 0.25, -3.0},
                               {3.5, -1.0, -45.5},
                               1},
                    LayoutCase{"CommaAndBlankSeparated",
                               "20.0, -1.2, 4\n"
                               "100.0, 0.5, 2\n",
                               {20.0, 100.0},
                               {-1.2, 0.5},
                               {4.0, 2.0},
                               0},
                    LayoutCase{"SemicolonWithDecimalCommas",
                               "Frequenz;Pegel\r\n"
                               "20,0;-1,25\r\n"
                               "1000;0,5;\r\n",
                               {20.0, 1000.0},
                               {-1.25, 0.5},
                               {},
                               1},
                    LayoutCase{"TabWithDecimalCommas",
                               "20,5\t-0,3\n1000,0\t0,1\n",
                               {20.5, 1000.0},
                               {-0.3, 0.1},
                               {},
                               0},
                    LayoutCase{"CommentLinesAndCrLf",
                               "* Calibration certificate\r\n"
                               "* Serial 1234\r\n"
                               "20 -1.5\r\n"
                               "// checked\r\n"
                               "# by hand\r\n"
                               "1000 0\r\n"
                               "\r\n"
                               "20000 2.5\r\n",
                               {20.0, 1000.0, 20000.0},
                               {-1.5, 0.0, 2.5},
                               {},
                               4},
                    LayoutCase{"ByteOrderMarkLoneCrFurtherColumns",
                               "\xEF\xBB\xBF"
                               "20 -1 5 99 x\r"
                               "40 -2 6 98\r",
                               {20.0, 40.0},
                               {-1.0, -2.0},
                               {5.0, 6.0},
                               0}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// A file that must be refused, with a piece of text its error message must hold.
struct FaultCase {
    const char* name;
    std::string_view text;
    const char* error; // what the message must say, the line included
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class MicCorrectionFault : public testing::TestWithParam<FaultCase> {};

// Besides the message, a refused file must return no points at all, not the ones read before the
// fault.
TEST_P(MicCorrectionFault, RefusesTheFile) {
    const FaultCase& c = GetParam();
    const MicCorrectionResult result = parseMicCorrection(c.text);
    EXPECT_FALSE(result.ok);
    EXPECT_THAT(result.error, HasSubstr(c.error));
    EXPECT_TRUE(result.table.frequency.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, MicCorrectionFault,
    testing::Values(
        FaultCase{"Empty", "", "no calibration points"},
        FaultCase{"HeadersOnly", "\"Sens Factor =-47.5dB\"\nFreq SPL\n", "no calibration points"},
        FaultCase{"OnePoint", "* one\n20 1\n", "only one calibration point (Line 2)"},
        FaultCase{"Descending", "20 0\n30 0\n25 0\n",
                  "Line 3: the frequency \"25\" is not above that of line 2"},
        FaultCase{"RepeatedAcrossJunk", "20 0\r\nheader\r\n20 1\r\n",
                  "Line 3: the frequency \"20\" is not above that of line 1"},
        FaultCase{"ZeroFrequency", "0 1\n20 1\n", "Line 1: the frequency \"0\" is not above 0 Hz"},
        FaultCase{"NegativeFrequency", "-20 1\n20 1\n", "Line 1: the frequency \"-20\""},
        FaultCase{"NotANumber", "20 0\n30 nan\n", "Line 2: the value \"nan\" is not a finite"},
        FaultCase{"InfinitePhase", "20 0 0\n30 0 -INF\n", "Line 2: the value \"-INF\""},
        FaultCase{"BeyondDouble", "20 0\n30;1e999\n",
                  "Line 2: the value \"1e999\" is out of range"},
        FaultCase{"PhaseMissing", "20 0 1\n\n30 0\n",
                  "Line 3 has no phase (a third number), but line 1"},
        FaultCase{"PhaseAppears", "* x\n20 0\n30 0 1\n",
                  "Line 3 has a phase (a third number), but line 2"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// What a file the user picked by mistake or a damaged download may hold among its points.
TEST(MicCorrectionText, SkipsJunkLines) {
    // Built in pieces because the junk line holds a NUL byte. The sv literal keeps its full
    // length, where a plain C string would end at the "\x00".
    const std::string text = std::string("\"Sens Factor =-47.5dB, SERNO: 1234\"\r\n"
                                         "20\t-1.0\t10\r\n") +
                             std::string("\x00\x01\xFF\xFE\x80 garbage\x7F\r\n"sv) +
                             "Freq(Hz)\tSPL(dB)\tPhase(deg)\r\n"
                             "100\t-0.5\t5\r\n"
                             "1 kHz reference\r\n"
                             "\t  \r\n"
                             "1000\t0\t0\r\n"
                             "\xC3\xA4\xC3\xB6 end\r\n";
    // "1 kHz reference" begins with a number yet is passed over; read as a point, its 1 Hz would
    // fall below the 20 Hz before it and refuse the file.
    const MicCorrectionResult result = parseMicCorrection(text);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.table.frequency, (std::vector<double>{20.0, 100.0, 1000.0}));
    EXPECT_EQ(result.table.level, (std::vector<double>{-1.0, -0.5, 0.0}));
    EXPECT_EQ(result.table.phase, (std::vector<double>{10.0, 5.0, 0.0}));
    // The sensitivity line, the binary line, the header, "1 kHz reference" and the last line;
    // the blank line is no line passed over.
    EXPECT_EQ(result.table.skippedLines, 5u);
}

// A correction file holds at most 65535 points per curve.
TEST(MicCorrectionText, HoldsAtMostAFilesPoints) {
    // The header makes each point's line number one above its count, so point i sits on line i+1.
    // Frequencies 1..65535 rise strictly, so only the count can fail.
    std::string text = "* header\n";
    for (int i = 1; i <= 65535; ++i) {
        text += std::to_string(i) + " 0\n";
    }
    const MicCorrectionResult full = parseMicCorrection(text);
    ASSERT_TRUE(full.ok) << full.error;
    EXPECT_EQ(full.table.frequency.size(), 65535u);
    EXPECT_EQ(full.table.frequency.back(), 65535.0);

    text += "65536 0\n";
    const MicCorrectionResult over = parseMicCorrection(text);
    EXPECT_FALSE(over.ok);
    EXPECT_THAT(over.error, HasSubstr("Line 65537: the file holds more than 65535 points"));
}

} // namespace
} // namespace z5::files
