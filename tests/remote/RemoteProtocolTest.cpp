#include "remote/RemoteProtocol.h"

#include <gtest/gtest.h>
#include <vector>

using namespace z5::remote;

namespace {

// Only channel 3 has points (three x/y pairs); every other channel gives empty spans, which the
// empty MEAS replies rely on. busyNow and outcome are public so a test can set them before asking.
struct FakeState : RemoteState {
    std::vector<float> x{100.0f, 200.0f, 300.0f};
    std::vector<float> y{80.25f, 81.0f, -3.5f};
    // The THS case expects these twelve values in this order, each followed by a semicolon.
    std::array<float, 12> thieleSmall() const override {
        return {25.43f, 0.44f, 0.5f, 4.0f, 50.0f, 0.52f, 7.61f, 1.01f, 10.0f, 88.2f, 133.0f, 6.0f};
    }
    bool busy() const override { return busyNow; }
    std::string version() const override { return "1.2.3"; }
    std::string modeIndex() const override { return "05"; }
    std::string fminText() const override { return "20"; }
    std::string fmaxText() const override { return "20000"; }
    int channel() const override { return 3; }
    bool responseKeyLit() const override { return true; }
    bool impedanceKeyLit() const override { return false; }
    // Only index 2 is set, and the FPRESET? case expects it as the second of six "x y;" fields, so
    // the reply lists indices 1 to 6 and leaves index 0 out.
    std::array<std::pair<float, float>, 7> presets() const override {
        std::array<std::pair<float, float>, 7> p{};
        p[2] = {100.0f, 1000.0f};
        return p;
    }
    // The CHARTDETAILS? case expects true flags as -1, y1Min 49.6 rounded to 50, then six text,
    // six unit and six mode fields, with "woofer" and "dB" as the first of their groups.
    ChartDetails chartDetails() const override {
        ChartDetails d;
        d.xMin = 20.0f;
        d.xMax = 20000.0f;
        d.xLog = true;
        d.xCaption = "f/Hz";
        d.y1Min = 49.6f;
        d.y1Max = 100.0f;
        d.y2Max = 100.0f;
        d.y2Off = true;
        d.texts[1] = "woofer";
        d.units[1] = "dB";
        for (int& m : d.modes) {
            m = 1;
        }
        return d;
    }
    RunOutcome lastRemoteRun() const override { return outcome; }
    std::span<const float> channelX(int c) const override {
        return c == 3 ? std::span<const float>(x) : std::span<const float>();
    }
    std::span<const float> channelY(int c) const override {
        return c == 3 ? std::span<const float>(y) : std::span<const float>();
    }
    bool busyNow = false;
    RunOutcome outcome;
};

// The separator is the decimal mark used in numbers; '.' unless a case passes ','.
std::string replyTo(const std::string& line, char separator = '.') {
    FakeState state;
    return queryReply(parseRemoteLine(line), state, separator).value_or("<none>");
}

} // namespace

// Surrounding blanks and control bytes (\r, \x01, \x7f) are stripped and fields split on ';'.
// number(i) is empty for a missing field and for text that is not wholly a number, such as "3x".
TEST(RemoteProtocol, LinesAreTrimmedAndSplit) {
    const RemoteLine line = parseRemoteLine("  XY_SHOW_DATA;9;2 \r");
    ASSERT_EQ(line.fields.size(), 3u);
    EXPECT_EQ(line.word(), "XY_SHOW_DATA");
    EXPECT_EQ(line.number(1), 9);
    EXPECT_EQ(line.number(2), 2);
    EXPECT_FALSE(line.number(3)) << "missing";
    EXPECT_FALSE(parseRemoteLine("MEAS;x").number(1)) << "not a number";
    EXPECT_FALSE(parseRemoteLine("MEAS;3x").number(1));
    EXPECT_TRUE(parseRemoteLine(" \t\r").fields.empty());
    EXPECT_EQ(parseRemoteLine("\x01VER?\x7f").word(), "VER?");
}

