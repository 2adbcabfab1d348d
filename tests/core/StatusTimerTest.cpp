/*
 * Tests how StatusTimer turns each tick into view updates and remote actions: it takes at most one
 * queued remote request per tick, holds requests while a run is busy, being prepared or a modal
 * dialog is open, and refreshes the title, preset keys, channel and view keys, the signal check
 * button and the information line. FakeStatusView records every call the timer makes, and its
 * pressStart hook lets a test start a run through the driver. StatusTimerTest builds the timer
 * from the rig's state and driver plus its own RemoteRequests and view. Many tests install an
 * event-pump hook that calls tick from inside a run, to show that a nested tick neither starts a
 * second run nor switches the mode.
 */
#include "core/StatusTimer.h"

#include "core/RemoteRequests.h"
#include "core/StatusView.h"
#include "support/DriverRig.h"

#include <algorithm>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace z5::core;

namespace {

// Records what the timer shows; the two remote actions run hooks the test sets.
class FakeStatusView : public StatusView {
public:
    // Last caption, hint and active flag the timer set for one function key; the array below is
    // indexed by key number.
    struct PresetKey {
        std::string caption;
        std::string hint;
        bool active = false;
    };
    struct InfoLine {
        std::string text;
        InfoColour colour;
    };

    // Reported to the timer as an open modal dialog; while true, requests wait and no device
    // search is made.
    bool modalDialogOpen = false;
    // Stays empty until the timer first sets the button, so a test can tell whether the button was
    // set at all.
    std::optional<bool> signalCheckEnabled;
    std::string title;
    std::array<PresetKey, 7> presetKeys{}; // index 0 unused
    // Indices 1 to 6 are channels; at() makes a key outside 0 to 6 throw and fail the test instead
    // of writing past the array.
    std::array<std::optional<bool>, 7> channelKeyActive{};
    std::map<int, bool> viewKeyActive;
    std::vector<InfoLine> infoLines;
    // Appends every selection in call order, so one entry per request is checked, not just the
    // last mode.
    std::vector<int> selectedModes;
    int startPresses = 0;
    std::function<void()> onPressStart;

    bool isModalDialogOpen() const override { return modalDialogOpen; }
    void setSignalCheckEnabled(bool enabled) override { signalCheckEnabled = enabled; }
    void showTitle(const std::string& text) override { title = text; }
    void setPresetKey(int key, const std::string& caption, const std::string& hint,
                      bool active) override {
        // at() throws for a key outside 0 to 6, so an unexpected key number fails loudly.
        presetKeys.at(static_cast<std::size_t>(key)) = {caption, hint, active};
    }
    void setChannelKeyActive(int channel, bool active) override {
        channelKeyActive.at(static_cast<std::size_t>(channel)) = active;
    }
    void setViewKeyActive(int slot, bool active) override { viewKeyActive[slot] = active; }
    void showInfoLine(const std::string& text, InfoColour colour) override {
        infoLines.push_back({text, colour});
    }
    void selectMode(int mode) override { selectedModes.push_back(mode); }
    // The press is counted before the hook runs, so a hook that throws still leaves one press
    // recorded.
    void pressStart() override {
        ++startPresses;
        if (onPressStart) {
            onPressStart();
        }
    }
};

// DriverRig is a protected base, so its state, driver and ui are built before the members below
// that use them.
class StatusTimerTest : public ::testing::Test, protected z5::test::DriverRig {
protected:
    // Every test starts on the amplitude slot; the channel-key test switches slots itself.
    void SetUp() override {
        in.inidata.calflag = 0;
        in.mode.Index = "03";
        in.Messdata_ModeIndex = static_cast<std::uint8_t>(kSlotAmplitude);
    }

    // Three points at 100 Hz, 1 kHz and 10 kHz are enough to give a curve data, which is what
    // lights its keys.
    static void fill(PDatentyp curve) {
        for (float f : {100.0f, 1000.0f, 10000.0f}) {
            curve->append(f, 1.0f);
        }
    }

    // The Start button as the window presses it for a remote "MEASURE".
    void wireStartToTheRunDriver() {
        // Start is marked pressed before MessTaste is called, the same order a local start uses
        // further down.
        view.onPressStart = [this] {
            ui.startDown = true;
            driver.MessTaste();
        };
    }

    // A procedure for the electric response that fills the target channel.
    void registerElectricResponse() {
        // The entry count is reset before filling, so a curve filled in advance is replaced, not
        // extended to six points.
        procedures.add(kModeAMPLE, [this](const ProcedureCall& call) {
            ++passes;
            // Records whether the remote command was still open during the pass, not after it.
            onlineDuringPass = in.ddeback.online;
            PDatentyp curve = in.messdata(call.channel, kSlotAmplitude);
            curve->eintraege = 0;
            fill(curve);
            return true;
        });
    }

