#pragma once

#include "core/Instrument.h"

namespace z5::procedures {

// Sets `messenbusy` while a command started from a button runs (a dialog or a file is open),
// also when it ends early: no run starts meanwhile.
class BusyWhile {
public:
    explicit BusyWhile(core::Instrument& instrument) : m_instrument(instrument) {
        m_instrument.messenbusy = true;
    }
    ~BusyWhile() { m_instrument.messenbusy = false; }
    BusyWhile(const BusyWhile&) = delete;
    BusyWhile& operator=(const BusyWhile&) = delete;

private:
    core::Instrument& m_instrument;
};

} // namespace z5::procedures
