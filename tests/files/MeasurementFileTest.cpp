// The measurement file: what the writer puts out, byte for byte where the format fixes it,
// the reader's rules and statuses on small hand-written files, and a round trip of a full
// session under either decimal separator.

#include "files/MeasurementFile.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace z5;
using files::ReadStatus;

namespace {

// Collects the writer's output in memory and never refuses a write.
class StringSink : public files::ByteSink {
public:
    bool write(std::string_view bytes) override {
        text += bytes;
        return true;
    }
    std::string text;
};

// Resets the point count before appending, so a curve can be refilled from scratch; the unit index
// is set after the points.
void fill(core::TDatentyp& curve, std::initializer_list<std::pair<float, float>> points,
          std::uint8_t unit) {
    curve.eintraege = 0;
    for (const auto& [x, y] : points) {
        curve.append(x, y);
    }
    curve.bEinheitIndex = unit;
}

// Runs the writer into memory and fails the calling test if the writer reports not ok, while still
// returning what was written.
std::string written(const core::CurveStore& store, const files::FileTexts& texts, char separator) {
    StringSink sink;
    EXPECT_TRUE(files::writeMeasurementFile(store, texts, separator, sink).ok);
    return sink.text;
}

// Keeps the store, the texts and the status of one read together, so a case can check all three.
struct Read {
    core::CurveStore store;
    files::FileTexts texts;
    files::ReadResult result;
};

// Every call reads into a default-built store and texts, so one case cannot see data left by
// another.
std::unique_ptr<Read> read(std::string_view contents) {
    auto r = std::make_unique<Read>();
    r->result = files::readMeasurementData(contents, r->store, r->texts);
    return r;
}

// A file of the given body lines between a valid head and "#EOF", CR LF ended.
std::string fileOf(std::initializer_list<std::string_view> body) {
    std::string text = "#mensoDAT;21724\r\n#ffta;48000\r\n#?;\r\n#TXT;\r\n";
    for (const auto line : body) {
        text += line;
        text += "\r\n";
    }
    return text + "#EOF";
}

} // namespace

// In "#M<slot>;K<channel>;text;unit;", the block for channel 2, slot 1 becomes "#M1;K2;left;1;".
// Channel 4, slot 2 has a single point and is left out. The #I0;K1 and #I0;K2 lines are written
// even with no limit points, and the K2 line carries channel 2's text "left".
TEST(MeasurementFile, OneShortCurveGivesExactlyTheFormatsLines) {
    core::CurveStore store;
    fill(*store(2, 1), {{20.0f, 1.5f}, {100.0f, -2.25f}, {1000.0f, 12.5f}}, 1);
    fill(*store(4, 2), {{20.0f, 8.0f}}, 5); // one point: not saved
    files::FileTexts texts;
    texts.title = "Woofer";
    texts.channelTexts[2] = "left";
    EXPECT_EQ(written(store, texts, '.'), "#mensoDAT;21724\r\n"
                                          "#ffta;48000\r\n"
                                          "#?;Woofer\r\n"
                                          "#TXT;\r\n"
                                          "#M1;K2;left;1;\r\n"
                                          "20.00;1.50\r\n"
                                          "100.00;-2.25\r\n"
                                          "1000.00;12.50\r\n"
                                          "#END\r\n"
                                          "#I0;K1;\r\n"
                                          "#I0;K2;left\r\n"
                                          "#EOF");
    const std::string german = written(store, texts, ',');
    // With ',' only the decimal point changes; ';' still separates the fields.
    EXPECT_NE(german.find("\r\n1000,00;12,50\r\n"), std::string::npos);
}

TEST(MeasurementFile, ValuesAsTheFormatWritesThem) {
    struct Case {
        float y;
        const char* text;
    };
    const Case cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), "0.00"},
        {std::numeric_limits<float>::infinity(), "0.00"},
        {0.125f, "0.125"},
        {-0.004f, "-0.004"},
        {0.0035f, "0.0035"}, // 0.0035 % of distortion: two decimals made it 0.00
        {0.000123456f, "0.000123456"},
        {93.7f, "93.70"}, // the float's 93.69999695 as the 7 digits it holds
        {-1234567.75f, "-1234567.75"},
        {123456792.0f, "123456792.00"},
        {4398046511104.0f, "4398046511104.00"}, // 2^42
    };
    // The second point gives the curve the two points it needs to be saved; the y text is found
    // between "1.00;" and the line end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        core::CurveStore store;
        fill(*store(1, 1), {{1.0f, c.y}, {2.0f, 0.0f}}, 1);
        const std::string text = written(store, {}, '.');
        EXPECT_NE(text.find("\r\n1.00;" + std::string(c.text) + "\r\n"), std::string::npos) << text;
    }
}