TEST(RemoteProtocol, QueryRepliesAsTheClientsReadThem) {
    struct Case {
        const char* line;
        const char* reply;
    };
    // MEAS's optional second field sets the decimals: 4 turns 80.25 into 80.2500, and 0 turns -3.5
    // into -4. Without it, or with non-numeric text, one decimal is used. MODE? lists mode index,
    // fmin, fmax, channel and the two key states as 1 or 0. GETMAXXPOINTS? gives the channel's
    // point count.
    const Case cases[] = {
        {"VER?", "1.2.3;z5Analyzer;"},
        {"BUSY?", "BUSY;0;"},
        {"MODE?", "05;20;20000;3;1;0;"},
        {"FPRESET?", "0 0;100 1000;0 0;0 0;0 0;0 0;"},
        {"MEAS;3", "100.0;80.2;200.0;81.0;300.0;-3.5;"},
        {"MEAS;2", ""},  // an empty channel: an empty line
        {"MEAS;x", ""},  // not a number: channel 0
        {"MEAS;99", ""}, // no such channel
        {"MEAS;3;4", "100.0000;80.2500;200.0000;81.0000;300.0000;-3.5000;"}, // 80.25 shows
        {"MEAS;3;0", "100;80;200;81;300;-4;"},
        {"MEAS;3;9", "100.000000;80.250000;200.000000;81.000000;300.000000;-3.500000;"},
        {"MEAS;3;x", "100.0;80.2;200.0;81.0;300.0;-3.5;"}, // no number: one decimal
        {"GETMAXXPOINTS?;3", "3"},
        {"GETMAXXPOINTS?;7", "0"},
        {"THS", "25.43;0.44;0.50;4.00;50.00;0.52;7.61;1.01;10.00;88.20;133.0;6.00;"},
        {"CHARTDETAILS?", "20;20000;-1;f/Hz;50;100;0;100;-1;woofer;;;;;;dB;;;;;;1;1;1;1;1;1;"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(replyTo(c.line), c.reply) << c.line;
    }
    // With ',' the decimal point of every number becomes a comma, while ';' still separates the
    // fields.
    EXPECT_EQ(replyTo("MEAS;3", ','), "100,0;80,2;200,0;81,0;300,0;-3,5;") << "German numbers";
    EXPECT_EQ(replyTo("measure"), "<none>");
    EXPECT_EQ(replyTo("AMPLA"), "<none>") << "an action has no reply";
}

// Command words are case sensitive. Queries map to None, and unknown or empty lines map to
// Unknown.
TEST(RemoteProtocol, ActionsAndUnknownWords) {
    struct Case {
        const char* line;
        RemoteAction action;
    };
    const Case cases[] = {
        {"AMPLA", RemoteAction::ModeWord},
        {"Z", RemoteAction::ModeWord},
        {"MEASURE", RemoteAction::Measure},
        {"measure", RemoteAction::Unknown},
        {"SMOOTH;6", RemoteAction::Smooth},
        {"FPR;2", RemoteAction::Preset},
        {"TES", RemoteAction::Test},
        {"FILESAVE;a.mdt", RemoteAction::FileSave},
        {"FILEOPEN;a.mdt", RemoteAction::FileOpen},
        {"CHANNEL;3", RemoteAction::Channel},
        {"XY_MODE;A", RemoteAction::XyMode},
        {"XY_SHOW_DATA;1;2", RemoteAction::XyShowData},
        {"FMIN;50", RemoteAction::Fmin},
        {"FMAX;5000", RemoteAction::Fmax},
        {"CLOSE", RemoteAction::Close},
        {"VER?", RemoteAction::None},
        {"ERROR?", RemoteAction::None},
        {"error?", RemoteAction::Unknown},
        {"", RemoteAction::Unknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(actionOf(parseRemoteLine(c.line)), c.action) << c.line;
    }
    EXPECT_EQ(smoothingArgument(parseRemoteLine("SMOOTH;6")), 6);
    // A missing or non-numeric argument gives 64.
    EXPECT_EQ(smoothingArgument(parseRemoteLine("SMOOTH")), 64);
    EXPECT_EQ(smoothingArgument(parseRemoteLine("SMOOTH;x")), 64);
    // shownWord drops the escape byte and the non-ASCII bytes, keeps the printable rest, and caps
    // the result at 40 characters.
    EXPECT_EQ(shownWord("bad\x1b[2Jword\xc3\xa4"), "bad[2Jword");
    EXPECT_EQ(shownWord(std::string(500, 'A')).size(), 40u);
}

// "ERROR?": "0;" for a run that measured (and before any), else the outcome's number and the
// information line's text as one field: printable ASCII, no field separator inside.
TEST(RemoteProtocol, ErrorQueryGivesTheLastRemoteRunsOutcome) {
    // Each case shows one cleanup: outcome 0 gives "0;" whatever its text; a ';' in the text
    // becomes ','; escape, newline and non-ASCII bytes are dropped; an empty text still leaves its
    // empty field, as in "6;;".
    struct Case {
        const char* name;
        RemoteState::RunOutcome outcome;
        const char* reply;
    };
    const Case cases[] = {
        {"before any run", {}, "0;"},
        {"measured, the finishing text is not repeated", {0, "Measurement finished"}, "0;"},
        {"signal low", {1, "Abort, signal low"}, "1;Abort, signal low;"},
        {"stopped by an error",
         {5, "Measurement stopped by an error: bench: a;b\x1b\n\xc3\xa4"},
         "5;Measurement stopped by an error: bench: a,b;"},
        {"an outcome without a text", {6, ""}, "6;;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state per case, so one case's outcome cannot leak into the next.
        FakeState state;
        state.outcome = c.outcome;
        EXPECT_EQ(queryReply(parseRemoteLine("ERROR?"), state, '.'), c.reply);
    }
    const std::string longText(300, 'x');
    EXPECT_EQ(replyField(longText), longText) << "a reply field is not cut like a shown word";
}
