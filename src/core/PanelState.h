#pragma once

#include <string>

namespace z5::core {

// States of main-window controls that the measurement logic reads and the settings store
// keeps. The widgets show these values and write them back when the user changes them, so
// the logic never asks a widget. Names follow the controls they stand for.
struct PanelState {
    // Run panel.
    std::string fmin = "20";    // lower frequency display, Hz
    std::string fmax = "20000"; // upper frequency display, Hz
    bool autoRepeat = false;    // "Auto Repeat"

    // Acoustic response.
    bool amplaSignalNoise = true;   // signal: noise (else MLS)
    std::string Editvolt = "1.41";  // reference voltage, V
    std::string micabstand = "1.0"; // microphone distance, m
    int trAmplaPo = 5;              // points-per-octave choice, item index
    bool amplamik = false;          // microphone-correction button down
    int ampla_wavpegel = 40;        // level slider
    int pcMLS = 0;                  // MLS options page
    std::string edMLSwand = "100";  // distance to the wall
    std::string edMLStoff = "10";   // time offset
    int cbAaSignal = 0;             // signal choice, item index
    bool amplaMute1 = false;        // "Mute1": the left output stays silent
    bool amplaMute2 = false;        // "Mute2": the right output stays silent

    // Electric response.
    int TrackBarnae = 30;   // points per decade
    int TrackBarlae = -40;  // output level, dB
    int cbAmpleEinheit = 2; // unit choice, item index
    bool cbKORAXL_Passiv = false;
    bool cbAmplEStereoMEss = false; // two-channel measurement

    // External response.
    int cbExternKanal = 0; // input item: 0 left, 1 right

    // Phase.
    int TrackBarfftnap = 1;
    int TrackBarphiap = 40;
    int TrackBarnpe = 20;
    bool sb2phase = true;            // two-pole phase measurement (else four-pole, sb4phase)
    bool phaseImpedanceDown = false; // electric phase measured in the "Z" position

    // Impedance.
    int TrackBarnz = 30;

    // Thiele-Small: the texts of the inputs as typed.
    std::string ree = "0";       // Re, Ohm
    std::string masse = "0";     // test mass, g
    std::string sdr = "0";       // Sd (cm²) or a diameter (cm), after `mtyp`
    int mtyp = 0;                // 0 "Sd", 1 "Ø Bass", 2 "Ø Mid"
    std::string editvolc1 = "0"; // closed box, dm³
    bool lcr = false;            // closed-box method instead of the added mass

    // THD.
    int thdpegel = 40;
    bool thd_db = false;
    bool thdsingle = true;
    int tbTHD_PD = 10;
    bool thdLineIn = false;    // THD mode on the line inputs instead of the microphone
    bool thdFromSweep = false; // THD from one exponential sweep instead of a stepped sine

    // Impulse response and waterfall.
    int TrackBarfftwassern = 2;
    int TrackBarwasserp = 40;
    int UpDownis0db = 1000;
    int UpDownwasserfaktor = 2;
    bool wasser = false;
    bool isTest = false;         // "Test" of the impulse panel is down
    int isMethod = 0;            // 0 exponential sweep, 1 maximum-length sequence
    double isSweepSeconds = 1.0; // the sweep's length, 0.5 .. 10 s
    bool phiaTest = false;       // "test_phia" is down

    // FFT.
    int TrackBarfft = 1;
    bool fftLineIn = false;     // "fftemode": line inputs instead of the microphone
    int tbFFTestLEvel = -25;    // test tone level, dB
    int fftmittel = 1;          // averages
    bool fftTestSignal = false; // a test tone plays while recording
    // "cbFFTElektrKanal": the line input of the spectrum and the distortion on the line
    // inputs, 0 "Left/1", 1 "Right/2" (where the adapter's AE position puts the device).
    int fftElectricInput = 1;

    // SPL, RT60, burst.
    int splxttUpDown = 10;
    int splsignal = 0;
    int spltUpDown = 50;
    int splfUpDown = 1000;
    int splfaktorUpDown = 5;
    bool splstart = false;
    bool rt60mode = false;
    bool burstmode = false;
    int pegelburstmode = 40;
};

} // namespace z5::core
