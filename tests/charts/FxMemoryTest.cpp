/*
 * These tests cover FrequencyMemories, which keeps numbered frequency ranges (lower and upper
 * ends) in an Instrument's fx table. A plain click copies the set ends into the UI's fmin and fmax
 * fields and calls the validation callback. When store is armed, a click instead takes the
 * displayed values into that memory. A right click asks for confirmation before zeroing an entry.
 * FakeUi records the fields, the messages and the queued answers.
 */
#include "charts/FrequencyMemories.h"
#include "core/Instrument.h"
#include "support/FakeUi.h"

#include <gtest/gtest.h>
#include <memory>

namespace z5::charts {
namespace {

struct FxRig {
    std::unique_ptr<core::Instrument> in = std::make_unique<core::Instrument>();
    test::FakeUi ui;
    int validated = 0;
    // Declared last, so `in`, `ui` and `validated` are built before `memories` takes them. The
    // lambda counts how often a recall asks for validation.
    FrequencyMemories memories{*in, ui, [this] { ++validated; }};
};

TEST(FxMemory, RecallWritesOnlyTheEndsThatAreSet) {
    FxRig rig;
    // A lower end of 0 counts as not set, so fmin keeps its earlier text and only fmax is written.
    rig.in->fx[3] = {0, 5000};
    rig.memories.click(3);
    EXPECT_EQ(rig.ui.fmin, "20");
    EXPECT_EQ(rig.ui.fmax, "5000");
    EXPECT_EQ(rig.validated, 1);

    rig.in->fx[4] = {100, 9}; // 9 Hz counts as not set
    rig.memories.click(4);
    EXPECT_EQ(rig.ui.fmin, "100");
    // fmax keeps 5000 from the previous recall, because 9 Hz is not written.
    EXPECT_EQ(rig.ui.fmax, "5000");
}

TEST(FxMemory, StoreFxTakesTheDisplaysOnce) {
    FxRig rig;
    rig.ui.fmin = "200";
    rig.ui.fmax = "8000";
    // An armed store is used up by one click: the click saves fmin and fmax, then disarms.
    rig.memories.setStoreArmed(true);
    rig.memories.click(2);
    EXPECT_EQ(rig.in->fx[2].lower, 200);
    EXPECT_EQ(rig.in->fx[2].upper, 8000);
    EXPECT_FALSE(rig.memories.isStoreArmed());

    rig.ui.fmin = "50";
    rig.memories.click(2); // a plain click recalls
    EXPECT_EQ(rig.ui.fmin, "200");
    EXPECT_EQ(rig.in->fx[2].lower, 200);
}

TEST(FxMemory, RightClickAsksBeforeDeleting) {
    FxRig rig;
    rig.in->fx[5] = {300, 3000};
    // The queued No answer makes rightClick return false and leave the entry whole. Exactly one
    // Information message is shown.
    rig.ui.answers.push_back(core::kButtonNo);
    EXPECT_FALSE(rig.memories.rightClick(5));
    EXPECT_EQ(rig.in->fx[5].upper, 3000);
    ASSERT_EQ(rig.ui.messages.size(), 1u);
    EXPECT_EQ(rig.ui.messages[0].text, "Delete the data?");
    EXPECT_EQ(rig.ui.messages[0].kind, core::MsgDlgType::Information);

    rig.ui.answers.push_back(core::kButtonYes);
    // With Yes, both ends are zeroed and the call returns true.
    EXPECT_TRUE(rig.memories.rightClick(5));
    EXPECT_EQ(rig.in->fx[5].lower, 0);
    EXPECT_EQ(rig.in->fx[5].upper, 0);
}

} // namespace
} // namespace z5::charts
