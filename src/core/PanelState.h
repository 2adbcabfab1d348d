#pragma once

namespace z5::core {

// States of main-window controls that the measurement logic reads. The widgets show these
// values and write them back when the user changes them, so the logic never asks a widget.
struct PanelState {
    bool amplaSignalNoise = true;    // acoustic response signal: noise (else MLS)
    bool phaseImpedanceDown = false; // electric phase measured in the "Z" position
    bool thdLineIn = false;          // THD mode on the line inputs instead of the microphone
    bool fftLineIn = false;          // FFT mode on the line inputs ("Line In measurement")
    bool fftTestSignal = false;      // FFT mode plays a test tone while recording
};

} // namespace z5::core
