#pragma once

#include <cstdint>
#include <string>

namespace z5::core {

// The run panel of the main window: Start, Auto Repeat, the frequency displays, the channel
// keys, the level indicators, the acoustic signal check, the external signal panel, the
// numeric value display and the progress of long work. Main thread only.
class RunPanel {
public:
    virtual ~RunPanel() = default;

    // Start button (`messen`): down = a run is requested or running.
    virtual bool isStartDown() const = 0;
    virtual void setStartDown(bool down) = 0;
    virtual void setStartEnabled(bool enabled) = 0;
    // "Auto Repeat" box (`auto`).
    virtual bool isAutoChecked() const = 0;
    virtual void setAutoChecked(bool checked) = 0;
    // Frequency displays `fmin` / `fmax`: integer text in Hz.
    virtual std::string fminText() const = 0;
    virtual void setFminText(const std::string& text) = 0;
    virtual std::string fmaxText() const = 0;
    virtual void setFmaxText(const std::string& text) = 0;
    // Shows channel key `k<channel>` pressed.
    virtual void pressChannelKey(int channel) = 0;
    // The "Lo" and "Hi" level indicators back to neutral grey.
    virtual void setLevelIndicatorsGrey() = 0;
    // Lights "Hi" (`over`) or "Lo" yellow: the input left the level window.
    virtual void showLevelAlarm(bool over) = 0;
    // The acoustic mode's signal-check button.
    virtual bool isSignalCheckDown() const = 0;
    virtual void releaseSignalCheck() = 0;
    virtual void setSignalCheckCaption(const std::string& caption) = 0;
    // The level gauge of the acoustic signal check: position in digits, colour 0x00BBGGRR.
    virtual void setSignalCheckGauge(int digits, std::uint32_t colour) = 0;
    // The external response's signal panel ("paExtern_blink"), colour 0x00BBGGRR.
    virtual void setExternalSignalPanel(std::uint32_t colour) = 0;
    // The numeric value display and its unit label; empty texts clear both.
    virtual void showNumericValue(const std::string& value, const std::string& unit) = 0;
    // Progress of long work, 0..100.
    virtual void setProgress(int percent) = 0;
};

} // namespace z5::core
