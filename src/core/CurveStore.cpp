/*
 * Owns the 36 curve records in one flat array and the seven correction records. Every record is
 * allocated once in the constructors. Lookups range-check their arguments and return nullptr
 * outside them; the store keeps ownership of each pointer it hands out.
 */
#include "core/CurveStore.h"

namespace z5::core {

namespace {
// Six records per channel: channel 2, slot 3 gives 1*6 + 2 = 8. Callers range-check first.
int recordIndex(int channel, int slot) {
    return (channel - 1) * kSlotCount + (slot - 1);
}
} // namespace

CurveStore::CurveStore() {
    for (int channel = 1; channel <= kChannelCount; ++channel) {
        for (int slot = 1; slot <= kSlotCount; ++slot) {
            // An empty curve carries its slot's default unit.
            m_records[recordIndex(channel, slot)] =
                TDatentyp::allocate(static_cast<std::uint8_t>(slot));
        }
    }
}

PDatentyp CurveStore::operator()(int channel, int slot) const {
    if (!isValidChannel(channel) || !isValidSlot(slot)) {
        return nullptr;
    }
    return m_records[recordIndex(channel, slot)].get();
}

// Once the slot is checked, the channels 1..6 all lie in range, so the lookup never yields null.
// For example, with channels 1 and 2 filled in slot 2, this returns 3.
int CurveStore::SucheFreienKanal(int slot) const {
    if (!isValidSlot(slot)) {
        return 0;
    }
    for (int channel = 1; channel <= kChannelCount; ++channel) {
        if ((*this)(channel, slot)->isEmpty()) {
            return channel;
        }
    }
    return 0;
}

CorrectionStore::CorrectionStore() {
    for (auto& record : m_records) {
        // Correction records start empty with unit index 1.
        record = TDatentyp::allocate(1);
    }
}

PDatentyp CorrectionStore::operator()(int kind) const {
    if (kind < 1 || kind > kCorrectionKindCount) {
        return nullptr;
    }
    // Kind 1 maps to array index 0.
    return m_records[kind - 1].get();
}

} // namespace z5::core
