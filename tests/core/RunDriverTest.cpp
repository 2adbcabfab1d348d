/*
 * Drives RunDriver through a DriverRig of fakes (UI, chart, audio, mixer, log) plus procedure
 * callbacks registered per mode. MessTaste is the Start handler: with Start down it runs a series,
 * calling the mode's procedure once per pass and repeating while auto-repeat is checked; with
 * Start up it ends the repetition. A start can be refused when the device is missing or lost, the
 * callback buffer is too short, or the user declines to overwrite a curve. A pass can end the
 * series by failing, by abortByUser or by throwing. Ended series are expected to leave the
 * instrument not busy, Start enabled and up, and lastSeries holding the outcome with the
 * information line it left.
 */
#include "core/RunDriver.h"

#include "core/NumberFormat.h"
#include "support/DriverRig.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <tuple>

using namespace z5::core;
using z5::test::DriverRig;
using z5::test::FakeAudio;
using z5::test::FakeChart;
using z5::test::FakeUi;
using z5::test::RecordingMixer;

namespace {

class RunDriverTest : public ::testing::Test, protected z5::test::DriverRig {
protected:
    void SetUp() override {
        in.inidata.calflag = 0; // calibrated, so a good series ends with "Measurement finished"
        selectMode(kModeAMPLE);
    }

    void selectMode(int mode) {
        // Index is the text that modeFromIndexText reads, so modes below 10 get a leading zero (5
        // becomes "05"). The short index and Messdata_ModeIndex both take the mode's slot from the
        // table.
        in.mode.Index = (mode < 10 ? "0" : "") + std::to_string(mode);
        in.mode.LongModeIndex = static_cast<std::uint8_t>(mode);
        in.Messdata_ModeIndex = static_cast<std::uint8_t>(modeInfo(mode)->slot);
        in.mode.shortmodeindex = in.Messdata_ModeIndex;
    }

    // A procedure that writes a three-point curve and then runs `duringPass` (pass 1, 2, ...).
    void registerProcedure(int mode, std::function<bool(int pass)> duringPass = {}) {
        // Each pass empties the curve at the call's channel and mode slot, then writes 100, 1000
        // and 10000 Hz with the pass number as y, so a test can tell which pass last wrote. The
        // result of duringPass, or true without one, is the pass result.
        procedures.add(mode, [this, duringPass](const ProcedureCall& call) {
            ++passes;
            calls.push_back(call);
            // Recorded inside the pass to prove the instrument is busy and Start is disabled while
            // a procedure runs.
            busyDuringPass = in.messenbusy;
            startEnabledDuringPass = ui.startEnabled;
            PDatentyp curve = in.messdata(call.channel, modeInfo(call.mode)->slot);
            curve->eintraege = 0;
            for (float f : {100.0f, 1000.0f, 10000.0f}) {
                curve->append(f, static_cast<float>(passes));
            }
            return duringPass ? duringPass(passes) : true;
        });
    }

    // The user presses Start (the button goes down, then its handler runs).
    void pressStart() {
        ui.startDown = true;
        driver.MessTaste();
    }

