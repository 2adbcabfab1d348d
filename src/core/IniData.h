#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace z5::core {

// The persistent settings record `inidata` and its companions. The settings store loads it at
// start and saves it at exit; every other part reads and changes it in memory. Field names
// are the program's own; units are given where a field has one.

// Frequency-response settings.
struct tampla {
    float ampaoff2 = 0.0f;
    float PNOISE_lsp_uref = 1.41f;  // V at the loudspeaker of the level offset
    std::uint16_t pnoisemin = 500;  // digits, lower bound of the noise input check
    std::uint16_t pnoisemax = 2000; // digits, upper bound
    std::uint16_t PNOISE_Pegel_DIG = 0;
    std::string Uref;       // working field
    std::string MicAbstand; // working field
    float offset_basis = 29.0f;
    std::uint16_t splbezug_Z = 8;
    float siUlspkorrProzent = 1.07f;
    std::uint8_t byAutosmooth = 4; // acoustic smoothing choice of the setup (0 = first entry)
    std::uint8_t byCalAutosmooth = 2;
    bool boFastMeas = true;
    bool boDoubleSmooth = true; // smooth the acoustic response twice
    bool boMikKorrekturein = false;
    std::uint32_t dauer_ms = 2000;
};

// Chart defaults.
struct tsetupdata {
    bool xy_y_std = false; // apply the mode's standard y range at run start
    bool xy_y_auto = true; // scale y automatically after each pass
    bool xy_x_auto = true; // x range follows the frequency inputs
    std::uint8_t xylinienbreite = 2;
    float xy_y_min = 0.0f;
    float xy_y_max = 0.0f;
    float xy_x_min = 0.0f;
    float xy_x_max = 0.0f;
    bool xy_x_logmode = true;
    int xy_xAchseLogDekaden = 3;
};

// The selected audio interface.
struct tAudioInterfaceSetting {
    std::uint8_t byDriver_type = 1;    // 0 callback host ("ASIO"), other: exclusive ("WDM")
    std::string stDriver_Name_In_ASIO; // recording driver name
    std::string stDriver_Name_Out;
    int iSamplerate = 0; // Hz
    int iResolution = 0; // bits
    bool boMixerEnable = true;
    int iASIOInId = -1;
    int iASIOutId = -1;
    int iASIOFrameSize = 0;
};

// Calibrated level window of one signal mode (digits).
struct TSignal {
    std::int16_t MIN = 18500;
    std::int16_t MAX = 20500;
    std::uint16_t wavvalue = 2000;
    std::uint16_t wavStart = 1280;
    std::uint16_t ueff = 0;
};
// Signal modes 1..6 (index 0 unused).
using TSignal_Mode = std::array<TSignal, 7>;

// Chart y range per mode 1..11 (index 0 unused).
struct tminmaxmode {
    std::array<float, 12> min{};
    std::array<float, 12> max{};
};

