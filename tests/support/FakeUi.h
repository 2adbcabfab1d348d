/*
 * A scripted UI port where dialogs are answered from `answers` and every call to the port leaves a
 * trace: a vector entry, a counter or an overwritten field. Getters return those fields, so a
 * control read back shows the last value set by the code or by the test. delay() only adds to
 * totalDelayMs and then pumps processEvents(), which calls the optional onProcessEvents hook; that
 * hook is how a test acts in the middle of a run, e.g. releasing Start. RecordingLog keeps log
 * entries in order.
 */
#pragma once

#include "core/LogSink.h"
#include "core/UiPort.h"

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace z5::test {

// A scripted UI port: dialogs are answered from a queue and recorded, the information line
// and the panel controls are plain values. Nothing blocks.
class FakeUi : public core::UiPort {
public:
    struct Shown {
        core::MsgDlgType kind;
        std::string text;
        core::DlgButtons buttons;
    };
    struct InfoLine {
        std::string text;
        core::InfoColour colour;
    };

    // Answers for the next dialogs; an empty queue answers Yes, else Ok, else the first offered.
    std::deque<core::DlgButton> answers;
    std::vector<Shown> messages;
    std::vector<InfoLine> infoLines;
    std::vector<int> pressedChannelKeys;
    int processEventsCalls = 0;
    // Sum of all requested delays in milliseconds; no time actually passes.
    int totalDelayMs = 0;
    int setupOpened = 0;
    int levelIndicatorsGreyed = 0;
    int lowAlarms = 0;
    int highAlarms = 0;
    int gaugeDigits = 0;
    std::uint32_t gaugeColour = 0;
    std::vector<std::uint32_t> externalPanelColours;
    int beeps = 0;

    bool startDown = false;
    bool startEnabled = true;
    bool autoChecked = false;
    bool signalCheckDown = false;
    std::string signalCheckCaption;
    // Frequency fields start as the texts "20" and "20000" and are replaced by
    // setFminText/setFmaxText.
    std::string fmin = "20";
    std::string fmax = "20000";
    std::string numericValue;
    std::string numericUnit;
    std::vector<int> shownModeTabs;
    bool lowerInputEnabled = true;
    bool upperInputEnabled = true;
    bool inputsVisible = true;
    core::DisplayLook lowerLook = core::DisplayLook::On;
    core::DisplayLook upperLook = core::DisplayLook::On;
    bool presetsEnabled = true;
    std::array<std::string, 5> upperPanels;
    std::array<std::string, 1> lowerPanels;
    std::string channelLabel;
    bool statusTimerRunning = true;

    // Runs on every processEvents(), like a user acting while a run pumps events.
    std::function<void()> onProcessEvents;

    core::DlgButton message(core::MsgDlgType kind, const std::string& text,
                            core::DlgButtons buttons) override {
        // Recorded before answering, so `messages` lists every dialog, including those answered
        // from the queue.
        messages.push_back({kind, text, buttons});
        // A queued answer is returned as it is, without comparing it to `buttons`.
        if (!answers.empty()) {
            const auto answer = answers.front();
            answers.pop_front();
            return answer;
        }
        // Yes is preferred over Ok when both are offered.
        for (const auto preferred : {core::kButtonYes, core::kButtonOk}) {
            if (buttons & preferred) {
                return preferred;
            }
        }
        // `buttons & (~buttons + 1)` keeps only the lowest set bit, e.g. 0b0110 gives 0b0010; with
        // no buttons offered it yields 0.
        return static_cast<core::DlgButton>(buttons & (~buttons + 1));
    }
    void showInfoLine(const std::string& text, core::InfoColour colour) override {
        infoLines.push_back({text, colour});
    }
    void processEvents() override {
        ++processEventsCalls;
        if (onProcessEvents) {
            onProcessEvents();
        }
    }
    void delay(int ms) override {
        totalDelayMs += ms;
        // Pumps events once per delay, so a hook sees every wait.
        processEvents();
    }
    void setBusyCursor(bool) override {}
    void beep() override { ++beeps; }
    void setProgress(int percent) override { progress = percent; }
    bool isStartDown() const override { return startDown; }
    void setStartDown(bool down) override { startDown = down; }
    void setStartEnabled(bool enabled) override { startEnabled = enabled; }
    bool isAutoChecked() const override { return autoChecked; }
    void setAutoChecked(bool checked) override { autoChecked = checked; }
    std::string fminText() const override { return fmin; }
    void setFminText(const std::string& text) override { fmin = text; }
    std::string fmaxText() const override { return fmax; }
    void setFmaxText(const std::string& text) override { fmax = text; }
    void pressChannelKey(int channel) override { pressedChannelKeys.push_back(channel); }
    void setLevelIndicatorsGrey() override { ++levelIndicatorsGreyed; }
    // True counts toward highAlarms, false toward lowAlarms.
    void showLevelAlarm(bool over) override { (over ? highAlarms : lowAlarms) += 1; }
    bool isSignalCheckDown() const override { return signalCheckDown; }
    // Only clears the down state; the caption and gauge are kept.
    void releaseSignalCheck() override { signalCheckDown = false; }
    void setSignalCheckCaption(const std::string& caption) override {
        signalCheckCaption = caption;
    }
    void setExternalSignalPanel(std::uint32_t colour) override {
        externalPanelColours.push_back(colour);
    }
    void setSignalCheckGauge(int digits, std::uint32_t colour) override {
        gaugeDigits = digits;
        gaugeColour = colour;
    }
    // -1 until setProgress() is called for the first time.
    int progress = -1; // the last progress shown, percent
    void showNumericValue(const std::string& value, const std::string& unit) override {
        numericValue = value;
        numericUnit = unit;
    }
    void openSetupOnAudioPage() override { ++setupOpened; }
    void showModeTab(int index) override { shownModeTabs.push_back(index); }
    void setFrequencyInputs(bool lower, bool upper, bool visible) override {
        lowerInputEnabled = lower;
        upperInputEnabled = upper;
        inputsVisible = visible;
    }
    // Any value other than Lower sets upperLook.
    void setFrequencyDisplayLook(core::FrequencyInput which, core::DisplayLook look) override {
        (which == core::FrequencyInput::Lower ? lowerLook : upperLook) = look;
    }
    void setFrequencyPresetsEnabled(bool enabled) override { presetsEnabled = enabled; }
    // The upper bar has panels 0 to 4, every other bar only panel 0; at() throws on any other
    // index.
    void setStatusPanel(core::StatusBar bar, int panel, const std::string& text) override {
        if (bar == core::StatusBar::Upper) {
            upperPanels.at(panel) = text;
        } else {
            lowerPanels.at(panel) = text;
        }
    }
    void setChannelLabel(const std::string& text) override { channelLabel = text; }
    void setStatusTimerRunning(bool running) override { statusTimerRunning = running; }

    // Texts of all dialogs shown so far.
    std::vector<std::string> messageTexts() const {
        std::vector<std::string> texts;
        for (const auto& m : messages) {
            texts.push_back(m.text);
        }
        return texts;
    }
    // Needs at least one shown info line; back() on an empty vector is undefined.
    const InfoLine& lastInfoLine() const { return infoLines.back(); }
};

// A log that keeps its entries.
struct RecordingLog : core::LogSink {
    std::vector<std::pair<core::MsgDlgType, std::string>> entries;
    // Entries keep call order, pairing level and text.
    void InsertLogEntry(core::MsgDlgType level, const std::string& text) override {
        entries.emplace_back(level, text);
    }
};

} // namespace z5::test