    std::vector<std::string> infoTexts() const {
        std::vector<std::string> texts;
        for (const auto& line : ui.infoLines) {
            texts.push_back(line.text);
        }
        return texts;
    }
    bool infoLineShown(const std::string& text) const {
        const auto texts = infoTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    void expectIdleAfterSeries() const {
        // The wave output must be the last mixer call, switched off, whatever ended the series.
        EXPECT_FALSE(in.messenbusy);
        EXPECT_TRUE(ui.startEnabled);
        EXPECT_FALSE(ui.startDown);
        ASSERT_FALSE(mixer.calls.empty());
        EXPECT_EQ(mixer.calls.back(), "WaveOutAusDLL") << "the wave output ends switched off";
    }

    int passes = 0;
    std::vector<ProcedureCall> calls;
    bool busyDuringPass = false;
    bool startEnabledDuringPass = true;
};

// Channel 3 at 44100 Hz: the rate reaches the call, sys_ffta and the audio fake. The three points
// land in channel 3, slot 1, set aenderungsflag, and are shown with an f/Hz axis.
TEST_F(RunDriverTest, SinglePassWritesTheCurveAndFinishes) {
    registerProcedure(kModeAMPLE);
    in.mode.lspindex = 3;
    audio.rate = 44100;

    pressStart();

    EXPECT_EQ(passes, 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].mode, kModeAMPLE);
    EXPECT_EQ(calls[0].channel, 3);
    EXPECT_EQ(calls[0].sampleRate, 44100);
    EXPECT_TRUE(busyDuringPass);
    EXPECT_FALSE(startEnabledDuringPass);
    EXPECT_EQ(in.messdata(3, 1)->eintraege, 3u);
    EXPECT_EQ(in.systemdata.sys_ffta, 44100);
    EXPECT_EQ(audio.appliedRate, 44100);
    EXPECT_EQ(audio.recordDurationMs, 20);
    EXPECT_TRUE(in.aenderungsflag);
    EXPECT_EQ(chart.shownSlots, std::vector<int>{1});
    EXPECT_TRUE(chart.visible[3]);
    EXPECT_EQ(chart.xUnitText, "f/Hz");
    EXPECT_EQ(ui.lastInfoLine().text, "Measurement finished");
    EXPECT_EQ(ui.signalCheckCaption, "Check");
    expectIdleAfterSeries();
}

// A MessTaste call with Start up is the release: it clears auto-repeat and runs no pass.
TEST_F(RunDriverTest, StartUpUnchecksAutoRepeatWithoutARun) {
    registerProcedure(kModeAMPLE);
    ui.autoChecked = true;
    ui.startDown = false;
    driver.MessTaste();
    EXPECT_EQ(passes, 0);
    EXPECT_FALSE(ui.autoChecked);
}

TEST_F(RunDriverTest, AutoRepeatEndsAfterThePassInWhichStartWasReleased) {
    // The release comes in through MessTaste while pass 3 is running. That pass still completes,
    // but no fourth follows.
    registerProcedure(kModeAMPLE, [this](int pass) {
        if (pass == 3) {
            ui.startDown = false; // the user releases Start during the third pass
            driver.MessTaste();
        }
        return true;
    });
    ui.autoChecked = true;

    pressStart();

    EXPECT_EQ(passes, 3);
    EXPECT_FALSE(ui.autoChecked);
    expectIdleAfterSeries();
}

TEST_F(RunDriverTest, EscEndsTheSeriesAfterTheCurrentPassAndSays147) {
    // abortByUser in pass 2 lets that pass finish and keep its curve, whose y is the pass number
    // 2. The series then stops with a yellow line.
    registerProcedure(kModeAMPLE, [this](int pass) {
        if (pass == 2) {
            driver.abortByUser();
        }
        return true;
    });
    ui.autoChecked = true;

    pressStart();

    EXPECT_EQ(passes, 2);
    EXPECT_EQ(ui.lastInfoLine().text, "Abort by users (ESC-key)");
    EXPECT_EQ(ui.lastInfoLine().colour, InfoColour::Yellow);
    EXPECT_EQ(in.messdata(1, 1)->yy[0], 2.0f) << "the aborted pass's curve is kept";
    expectIdleAfterSeries();
    // The first pass took the x range from its curve; the cut-short one left it alone.
    EXPECT_EQ(chart.fullXRanges, 1);
}

// With automatic ranges the growing curve is drawn in its mode's standard y range, not in the
// range of whatever was shown before.
TEST_F(RunDriverTest, ARunStartsInItsModesStandardYRange) {
    // With automatic y ranges, the chart is asked once for the standard range of the mode being
    // run.
    registerProcedure(kModeAMPLE);
    in.inidata.setupdata.xy_y_std = false;
    in.inidata.setupdata.xy_y_auto = true;
    pressStart();
    EXPECT_EQ(chart.standardYRanges, std::vector<int>{kModeAMPLE});
}

// With boAutoIncChannel, channel 6 wraps to 1 and channel 3 steps to 4, and the new channel's key
// is pressed. RLC keeps its channel and presses no key. Each case builds its own Instrument, UI
// and driver, so channels and pressed keys start fresh, while the chart, audio, mixer and log are
// shared.
TEST_F(RunDriverTest, AutoIncrementMovesToTheNextChannel) {
    struct Case {
        int mode;
        int channel;
        int expectedChannel;
    };
    const Case cases[] = {{kModeAMPLE, 6, 1}, {kModeAMPLE, 3, 4}, {kModeRLC, 2, 2}};
    for (const auto& c : cases) {
        Instrument fresh;
        FakeUi freshUi;
        RunDriver freshDriver{fresh, procedures,
                              RunDriver::Ports{freshUi, chart, audio, mixer, log}};
        fresh.inidata.boAutoIncChannel = true;
        fresh.mode.Index = std::to_string(c.mode);
        fresh.mode.lspindex = static_cast<std::uint8_t>(c.channel);
        procedures.add(c.mode, [](const ProcedureCall&) { return true; });

        freshUi.startDown = true;
        freshDriver.MessTaste();

        EXPECT_EQ(fresh.mode.lspindex, c.expectedChannel) << "mode " << c.mode;
        if (c.expectedChannel != c.channel) {
            EXPECT_EQ(freshUi.pressedChannelKeys, std::vector<int>{c.expectedChannel});
        } else {
            EXPECT_TRUE(freshUi.pressedChannelKeys.empty());
        }
    }
}

// The question "Overwrite existing data?" comes only when the target curve already holds points,
// MessagesConfirmXYOverwriting is set and ddeback.online is off. Answering No runs no pass and
// leaves the single point (50 Hz, 7.5) and aenderungsflag as they were, yet the series still ends
// idle with the wave output off.
TEST_F(RunDriverTest, OverwriteQuestion165) {
    struct Case {
        const char* name;
        bool occupied;
        bool confirmSetting;
        bool online;
        DlgButton answer;
        bool asks;
        bool runs;
    };
    const Case cases[] = {
        {"occupied, answer No", true, true, false, kButtonNo, true, false},
        {"occupied, answer Yes", true, true, false, kButtonYes, true, true},
        {"confirmation off", true, false, false, kButtonNo, false, true},
        {"remote command", true, true, true, kButtonNo, false, true},
        {"empty curve", false, true, false, kButtonNo, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Instrument fresh;
        FakeUi freshUi;
        RecordingMixer freshMixer;
        RunDriver freshDriver{fresh, procedures,
                              RunDriver::Ports{freshUi, chart, audio, freshMixer, log}};
        int freshPasses = 0;
        procedures.add(kModeZ, [&](const ProcedureCall& call) {
            ++freshPasses;
            fresh.messdata(call.channel, kSlotImpedance)->yy[0] = -1.0f;
            return true;
        });
        fresh.mode.Index = "5";
        fresh.mode.lspindex = 4;
        fresh.inidata.MessagesConfirmXYOverwriting = c.confirmSetting;
        fresh.ddeback.online = c.online;
        if (c.occupied) {
            fresh.messdata(4, kSlotImpedance)->append(50.0f, 7.5f);
        }
        freshUi.answers.push_back(c.answer);

        freshUi.startDown = true;
        freshDriver.MessTaste();

        const auto texts = freshUi.messageTexts();
        const bool asked =
            std::find(texts.begin(), texts.end(), "Overwrite existing data?") != texts.end();
        EXPECT_EQ(asked, c.asks);
        EXPECT_EQ(freshPasses, c.runs ? 1 : 0);
        if (!c.runs) {
            EXPECT_EQ(fresh.messdata(4, kSlotImpedance)->eintraege, 1u);
            EXPECT_EQ(fresh.messdata(4, kSlotImpedance)->yy[0], 7.5f);
            EXPECT_FALSE(fresh.aenderungsflag);
        }
        EXPECT_FALSE(fresh.messenbusy);
        EXPECT_TRUE(freshUi.startEnabled);
        EXPECT_FALSE(freshUi.startDown);
        EXPECT_EQ(freshMixer.calls.back(), "WaveOutAusDLL");
    }
}

// An empty or blank fmin or fmax becomes 20 or 20000, with one warning each. An fmin not below
// fmax (5000/200, 300/300) resets both silently. A non-number such as "abc" becomes 20 without a
// warning.
TEST_F(RunDriverTest, MissingAndInvertedFrequencyInputs) {
    struct Case {
        const char* fmin;
        const char* fmax;
        std::vector<std::string> warnings;
        const char* expectedFmin;
        const char* expectedFmax;
    };
    const std::string missingMin = "fmin value missed. Value set to default 20Hz";
    const std::string missingMax = "fmax value missed. Value set to default 20kHz";
    const Case cases[] = {
        {"", "5000", {missingMin}, "20", "5000"},
        {"100", "", {missingMax}, "100", "20000"},
        {" ", "", {missingMin, missingMax}, "20", "20000"},
        {"5000", "200", {}, "20", "20000"},
        {"300", "300", {}, "20", "20000"},
        {"abc", "1000", {}, "20", "1000"},
        {"100", "5000", {}, "100", "5000"},
    };
    registerProcedure(kModeAMPLE);
    in.inidata.MessagesConfirmXYOverwriting = false; // every case runs into the same channel
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("fmin='") + c.fmin + "' fmax='" + c.fmax + "'");
        // Only messages are cleared: fmin and fmax carry over between cases, but every case sets
        // both.
        ui.messages.clear();
        ui.fmin = c.fmin;
        ui.fmax = c.fmax;
        pressStart();
        EXPECT_EQ(ui.messageTexts(), c.warnings);
        for (const auto& shown : ui.messages) {
            EXPECT_EQ(shown.kind, MsgDlgType::Warning);
        }
        EXPECT_EQ(ui.fmin, c.expectedFmin);
        EXPECT_EQ(ui.fmax, c.expectedFmax);
    }
}

