#pragma once

#include "audio/LevelObserver.h"

namespace z5::core {
class Instrument;
class RunPanel;
} // namespace z5::core

namespace z5::procedures {

// Turns the level reports of the analyses into the signal-error record `fehler` and the run
// panel's indicators, progress and numeric display. Reports are handled when they are made,
// so a measurement reads flags that belong to its own recording. Main thread only.
class LevelReports final : public audio::LevelObserver {
public:
    explicit LevelReports(core::Instrument& instrument) : m_instrument(instrument) {}

    // The panel the reports show on; none: only `fehler` is kept.
    void attachUi(core::RunPanel* ui) { m_ui = ui; }
    // Repetitions the noise progress counts up to (the gauge's end).
    void setProgressEnd(int repetitions) { m_progressEnd = repetitions; }

    void levelLow(long reading, long beyond) override;
    void levelHigh(long reading, long beyond) override;
    void levelOk(long reading) override;
    void noPhaseReference() override;
    void noiseProgress(long centreHz, long repetition) override;
    void noiseDone() override {}
    void digits(long digits) override;

private:
    // The under-level error does not count in the electric response (its inputs are often
    // quiet on purpose), no level error counts in the distortion mode.
    bool levelErrorCounts(bool under) const;

    core::Instrument& m_instrument;
    core::RunPanel* m_ui = nullptr;
    int m_progressEnd = 1;
};

} // namespace z5::procedures