struct tinidata {
    std::string username;
    float siMicEmV = 10.0f; // microphone sensitivity, mV/Pa
    float siMicVu = 24.0f;  // dB
    std::int16_t wavemin = 18000;
    std::int16_t wavemax = 22000;
    std::uint16_t wavestart = 1792;
    std::uint16_t wavepegel = 0;
    std::uint16_t wavemixer = 0;
    tampla Ampla;
    float mv_digit = 1.0f;      // input voltage per digit, mV
    float OUT_mv_Digit = 1.0f;  // output voltage per digit, mV
    float dbmVbezug = 1000.0f;  // mV for 0 dBV display
    float ZBezug = 600.0f;      // Ohm
    std::uint16_t Rv = 470;     // series resistor, Ohm
    std::uint8_t modeindex = 1; // the mode the next program start selects
    TSignal_Mode KALDATA{};
    float thdfaktor = 1.0f;
    bool fftMitTHD = true;
    std::uint8_t fftfensterindex = 1;
    int druckerindex = -1;
    tminmaxmode minmaxmode;
    int xy_top = 30, xy_width = 600, xy_height = 400, xy_left = 30;
    int xy_smoothing = 0; // the chart window's smoothing choice, item index
    int xyz_top = 100, xyz_width = 300, xyz_height = 200, xyz_left = 150;
    int main_top = 130, main_left = 150;
    std::uint8_t calflag = 255; // 0: calibrated; non-zero: the system needs calibration
    tsetupdata setupdata;
    bool disablelog = true;
    bool check_intervall_visible = false;
    bool check_intervall_on = false;
    float spla_off_korrektur = -22.0f; // dB
    float spla_on_korrektur = -22.0f;  // dB
    std::uint16_t impulsmin = 2000;
    float y2max = 100.0f;
    float y2min = 0.0f;
    std::uint16_t language = 0; // translation module: 1033 English, other German
    std::uint16_t splxt_time = 900;
    bool bokorax3MikSymIn = true;
    bool phie_sb2 = true;
    std::uint8_t xy_intervall_width = 3;
    std::uint32_t xy_intervall_color = 0xFF00FF; // 0x00BBGGRR
    std::uint8_t phia_absolut = 0;
    int phia_smooth = 0;
    std::uint16_t ShotLength = 1;
    std::int16_t rt60_fenster_db = 2;
    float vu_power_ampl = 31.62f;
    float Rtest = 10.0f; // Ohm
    float siROffsetMitel = 0.4f;
    std::string stMikKorrekturDatei;
    bool bshotinvers = false;
    float siImpulsfftStart = 0.333f; // ms
    float siImpulsfftStop = 2.0f;    // ms
    std::uint16_t dbDynamik = 10;
    std::uint16_t wRt60pulslength = 1;
    std::uint16_t wNoiseTPFrequenz = 0;
    std::array<std::uint8_t, 7> thd_xykanal_kx{0, 1, 2, 3, 1, 1, 1}; // [1..6]; 1 = off
    bool bothdHq = false;
    std::uint8_t bPhaseNCount = 2;
    int iROffset10Hz = 0; // mOhm
    std::uint8_t MLS_Ordnung = 13;
    bool MLS_Auto_fmin = true;
    bool MLS_GetIP = true;
    bool MLS_Samplefmax = false;
    std::uint8_t MLS_NahFeldms = 20;
    std::uint16_t wSchall = 343; // speed of sound, m/s
    char chLspCADExportTrennChar = ' ';
    std::uint16_t bBurstDelay = 40;
    bool boMikKorrImportErforderlich = true;
    int iZ_Pegel_Div = 1;
    std::uint16_t w_SymmetrieSchwelle = 300;
    bool boAkustikKanalLinks = true; // microphone on input left/1
    std::string vardohintergrundlogo = "mensoDES.jpg";
    int iNoiseFadeInOut = 2500;
    bool MessagesConfirmXYOverwriting = true;
    int SoundkartenidRec = 0; // working fields: endpoint indices of the run
    int SoundkartenidPlay = 0;
    std::uint32_t dwSystemfmax = 20000; // highest frequency the sound card path serves, Hz
    std::uint16_t LatenzDefault = 50;   // ms
    tAudioInterfaceSetting ActiveAudioInterface;
    bool AMPLE_2chMode = false; // two-channel electric response
    int AMPLE_MinValue = 2500;
    int iUIDesign = 1;
    bool boXYFarbeInvertieren = true;
    bool boAutoIncChannel = false;
    bool boFFTViewPeak = false;
    int iMainScreenWidth = 460;
    int iMainScreenHeigth = 475;
    std::string stRemoteAccessIP;
    int iRemoteAccessActiv = 1; // 0 off, 1 this computer only, 2 network
    // Remote FILESAVE / FILEOPEN outside the measurement folder too (off: refused).
    bool boRemoteFileAnywhere = false;
    // Clients served at level 2: addresses or address/prefix, apart by ";" or ","; empty: the
    // chosen address's subnet.
    std::string stRemoteAllowedPeers;
};

// Measurement-box settings.
struct TVARDOBOX {
    std::uint8_t BoxType = 4;
    std::uint8_t Auto = 1;
    bool AutoOn = false;
    std::uint16_t Port = 0;
    std::string koraxsn;
};

// A frequency window of the keys F1..F6, Hz; an upper value below 3 means none.
struct FrequencyWindow {
    int lower = 0;
    int upper = 0;
};

} // namespace z5::core