// A failed pass writes "Signal error" in red, with signaldb rounded to two decimals (-12.346 gives
// -12,35 or -12.35). A line follows only when a level flag is set: low in yellow, high in red. The
// failed pass clears auto-repeat, and no "Measurement finished" follows.
TEST_F(RunDriverTest, SignalErrorTexts140To142) {
    struct Case {
        const char* name;
        bool under;
        bool over;
        float db;
        bool ok;
        std::vector<std::pair<std::string, InfoColour>> expected;
    };
    // Numbers in the information line use the user's decimal separator.
    const auto dB = [](const char* whole, const char* fraction) {
        return "Signal error " + std::string(whole) + userDecimalSeparator() + fraction + "dB";
    };
    const Case cases[] = {
        {"level too low",
         true,
         false,
         -12.346f,
         false,
         {{dB("-12", "35"), InfoColour::Red}, {"Abort, signal low", InfoColour::Yellow}}},
        {"level too high",
         false,
         true,
         3.5f,
         false,
         {{dB("3", "50"), InfoColour::Red}, {"Abort, signal high!", InfoColour::Red}}},
        {"failed without a level error",
         false,
         false,
         0.0f,
         false,
         {{dB("0", "00"), InfoColour::Red}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Registered anew for each case, so the flags set in the pass are this case's.
        procedures.add(kModeAMPLE, [&](const ProcedureCall&) {
            in.fehler.signal = c.under || c.over;
            in.fehler.signalunder = c.under;
            in.fehler.signalover = c.over;
            in.fehler.signaldb = c.db;
            return c.ok;
        });
        ui.infoLines.clear();
        ui.autoChecked = true;
        pressStart();

        // Only lines after "Measurement ongoing..." are compared, so hints written before the pass
        // do not count.
        const auto ongoing =
            std::find_if(ui.infoLines.begin(), ui.infoLines.end(),
                         [](const auto& l) { return l.text == "Measurement ongoing..."; });
        ASSERT_NE(ongoing, ui.infoLines.end());
        std::vector<std::pair<std::string, InfoColour>> after;
        for (auto it = ongoing + 1; it != ui.infoLines.end(); ++it) {
            after.emplace_back(it->text, it->colour);
        }
        EXPECT_EQ(after, c.expected) << "and no \"Measurement finished\" after a failed pass";
        EXPECT_FALSE(ui.autoChecked) << "a failed pass stops the repetition";
    }
}

TEST_F(RunDriverTest, ModeWithoutProcedureFailsAndSaysSo) {
    // No procedure is registered for THD, so the series fails with a red line naming the mode. The
    // distortion slot stays empty and no curve is shown.
    selectMode(kModeTHD);
    ui.autoChecked = true;

    pressStart();

    EXPECT_EQ(ui.lastInfoLine().text, "Measurement mode THD is not available");
    EXPECT_EQ(ui.lastInfoLine().colour, InfoColour::Red);
    EXPECT_FALSE(infoLineShown("Measurement finished"));
    EXPECT_FALSE(ui.autoChecked);
    EXPECT_TRUE(in.messdata(1, kSlotDistortion)->isEmpty());
    EXPECT_TRUE(chart.shownSlots.empty());
    expectIdleAfterSeries();
}

// With audio.asio, a 512-frame buffer is refused before any pass. One error box starts with the
// period text and names the size, and the setup dialog opens once. On the next press, 1024 frames
// is accepted.
TEST_F(RunDriverTest, ShortCallbackBufferStopsBeforeTheRun) {
    registerProcedure(kModeAMPLE);
    audio.asio = true;
    audio.bufferFrames = 512;

    pressStart();

    EXPECT_EQ(passes, 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].kind, MsgDlgType::Error);
    EXPECT_EQ(ui.messages[0].text.rfind("JACK period too short.", 0), 0u);
    EXPECT_NE(ui.messages[0].text.find("Current period= 512"), std::string::npos);
    EXPECT_EQ(ui.setupOpened, 1);
    EXPECT_FALSE(in.messenbusy);
    EXPECT_FALSE(ui.startDown) << "Start is released for the next try";
    EXPECT_TRUE(ui.startEnabled);
    // A remote client and the log learn why nothing was measured.
    EXPECT_EQ(driver.lastSeries().outcome, SeriesOutcome::NotMeasured);
    EXPECT_EQ(driver.lastSeries().text, ui.messages[0].text);
    ASSERT_FALSE(log.entries.empty());
    EXPECT_NE(log.entries.back().second.find("Current period= 512"), std::string::npos);

    // With a larger buffer the next Start measures.
    audio.bufferFrames = 1024;
    pressStart();
    EXPECT_EQ(passes, 1);
}

TEST_F(RunDriverTest, ShortCallbackBufferMessageComesFromTheLanguageTable) {
    registerProcedure(kModeAMPLE);
    audio.asio = true;
    audio.bufferFrames = 256;
    std::vector<int> asked;
    // The translator records each text number it is asked for. The box uses number 167's
    // translation, with the buffer size appended after it.
    in.texts.setTranslator([&asked](const std::string& english, int number) {
        asked.push_back(number);
        return number == 167 ? std::string("ASIO-Puffergröße zu klein. Aktuelle Größe= ") : english;
    });

    pressStart();

    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "ASIO-Puffergröße zu klein. Aktuelle Größe= 256");
    EXPECT_NE(std::find(asked.begin(), asked.end(), 167), asked.end());
    EXPECT_FALSE(ui.startDown);
}

