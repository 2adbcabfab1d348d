#pragma once

#include <cstdint>
#include <string>

namespace z5::core {

// The current mode and channel, held by the main window.
struct tMessmode {
    // The mode number as text: two digits at start ("01".."12"), the plain number after a tab
    // selection. Read it with modeFromIndexText.
    std::string Index = "01";
    std::string txt;                 // caption of the tab that selected the mode
    float FMin = 20.0f;              // Hz; the run driver reads the frequency inputs instead
    float Fmax = 20000.0f;           // Hz
    std::uint8_t lspindex = 1;       // current channel 1..6: where the next measurement goes
    std::uint8_t shortmodeindex = 1; // data slot of the current mode
    std::uint8_t LongModeIndex = 1;  // mode 1..12
};

// Signal errors of the last measurement step; one instance, `fehler`.
struct terror {
    bool signal = false;        // a signal error occurred
    bool signalunder = false;   // input below the lower limit
    bool signalover = false;    // input above the upper limit
    float signaldb = 0.0f;      // distance of the level from the violated limit, dB
    bool no_soundkarte = false; // no audio interface could be opened: nothing measures
    // Why nothing measures, for the information line and the remote client.
    std::string soundkarteReason;
    bool rs232 = false; // the serial measurement box did not answer
};

// Filter and analysis parameters for the data filter, the level and the noise analysis.
struct TFilterMMIO {
    float Q = 0.0f;                // band-pass quality; noise analysis: point ratio 1 + 1/Q
    std::uint16_t N = 0;           // band-pass passes (0 = off); noise repetitions
    float Min = 0.0f;              // noise analysis output: lowest level, dB
    float Max = 0.0f;              // noise analysis output: highest level, dB
    std::uint32_t MStartFr = 0;    // Hz, range of Min/Max
    std::uint32_t MStopFr = 0;     // Hz
    float StartFr = 0.0f;          // lowest analysed frequency, Hz
    float StopFr = 0.0f;           // highest analysed frequency, Hz
    float fm = 0.0f;               // band-pass centre, Hz
    std::uint8_t IIRCount_fum = 0; // high-pass order; noise analysis: passes per band-pass
    std::uint8_t IIRCount_fo = 0;  // low-pass order
    bool bp = false;               // band-pass on
    float fu = 0.0f;               // high-pass corner, Hz
    float fo = 0.0f;               // low-pass corner, Hz
    bool hp = false;               // high-pass on
    bool tp = false;               // low-pass on
};

// Result of one level analysis.
struct TMesswerte {
    float PeakL = 0.0f;     // peak of input 1: digits, or dB re full scale with dbPeak
    float PeakR = 0.0f;     // peak of input 2
    float UeffL = 0.0f;     // RMS of input 1, digits
    float UeffR = 0.0f;     // RMS of input 2, digits
    float Phase = 0.0f;     // input 2 against input 1, degrees
    float FrequenzL = 0.0f; // measured frequency, Hz; 0 when not measurable
    float FrequenzR = 0.0f;
    bool dbPeak = false;           // input: peaks in dB
    bool TriggerLeft = false;      // input: sign convention of the phase
    float X = 0.0f;                // impedance, Ohm, from the two RMS values and the reference
    std::uint8_t VARDOBOXType = 0; // input: measurement box type
    std::uint8_t filteron = 0;     // input: 1 filter input 1, other non-zero input 2
    std::uint8_t bSignalUnvollstaendig = 0; // 2 when input 2 shows a gap
};

} // namespace z5::core
