#pragma once

#include "core/CurveRecord.h"

#include <array>
#include <memory>

namespace z5::core {

inline constexpr int kChannelCount = 6;
inline constexpr int kSlotCount = 6;
inline constexpr int kCorrectionKindCount = 7;

// Data slots: which physical quantity a curve holds.
inline constexpr int kSlotAmplitude = 1;
inline constexpr int kSlotImpedance = 2;
inline constexpr int kSlotPhase = 3;
inline constexpr int kSlotDistortion = 4;
inline constexpr int kSlotImpulse = 5;
inline constexpr int kSlotLevelOverTime = 6;

constexpr bool isValidChannel(int channel) {
    return channel >= 1 && channel <= kChannelCount;
}
constexpr bool isValidSlot(int slot) {
    return slot >= 1 && slot <= kSlotCount;
}

// The channel after `channel`, 6 wrapping to 1.
constexpr int nextChannel(int channel) {
    return channel % kChannelCount + 1;
}

// `messdata`: the curve store, [channel 1..6][data slot 1..6]. All 36 records are allocated
// empty on construction, live as long as the store, and are emptied, never freed.
class CurveStore {
public:
    CurveStore();

    // The record, or nullptr when channel or slot lies outside 1..6.
    PDatentyp operator()(int channel, int slot) const;

    // The lowest channel whose curve in `slot` is empty; 0 when all six hold data or the
    // slot is out of range.
    int SucheFreienKanal(int slot) const;

private:
    std::array<std::unique_ptr<TDatentyp>, kChannelCount * kSlotCount> m_records;
};

// `korrekturdata`: the correction curves, one per correction kind 1..7.
class CorrectionStore {
public:
    CorrectionStore();

    // The record, or nullptr when `kind` lies outside 1..7.
    PDatentyp operator()(int kind) const;

private:
    std::array<std::unique_ptr<TDatentyp>, kCorrectionKindCount> m_records;
};

} // namespace z5::core