// While the device the user asked for is missing, nothing is measured on whatever stands in
// for it: Start and a remote start are refused with the reason, which the log keeps.
TEST_F(RunDriverTest, MissingDeviceRefusesEveryStartWithTheReason) {
    registerProcedure(kModeAMPLE);
    // While no_soundkarte is set, the reason goes to a red information line, lastSeries and the
    // log. Clearing the flag lets the next press measure.
    in.fehler.no_soundkarte = true;
    in.fehler.soundkarteReason = "JACK: default not running: nothing is measured";

    pressStart();

    EXPECT_EQ(passes, 0);
    EXPECT_TRUE(ui.messages.empty()) << "no box: a remote run must not wait on one";
    EXPECT_EQ(ui.lastInfoLine().text, in.fehler.soundkarteReason);
    EXPECT_EQ(ui.lastInfoLine().colour, InfoColour::Red);
    EXPECT_EQ(driver.lastSeries().outcome, SeriesOutcome::NotMeasured);
    EXPECT_EQ(driver.lastSeries().text, in.fehler.soundkarteReason);
    ASSERT_FALSE(log.entries.empty());
    EXPECT_NE(log.entries.back().second.find(in.fehler.soundkarteReason), std::string::npos);
    EXPECT_FALSE(in.messenbusy);
    EXPECT_FALSE(ui.startDown);

    in.fehler.no_soundkarte = false; // the device is back
    pressStart();
    EXPECT_EQ(passes, 1);
}

