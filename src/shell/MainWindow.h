#pragma once

#include "core/StatusView.h"
#include "core/UiPort.h"
#include "shell/MainMenus.h"
#include "shell/QtFileDialogs.h"
#include "shell/TestTone.h"

#include <QMainWindow>
#include <QTimer>
#include <memory>

class QKeyEvent;
class QTabWidget;
class QVBoxLayout;

namespace z5::core {
class AudioPort;
class ChartPort;
class Instrument;
} // namespace z5::core

namespace z5::procedures {
class FrequencyResponse;
class ThieleSmallRun;
} // namespace z5::procedures
namespace z5::charts {
class ChartTransfer;
}

namespace z5::shell {

class AcousticPanel;
class ExternalPanel;
class ImpedancePanel;
class ThsPanel;
class FftPanel;
class ChartKeysWidget;
class RunControls;
class RunPanelWidget;
class StationActions;
class StatusBarWidget;

// The main window `TMain`: the mode tabs, the run panel (Start, Auto Repeat, frequency
// displays with step buttons, channel keys, level indicators, numeric display) and the two
// status bars. It shows state and forwards user actions to the run controls attached to it
// (the run driver, the mode selection, the file commands), and is their UI port. Until they
// are attached, its keys do nothing.
class MainWindow : public QMainWindow, public core::UiPort, public core::StatusView {
    Q_OBJECT
public:
    struct Services {
        core::Instrument& instrument;
        core::ChartPort& chart;
        core::AudioPort& audio;
    };

    // `headless`: no one can answer a dialog, so messages go to standard error and take
    // their most cautious answer.
    explicit MainWindow(Services services, bool headless = false, QWidget* parent = nullptr);
    ~MainWindow() override;

    // What the window's controls act on from now on (made after the window, see RunControls);
    // nullptr when they go. Attaching shows the stored start mode and the interface settings.
    void attachControls(RunControls* controls);
    // Selects the stored start mode's tab again, e.g. after its caption was translated.
    void selectStartMode();
    // After a language pass replaced the numbered captions: rebuilds the captions put together
    // from translated parts (the channel label with its auto suffix, the start mode's caption).
    void languageApplied();
    // The audio interface runs at `sampleRate` Hz from now on: the frequency limits follow it
    // and the status bar shows it.
    void setInterfaceSampleRate(int sampleRate);
    // What the test-tone button plays through; without one the button stays disabled.
    void setTestTonePlayer(TestTone::Player player);
    // Copies what the settings keep of the window (frequency displays, Auto Repeat, position
    // and size) into the session.
    void storeState();
    // The frequency-response procedures the acoustic panel's voltage field and level check
    // use, and whose points-per-octave list it shows.
    void attachFrequencyResponse(procedures::FrequencyResponse* procedures);
    // The Thiele-Small procedure the "T-S" page's buttons use.
    void attachThieleSmall(procedures::ThieleSmallRun* run);
    // What the pages' group delay and distortion view and the menus' "Calibrate" and
    // "Import mic. correction..." ask for (those stay disabled without it).
    void attachStation(StationActions* station);
    // The file dialogs the window's commands and the microphone import show.
    procedures::FileDialogs& fileDialogs() { return m_fileDialogs; }
    // The impulse page's WAV export and import ask with these.
    procedures::WavFileDialogs& wavFileDialogs() { return m_fileDialogs; }
    // The chart the view buttons `ma` / `mi` switch.
    void attachChart(charts::ChartTransfer* transfer);
    // Closes without questions once a running measurement has stopped (SIGTERM, a remote
    // close). The window's close button asks "Quit program?" first.
    void requestQuietClose();
    bool isHeadless() const { return m_headless; }
    // "Setup" (the menu, or a request of the run driver or the system start): the station's
    // setup dialog.
    void openSetup(bool audioPage);
    // A request to open the setup dialog on its audio page, taken once (the status refresh
    // opens it).
    bool takeSetupRequest();
    // After the setup dialog closed: the frequency limits follow the rate, Start works unless
    // no audio interface does, the information line says whether the system is calibrated.
    void setupClosed();

