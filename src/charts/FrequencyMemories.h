#pragma once

#include <functional>

namespace z5::core {
class Instrument;
class UiPort;
} // namespace z5::core

namespace z5::charts {

// The frequency-range presets F1..F6 (`fx` of the session) behind the main window's keys
// `f1`..`f6` and the toggle "Store Fx" (`setfx`). Session and UI port are borrowed. Main
// thread only.
class FrequencyMemories {
public:
    // `validateRange` brings the frequency displays into the current mode's limits and keeps
    // their texts as the last range (the mode selection's range check).
    FrequencyMemories(core::Instrument& instrument, core::UiPort& ui,
                      std::function<void()> validateRange);

    // "Store Fx" down: the next click on a key stores the displays into it.
    bool isStoreArmed() const { return m_storeArmed; }
    void setStoreArmed(bool down) { m_storeArmed = down; }

    // Click on key `k` 1..6: stores first when "Store Fx" is down (and releases it), then
    // writes each end of preset k that is set into its frequency display.
    void click(int k);
    // Right button on key `k`: asks "Delete the data?"; Yes clears preset k. True when cleared.
    bool rightClick(int k);

private:
    core::Instrument& m_instrument;
    core::UiPort& m_ui;
    std::function<void()> m_validateRange;
    bool m_storeArmed = false;
};

} // namespace z5::charts
