#pragma once

#include "audio/device/bench/BenchSetup.h"
#include "core/CurveStore.h"
#include "core/IniData.h"
#include "core/MeasurementRecords.h"
#include "core/MessageTexts.h"
#include "core/Modes.h"
#include "core/PanelState.h"
#include "core/ThsData.h"

#include <array>
#include <cstdint>
#include <string>

namespace z5::core {

// `ddeback`: state of the remote control.
struct RemoteFlag {
    bool online = false; // a remote command is being handled: no confirmation questions
};

struct tsystemdata {
    int sys_ffta = 0; // sample rate of the last series, Hz
};

// One measuring session: the curve and correction stores and the run state that every part
// shares. The program owns one; tests build a fresh one each. Main thread only.
class Instrument {
public:
    CorrectionStore korrekturdata; // allocated before messdata
    CurveStore messdata;
    terror fehler;
    tMessmode mode;
    std::uint8_t Messdata_ModeIndex = 1; // data slot of the current mode
    ModeLimits modeLimits;
    tinidata inidata;
    TVARDOBOX vardobox;
    PanelState panel;
    std::array<FrequencyWindow, 7> fx{}; // keys F1..F6 (index 0 unused)
    // Axis captions per data slot 1..6 (index 0 unused).
    std::array<std::string, 7> yCaptions{"",     "A(SPL)/dB", "Z/Ohm",      "Phi/°",
                                         "kx/%", "Level/%",   "Level/Digit"};
    std::array<std::string, 7> xCaptions{"", "f/Hz", "f/Hz", "f/Hz", "f/Hz", "ms", "ms"};
    // Chart channel colours 1..6, 0x00BBGGRR (index 0 unused).
    std::array<std::uint32_t, 7> channelColours{0,        0x0000FF, 0xFF0000, 0x008000,
                                                0x800000, 0x800080, 0x808000};
    // Folders: [0] program folder, [1] measurement folder, [2] executable folder, [3] sibling
    // program folder, [4] copy of [0].
    std::array<std::string, 5> Pfad{};
    RemoteFlag ddeback;
    tsystemdata systemdata;
    THSTyp thsdata; // the last Thiele-Small evaluation
    // The virtual bench's converter, adapter and device under test.
    audio::bench::BenchSetup benchSetup;
    TextTable texts;

    bool messenbusy = false;       // a run is in progress (or a modal dialog is shown)
    bool MessAbruch = false;       // the user asked to abort (ESC)
    bool chartStopRequest = false; // the chart's stop button (`xy.MessAbruch`): ends a sweep
    bool aenderungsflag = false;   // the store holds measurements not yet saved
    std::string dateiname;         // current measurement file
    std::string dateiinfo;         // its info text

    // The curve the next measurement writes: messdata[lspindex, Messdata_ModeIndex].
    PDatentyp currentCurve() const { return messdata(mode.lspindex, Messdata_ModeIndex); }
    // The mode `mode.Index` names, 0 when it names none.
    int currentMode() const { return modeFromIndexText(mode.Index); }
};

} // namespace z5::core
