#pragma once

#include "audio/InterfaceSelection.h"
#include "core/DialogTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace z5::core {
class Instrument;
struct tinidata;
} // namespace z5::core
namespace z5::audio {
class SetupDialogs;
}

namespace z5::procedures {

// The setup dialog's fields as the user sees them: texts as shown or typed, choices as item
// indices. Loading fills them from the session; saving checks every one before anything is
// stored.
struct SetupFields {
    // General
    std::string siblingFolder;     // Pfad[3]
    std::string measurementFolder; // Pfad[1]
    std::string referenceOhm;      // ZBezug, read-only
    std::string referenceMv;       // dbmVbezug, read-only
    int style = 0;                 // 0 Dark, 1 Light, 2 Gray
    bool yDefault = false;
    bool yAuto = false;
    bool xAuto = false;
    int lineWidthItem = 1;    // line width - 1
    int splReference = 8;     // dB SPL/W/m reference impedance, 1..1000 ohm
    int smoothItem = 0;       // the chart's smoothing choices
    bool smoothTwice = false; // "x2"
    bool confirmOverwrite = true;
    // Audio interface / microphone
    int page = 1;               // 0 callback host, 1 streams
    std::string latency;        // ms
    int micInputItem = 0;       // 0 Left, 1 Right
    std::string micSensitivity; // mV/Pa
    std::string micDeltaVu;     // dB
    std::string micFile;
    int micDelimiterItem = 0;
    // Carried without a visible control
    std::string impulseStart; // ms
    int mlsItem = 1;          // MLS order - 12
    bool mlsMaxRate = false;
    int shotLengthItem = 0;        // ShotLength - 1
    std::string speakerCorrection; // percent
    std::string amplifierGain;     // V/V
    int boxType = 0;
    bool boxAuto = false;
    int boxMicItem = 0; // 0 symmetric, 1 unsymmetric
};

inline constexpr int kSetupStyles = 3;
inline constexpr int kSetupLineWidths = 4;
inline constexpr int kSetupSmoothChoices = 7;

// Loads the fields from the session (the dialog's `lesen`, its first step).
SetupFields readSetupFields(const core::Instrument& instrument);

// The audio page as the user left it: the devices chosen on the page in view and the
// combination line selected.
struct AudioPageChoice {
    std::string driverName; // callback host
    int inputPair = -1;
    int outputPair = -1;
    std::string inputPairText;
    std::string outputPairText;
    int captureIndex = -1; // streams
    int renderIndex = -1;
    std::string captureName;
    std::string renderName;
    std::vector<std::string> lines; // the combination list
    int selectedLine = -1;
};

// A field the user has to correct: its control's object name and what is wrong, in a sentence
// that names it.
struct SetupFieldError {
    std::string control;
    std::string message;
};

// Checks every field a save stores. `shortestStepMs`: the shortest play/record step on the
// stream path at the chosen rate (the latency must lie below it).
std::optional<SetupFieldError> checkSetupFields(const SetupFields& fields,
                                                std::uint32_t shortestStepMs);

// What a save asks of the world around the dialog.
struct SetupSavePorts {
    core::Instrument& instrument;
    audio::SetupDialogs& dialogs;
    audio::InterfaceSelection& selection;
    // What the chosen interface accepts (probed when it was chosen).
    const audio::Taudiointerface& capabilities;
    // The rate the engine runs at now, Hz.
    int currentRate = 0;
    // The callback host's block size (frames), read after the choice; 0 on the stream path.
    std::size_t hostBufferFrames = 0;
    // The back end reopens at another rate without a restart of the program (ours do).
    bool appliesRateAtOnce = true;
};

// How a save ended.
struct SetupSaveResult {
    bool close = false;          // the dialog may close
    bool stored = false;         // the settings were stored
    bool rateChanged = false;    // the stored rate differs from the engine's
    bool quitAfterSetup = false; // the program has to restart for the new rate
    std::string wrongControl;    // the object name of the field to correct, when one is wrong
};

// The dialog's `schreiben`: checks the combination line, the page's devices and every field,
// asks about a new rate, and only then stores the lot, marking the calibration as the
// interface change requires (`calflag` 254 new interface, 255 calibration needed).
// `restartMessage`: the save closes the dialog (Save + Close), which turns 254 into 255.
SetupSaveResult saveSetup(const SetupSavePorts& ports, SetupFields& fields,
                          const AudioPageChoice& audio, bool restartMessage);

// The audio fields the dialog's handlers change while the user looks at the pages, to put
// back when the dialog closes without a successful save.
struct AudioSnapshot {
    std::uint8_t driverType = 1;
    std::string driverName;
    std::string outputName;
    int rate = 0;
    int resolution = 0;
    int inputPair = -1;
    int outputPair = -1;
    int captureIndex = 0;
    int renderIndex = 0;
    std::uint16_t latency = 0;
    std::uint8_t calflag = 0;
    std::uint32_t systemFmax = 0;
    bool operator==(const AudioSnapshot&) const = default;
};
AudioSnapshot takeAudioSnapshot(const core::tinidata& ini);
void restoreAudioSnapshot(core::tinidata& ini, const AudioSnapshot& snapshot);

} // namespace z5::procedures
