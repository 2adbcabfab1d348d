#pragma once

#include <QWidget>
#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QRadioButton;
class QSlider;
class QToolButton;

namespace z5::core {
class Instrument;
}

namespace z5::shell {

// The page "tsFFT": the spectrum (mode FFT) with its window, length, averages, test tone,
// input, peak hold and THD text, and the distortion against frequency (mode THD) with its
// level, points per decade, HQ, dB view, Single and the harmonic of each chart channel. Shows
// and writes the session's settings; measuring is the procedures' business.
class FftPanel : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(bool thd)> chooseMode; // the page measures the spectrum or THD
        std::function<void()> clearPeak;          // "Clear peak chart"
        std::function<void()> hidePeak;           // "Peak" released: the peak channel hides
        std::function<void()> showDistortion;     // the dB/% view changed
        std::function<bool()> clearDistortion;    // "Single" changed: empty the THD curves?
        std::function<void(const std::string&)> showConnection; // status bar, fourth panel
    };
    FftPanel(core::Instrument& instrument, Actions actions, QWidget* parent);

    // True when the page measures distortion against frequency.
    bool thdChosen() const;
    void chooseThd(bool thd);
    // The test tone's button is usable only while no measurement runs.
    void setRunning(bool running);
    // Shows the line input, the connection text (status bar) and which group applies.
    void refresh();

private:
    void showLevels();

    core::Instrument& m_instrument;
    Actions m_actions;
    QRadioButton* m_spectrum = nullptr;
    QRadioButton* m_thd = nullptr;
    QWidget* m_fftGroup = nullptr;
    QWidget* m_thdGroup = nullptr;
    QToolButton* m_testTone = nullptr;
    QSlider* m_testLevel = nullptr;
    QComboBox* m_lineInput = nullptr;
    QLabel* m_thdVolts = nullptr;
};

} // namespace z5::shell