    // True when any message text shown so far equals the text stored under this number.
    bool asked(int textNumber) const {
        const auto texts = ui.messageTexts();
        return std::find(texts.begin(), texts.end(), in.texts.text(textNumber)) != texts.end();
    }

    RemoteRequests requests;
    FakeStatusView view;
    // Declared after requests and view, so both already exist when the timer is constructed from
    // them.
    StatusTimer timer{in, driver, requests, view};
    int passes = 0;
    bool onlineDuringPass = false;
};

// The second tick finds the queue empty, so exactly one selection per word shows that a request is
// consumed once.
TEST_F(StatusTimerTest, ModeWordSelectsItsModeOnceOnATick) {
    const struct {
        const char* word;
        int mode;
    } cases[] = {{"AMPLA", kModeAMPLA}, {"AMPLE", kModeAMPLE}, {"Z", kModeZ}, {"FFT", kModeFFT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        view.selectedModes.clear();
        requests.post(c.word);

        timer.tick();
        timer.tick();

        EXPECT_EQ(view.selectedModes, std::vector<int>{c.mode});
        EXPECT_EQ(view.startPresses, 0);
        EXPECT_EQ(requests.pendingCount(), 0u);
    }
}

// Each rejected text uses up a whole tick by itself: FFT, posted after it, is selected only on the
// following tick.
TEST_F(StatusTimerTest, OtherTextsAreDroppedAndTheNextRequestStillRuns) {
    // Mode words without a remote mode request, lower case, and strangers.
    for (const char* text : {"PHIA", "THD", "RLC", "EXTERN", "ampla", "measure", "Z ", "XY"}) {
        SCOPED_TRACE(text);
        requests.post(text);
        requests.post("FFT");

        timer.tick();
        EXPECT_TRUE(view.selectedModes.empty());
        EXPECT_EQ(view.startPresses, 0);
        EXPECT_EQ(requests.pendingCount(), 1u) << "the dropped text is gone, FFT waits";

        timer.tick();
        EXPECT_EQ(view.selectedModes, std::vector<int>{kModeFFT});
        view.selectedModes.clear();
    }
}

// The hook records how many modes had been selected when Start was pressed; a value of 1 proves Z
// ran before MEASURE.
TEST_F(StatusTimerTest, RequestsRunOneATickInArrivalOrder) {
    int modesSelectedBeforeStart = -1;
    view.onPressStart = [this, &modesSelectedBeforeStart] {
        modesSelectedBeforeStart = static_cast<int>(view.selectedModes.size());
    };
    requests.post("Z");
    requests.post("MEASURE");
    requests.post("AMPLA");

    timer.tick();
    EXPECT_EQ(view.selectedModes, std::vector<int>{kModeZ});
    EXPECT_EQ(view.startPresses, 0);
    timer.tick();
    EXPECT_EQ(view.startPresses, 1);
    EXPECT_EQ(modesSelectedBeforeStart, 1);
    timer.tick();
    EXPECT_EQ(view.selectedModes, (std::vector<int>{kModeZ, kModeAMPLA}));
    // The fourth tick has nothing left to take, so the counts do not change.
    timer.tick();
    EXPECT_EQ(view.startPresses, 1);
    EXPECT_EQ(view.selectedModes.size(), 2u);
}

TEST_F(StatusTimerTest, RequestWaitsWhileBusyAndRunsOnTheFirstTickAfter) {
    const struct {
        const char* why;
        bool runBusy;
        bool dialogOpen;
    } cases[] = {
        {"a measurement runs", true, false},
        {"a modal dialog is open", false, true},
        {"both", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        view.selectedModes.clear();
        view.startPresses = 0;
        requests.post("AMPLE");
        requests.post("MEASURE");
        in.ddeback.online = true; // the remote command of "MEASURE" is still open
        in.messenbusy = c.runBusy;
        view.modalDialogOpen = c.dialogOpen;

        // Several busy ticks in a row consume nothing, and the open remote command stays open.
        for (int i = 0; i < 3; ++i) {
            timer.tick();
        }
        EXPECT_TRUE(view.selectedModes.empty());
        EXPECT_EQ(view.startPresses, 0);
        EXPECT_EQ(requests.pendingCount(), 2u) << "neither request is consumed while busy";
        EXPECT_TRUE(in.ddeback.online);

        in.messenbusy = false;
        view.modalDialogOpen = false;
        // On the first free tick only AMPLE runs; MEASURE needs one more tick, and that tick
        // closes the remote command.
        timer.tick();
        EXPECT_EQ(view.selectedModes, std::vector<int>{kModeAMPLE});
        EXPECT_EQ(view.startPresses, 0);
        timer.tick();
        EXPECT_EQ(view.startPresses, 1);
        EXPECT_FALSE(in.ddeback.online);
        timer.tick();
        EXPECT_EQ(view.selectedModes.size(), 1u);
        EXPECT_EQ(view.startPresses, 1);
    }
}

// The run driver pumps events while it prepares a run, before it marks the run busy; a tick
// then must not switch the mode under it.
TEST_F(StatusTimerTest, RequestWaitsWhileTheRunDriverPreparesAndRunsAfterTheRun) {
    registerElectricResponse();
    int ticksBeforeBusy = 0;
    int ticksWhileBusy = 0;
    std::vector<bool> checkEnabledDuringRun;
    // Every tick is made from inside the driver's event pump, counted by whether the run was
    // already marked busy.
    ui.onProcessEvents = [&] {
        (in.messenbusy ? ticksWhileBusy : ticksBeforeBusy) += 1;
        timer.tick();
        checkEnabledDuringRun.push_back(view.signalCheckEnabled.value_or(true));
    };
    requests.post("Z");

    ui.startDown = true; // the user starts a measurement
    driver.MessTaste();

    EXPECT_EQ(passes, 1);
    EXPECT_GT(ticksBeforeBusy, 0) << "the test must reach the preparation";
    EXPECT_GT(ticksWhileBusy, 0);
    EXPECT_TRUE(view.selectedModes.empty());
    EXPECT_EQ(requests.pendingCount(), 1u);
    // value_or(true) treats a button never set as enabled, so this check also fails if no tick
    // ever set it.
    EXPECT_TRUE(std::none_of(checkEnabledDuringRun.begin(), checkEnabledDuringRun.end(),
                             [](bool enabled) { return enabled; }))
        << "the check button stays disabled while the run is prepared or runs";

    // With the hook removed, the next tick happens outside any run and may take the waiting Z.
    ui.onProcessEvents = nullptr;
    timer.tick();
    EXPECT_EQ(view.selectedModes, std::vector<int>{kModeZ});
    EXPECT_EQ(view.signalCheckEnabled, true);
}

// A single tick covers the whole remote run, because pressing Start calls MessTaste directly.
TEST_F(StatusTimerTest, MeasureRunsOnceWithoutQuestionsAndEndsTheRemoteCommand) {
    registerElectricResponse();
    wireStartToTheRunDriver();
    // These settings and the filled channel 2 are what would make a local start ask question 165;
    // a remote start must not ask it.
    in.inidata.MessagesConfirmXYOverwriting = true;
    in.mode.lspindex = 2;
    fill(in.messdata(2, kSlotAmplitude)); // a question would come up for a local start
    // The run pumps events; a tick from inside it must neither start again nor switch modes.
    ui.onProcessEvents = [this] { timer.tick(); };
    requests.post("MEASURE");
    requests.post("AMPLA");

    timer.tick();

    EXPECT_EQ(view.startPresses, 1);
    EXPECT_EQ(passes, 1);
    // The remote command is still open during the pass and is closed only after the run.
    EXPECT_TRUE(onlineDuringPass);
    EXPECT_FALSE(asked(165));
    EXPECT_FALSE(in.ddeback.online);
    EXPECT_FALSE(in.messenbusy);
    EXPECT_TRUE(view.selectedModes.empty());

    ui.onProcessEvents = nullptr;
    timer.tick();
    EXPECT_EQ(view.selectedModes, std::vector<int>{kModeAMPLA});
    EXPECT_EQ(passes, 1);
}

// The outcome a remote client reads with "ERROR?": pending from the request until its run
// has ended, then that run's.
TEST_F(StatusTimerTest, RemoteMeasureLeavesItsOutcomeForTheClient) {
    wireStartToTheRunDriver();
    bool fail = true;
    // fail decides both the error flags and the procedure's result, so one switch gives either a
    // low-signal abort or a measured run.
    procedures.add(kModeAMPLE, [&](const ProcedureCall& call) {
        fill(in.messdata(call.channel, kSlotAmplitude));
        in.fehler.signal = fail;
        in.fehler.signalunder = fail;
        return !fail;
    });

    requests.post("MEASURE");
    // Posting MEASURE makes the outcome Pending before any tick runs.
    EXPECT_EQ(requests.remoteOutcome().outcome, SeriesOutcome::Pending);
    timer.tick();
    EXPECT_EQ(requests.remoteOutcome().outcome, SeriesOutcome::SignalLow);
    EXPECT_EQ(requests.remoteOutcome().text, "Abort, signal low");

    fail = false;
    requests.post("MEASURE");
    timer.tick();
    EXPECT_EQ(requests.remoteOutcome().outcome, SeriesOutcome::Measured);

    // A local run afterwards is no remote run: the client keeps its answer.
    fail = true;
    // A locally started run leaves the remote outcome as it was.
    ui.startDown = true;
    driver.MessTaste();
    EXPECT_EQ(requests.remoteOutcome().outcome, SeriesOutcome::Measured);
}

TEST_F(StatusTimerTest, MeasureThatThrowsCountsAsDoneAndTheNextTickWorks) {
    // The throw happens inside pressStart, after the press has been counted.
    view.onPressStart = [] { throw std::runtime_error("window gone"); };
    requests.post("MEASURE");

    EXPECT_THROW(timer.tick(), std::runtime_error);

    EXPECT_FALSE(in.ddeback.online) << "no later question may be skipped";
    EXPECT_EQ(requests.pendingCount(), 0u);
    EXPECT_NE(requests.remoteOutcome().outcome, SeriesOutcome::Pending) << "no endless wait";
    view.onPressStart = nullptr;
    // A path is set so that the next tick, after the throw, can be seen updating the title as
    // usual.
    in.dateiname = "/tmp/a.z5m";
    requests.post("Z");
    timer.tick();
    EXPECT_EQ(view.startPresses, 1) << "not pressed again";
    EXPECT_EQ(view.selectedModes, std::vector<int>{kModeZ});
    EXPECT_EQ(view.title, "z5Analyzer </tmp/a.z5m>");
}

// The check button is enabled only when an interface is present and nothing runs; the yellow line
// appears exactly when the interface is missing.
TEST_F(StatusTimerTest, AudioInterfaceStateDrivesTheCheckButtonAndTheInformationLine) {
    const struct {
        bool noInterface;
        bool busy;
        bool checkEnabled;
    } cases[] = {
        {false, false, true},
        {true, false, false},
        {false, true, false},
        {true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "no interface " << c.noInterface << ", busy " << c.busy);
        view.infoLines.clear();
        in.fehler.no_soundkarte = c.noInterface;
        in.messenbusy = c.busy;

        timer.tick();

        EXPECT_EQ(view.signalCheckEnabled, c.checkEnabled);
        if (c.noInterface) {
            ASSERT_EQ(view.infoLines.size(), 1u);
            EXPECT_EQ(view.infoLines[0].text, "Audio interface disconnected/settings invalid!");
            EXPECT_EQ(view.infoLines[0].colour, InfoColour::Yellow);
        } else {
            EXPECT_TRUE(view.infoLines.empty());
        }
    }
}

// The reason a device is missing replaces the general text; the device is looked for only
// while nothing runs and no question is open, so a device taken back cannot change the rate
// under a run.
TEST_F(StatusTimerTest, MissingDeviceIsNamedAndLookedForOnlyBetweenRuns) {
    int looks = 0;
    // The hook counts how often the timer searches for the device during one tick.
    timer.setDeviceCheck([&looks] { ++looks; });
    in.fehler.no_soundkarte = true;
    in.fehler.soundkarteReason = "JACK: default not running: nothing is measured";
    const struct {
        bool busy;
        bool modal;
        int looks;
    } cases[] = {{false, false, 1}, {true, false, 0}, {false, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "busy " << c.busy << ", modal " << c.modal);
        looks = 0;
        view.infoLines.clear();
        in.messenbusy = c.busy;
        view.modalDialogOpen = c.modal;

        timer.tick();

        EXPECT_EQ(looks, c.looks);
        ASSERT_EQ(view.infoLines.size(), 1u);
        EXPECT_EQ(view.infoLines[0].text, in.fehler.soundkarteReason);
    }
}

TEST_F(StatusTimerTest, TitleShowsTheFilePathShortenedToFiftyCharacters) {
    // ASSERT makes the test stop at once if this path is edited to a length other than 50.
    const std::string fifty = "/home/anna/messungen/lautsprecher/projekt/a123.z5m";
    ASSERT_EQ(fifty.size(), 50u);
    const struct {
        std::string path;
        std::string title;
    } cases[] = {
        {"", "z5Analyzer"},
        {"/home/anna/sweep.z5m", "z5Analyzer </home/anna/sweep.z5m>"},
        {fifty, "z5Analyzer <" + fifty + ">"},
        // 34 characters of the beginning, "...", and the 13 of the last part: 50.
        {"/home/anna/messungen/lautsprecher/2024/projekt_bassreflex/sweep_01.z5m",
         "z5Analyzer </home/anna/messungen/lautsprecher/.../sweep_01.z5m>"},
    };
    // A 50-character path is shown whole, so the limit is inclusive; only longer paths are cut in
    // the middle.
    for (const auto& c : cases) {
        in.dateiname = c.path;
        timer.tick();
        EXPECT_EQ(view.title, c.title) << c.path;
    }
}

TEST_F(StatusTimerTest, PresetKeysShowTheirStoredRanges) {
    // Keys 1, 3 and 5 stay unmarked; a stored range adds a star to the caption and a hint of the
    // form low<=f<=high.
    in.fx[1] = {0, 0};      // never stored
    in.fx[2] = {100, 2000}; // a range
    in.fx[3] = {50, 2};     // upper end below 3 Hz: nothing stored
    in.fx[4] = {0, 3};      // the lowest upper end that counts
    in.fx[6] = {20, 20000};

    timer.tick();

    const struct {
        int key;
        const char* caption;
        const char* hint;
        bool active;
    } expected[] = {
        {1, "F1", "", false}, {2, "F2*", "100<=f<=2000", true},
        {3, "F3", "", false}, {4, "F4*", "0<=f<=3", true},
        {5, "F5", "", false}, {6, "F6*", "20<=f<=20000", true},
    };
    for (const auto& e : expected) {
        const auto& key = view.presetKeys.at(static_cast<std::size_t>(e.key));
        EXPECT_EQ(key.caption, e.caption) << "F" << e.key;
        EXPECT_EQ(key.hint, e.hint) << "F" << e.key;
        EXPECT_EQ(key.active, e.active) << "F" << e.key;
    }
}

// Channels 2 and 6 hold amplitude data, 5 impedance and 1 phase, so each slot lights a different
// set of channel keys.
TEST_F(StatusTimerTest, ChannelKeysShowWhichChannelsOfTheCurrentSlotHoldData) {
    fill(in.messdata(2, kSlotAmplitude));
    fill(in.messdata(6, kSlotAmplitude));
    fill(in.messdata(5, kSlotImpedance));
    fill(in.messdata(1, kSlotPhase));

    const struct {
        int slot;
        // Element 0 is channel 1, hence channel - 1 below.
        std::array<bool, 6> active; // channels 1..6
    } cases[] = {
        {kSlotAmplitude, {false, true, false, false, false, true}},
        {kSlotImpedance, {false, false, false, false, true, false}},
        {kSlotPhase, {true, false, false, false, false, false}},
        {kSlotImpulse, {false, false, false, false, false, false}},
        {0, {false, false, false, false, false, false}}, // no valid slot: no key lit
    };
    for (const auto& c : cases) {
        in.Messdata_ModeIndex = static_cast<std::uint8_t>(c.slot);
        timer.tick();
        for (int channel = 1; channel <= 6; ++channel) {
            EXPECT_EQ(view.channelKeyActive.at(static_cast<std::size_t>(channel)),
                      c.active.at(static_cast<std::size_t>(channel - 1)))
                << "slot " << c.slot << ", channel " << channel;
        }
        // The view keys reflect curves in every slot, which is why they stay the same while the
        // current slot changes.
        EXPECT_EQ(view.viewKeyActive, (std::map<int, bool>{{1, true}, {2, true}}))
            << "the view keys do not depend on the current slot";
    }

    // Setting the entry count to zero empties a curve: view key 1 and channel key 2 turn off,
    // while view key 2 stays on because impedance and phase data remain.
    in.messdata(2, kSlotAmplitude)->eintraege = 0;
    in.messdata(6, kSlotAmplitude)->eintraege = 0;
    in.Messdata_ModeIndex = kSlotAmplitude;
    timer.tick();
    EXPECT_EQ(view.viewKeyActive, (std::map<int, bool>{{1, false}, {2, true}}));
    EXPECT_EQ(view.channelKeyActive[2], false);
}

// Style 0 has its own pair of colours; styles 1 and 2 share one pair.
TEST(KeyTextColours, LightOnTheDefaultStyleDarkOnTheOthers) {
    const struct {
        int style;
        std::uint32_t normal;
        std::uint32_t active;
    } cases[] = {{0, 0xF0FBFF, 0x00FF00}, {1, 0x000000, 0x008000}, {2, 0x000000, 0x008000}};
    for (const auto& c : cases) {
        EXPECT_EQ(keyTextColours(c.style).normal, c.normal) << "style " << c.style;
        EXPECT_EQ(keyTextColours(c.style).active, c.active) << "style " << c.style;
    }
}

} // namespace
