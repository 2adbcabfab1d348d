#pragma once

#include <QWidget>
#include <functional>

namespace z5::core {
class Instrument;
}

namespace z5::shell {

// The page "tsPHIA": the acoustic phase (mode PHIA) with its FFT length, level, the phase's
// origin ("ABS": from the instant the signal left the outputs, else from the impulse's peak),
// its smoothing, the test button and the group delay of the current channel. Shows and writes
// the session's settings; measuring is the procedures' business.
class AcousticPhasePanel : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> groupDelay; // "tg(ms)"
    };
    AcousticPhasePanel(core::Instrument& instrument, Actions actions, QWidget* parent);

private:
    core::Instrument& m_instrument;
    Actions m_actions;
};

} // namespace z5::shell