TEST(MeasurementFile, SessionRoundTripsUnderEitherSeparator) {
    core::CurveStore store;
    fill(*store(1, 1), {{20.0f, 80.25f}, {1000.0f, 85.5f}, {20000.0f, -3.75f}}, 1);
    fill(*store(6, 1), {{10.0f, 1.0f}, {12.5f, 2.0f}}, 2);
    fill(*store(3, 2), {{20.0f, 6.12f}, {50.0f, 54.03f}, {20000.0f, 31.4f}}, 3);
    fill(*store(2, 4), {{100.0f, 0.5f}, {200.0f, 0.25f}}, 7);
    // Curves sit in several slots and channels with different units, including one in slot 6 that
    // starts at x 0, so the round trip covers the whole grid.
    fill(*store(1, 6), {{0.0f, -1.0f}, {0.5f, 1.0f}}, 12);
    store(1, 4)->sttag = "abc";
    files::FileTexts texts;
    // The quote must survive; the arrow has no character in the file's code page and comes back as
    // '?', while the degree sign in the info does.
    texts.title = "Bass 8\" → Messung";
    texts.info = "closed box, 20 °C";
    // Index 0 is unused; channels 4 and 5 are left empty, so only channels 1, 2, 3 and 6 are
    // checked below.
    texts.channelTexts = {"", "Phi/°", "b", "c", "", "", "f"};
    texts.limits[1] = {{20.0f, 90.123456f}, {20000.0f, 91.0f}};
    texts.limits[2] = {{20.0f, 70.0f}, {20000.0f, 71.5f}};
    texts.limitsVisible = true;

    const std::string point = written(store, texts, '.');
    const std::string comma = written(store, texts, ',');
    for (const std::string* file : {&point, &comma}) {
        const auto r = read(*file);
        ASSERT_EQ(r->result.status, ReadStatus::Complete);
        for (int slot = 1; slot <= core::kSlotCount; ++slot) {
            for (int channel = 1; channel <= core::kChannelCount; ++channel) {
                const core::TDatentyp& a = *store(channel, slot);
                const core::TDatentyp& b = *r->store(channel, slot);
                // Every slot and channel is compared, empty ones too, so the reader must not put
                // points into a curve that was not written.
                ASSERT_EQ(b.eintraege, a.eintraege) << channel << "/" << slot;
                // The unit is compared only where the curve has points, because an empty curve is
                // not written and keeps its default unit.
                if (a.eintraege > 0) {
                    EXPECT_EQ(b.bEinheitIndex, a.bEinheitIndex);
                }
                for (std::uint32_t i = 0; i < a.eintraege; ++i) {
                    EXPECT_EQ(b.xx[i], a.xx[i]);
                    EXPECT_EQ(b.yy[i], a.yy[i]);
                }
            }
        }
        EXPECT_EQ(r->store(1, 4)->sttag, "abc");
        EXPECT_EQ(r->texts.title, "Bass 8\" ? Messung")
            << "the arrow has no place in the code page";
        EXPECT_EQ(r->texts.info, texts.info);
        for (const int channel : {1, 2, 3, 6}) {
            EXPECT_EQ(r->texts.channelTexts[channel], texts.channelTexts[channel]);
        }
        EXPECT_TRUE(r->texts.limitsVisible);
        ASSERT_EQ(r->texts.limits[1].size(), 2u);
        // 90.123456f is written with 7 significant digits and reads back as 90.12346.
        EXPECT_FLOAT_EQ(r->texts.limits[1][0].y, 90.12346f) << "7 significant digits kept";
        EXPECT_FLOAT_EQ(r->texts.limits[2][1].y, 71.5f);
    }
}

