#pragma once

#include "core/UiPort.h"

#include <cstdint>
#include <string>

namespace z5::core {

// Text colours (0x00BBGGRR) of the channel keys, the view keys and the frequency-window keys:
// light on the dark default style, dark on the lighter styles (`iUIDesign` 1 and above).
struct KeyTextColours {
    std::uint32_t normal;
    std::uint32_t active; // the key stands for something stored
};

constexpr KeyTextColours keyTextColours(int iUIDesign) {
    return iUIDesign >= 1 ? KeyTextColours{0x000000, 0x008000} : KeyTextColours{0xF0FBFF, 0x00FF00};
}

// What the status timer keeps current in the main window, and the two actions a remote
// request asks of it. Implemented by the main window; tests use a recording fake. Main thread
// only.
class StatusView {
public:
    virtual ~StatusView() = default;

    // A modal dialog (message box, setup, file dialog) is shown: remote requests wait for it.
    virtual bool isModalDialogOpen() const = 0;

    // The acoustic quick-check button `sbamplacheck`.
    virtual void setSignalCheckEnabled(bool enabled) = 0;
    // The main window's title bar.
    virtual void showTitle(const std::string& title) = 0;
    // Frequency-window key `f<key>` (1..6): caption, hint (empty: none) and whether it shows
    // the active text colour (a stored range) or the normal one.
    virtual void setPresetKey(int key, const std::string& caption, const std::string& hint,
                              bool active) = 0;
    // Channel key `k<channel>` (1..6): active text colour while its curve holds data.
    virtual void setChannelKeyActive(int channel, bool active) = 0;
    // View key of data slot `slot` (`ma` 1, `mi` 2): active text colour while any channel of
    // the slot holds data.
    virtual void setViewKeyActive(int slot, bool active) = 0;
    // The information line (lower status bar), as UiPort::showInfoLine.
    virtual void showInfoLine(const std::string& text, InfoColour colour) = 0;

    // Makes the tab of `mode` current and selects the mode (tab tag - 200), as a click on the
    // tab does; also when that tab already is the current one.
    virtual void selectMode(int mode) = 0;
    // Presses the Start button and runs its handler (`MessTaste`); returns when the run has
    // ended.
    virtual void pressStart() = 0;
};

} // namespace z5::core
