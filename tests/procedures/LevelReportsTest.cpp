// The analyses' level reports in the signal-error record and on the run panel.

#include "procedures/LevelReports.h"

#include "audio/LevelMessages.h"
#include "core/Instrument.h"
#include "core/Modes.h"
#include "support/FakeUi.h"

#include <gtest/gtest.h>

using namespace z5;

namespace {

TEST(LevelReports, EachReportSetsTheSignalRecordAndTheIndicators) {
    struct Case {
        const char* what;
        int message;
        long lParam;
        int mode;
        bool signal;
        bool under;
        bool over;
        float db;
    };
    const Case cases[] = {
        {"under level", audio::kMsgLevelLow, -150, core::kModeAMPLA, true, true, false, -99.0f},
        {"under level, electric (quiet inputs are normal)", audio::kMsgLevelLow, -6,
         core::kModeAMPLE, false, true, false, -6.0f},
        {"over level", audio::kMsgLevelHigh, 150, core::kModeAMPLE, true, false, true, 99.0f},
        {"over level, distortion", audio::kMsgLevelHigh, 3, core::kModeTHD, false, false, true,
         3.0f},
        {"no phase reference: the reading is not valid", audio::kMsgNoPhaseReference, 0,
         core::kModeAMPLE, true, false, false, 0.0f},
        {"level ok", audio::kMsgLevelOk, 0, core::kModeAMPLE, false, false, false, 0.0f},
    };
    for (const Case& c : cases) {
        core::Instrument in;
        in.mode.Index = std::to_string(c.mode);
        test::FakeUi ui;
        procedures::LevelReports reports(in);
        reports.attachUi(&ui);
        reports.post(c.message, 0, c.lParam);
        EXPECT_EQ(in.fehler.signal, c.signal) << c.what;
        EXPECT_EQ(in.fehler.signalunder, c.under) << c.what;
        EXPECT_EQ(in.fehler.signalover, c.over) << c.what;
        EXPECT_EQ(in.fehler.signaldb, c.db) << c.what;
        EXPECT_EQ(ui.lowAlarms, c.under ? 1 : 0) << c.what;
        EXPECT_EQ(ui.highAlarms, c.over ? 1 : 0) << c.what;
    }
}

} // namespace