TEST(MeasurementFile, TextsThatWouldBreakTheLineAreMadeSafe) {
    core::CurveStore store;
    fill(*store(1, 1), {{1.0f, 1.0f}, {2.0f, 2.0f}}, 4);
    files::FileTexts texts;
    // The 400-character title is cut so that "#?;" plus the title fits in kMaxLineChars, which is
    // why kMaxLineChars - 3 is expected.
    texts.title = std::string(400, 't');
    // ';' would split the field and CR LF would end the line, so ';' becomes ',' and CR and LF
    // each become a space, giving "a,b  c".
    texts.channelTexts[1] = "a;b\r\nc";
    const auto r = read(written(store, texts, '.'));
    ASSERT_EQ(r->result.status, ReadStatus::Complete);
    EXPECT_EQ(r->texts.title.size(), files::kMaxLineChars - 3);
    EXPECT_EQ(r->texts.channelTexts[1], "a,b  c");
    EXPECT_EQ(r->store(1, 1)->bEinheitIndex, 4) << "the unit field stays in its place";
}

TEST(MeasurementFile, CurveLongerThanTheFormatIsCutAndReported) {
    core::CurveStore store;
    core::TDatentyp& curve = *store(3, 5);
    // kMaxFilePoints + 10 points are stored in channel 3, slot 5. The writer saves kMaxFilePoints
    // of them and reports the cut with the original count, and the file still reads complete.
    for (std::uint32_t i = 0; i < files::kMaxFilePoints + 10; ++i) {
        curve.append(static_cast<float>(i), 1.0f);
    }
    StringSink sink;
    const files::WriteResult result = files::writeMeasurementFile(store, {}, '.', sink);
    ASSERT_EQ(result.cut.size(), 1u);
    EXPECT_EQ(result.cut[0].channel, 3);
    EXPECT_EQ(result.cut[0].slot, 5);
    EXPECT_EQ(result.cut[0].points, files::kMaxFilePoints + 10);
    const auto r = read(sink.text);
    EXPECT_EQ(r->result.status, ReadStatus::Complete);
    EXPECT_EQ(r->store(3, 5)->eintraege, files::kMaxFilePoints);
}

