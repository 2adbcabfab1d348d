#pragma once

namespace z5::shell {

// What the main window's pages and menus ask of the measurement station beyond a run: the
// window shows the controls, the station owns the procedures behind them.
class StationActions {
public:
    virtual ~StationActions() = default;

    // "tg(ms)": the group delay of the current channel's electric phase.
    virtual void measureGroupDelay(int channel) = 0;
    // The FFT page's dB/% view changed: the distortion curves are shown again.
    virtual void showDistortionCurves() = 0;
    // "System" -> "Calibrate".
    virtual void calibrate() = 0;
    // "System" -> "Import mic. correction...".
    virtual void importMicCorrection() = 0;
    // "Setup": the setup dialog, on its audio interface panel with `audioPage`; the settings
    // it stores (or the ones it leaves) are in use afterwards.
    virtual void openSetup(bool audioPage) = 0;
};

} // namespace z5::shell