// A server gone since the status refresh last looked reads zero frames per period: the
// refusal names the server, not the period.
TEST_F(RunDriverTest, DeviceLostSinceTheLastLookIsNamedNotTakenForAShortBuffer) {
    registerProcedure(kModeAMPLE);
    // audio.lost is reported instead of the zero-frame buffer: no box, no setup dialog, and the
    // lost text becomes both the information line and the lastSeries text.
    audio.asio = true;
    audio.bufferFrames = 0;
    audio.lost = "JACK server shut down";

    pressStart();

    EXPECT_EQ(passes, 0);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ui.setupOpened, 0);
    EXPECT_EQ(driver.lastSeries().text, "JACK server shut down");
    EXPECT_EQ(ui.lastInfoLine().text, "JACK server shut down");
}

// The device layer refuses a set-up it cannot simulate, in the middle of a sweep.
struct DeviceRefusal : std::runtime_error {
    DeviceRefusal() : std::runtime_error("bench: converter full-scale volts must be > 0") {}
};

// A pass that throws a std::exception or anything else ends the series after that pass with a red
// line carrying what() or "unknown error". The curves the pass overwrote come back as they were.
// The store is filled first so points, bEinheitIndex 13 and the tag can be compared afterwards.
TEST_F(RunDriverTest, AnErrorInAPassEndsTheRunWithItsTextAndLeavesTheStoreAsItWas) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        std::string expectedText;
    };
    const std::string stopped = "Measurement stopped by an error: ";
    const Case cases[] = {
        {"device error", [] { throw DeviceRefusal(); },
         stopped + "bench: converter full-scale volts must be > 0"},
        {"something not an exception class", [] { throw 42; }, stopped + "unknown error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DriverRig rig;
        // Each case gets its own DriverRig, bound to the fixture's member names, so nothing from
        // earlier cases carries over.
        auto& [in, procedures, ui, chart, audio, mixer, log, driver] = rig;
        in.inidata.calflag = 0;
        in.inidata.MessagesConfirmXYOverwriting = false;
        in.mode.Index = "03"; // electric response, slot 1
        in.mode.lspindex = 3;
        // What the store holds before: this channel, the next one (two-channel mode writes
        // it) and another slot.
        const auto fillCurve = [&](int channel, int slot, float y, const char* tag) {
            PDatentyp curve = in.messdata(channel, slot);
            curve->append(100.0f, y);
            curve->append(200.0f, y + 1);
            curve->bEinheitIndex = 13;
            curve->sttag = tag;
        };
        fillCurve(3, 1, 10.0f, "before, channel 3");
        fillCurve(4, 1, 20.0f, "before, channel 4");
        fillCurve(2, 2, 30.0f, "impedance");

        int passes = 0;
        procedures.add(kModeAMPLE, [&](const ProcedureCall& call) {
            ++passes;
            // The pass writes the call's channel and the next one, as a two-channel mode does,
            // with unit 11 and 50 points. The restore must undo both while slot 2 of channel 2
            // stays untouched.
            for (int channel : {call.channel, nextChannel(call.channel)}) {
                PDatentyp curve = in.messdata(channel, 1);
                curve->eintraege = 0;
                curve->bEinheitIndex = 11;
                curve->sttag.clear();
                for (int i = 0; i < 50; ++i) {
                    curve->append(20.0f * static_cast<float>(i + 1), -1.0f);
                }
            }
            if (passes == 1) {
                c.fail();
            }
            return true;
        });
        ui.autoChecked = true;
        ui.startDown = true;
        driver.MessTaste(); // must not throw

        EXPECT_EQ(passes, 1) << "the series ends with the failed pass";
        EXPECT_EQ(ui.lastInfoLine().text, c.expectedText);
        EXPECT_EQ(ui.lastInfoLine().colour, InfoColour::Red);
        EXPECT_FALSE(in.messenbusy);
        EXPECT_TRUE(ui.startEnabled);
        EXPECT_FALSE(ui.startDown);
        EXPECT_FALSE(ui.autoChecked);
        EXPECT_EQ(mixer.calls.back(), "WaveOutAusDLL");
        for (const auto& [channel, slot, y, tag] :
             {std::tuple{3, 1, 10.0f, "before, channel 3"},
              std::tuple{4, 1, 20.0f, "before, channel 4"}, std::tuple{2, 2, 30.0f, "impedance"}}) {
            const TDatentyp& curve = *in.messdata(channel, slot);
            SCOPED_TRACE(tag);
            ASSERT_EQ(curve.eintraege, 2u);
            EXPECT_EQ(curve.xx[0], 100.0f);
            EXPECT_EQ(curve.yy[0], y);
            EXPECT_EQ(curve.yy[1], y + 1);
            EXPECT_EQ(curve.bEinheitIndex, 13);
            EXPECT_EQ(curve.sttag, tag);
        }

        // Start works again, and measures.
        ui.autoChecked = false;
        ui.startDown = true;
        driver.MessTaste();
        EXPECT_EQ(passes, 2);
        // 50 points show that the second run stored its curve normally.
        EXPECT_EQ(in.messdata(3, 1)->eintraege, 50u);
        EXPECT_EQ(ui.lastInfoLine().text, "Measurement finished");
        EXPECT_FALSE(in.messenbusy);
    }
}

