#pragma once

namespace z5::core {

class Instrument;
class Dialogs;
class ChartPort;

// Empties curves: with `bkanal` 0 every slot of all six channels, with 1..6 that slot only.
// When the current curve holds data and is shown, `boShowMsg` asks first (text 150); a No
// changes nothing and returns false. Returns true when the curves were emptied.
bool cleardata(Instrument& instrument, Dialogs& ui, ChartPort& chart, bool boShowMsg, int bkanal);

// Empties data slot `slot` (1..6) of all six channels and nothing else: the chart's limits,
// title, file name and the other slots' unsaved state stay. With `ask`, and when one of those
// curves holds data, asks first (text 150); a No changes nothing and returns false.
bool clearSlot(Instrument& instrument, Dialogs& ui, bool ask, int slot);

} // namespace z5::core
