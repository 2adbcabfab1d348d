/*
 * Tests the curve record TDatentyp, the CurveStore that keeps one record per channel and slot, the
 * CorrectionStore, and the unit text tables. A record holds at most kMaxCurvePoints points. The
 * stores count channels, slots and correction kinds from 1 and return nullptr outside their range.
 * SucheFreienKanal scans channels 1 to 6 of one slot for the first whose count is 0.
 */
#include "core/CurveStore.h"

#include "core/Units.h"

#include <gtest/gtest.h>

using namespace z5::core;

TEST(CurveRecord, AppendStopsAtCapacity) {
    auto curve = TDatentyp::allocate(1);
    for (std::uint32_t i = 0; i < kMaxCurvePoints; ++i) {
        ASSERT_TRUE(curve->append(static_cast<float>(i), 1.0f));
    }
    EXPECT_FALSE(curve->append(1.0f, 2.0f));
    EXPECT_EQ(curve->eintraege, kMaxCurvePoints);
    // The append that failed left the last stored point unchanged.
    EXPECT_EQ(curve->yy[kMaxCurvePoints - 1], 1.0f);

    // setCount clamps a count above capacity to kMaxCurvePoints; the ull suffix keeps the sum from
    // wrapping.
    curve->setCount(kMaxCurvePoints + 10ull);
    EXPECT_EQ(curve->eintraege, kMaxCurvePoints);
}

TEST(CurveRecord, CopyFromTakesEveryFieldAndValidPoint) {
    auto source = TDatentyp::allocate(2);
    source->append(20.0f, 8.0f);
    source->append(40.0f, 6.5f);
    source->bEinheitIndex = 11;
    source->sttag = "driver A";
    source->bSprungKanal = 4;

    auto target = TDatentyp::allocate(1);
    target->append(1.0f, 1.0f);
    target->append(2.0f, 2.0f);
    target->append(3.0f, 3.0f);
    // The target had three points before the copy; afterwards its count is the source's 2, so a
    // copy replaces the contents instead of merging them.
    target->copyFrom(*source);

    EXPECT_EQ(target->eintraege, 2u);
    EXPECT_EQ(target->xx[1], 40.0f);
    EXPECT_EQ(target->yy[1], 6.5f);
    EXPECT_EQ(target->bEinheitIndex, 11);
    EXPECT_EQ(target->sttag, "driver A");
    EXPECT_EQ(target->bSprungKanal, 4);
}

TEST(CurveStore, FreshRecordsAreEmptyWithTheirSlotUnit) {
    CurveStore messdata;
    for (int channel = 1; channel <= kChannelCount; ++channel) {
        for (int slot = 1; slot <= kSlotCount; ++slot) {
            const PDatentyp curve = messdata(channel, slot);
            ASSERT_NE(curve, nullptr);
            EXPECT_TRUE(curve->isEmpty());
            // A fresh record's unit index equals its slot number, the default unit that cleardata
            // restores.
            EXPECT_EQ(curve->bEinheitIndex, slot);
        }
    }
    EXPECT_EQ(EinheitText(messdata(1, 6)->bEinheitIndex), "Level/Digit");
}

TEST(CurveStore, IndicesOutsideTheStoreGiveNoRecord) {
    CurveStore messdata;
    CorrectionStore korrekturdata;
    // Each pair lies just outside the 1 to 6 range in one index, or far outside it, as with 255.
    const std::pair<int, int> outside[] = {{0, 1}, {7, 1}, {1, 0}, {1, 7}, {-1, 3}, {3, 255}};
    for (const auto& [channel, slot] : outside) {
        EXPECT_EQ(messdata(channel, slot), nullptr) << channel << "," << slot;
    }
    // Correction kinds run from 1 to kCorrectionKindCount; 0 and 8 fall outside.
    EXPECT_EQ(korrekturdata(0), nullptr);
    EXPECT_EQ(korrekturdata(8), nullptr);
    for (int kind = 1; kind <= kCorrectionKindCount; ++kind) {
        EXPECT_NE(korrekturdata(kind), nullptr);
    }
    // Every record is its own.
    EXPECT_NE(messdata(1, 2), messdata(2, 1));
}

TEST(CurveStore, SucheFreienKanalFindsTheLowestEmptyChannel) {
    CurveStore messdata;
    EXPECT_EQ(messdata.SucheFreienKanal(kSlotImpulse), 1);

    messdata(1, kSlotImpulse)->append(0.0f, 1.0f);
    messdata(2, kSlotImpulse)->append(0.0f, 1.0f);
    EXPECT_EQ(messdata.SucheFreienKanal(kSlotImpulse), 3);
    EXPECT_EQ(messdata.SucheFreienKanal(kSlotAmplitude), 1) << "other slots are independent";

    // A record with points in its arrays but a count of 0 is free.
    messdata(2, kSlotImpulse)->eintraege = 0;
    // Whether a record is free depends on eintraege alone; the points still in its arrays are
    // ignored.
    EXPECT_EQ(messdata.SucheFreienKanal(kSlotImpulse), 2);
}

TEST(CurveStore, SucheFreienKanalIsZeroWhenAllSixHoldData) {
    CurveStore messdata;
    for (int channel = 1; channel <= kChannelCount; ++channel) {
        messdata(channel, kSlotImpulse)->append(0.0f, 1.0f);
    }
    EXPECT_EQ(messdata.SucheFreienKanal(kSlotImpulse), 0);
    // An invalid slot also gives 0, the same result as "no free channel", so callers cannot tell
    // the two apart.
    EXPECT_EQ(messdata.SucheFreienKanal(0), 0);
    EXPECT_EQ(messdata.SucheFreienKanal(7), 0);
}

TEST(Units, TablesAndTheirBounds) {
    EXPECT_EQ(EinheitText(1), "A(SPL)/dB");
    EXPECT_EQ(EinheitText(3), "Phi/°");
    EXPECT_EQ(EinheitText(10), "mV trms");
    EXPECT_EQ(EinheitText(19), "-");
    // Index 0 and indices past the table give an empty string, not an error.
    EXPECT_EQ(EinheitText(0), "");
    EXPECT_EQ(EinheitText(20), "");
    EXPECT_EQ(XEinheitText(4), "f/Hz");
    EXPECT_EQ(XEinheitText(5), "ms");
    EXPECT_EQ(XEinheitText(7), "");
}
