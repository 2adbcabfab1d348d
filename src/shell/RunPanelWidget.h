#pragma once

#include "core/ModePanel.h"
#include "core/ModeSelection.h"

#include <QWidget>
#include <array>
#include <functional>
#include <string>

class QButtonGroup;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace z5::core {
class Instrument;
}

namespace z5::shell {

class SegmentDisplayWidget;

// The run panel of the main window: Start, Auto Repeat, the frequency displays with their step
// buttons, the channel label and keys, the "Lo"/"Hi" level indicators, the bench and test-tone
// buttons and the numeric value display. It shows state; what its controls do is the window's
// business, through `Actions`.
class RunPanelWidget : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> start;                          // Start clicked
        std::function<void(int channel)> chooseChannel;       // a channel key clicked
        std::function<void()> channelLabelClicked;            // the auto-channel label
        std::function<void(core::StepButton)> stepPressed;    // a step button pressed
        std::function<void()> stepReleased;                   // released, or moved over
        std::function<void(core::FrequencyInput)> beginEntry; // a frequency display clicked
        std::function<void()> bench;                          // "Bench..."
        std::function<void()> testTone;                       // "Test tone"
    };
    RunPanelWidget(core::Instrument& instrument, Actions actions, QWidget* parent);

    bool isStartDown() const;
    void setStartDown(bool down);
    bool isStartEnabled() const;
    // Start, and the test tone when there is one to play: they use the same interface.
    void setStartEnabled(bool enabled, bool testToneAvailable);
    bool isAutoChecked() const;
    void setAutoChecked(bool checked);
    std::string fminText() const;
    void setFminText(const std::string& text);
    std::string fmaxText() const;
    void setFmaxText(const std::string& text);
    void pressChannelKey(int channel);
    // Channel key `k<channel>` in the active text colour while its curve holds data.
    void setChannelKeyActive(int channel, bool active);
    void setChannelLabel(const std::string& text);
    void setLevelIndicatorsGrey();
    void showLevelAlarm(bool over);
    void showNumericValue(const std::string& value, const std::string& unit);
    void setFrequencyInputs(bool lowerEnabled, bool upperEnabled, bool visible);
    void setFrequencyDisplayLook(core::FrequencyInput which, core::DisplayLook look);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildFrequencyInputs(QHBoxLayout* row);
    void buildChannelRow(QHBoxLayout* row);

    core::Instrument& m_instrument;
    Actions m_actions;
    // Owned by the Qt object tree.
    QPushButton* m_start = nullptr;
    QPushButton* m_testTone = nullptr;
    QCheckBox* m_auto = nullptr;
    SegmentDisplayWidget* m_fmin = nullptr;
    SegmentDisplayWidget* m_fmax = nullptr;
    std::array<QToolButton*, 4> m_stepButtons{}; // in StepButton order
    QLabel* m_fminCaption = nullptr;
    QLabel* m_fmaxCaption = nullptr;
    SegmentDisplayWidget* m_xvalue = nullptr;
    QLabel* m_xunit = nullptr;
    QLabel* m_channelLabel = nullptr;
    std::array<QPushButton*, 6> m_channelKeys{};
    QButtonGroup* m_channelGroup = nullptr;
    QLabel* m_levelLow = nullptr;
    QLabel* m_levelHigh = nullptr;
};

} // namespace z5::shell