TEST_F(RunDriverTest, AnErrorOfTheDeviceSetUpBeforeThePassesEndsTheRunToo) {
    // An audio interface that fails when the run applies its sample rate.
    struct RefusingAudio : z5::test::FakeAudio {
        // The throw comes from applySampleRate, before any pass. It is caught like a pass error:
        // no pass runs, and the series still ends idle with the wave output off.
        void applySampleRate(int, int) override { throw DeviceRefusal(); }
    } refusing;
    RunDriver failing(in, procedures, RunDriver::Ports{ui, chart, refusing, mixer, log});
    registerProcedure(kModeAMPLE);
    ui.startDown = true;
    failing.MessTaste();

    EXPECT_EQ(passes, 0);
    EXPECT_EQ(ui.lastInfoLine().text,
              "Measurement stopped by an error: bench: converter full-scale volts must be > 0");
    EXPECT_FALSE(in.messenbusy);
    EXPECT_TRUE(ui.startEnabled);
    EXPECT_FALSE(ui.startDown);
    EXPECT_EQ(mixer.calls.back(), "WaveOutAusDLL");
}

// With audio.asio and two playback devices, the mixer calls form a fixed sequence. The switch-off
// block is bracketed on each side, and in between the wave line is switched on, the mixer
// reloaded, and play turned on per device. EXTERN, which only records, makes the same calls
// without WaveOutEinDLL. Initialisation of the audio host is started once in the first run.
TEST_F(RunDriverTest, MixerSequenceOnTheCallbackHostPath) {
    audio.asio = true;
    audio.playbackDevices = 2;
    registerProcedure(kModeAMPLE);
    registerProcedure(kModeEXTERN);

    pressStart();
    const std::vector<std::string> allOff = {"WDMMixerEnabled(1)", "ReloadAllMixerData",
                                             "WaveOutAusDLL", "WaveOutAusDLL",
                                             "WDMMixerEnabled(0)"};
    std::vector<std::string> playAndRecord = {"WaveOutAusDLL"};
    playAndRecord.insert(playAndRecord.end(), allOff.begin(), allOff.end());
    for (const char* call :
         {"WaveOutEinDLL", "WDMMixerEnabled(1)", "ReloadAllMixerData", "WaveOutEinDLL",
          "MMPlayOn(0)", "WaveOutEinDLL", "MMPlayOn(1)", "WDMMixerEnabled(0)", "WaveOutAusDLL"}) {
        playAndRecord.emplace_back(call);
    }
    playAndRecord.insert(playAndRecord.end(), allOff.begin(), allOff.end());
    EXPECT_EQ(mixer.calls, playAndRecord);
    EXPECT_EQ(audio.asioInitStarts, 1);

    mixer.calls.clear();
    selectMode(kModeEXTERN);
    pressStart();
    std::vector<std::string> recordOnly = {"WaveOutAusDLL"};
    recordOnly.insert(recordOnly.end(), allOff.begin(), allOff.end());
    for (const char* call : {"WDMMixerEnabled(1)", "ReloadAllMixerData", "MMPlayOn(0)",
                             "MMPlayOn(1)", "WDMMixerEnabled(0)", "WaveOutAusDLL"}) {
        recordOnly.emplace_back(call);
    }
    recordOnly.insert(recordOnly.end(), allOff.begin(), allOff.end());
    EXPECT_EQ(mixer.calls, recordOnly);
}