// Each reader rule on a small file: the status, and what it leaves in the store.
TEST(MeasurementFile, ReaderRules) {
    // points is what channel 1, slot 1 holds after the read, failed reads included, which shows
    // how far the reader got before it stopped.
    struct Case {
        const char* name;
        std::string file;
        ReadStatus status;
        std::uint32_t points; // in channel 1, slot 1
    };
    // Slot 1, channel 1, text "a", unit 2, two points: the baseline that the other cases change
    // one thing at a time.
    const std::string oneCurve = fileOf({"#M1;K1;a;2;", "1;2", "3;4", "#END"});
    // A version below 21724 or one that is no number gives OlderVersion, and one above gives
    // NewerVersion; neither stores points. #EOF ends reading even mid-file. A bad x stops at the
    // points before it, while a bad y stores 0 and reading goes on; both give SyntaxError. A
    // too-long line, limit curve 3, and a limit point after a curve's #END also give SyntaxError.
    const Case cases[] = {
        {"complete", oneCurve, ReadStatus::Complete, 2},
        {"no magic line", "#ffta;48000\r\n#M1;K1;a;2;\r\n1;2\r\n", ReadStatus::SyntaxError, 0},
        {"empty file", "", ReadStatus::SyntaxError, 0},
        {"older version", "#mensoDAT;21723\r\n#M1;K1;a;2;\r\n1;2\r\n", ReadStatus::OlderVersion, 0},
        {"version not a number", "#mensoDAT;x\r\n#M1;K1;a;2;\r\n1;2\r\n", ReadStatus::OlderVersion,
         0},
        {"newer version", "#mensoDAT;21725\r\n#M1;K1;a;2;\r\n1;2\r\n", ReadStatus::NewerVersion, 0},
        {"magic without #", "mensoDAT;21724\r\n#M1;K1;a;2;\r\n1;2\r\n2;3\r\n", ReadStatus::Complete,
         2},
        {"LF only, no #EOF", "#mensoDAT;21724\n#M1;K1;a;2;\n1;2\n2;3\n", ReadStatus::Complete, 2},
        {"#EOF mid-file", fileOf({"#M1;K1;a;2;", "1;2", "#EOF", "3;4", "#END"}),
         ReadStatus::Complete, 1},
        {"points outside a block are skipped", fileOf({"5;6", "#M1;K1;a;2;", "1;2", "#END", "7;8"}),
         ReadStatus::Complete, 1},
        {"empty lines are skipped", fileOf({"#M1;K1;a;2;", "1;2", "", "3;4", "#END"}),
         ReadStatus::Complete, 2},
        {"decimal comma", fileOf({"#M1;K1;a;2;", "1,5;2,5", "3;4", "#END"}), ReadStatus::Complete,
         2},
        {"letter as slot", fileOf({"#Mx;K1;a;2;", "1;2", "#END"}), ReadStatus::SyntaxError, 0},
        {"slot 7", fileOf({"#M7;K1;a;2;", "1;2", "#END"}), ReadStatus::SyntaxError, 0},
        {"channel 0", fileOf({"#M1;K0;a;2;", "1;2", "#END"}), ReadStatus::SyntaxError, 0},
        {"x not a number", fileOf({"#M1;K1;a;2;", "1;2", "x;2", "#END"}), ReadStatus::SyntaxError,
         1},
        {"y not a number: stored as 0", fileOf({"#M1;K1;a;2;", "1;2", "3;y", "#END"}),
         ReadStatus::SyntaxError, 2},
        {"line over 255 characters", fileOf({"#M1;K1;a;2;", "1;2", std::string(256, '1')}),
         ReadStatus::SyntaxError, 1},
        {"limit curve 3", fileOf({"#I1;K3;", "1;2"}), ReadStatus::SyntaxError, 0},
        {"limit point after a curve's end",
         fileOf({"#I1;K1;", "#M1;K1;a;2;", "1;2", "#END", "5;6"}), ReadStatus::SyntaxError, 1},
        {"binary junk",
         std::string("\x7f"
                     "ELF\x01\x01\0\0\xff\xfe;;;\n\n#M1",
                     18),
         ReadStatus::SyntaxError, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = read(c.file);
        EXPECT_EQ(r->result.status, c.status);
        EXPECT_EQ(r->store(1, 1)->eintraege, c.points);
    }
    // A decimal comma is read like a point: "1,5;2,5" gives y 2.5.
    EXPECT_FLOAT_EQ(read(fileOf({"#M1;K1;a;2;", "1,5;2,5", "3;4", "#END"}))->store(1, 1)->yy[0],
                    2.5f);
    // The y that is no number is stored as 0 in its place, the second point.
    EXPECT_EQ(read(fileOf({"#M1;K1;a;2;", "1;2", "3;y", "#END"}))->store(1, 1)->yy[1], 0.0f);
}

TEST(MeasurementFile, HeadFieldsTagsAndLimits) {
    // #TXT keeps only its first field after the keyword. #XINFO inside a slot-4 block sets the tag
    // of channel 1 in slot 4. Unit "x" for channel 3 leaves that curve's default unit. Limit
    // headers starting #I0 leave limitsVisible false.
    const auto r = read(fileOf({"#?;Title", "#TXT;Info;ignored", "#M4;K2;second;7;", "#XINFO;abc",
                                "1;2", "2;3", "#END", "#M4;K3;third;x;", "1;2", "2;3", "#END",
                                "#I0;K1;x", "10;1.123456789", "20;2", "#I0;K2;y", "10;0"}));
    ASSERT_EQ(r->result.status, ReadStatus::Complete);
    EXPECT_EQ(r->texts.title, "Title");
    EXPECT_EQ(r->texts.info, "Info");
    EXPECT_EQ(r->texts.channelTexts[2], "second");
    EXPECT_EQ(r->store(2, 4)->bEinheitIndex, 7);
    EXPECT_EQ(r->store(3, 4)->bEinheitIndex, core::CurveStore()(3, 4)->bEinheitIndex)
        << "a unit that is no number changes nothing";
    EXPECT_EQ(r->store(1, 4)->sttag, "abc") << "the tag belongs to channel 1 of the slot";
    EXPECT_FALSE(r->texts.limitsVisible);
    ASSERT_EQ(r->texts.limits[1].size(), 2u);
    // 1.123456789 comes back rounded to 8 significant digits, as 1.1234568.
    EXPECT_FLOAT_EQ(r->texts.limits[1][0].y, 1.1234568f);
    ASSERT_EQ(r->texts.limits[2].size(), 1u);
}

TEST(MeasurementFile, ValuesReadBackRoundedTo8DigitsAnd12Decimals) {
    struct Case {
        const char* text;
        double value;
    };
    // A read value is rounded to 8 significant digits and 12 decimals: 0.0000000000004 becomes 0,
    // 123456789.5 becomes 123456790, and 2.999999980e+12 becomes 3.0e12. Surrounding spaces, a
    // leading '+', a decimal comma and an exponent are all accepted.
    const Case cases[] = {{"1234.56", 1234.56},
                          {"0.123456", 0.123456},
                          {"-0.00005", -0.00005},
                          {"0.0000000000004", 0.0},
                          {"123456789.5", 123456790.0},
                          {"1.5e3", 1500.0},
                          {" 7 ", 7.0},
                          {"+2,25", 2.25},
                          {"2.999999980e+12", 3.0e12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto r = read(fileOf({"#M1;K1;a;2;", std::string("1;") + c.text, "2;2", "#END"}));
        ASSERT_EQ(r->result.status, ReadStatus::Complete);
        // The expected double is narrowed to float the same way the stored value is, so the
        // comparison can be exact.
        EXPECT_EQ(r->store(1, 1)->yy[0], static_cast<float>(c.value));
    }
}

// What a measurement holds survives a save and an open with 6 significant digits or better:
// distortion from 0.0001 % to 100 %, levels from -200 to +200 dB, impedances, times in ms.
TEST(MeasurementFile, ValuesSurviveASaveAndAnOpen) {
    std::vector<float> values;
    // Four mantissas in each decade from 1e-4 toward 100, then levels from -200 dB upward in steps
    // of 12.345678.
    for (double decade = 1e-4; decade <= 100.0; decade *= 10.0) {
        for (const double m : {1.0, 1.234567, 3.5, 7.654321}) {
            values.push_back(static_cast<float>(decade * m));
        }
    }
    for (double db = -200.0; db <= 200.0; db += 12.345678) {
        values.push_back(static_cast<float>(db));
    }
    values.push_back(0.0208333f); // one sample at 48 kHz, in ms
    core::CurveStore store;
    std::vector<core::CurvePoint> points;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Point i has x equal to i + 1 sample periods at 48 kHz in ms, so x also covers small
        // values.
        points.push_back({static_cast<float>(i + 1) * 0.0208333f, values[i]});
        store(1, 4)->append(points.back().x, points.back().y);
    }
    for (const char separator : {'.', ','}) {
        SCOPED_TRACE(separator);
        const auto r = read(written(store, {}, separator));
        ASSERT_EQ(r->result.status, ReadStatus::Complete);
        const core::TDatentyp& back = *r->store(1, 4);
        ASSERT_EQ(back.eintraege, points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            // The tolerance is relative, 1e-6 of each value, matching the claim of 6 significant
            // digits for both y and x.
            EXPECT_NEAR(back.yy[i], points[i].y, 1e-6 * std::fabs(points[i].y)) << points[i].y;
            EXPECT_NEAR(back.xx[i], points[i].x, 1e-6 * points[i].x) << points[i].x;
        }
    }
}

TEST(MeasurementFile, CountsBeyondTheFormatAreErrorsNotWrites) {
    std::string curve = "#mensoDAT;21724\r\n#M1;K1;a;2;\r\n";
    // kMaxFilePoints + 1 point lines, one past the limit: the read fails with SyntaxError, while
    // the store holds exactly kMaxFilePoints and nothing beyond.
    for (std::uint32_t i = 0; i <= files::kMaxFilePoints; ++i) {
        curve += "1;2\r\n";
    }
    const auto r = read(curve);
    EXPECT_EQ(r->result.status, ReadStatus::SyntaxError);
    EXPECT_EQ(r->store(1, 1)->eintraege, files::kMaxFilePoints);

    // "#I1;K2;" fills limit curve 2; the same rule holds, with kMaxLimitPoints as the limit.
    std::string limit = "#mensoDAT;21724\r\n#I1;K2;\r\n";
    for (std::uint32_t i = 0; i <= files::kMaxLimitPoints; ++i) {
        limit += "1;2\r\n";
    }
    const auto l = read(limit);
    EXPECT_EQ(l->result.status, ReadStatus::SyntaxError);
    EXPECT_EQ(l->texts.limits[2].size(), files::kMaxLimitPoints);
}

TEST(MeasurementFile, WindowsTextsReadAsUtf8) {
    // The title and channel text contain single high bytes of the Windows code page; as the
    // expected strings show, they come back converted to UTF-8.
    const auto r = read(fileOf({"#?;Phi/\xB0 \x80", "#M1;K1;\xE4;2;", "1;2", "2;3", "#END"}));
    ASSERT_EQ(r->result.status, ReadStatus::Complete);
    EXPECT_EQ(r->texts.title, "Phi/° €");
    EXPECT_EQ(r->texts.channelTexts[1], "ä");
}
