#pragma once

#include <cstdint>
#include <string>

namespace z5::core {

// The persistent settings record `inidata` and its companions. The settings store loads it at
// start and saves it at exit; every other part reads and changes it in memory. The fields
// here are those the measurement core reads; the settings store completes the record.

struct tampla {
    std::uint8_t byAutosmooth = 0; // acoustic smoothing choice of the setup (0 = first entry)
    bool boDoubleSmooth = true;    // smooth the acoustic response twice
};

struct tsetupdata {
    bool xy_y_std = false; // apply the mode's standard y range at run start
    bool xy_y_auto = true; // scale y automatically after each pass
    bool xy_x_auto = true; // x range follows the frequency inputs
};

// The selected audio interface.
struct tAudioInterfaceSetting {
    std::uint8_t byDriver_type = 1;    // 0 callback host ("ASIO"), other: exclusive ("WDM")
    std::string stDriver_Name_In_ASIO; // recording driver name
    std::string stDriver_Name_Out;
    int iSamplerate = 48000; // Hz
    int iResolution = 16;    // bits
    bool boMixerEnable = false;
    int iASIOInId = 0;
    int iASIOutId = 0;
    int iASIOFrameSize = 0;
};

struct tinidata {
    tampla Ampla;
    tsetupdata setupdata;
    std::uint8_t calflag = 255; // 0: calibrated; non-zero: the system needs calibration
    bool MessagesConfirmXYOverwriting = true;
    bool boAutoIncChannel = false;
    bool boFFTViewPeak = false;
    bool boAkustikKanalLinks = true; // microphone on input left/1
    bool AMPLE_2chMode = false;      // two-channel electric response
    int SoundkartenidRec = 0;        // working fields: endpoint indices of the run
    int SoundkartenidPlay = 0;
    std::uint8_t modeindex = 1;         // the mode the next program start selects
    std::uint32_t dwSystemfmax = 20000; // highest frequency the sound card path serves, Hz
    float OUT_mv_Digit = 0.0f;          // output voltage per digit, mV
    tAudioInterfaceSetting ActiveAudioInterface;
    int iRemoteAccessActiv = 0; // 0 off, 1 this computer only, 2 network
};

// Measurement-box settings.
struct TVARDOBOX {
    std::uint8_t BoxType = 4;
    std::uint8_t Auto = 1;
    bool AutoOn = false;
};

} // namespace z5::core
