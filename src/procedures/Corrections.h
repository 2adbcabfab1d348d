#pragma once

#include "core/CurveRecord.h"
#include "files/MeasurementFileIo.h"

#include <optional>
#include <string>

namespace z5::core {
class Instrument;
class LogSink;
class Dialogs;
} // namespace z5::core

namespace z5::procedures {

// The correction kinds (`korrekturdata` slots).
inline constexpr int kCorrectionSystem = 1;   // "kal.dat": the noise path, dB
inline constexpr int kCorrectionMic = 2;      // "mic_default.tec": microphone level, dB
inline constexpr int kCorrectionPhase = 3;    // "phi_e.dat": electric phase, degrees
inline constexpr int kCorrectionZ = 4;        // "z.dat": ohms above the test resistor
inline constexpr int kCorrectionAe = 5;       // "ae.dat": gain of input 2 against 1, ratio
inline constexpr int kCorrectionMicPhase = 6; // "mic_default.tec": microphone phase
inline constexpr int kCorrectionMicInput = 7; // "mcin.dat": noise over the microphone, dB

// Where a kind's curve lives: its file in the program folder and the store entry in it.
struct CorrectionPlace {
    std::string file;
    int channel = 1;
    int slot = 1;
};

// `amplaItem`: the selected points-per-octave item (0-based), whose curve kinds 1 and 7 keep
// in channel item + 1.
CorrectionPlace correctionPlace(int kind, int amplaItem);

// The neutral curve of a kind: y = 0 (dB, degrees, ohms), or 1 for the ratio of kind 5, at
// 9, 10000, 22000 and 99000 Hz.
void setNeutral(core::TDatentyp& curve, int kind);

// The tag a calibration leaves on its curves: the sample rate it was measured at, and for a
// noise correction whether it was measured with the periodic noise (the response per bin).
std::string correctionTag(int sampleRate, bool periodicNoise = false);
// The sample rate a tag names; nothing for a tag without one (files from elsewhere).
std::optional<int> taggedSampleRate(const std::string& tag);
// True when the tag says the periodic noise made the curve.
bool taggedPeriodicNoise(const std::string& tag);

// Loading and writing the correction files of the program folder. Main thread.
class Corrections {
public:
    Corrections(core::Instrument& instrument, core::Dialogs& ui, core::LogSink& log);

    // Loads kind 1..7 into its correction slot (`LadeKorrektur`); false, with the neutral
    // curve in the slot, when the file is missing, damaged, holds no curve for the kind, was
    // measured at another sample rate than the interface runs at, or (the acoustic system
    // correction) was measured with the former band-pass analysis of the noise, whose slope
    // errors it holds (the last two said in the information line: calibrate again).
    // `unload`: the neutral curve, and true.
    bool LadeKorrektur(int kind, bool unload = false);

    // Writes `curve` as the kind's curve: into the kind's file, whose other curves stay (the
    // other points-per-octave items of "kal.dat"), tagged with the sample rate and whether the
    // periodic noise measured it. Curves of another sample rate or analysis in the file are
    // dropped: they no longer match.
    files::SaveResult writeCorrection(int kind, const core::TDatentyp& curve,
                                      bool periodicNoise = false);

    std::string path(int kind) const;

private:
    core::Instrument& m_instrument;
    core::Dialogs& m_ui;
    core::LogSink& m_log;
};

} // namespace z5::procedures