TEST_F(RunDriverTest, MixersOnTheExclusivePathSwitchOnlyTheWaveLine) {
    // Without audio.asio, only the wave line is switched: off, on for the run, then off again.
    registerProcedure(kModeAMPLE);
    pressStart();
    EXPECT_EQ(mixer.calls,
              (std::vector<std::string>{"WaveOutAusDLL", "WaveOutEinDLL", "WaveOutAusDLL"}));
}

TEST_F(RunDriverTest, ModeIndexWithAndWithoutLeadingZero) {
    registerProcedure(kModeFFT);
    // "9" and "09" must both reach the FFT procedure through modeFromIndexText.
    for (const char* index : {"9", "09"}) {
        calls.clear();
        in.mode.Index = index;
        pressStart();
        ASSERT_EQ(calls.size(), 1u) << index;
        EXPECT_EQ(calls[0].mode, kModeFFT) << index;
    }
}

TEST_F(RunDriverTest, SecondStartWhileRunningIsIgnored) {
    // Both Start paths are ignored while a pass runs, so exactly one pass happens.
    registerProcedure(kModeAMPLE, [this](int) {
        driver.MessTaste();   // Start handler while busy
        driver.MessenStart(); // the chart's Play button
        return true;
    });
    pressStart();
    EXPECT_EQ(passes, 1);
}

TEST_F(RunDriverTest, UncalibratedSystemSays190) {
    registerProcedure(kModeAMPLE);
    // With calflag 255, the series ends with a yellow notice in place of "Measurement finished".
    in.inidata.calflag = 255;
    pressStart();
    EXPECT_EQ(ui.lastInfoLine().text, "Software not calibrated!");
    EXPECT_EQ(ui.lastInfoLine().colour, InfoColour::Yellow);
}

// A pass that measured through a level error: on an uncalibrated system the error stays first
// in the line, in its colour, and the calibration notice follows it.
TEST_F(RunDriverTest, UncalibratedSystemKeepsTheSignalErrorInFront) {
    struct Case {
        const char* name;
        bool under;
        bool over;
        std::string line;
        InfoColour colour;
    };
    // The notice is joined to the signal text with " / ". A level error with no direction keeps
    // the dB text in red.
    const std::string error = "Signal error 3" + std::string(1, userDecimalSeparator()) + "00dB";
    const Case cases[] = {
        {"overload", false, true, "Abort, signal high! / Software not calibrated!",
         InfoColour::Red},
        {"under-level", true, false, "Abort, signal low / Software not calibrated!",
         InfoColour::Yellow},
        {"no direction", false, false, error + " / Software not calibrated!", InfoColour::Red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        procedures.add(kModeAMPLE, [&](const ProcedureCall&) {
            in.fehler.signal = true;
            in.fehler.signalunder = c.under;
            in.fehler.signalover = c.over;
            in.fehler.signaldb = 3.0f;
            return true; // the curve is stored all the same
        });
        in.inidata.calflag = 253;
        pressStart();
        EXPECT_EQ(ui.lastInfoLine().text, c.line);
        EXPECT_EQ(ui.lastInfoLine().colour, c.colour);
    }
}

// How a series ended, with the information line it left: what a remote client reads.
TEST_F(RunDriverTest, LastSeriesTellsHowTheRunEnded) {
    struct Case {
        const char* name;
        int mode;
        std::function<bool()> pass; // empty: no procedure for the mode
        SeriesOutcome outcome;
        std::string text;
    };
    // level builds a pass that sets the direction flags and returns ok. signal is set only with a
    // direction, so "failed" reaches SignalError with signaldb 0.
    const auto level = [this](bool under, bool over, bool ok) {
        return [this, under, over, ok] {
            in.fehler.signal = under || over;
            in.fehler.signalunder = under;
            in.fehler.signalover = over;
            return ok;
        };
    };
    const Case cases[] = {
        {"measured", kModeAMPLE, level(false, false, true), SeriesOutcome::Measured,
         "Measurement finished"},
        {"too low", kModeAMPLE, level(true, false, false), SeriesOutcome::SignalLow,
         "Abort, signal low"},
        {"too high, curve kept", kModeAMPLE, level(false, true, true), SeriesOutcome::SignalHigh,
         "Abort, signal high!"},
        {"failed", kModeAMPLE, level(false, false, false), SeriesOutcome::SignalError,
         "Signal error 0" + std::string(1, userDecimalSeparator()) + "00dB"},
        {"ESC", kModeAMPLE,
         [this] {
             driver.abortByUser();
             return true;
         },
         SeriesOutcome::Aborted, "Abort by users (ESC-key)"},
        {"thrown", kModeAMPLE, []() -> bool { throw std::runtime_error("bench: gone"); },
         SeriesOutcome::StoppedByError, "Measurement stopped by an error: bench: gone"},
        {"no procedure",
         kModeTHD,
         {},
         SeriesOutcome::NotMeasured,
         "Measurement mode THD is not available"},
    };
    EXPECT_EQ(driver.lastSeries().outcome, SeriesOutcome::NotMeasured) << "before any";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectMode(c.mode);
        // fehler is reset per case so flags from the previous case cannot leak in.
        in.fehler = {};
        // Without a pass nothing is registered, and THD has no procedure.
        if (c.pass) {
            procedures.add(c.mode, [&](const ProcedureCall&) { return c.pass(); });
        }
        pressStart();
        EXPECT_EQ(driver.lastSeries().outcome, c.outcome);
        EXPECT_EQ(driver.lastSeries().text, c.text);
    }
}

