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

    // The impulse page (each on the impulse curve of `channel`, data slot 5). They do nothing
    // by default, so a station without the impulse measurement need not know them.
    // Shows the curve with the ton/toff markers.
    virtual void showImpulse(int /*channel*/) {}
    // "S": its step response. "ETC": its energy-time curve.
    virtual void stepResponse(int /*channel*/) {}
    virtual void energyTimeCurve(int /*channel*/) {}
    // "Export": its gated frequency response into the channel the chart's cursor is on.
    virtual void exportGatedResponse(int /*impulseChannel*/) {}
    // "WAV export" / "WAV import": the curve to or from a WAV file.
    virtual void exportImpulseWav(int /*channel*/) {}
    virtual void importImpulseWav(int /*channel*/) {}
};

} // namespace z5::shell