    // UiPort
    core::DlgButton message(core::MsgDlgType kind, const std::string& text,
                            core::DlgButtons buttons) override;
    void showInfoLine(const std::string& text, core::InfoColour colour) override;
    void processEvents() override;
    void delay(int ms) override;
    void setBusyCursor(bool busy) override;
    void beep() override;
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
    void showLevelAlarm(bool over) override;
    bool isSignalCheckDown() const override;
    void releaseSignalCheck() override;
    void setSignalCheckCaption(const std::string& caption) override;
    void setSignalCheckGauge(int digits, std::uint32_t colour) override;
    void setExternalSignalPanel(std::uint32_t colour) override;
    void showNumericValue(const std::string& value, const std::string& unit) override;
    void openSetupOnAudioPage() override;
    void showModeTab(int index) override;
    void setFrequencyInputs(bool lowerEnabled, bool upperEnabled, bool visible) override;
    void setFrequencyDisplayLook(core::FrequencyInput which, core::DisplayLook look) override;
    void setFrequencyPresetsEnabled(bool enabled) override;
    void setStatusPanel(core::StatusBar bar, int panel, const std::string& text) override;
    void setChannelLabel(const std::string& text) override;
    void setStatusTimerRunning(bool running) override;

    // StatusView (showInfoLine: as above)
    bool isModalDialogOpen() const override;
    void setSignalCheckEnabled(bool enabled) override;
    void showTitle(const std::string& title) override;
    void setPresetKey(int key, const std::string& caption, const std::string& hint,
                      bool active) override;
    void setChannelKeyActive(int channel, bool active) override;
    void setViewKeyActive(int slot, bool active) override;
    void selectMode(int mode) override;
    void pressStart() override;

signals:
    // The user asked for the virtual bench's parameters.
    void benchRequested();
    // The window has closed for good: the program ends (settings are written after the loop).
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildModeTabs(QWidget* parent);
    QWidget* buildParameterPanel(int mode, QWidget* page);
    void buildRunPanel(QWidget* parent, QVBoxLayout* column);
    void buildChartKeys(QWidget* parent, QVBoxLayout* column);
    void modeTabShown(int index);
    // The impedance page measures Z or, when `phase`, the electric phase.
    void chooseImpedancePageCurve(bool phase);
    void groupDelayClick();
    // A page's request to the station on the current channel: carried out once a station and
    // the run controls are attached, and not while a run starts or goes on.
    void stationAction(void (StationActions::*action)(int channel));
    // The FFT page switched between the spectrum and distortion against frequency.
    void fftPageModeChosen();
    // "Clear peak chart", shown at once.
    void clearPeakChart();
    void messenClick();
    bool handleKeyDown(int key, Qt::KeyboardModifiers modifiers);
    bool handleKeyPress(const QKeyEvent& event);
    // Whether a key sent to `target` is this window's: typed into the window itself or one of
    // its controls, not into another window (a dialog, the chart).
    bool ownsKeysOf(const QObject* target) const;
    void testToneClick();

    core::Instrument& m_instrument;
    core::AudioPort& m_audio;
    core::ChartPort& m_chart;
    RunControls* m_controls = nullptr;
    bool m_headless;

    // Owned by the Qt object tree.
    QTabWidget* m_modeTabs = nullptr;
    RunPanelWidget* m_runPanel = nullptr;
    AcousticPanel* m_acousticPanel = nullptr;
    ExternalPanel* m_externalPanel = nullptr;
    ImpedancePanel* m_impedancePanel = nullptr;
    ThsPanel* m_thsPanel = nullptr;
    FftPanel* m_fftPanel = nullptr;
    StationActions* m_station = nullptr;
    StatusBarWidget* m_upperBar = nullptr;
    StatusBarWidget* m_lowerBar = nullptr;
    int m_busyCursorDepth = 0;
    charts::ChartTransfer* m_chartTransfer = nullptr;
    ChartKeysWidget* m_chartKeys = nullptr;
    std::unique_ptr<TestTone> m_tone;
    MainMenus m_menus;
    QtFileDialogs m_fileDialogs;
    QTimer m_closeWatch; // a close waiting for the run to end
    bool m_setupRequested = false;
};

} // namespace z5::shell