TEST_F(RunDriverTest, AcousticResultIsSmoothedWithTheSetupChoice) {
    registerProcedure(kModeAMPLA);
    selectMode(kModeAMPLA);
    // byAutosmooth 3 with boDoubleSmooth smooths channel 2 twice at level 3, then makes it visible
    // and current.
    in.inidata.Ampla.byAutosmooth = 3;
    in.inidata.Ampla.boDoubleSmooth = true;
    in.mode.lspindex = 2;

    pressStart();

    EXPECT_EQ(chart.smoothed, (std::vector<std::pair<int, int>>{{2, 3}, {2, 3}}));
    EXPECT_TRUE(chart.visible[2]);
    EXPECT_EQ(chart.current, 2);
}

TEST_F(RunDriverTest, FftPeakViewShowsAndClearsThePeakChannel) {
    registerProcedure(kModeFFT);
    selectMode(kModeFFT);
    in.inidata.boFFTViewPeak = true;
    in.mode.lspindex = 6;
    PDatentyp peak = in.messdata(1, kSlotAmplitude);
    peak->append(100.0f, -20.0f);
    peak->append(200.0f, -30.0f);

    // FFT_ClearPeakMessung keeps the peak curve's points but sets every y to -1000.
    driver.FFT_ClearPeakMessung();
    EXPECT_EQ(peak->eintraege, 2u) << "the peak curve keeps its points";
    EXPECT_EQ(peak->yy[0], -1000.0f);
    EXPECT_EQ(peak->yy[1], -1000.0f);

    // The spectrum in channel 6 is smoothed with the chart's level 2, not byAutosmooth 1.
    chart.smoothing = 2;
    in.inidata.Ampla.byAutosmooth = 1;
    pressStart();
    // The spectrum is smoothed, the peak-hold curve never: the next run compares it bin by bin.
    EXPECT_EQ(chart.smoothed, (std::vector<std::pair<int, int>>{{6, 2}}));
    EXPECT_EQ(chart.current, 1) << "the peak channel is the one shown";
}

// Modehinweis writes the mode's hint to the information line and returns the mode's slot: 1 for
// AMPLA, AMPLE and EXTERN, 2 for Z, 5 for IS. An information dialog appears only when dialogs are
// wanted and ddeback.online is off, and only for some modes. Z shows none when remote or not
// wanted, and EXTERN shows none either way.
TEST_F(RunDriverTest, ModeHintsAndTheirDialogs) {
    struct Case {
        int mode;
        bool dialogsWanted;
        bool online;
        std::string status;
        std::string dialog; // empty: none
        int slot;
    };
    // For IS, the status line is the microphone text itself, which also ends the attention dialog.
    const std::string mic = "Mic. input channel Left/1";
    const std::string attention =
        "Attention: Tweeter & Mid-range driver must be protected with a capacitor in serie! "
        "Power on the mic. phantom power => " +
        mic;
    const Case cases[] = {
        {kModeAMPLA, true, false, "Connect phones out with the power amp.", attention, 1},
        {kModeAMPLE, true, false, "d5A select \"AE\"", "d5A select \"AE\"", 1},
        {kModeZ, true, true, "d5A select \"Z\"", "", 2},
        {kModeZ, false, false, "d5A select \"Z\"", "", 2},
        {kModeIS, true, false, mic, attention, 5},
        {kModeEXTERN, true, false, "Delete the data", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ui.messages.clear();
        ui.infoLines.clear();
        in.ddeback.online = c.online;
        EXPECT_EQ(driver.Modehinweis(c.mode, c.dialogsWanted), c.slot);
        EXPECT_EQ(ui.lastInfoLine().text, c.status);
        if (c.dialog.empty()) {
            EXPECT_TRUE(ui.messages.empty());
        } else {
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_EQ(ui.messages[0].text, c.dialog);
            EXPECT_EQ(ui.messages[0].kind, MsgDlgType::Information);
        }
    }
}

} // namespace
