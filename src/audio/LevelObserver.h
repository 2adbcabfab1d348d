#pragma once

namespace z5::audio {

// What the analyses report about a recording's level while they run. The procedures turn the
// reports into the signal-error record and the run panel's "Lo"/"Hi" indicators.
class LevelObserver {
public:
    virtual ~LevelObserver() = default;

    // The level lies below the window. `reading`: the level or peak read (digits); `beyond`:
    // how far below, dB (<= 0; a two-input reading gives the second input's peak here).
    virtual void levelLow(long reading, long beyond) = 0;
    // The level lies above the window; `beyond` >= 0, as for levelLow.
    virtual void levelHigh(long reading, long beyond) = 0;
    // The level lies inside the window.
    virtual void levelOk(long reading) = 0;
    // The phase could not be read: no reference on the other input.
    virtual void noPhaseReference() = 0;
    // The noise analysis is at band `centreHz` in repetition `repetition`.
    virtual void noiseProgress(long centreHz, long repetition) = 0;
    virtual void noiseDone() = 0;
    // A reading in digits for the numeric display.
    virtual void digits(long digits) = 0;
};

} // namespace z5::audio
