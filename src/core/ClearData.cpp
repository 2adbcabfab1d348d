/*
 * Empties measurement curves after an optional Yes/No question, with text 150, which is not asked
 * while `ddeback.online` is set. `cleardata` empties every chart channel, the chosen store slots,
 * the reference limits, the title, the file name and the changed flag, then redraws. `clearSlot`
 * touches only the six records of one slot. Both reset each emptied record's unit index to its
 * slot number.
 */
#include "core/ClearData.h"

#include "core/ChartPort.h"
#include "core/Dialogs.h"
#include "core/Instrument.h"

namespace z5::core {

// `bkanal` must lie in 0..kSlotCount, where 0 means every slot; any other value returns false
// before anything changes.
bool cleardata(Instrument& instrument, Dialogs& ui, ChartPort& chart, bool boShowMsg, int bkanal) {
    if (bkanal < 0 || bkanal > kSlotCount) {
        return false;
    }
    const PDatentyp current =
        instrument.messdata(instrument.mode.lspindex, instrument.mode.shortmodeindex);
    // The question matters only when the record at `mode.lspindex`, `mode.shortmodeindex` holds
    // points and the chart's current channel is visible. A null record counts as nothing shown.
    const bool currentShown =
        current != nullptr && !current->isEmpty() && chart.isChannelVisible(chart.currentChannel());
    if (boShowMsg && !instrument.ddeback.online && currentShown) {
        const auto answer =
            ui.message(MsgDlgType::Warning, instrument.texts.text(150), kButtonYes | kButtonNo);
        // Any answer but Yes, Cancel included, restores the default status text in black and
        // leaves every curve as it was.
        if (answer != kButtonYes) {
            ui.showInfoLine(std::string(kDefaultStatusText), InfoColour::Black);
            return false;
        }
    }

    instrument.dateiname.clear();
    instrument.aenderungsflag = false;
    // With bkanal 0 this gives slots 1..6, and with bkanal 3 only slot 3. The chart channels are
    // all cleared either way.
    const int firstSlot = bkanal == 0 ? 1 : bkanal;
    const int lastSlot = bkanal == 0 ? kSlotCount : bkanal;
    for (int channel = 1; channel <= kChannelCount; ++channel) {
        chart.clearChannel(channel);
        for (int slot = firstSlot; slot <= lastSlot; ++slot) {
            instrument.messdata(channel, slot)->clear(static_cast<std::uint8_t>(slot));
        }
    }
    chart.clearReferenceLimits();
    chart.clearTitle();
    // The chart window stays where it was, emptied: closing it left the user without a way
    // back to it.
    chart.redraw();
    return true;
}

bool clearSlot(Instrument& instrument, Dialogs& ui, bool ask, int slot) {
    if (slot < 1 || slot > kSlotCount) {
        return false;
    }
    // The question is only asked when at least one of the six curves in the slot holds points.
    bool holdsData = false;
    for (int channel = 1; channel <= kChannelCount; ++channel) {
        holdsData = holdsData || !instrument.messdata(channel, slot)->isEmpty();
    }
    // Short-circuit order keeps the message box from opening unless asking is wanted, there is
    // data and the instrument is not online.
    if (ask && holdsData && !instrument.ddeback.online &&
        ui.message(MsgDlgType::Warning, instrument.texts.text(150), kButtonYes | kButtonNo) !=
            kButtonYes) {
        return false;
    }
    for (int channel = 1; channel <= kChannelCount; ++channel) {
        // A slot's own unit has the slot's number (dB, Ohm, degrees, %).
        instrument.messdata(channel, slot)->clear(static_cast<std::uint8_t>(slot));
    }
    return true;
}

} // namespace z5::core
