#pragma once

namespace z5::core {

class Instrument;
class UiPort;
class ChartPort;

// Empties curves: with `bkanal` 0 every slot of all six channels, with 1..6 that slot only.
// When the current curve holds data and is shown, `boShowMsg` asks first (text 150); a No
// changes nothing and returns false. Returns true when the curves were emptied.
bool cleardata(Instrument& instrument, UiPort& ui, ChartPort& chart, bool boShowMsg, int bkanal);

} // namespace z5::core
