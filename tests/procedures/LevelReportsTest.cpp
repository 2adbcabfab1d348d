// The analyses' level reports in the signal-error record and on the run panel.

#include "procedures/LevelReports.h"

#include "core/Instrument.h"
#include "core/Modes.h"
#include "support/FakeUi.h"

#include <gtest/gtest.h>

using namespace z5;

namespace {

// Each case builds its own instrument, fake UI and reports object, so no case can see the flags or
// alarm counts that another case left behind.
TEST(LevelReports, EachReportSetsTheSignalRecordAndTheIndicators) {
    struct Case {
        const char* what;
        void (*report)(procedures::LevelReports&, long beyond);
        long beyond;
        int mode;
        bool signal;
        bool under;
        bool over;
        float db;
    };
    // The channel argument is 0 in every wrapper, and wrappers that need no overshoot ignore
    // `beyond`, so one function-pointer type serves all four reports.
    const auto low = [](procedures::LevelReports& r, long beyond) { r.levelLow(0, beyond); };
    const auto high = [](procedures::LevelReports& r, long beyond) { r.levelHigh(0, beyond); };
    const auto noPhase = [](procedures::LevelReports& r, long) { r.noPhaseReference(); };
    const auto ok = [](procedures::LevelReports& r, long) { r.levelOk(0); };
    // The expected dB shows that an overshoot beyond 99 is stored as ±99: −150 becomes −99 and 150
    // becomes 99, while −6 and 3 are kept as given. The signal flag stays false for a low level in
    // the electric mode and a high level in distortion mode.
    const Case cases[] = {
        {"under level", low, -150, core::kModeAMPLA, true, true, false, -99.0f},
        {"under level, electric (quiet inputs are normal)", low, -6, core::kModeAMPLE, false, true,
         false, -6.0f},
        {"over level", high, 150, core::kModeAMPLE, true, false, true, 99.0f},
        {"over level, distortion", high, 3, core::kModeTHD, false, false, true, 3.0f},
        {"no phase reference: the reading is not valid", noPhase, 0, core::kModeAMPLE, true, false,
         false, 0.0f},
        {"level ok", ok, 0, core::kModeAMPLE, false, false, false, 0.0f},
    };
    for (const Case& c : cases) {
        core::Instrument in;
        // The mode is held as text, so the number is converted with `std::to_string`.
        in.mode.Index = std::to_string(c.mode);
        test::FakeUi ui;
        procedures::LevelReports reports(in);
        // The UI is attached before the report, so the alarms that the report raises reach `ui`
        // and can be counted.
        reports.attachUi(&ui);
        c.report(reports, c.beyond);
        EXPECT_EQ(in.fehler.signal, c.signal) << c.what;
        EXPECT_EQ(in.fehler.signalunder, c.under) << c.what;
        EXPECT_EQ(in.fehler.signalover, c.over) << c.what;
        EXPECT_EQ(in.fehler.signaldb, c.db) << c.what;
        // An alarm is expected exactly once, and only when the matching under or over flag is set.
        EXPECT_EQ(ui.lowAlarms, c.under ? 1 : 0) << c.what;
        EXPECT_EQ(ui.highAlarms, c.over ? 1 : 0) << c.what;
    }
}

} // namespace
