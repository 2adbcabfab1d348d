#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QSlider;

namespace z5::core {
class Instrument;
}

namespace z5::shell {

// What the FFT and level sliders of the impulse pages show beside them: the length a position
// stands for (2^p points, p clamped to 8..12), and an attenuation as a level ("-40 dB").
QString impulseFftPointsText(int position);
QString attenuationText(int db);

// Whether a typed analysis-window time (ms) can stand: a number (either separator) with
// 0 <= ton < toff. The other field's value is the stored one. Nothing when it cannot.
std::optional<float> acceptedWindowTime(const QString& text, bool isToff, float tonMs,
                                        float toffMs);

// The page "tsIS": the impulse response (mode IS) with its FFT length, level, method (log
// sweep or MLS, with the sweep's length and the sequence's order), the analysis window ton /
// toff (ms), and the views and files of the current channel's impulse. Shows and writes the
// session's settings; measuring and showing are the station's business.
class ImpulsePanel : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> showImpulse;     // Enter in ton / toff: the curve with its markers
        std::function<void()> stepResponse;    // "S"
        std::function<void()> energyTimeCurve; // "ETC"
        std::function<void()> exportResponse;  // "Export": the gated frequency response
        std::function<void()> exportWav;       // "WAV export"
        std::function<void()> importWav;       // "WAV import"
    };
    ImpulsePanel(core::Instrument& instrument, Actions actions, QWidget* parent);

private:
    QLineEdit* windowField(const char* name, bool isToff);
    void windowTimeEdited(QLineEdit* field, bool isToff, const QString& text);

    core::Instrument& m_instrument;
    Actions m_actions;
    QSlider* m_level = nullptr;
};

} // namespace z5::shell
