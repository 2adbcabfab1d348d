#pragma once

#include <string>

namespace z5::core {

enum class FrequencyInput { Lower, Upper };

// How a frequency display looks: normal, typing, a range the mode fixes, or dark (an input
// the mode does not use).
enum class DisplayLook { On, Entry, FixedRange, Dark };

// `StatusBar1` (upper: audio interface, driver kind, rate, input, remote access) and
// `StatusBar2` (lower: the information line).
enum class StatusBar { Upper, Lower };

// What a mode change shows: the mode tabs, which frequency inputs the mode uses and how they
// look, the frequency-window keys, the status bars' panels and the channel label. Main thread
// only.
class ModePanel {
public:
    virtual ~ModePanel() = default;

    // Shows page `index` of the mode tabs (0 "Acoustical " .. 6 "RLC").
    virtual void showModeTab(int index) = 0;
    // The lower display enabled; the upper display with its step buttons enabled; both shown.
    virtual void setFrequencyInputs(bool lowerEnabled, bool upperEnabled, bool visible) = 0;
    virtual void setFrequencyDisplayLook(FrequencyInput which, DisplayLook look) = 0;
    // The frequency-window keys F1..F6 and "Store Fx".
    virtual void setFrequencyPresetsEnabled(bool enabled) = 0;
    virtual void setStatusPanel(StatusBar bar, int panel, const std::string& text) = 0;
    // The channel label ("xy Channel", " auto (+1)").
    virtual void setChannelLabel(const std::string& text) = 0;
    // The status timer pauses while the user types into a frequency display.
    virtual void setStatusTimerRunning(bool running) = 0;
};

} // namespace z5::core
