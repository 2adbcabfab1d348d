#pragma once

#include "core/RunDriver.h"
#include "core/UiPort.h"

#include <QMainWindow>
#include <array>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;

namespace z5::audio::device {
class Mixer;
}

namespace z5::core {
class AudioPort;
class ChartPort;
class Instrument;
class LogSink;
class ProcedureRegistry;
} // namespace z5::core

namespace z5::shell {

class SegmentDisplayWidget;
class StatusBarWidget;

// The main window `TMain`: the run panel (Start, Auto Repeat, frequency displays, channel
// keys, level indicators) and the two status bars. It shows state and forwards user actions
// to the run driver, and is the run driver's UI port.
class MainWindow : public QMainWindow, public core::UiPort {
    Q_OBJECT
public:
    struct Services {
        core::Instrument& instrument;
        const core::ProcedureRegistry& procedures;
        core::ChartPort& chart;
        core::AudioPort& audio;
        audio::device::Mixer& mixer;
        core::LogSink& log;
    };

    explicit MainWindow(Services services, QWidget* parent = nullptr);
    ~MainWindow() override;

    core::RunDriver& runDriver() { return m_runDriver; }

    // UiPort
    core::DlgButton message(core::MsgDlgType kind, const std::string& text,
                            core::DlgButtons buttons) override;
    void showInfoLine(const std::string& text, core::InfoColour colour) override;
    void processEvents() override;
    void delay(int ms) override;
    void setBusyCursor(bool busy) override;
    void setProgress(int percent) override;
    bool isStartDown() const override;
    void setStartDown(bool down) override;
    void setStartEnabled(bool enabled) override;
    bool isAutoChecked() const override;
    void setAutoChecked(bool checked) override;
    std::string fminText() const override;
    void setFminText(const std::string& text) override;
    std::string fmaxText() const override;
    void setFmaxText(const std::string& text) override;
    void pressChannelKey(int channel) override;
    void setLevelIndicatorsGrey() override;
    bool isSignalCheckDown() const override;
    void releaseSignalCheck() override;
    void setSignalCheckCaption(const std::string& caption) override;
    void clearNumericDisplay() override;
    void openSetupOnAudioPage() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildRunPanel(QWidget* parent);
    void messenClick();
    void channelKeyClicked(int channel);
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);

    core::Instrument& m_instrument;
    core::RunDriver m_runDriver;

    // Owned by the Qt object tree.
    QPushButton* m_start = nullptr;
    QCheckBox* m_auto = nullptr;
    SegmentDisplayWidget* m_fmin = nullptr;
    SegmentDisplayWidget* m_fmax = nullptr;
    std::array<QPushButton*, 6> m_channelKeys{};
    QButtonGroup* m_channelGroup = nullptr;
    QLabel* m_levelLow = nullptr;
    QLabel* m_levelHigh = nullptr;
    StatusBarWidget* m_upperBar = nullptr;
    StatusBarWidget* m_lowerBar = nullptr;
    int m_busyCursorDepth = 0;
};

} // namespace z5::shell
