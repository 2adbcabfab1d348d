// The program's end: confirmed by the user, quiet for the system, never under a running
// measurement.

#include "core/Shutdown.h"

#include "core/Instrument.h"
#include "support/FakeUi.h"

#include <gtest/gtest.h>

using namespace z5;
using Decision = core::Shutdown::Decision;

namespace {

struct ShutdownRig {
    core::Instrument in;
    test::FakeUi ui;
    core::Shutdown shutdown{in, ui};
};

TEST(Shutdown, TheUserIsAskedAndNoKeepsTheProgramOpen) {
    ShutdownRig rig;
    rig.ui.answers = {core::kButtonNo};
    EXPECT_EQ(rig.shutdown.userClose(), Decision::Refuse);
    ASSERT_EQ(rig.ui.messages.size(), 1u);
    EXPECT_EQ(rig.ui.messages[0].text, "Quit program?");
    EXPECT_EQ(rig.ui.messages[0].buttons, core::kButtonYes | core::kButtonNo);
    EXPECT_FALSE(rig.shutdown.isClosing());

    rig.ui.answers = {core::kButtonYes};
    EXPECT_EQ(rig.shutdown.userClose(), Decision::Close);
    EXPECT_TRUE(rig.shutdown.isClosing());
}

TEST(Shutdown, TheSystemClosesWithoutQuestions) {
    ShutdownRig rig;
    EXPECT_EQ(rig.shutdown.quietClose(), Decision::Close);
    EXPECT_TRUE(rig.ui.messages.empty());
}

// During a run the close stops the series (ESC and the chart's stop, Auto Repeat off) and
// waits; once the run has returned, it goes ahead without asking again.
TEST(Shutdown, ARunningMeasurementIsStoppedFirst) {
    for (const bool quiet : {false, true}) {
        ShutdownRig rig;
        rig.in.messenbusy = true;
        rig.ui.autoChecked = true;
        EXPECT_EQ(quiet ? rig.shutdown.quietClose() : rig.shutdown.userClose(),
                  Decision::WaitForRun);
        EXPECT_TRUE(rig.in.MessAbruch);
        EXPECT_TRUE(rig.in.chartStopRequest);
        EXPECT_FALSE(rig.ui.autoChecked);
        EXPECT_TRUE(rig.shutdown.isWaiting());
        EXPECT_FALSE(rig.shutdown.runEnded());
        EXPECT_FALSE(rig.shutdown.isClosing()) << "nothing is freed while the run uses it";

        rig.in.messenbusy = false;
        EXPECT_TRUE(rig.shutdown.runEnded());
        EXPECT_EQ(rig.shutdown.userClose(), Decision::Close);
        EXPECT_EQ(rig.ui.messages.size(), quiet ? 0u : 1u) << "asked once at most";
    }
}

} // namespace

// Unsaved measurements: the save offer comes first (before "Quit program?"), once per close;
// refusing it keeps the program; after a run the offer comes when the run has ended. The
// system's close asks nothing.
TEST(Shutdown, UnsavedMeasurementsAreOfferedForSavingOnce) {
    struct Case {
        const char* name;
        bool offerAccepts;
        std::vector<core::DlgButton> answers;
        Decision decision;
        int offers;
    };
    const Case cases[] = {
        {"saved or let go, then quit", true, {core::kButtonYes}, Decision::Close, 1},
        {"saved, then No to quit", true, {core::kButtonNo}, Decision::Refuse, 1},
        {"save aborted", false, {}, Decision::Refuse, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShutdownRig rig;
        rig.in.aenderungsflag = true;
        int offers = 0;
        rig.shutdown.setSaveQuestion([&] {
            ++offers;
            EXPECT_TRUE(rig.ui.messages.empty()) << "before the quit question";
            return c.offerAccepts;
        });
        rig.ui.answers.assign(c.answers.begin(), c.answers.end());
        EXPECT_EQ(rig.shutdown.userClose(), c.decision);
        EXPECT_EQ(offers, c.offers);
    }

    ShutdownRig quiet;
    quiet.in.aenderungsflag = true;
    quiet.shutdown.setSaveQuestion([] {
        ADD_FAILURE() << "the system's close asks nothing";
        return false;
    });
    EXPECT_EQ(quiet.shutdown.quietClose(), Decision::Close);

    ShutdownRig running;
    running.in.messenbusy = true;
    int offers = 0;
    running.shutdown.setSaveQuestion([&] {
        ++offers;
        return false;
    });
    running.ui.answers = {core::kButtonYes};
    EXPECT_EQ(running.shutdown.userClose(), Decision::WaitForRun);
    EXPECT_EQ(offers, 0) << "nothing to offer while the run writes";
    running.in.messenbusy = false;
    running.in.aenderungsflag = true; // the run measured
    EXPECT_EQ(running.shutdown.userClose(), Decision::Refuse);
    EXPECT_EQ(offers, 1);
    running.ui.answers = {core::kButtonYes};
    EXPECT_EQ(running.shutdown.userClose(), Decision::Refuse) << "asked again on the next close";
    EXPECT_EQ(offers, 2);
}
