#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QSlider;
class QToolButton;
class QVBoxLayout;

namespace z5::core {
class Instrument;
}
namespace z5::procedures {
class FrequencyResponse;
}

namespace z5::shell {

// The parameters of the acoustic response (page "tspAA"): output level, loudspeaker voltage,
// microphone distance, points per octave, the Mic./Fast/Mute buttons, the signal choice and
// the noise-level check. Shows and writes the session's panel state; measuring is the
// procedures' business.
class AcousticPanel : public QWidget {
    Q_OBJECT
public:
    AcousticPanel(core::Instrument& instrument, QWidget* parent);
    ~AcousticPanel() override;

    // The procedures the voltage field and the check button use; none: both do nothing.
    void attach(procedures::FrequencyResponse* procedures);
    // The items of the points-per-octave choice (the Q values of the list).
    void setPointsPerOctaveItems(const std::vector<std::string>& items);
    // Every mode selection sets the signal back to noise.
    void selectNoise();

    bool isSignalCheckDown() const;
    void releaseSignalCheck();
    void setSignalCheckCaption(const std::string& caption);
    void setSignalCheckGauge(int digits, std::uint32_t colour);

private:
    void micClicked(bool down);
    void voltageEdited();
    void checkClicked(bool down);

    core::Instrument& m_instrument;
    procedures::FrequencyResponse* m_procedures = nullptr;
    QSlider* m_level = nullptr;
    QLineEdit* m_volts = nullptr;
    QComboBox* m_distance = nullptr;
    QButtonGroup* m_pointsPerOctave = nullptr;
    QVBoxLayout* m_pointsLayout = nullptr;
    QToolButton* m_mic = nullptr;
    QToolButton* m_fast = nullptr;
    QToolButton* m_mute1 = nullptr;
    QToolButton* m_mute2 = nullptr;
    QComboBox* m_signal = nullptr;
    QToolButton* m_check = nullptr;
    QProgressBar* m_gauge = nullptr;
};

// The parameters of the electric response (page "tsAE"): points per decade, output level,
// unit and the two-channel measurement.
class ElectricPanel : public QWidget {
    Q_OBJECT
public:
    // `showConnection` gets the connection text of the status bar's fourth panel.
    ElectricPanel(core::Instrument& instrument,
                  std::function<void(const std::string&)> showConnection, QWidget* parent);

private:
    void applyUnitRule();

    core::Instrument& m_instrument;
    std::function<void(const std::string&)> m_showConnection;
    QComboBox* m_unit = nullptr;
};

// The page "tsZ": the impedance curve's points per decade, and the electric phase of the
// same connection with its points per decade, readings per point, the two-/four-pole network
// and the group delay of a phase curve ("tg(ms)").
class ImpedancePanel : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(bool phase)> chooseCurve; // the page measures Z, or the phase
        std::function<void()> groupDelay;            // "tg(ms)"
    };
    ImpedancePanel(core::Instrument& instrument, Actions actions, QWidget* parent);

    // True when the page measures the electric phase.
    bool phaseChosen() const;
    void choosePhase(bool phase);

private:
    Actions m_actions;
    QRadioButton* m_impedance = nullptr;
    QRadioButton* m_phase = nullptr;
};

// The parameters of the external response (page "tsExtern"): the input the tone arrives on.
class ExternalPanel : public QWidget {
    Q_OBJECT
public:
    ExternalPanel(core::Instrument& instrument, QWidget* parent);
    // The signal panel's colour, 0x00BBGGRR.
    void setSignalColour(std::uint32_t colour);

private:
    QLabel* m_signal = nullptr;
};

} // namespace z5::shell
