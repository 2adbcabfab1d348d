#include "core/Instrument.h"
#include "core/Modes.h"
#include "settings/SettingBuilders.h"
#include "settings/SettingSections.h"

#include <cstdint>
#include <string>

namespace z5::settings::entries {

namespace {

// Digits: the electric response's reference level before a calibration has measured one.
constexpr int kUncalibratedElectricLevel = 20000;

} // namespace

void addSystem(std::vector<SettingEntry>& t) {
    const char* S = "System";
    t.push_back(text(S, "user", "", Z5_FIELD(inidata.username)));
    t.push_back(integer(S, "style", 1, Z5_FIELD(inidata.iUIDesign)));
    // m/s in air from -120 to +230 degrees Celsius.
    t.push_back(integer(S, "v Air", 343, Z5_FIELD(inidata.wSchall)).range(200, 500));
    t.push_back(text(
        S, "skin", "mensoDES.jpg",
        [](Instrument& in, const SettingValue& v) {
            const std::string skin = asString(v);
            in.inidata.vardohintergrundlogo = skin.empty() ? "mensoDES.jpg" : skin;
        },
        Z5_SAVE(inidata.vardohintergrundlogo)));
    t.push_back(text(S, "RE1", "", Z5_FIELD(inidata.stRemoteAccessIP)));
    // Remote access: 0 off, 1 this computer only, 2 the network.
    t.push_back(integer(S, "RE2", 1, Z5_FIELD(inidata.iRemoteAccessActiv)).choices({0, 1, 2}));
    // Remote file commands are kept inside the measurement folder unless this is on.
    t.push_back(boolean(S, "Remote File Anywhere", false, Z5_FIELD(inidata.boRemoteFileAnywhere)));
    // Empty: at level 2 the chosen address's subnet is served.
    t.push_back(text(S, "Remote Allowed Peers", "", Z5_FIELD(inidata.stRemoteAllowedPeers)));
    t.push_back(boolean(S, "AutoIncChannel", false, Z5_FIELD(inidata.boAutoIncChannel)));
    t.push_back(boolean(S, "Messages Confirm Overwriting", true,
                        Z5_FIELD(inidata.MessagesConfirmXYOverwriting)));
    t.push_back(boolean(S, "MicCor Message", true, Z5_FIELD(inidata.boMikKorrImportErforderlich)));
    t.push_back(text(S, "Audio Driver In ASIO", "",
                     Z5_FIELD(inidata.ActiveAudioInterface.stDriver_Name_In_ASIO)));
    t.push_back(
        text(S, "Audio Driver Out", "", Z5_FIELD(inidata.ActiveAudioInterface.stDriver_Name_Out)));
    // Bits and Hz of the interface; 0 until one was chosen.
    t.push_back(
        integer(S, "Audio Driver Res", 0, Z5_FIELD(inidata.ActiveAudioInterface.iResolution))
            .choices({0, 16, 24}));
    t.push_back(
        integer(S, "Audio Driver Samplerate", 0, Z5_FIELD(inidata.ActiveAudioInterface.iSamplerate))
            .range(0, kHighestHz));
    // 0 the callback host, 1 the exclusive streams.
    t.push_back(
        integer(S, "Audio Driver type", 1, Z5_FIELD(inidata.ActiveAudioInterface.byDriver_type))
            .choices({0, 1}));
    t.push_back(boolean(S, "Audio Driver WDM Mixer", true,
                        Z5_FIELD(inidata.ActiveAudioInterface.boMixerEnable)));
    // Channel pairs of the callback host, -1 for none; how many there are is the host's.
    t.push_back(
        integer(S, "Audio Driver ASIO Rec", -1, Z5_FIELD(inidata.ActiveAudioInterface.iASIOInId))
            .range(-1, kNoUpperLimit));
    t.push_back(
        integer(S, "Audio Driver ASIO Play", -1, Z5_FIELD(inidata.ActiveAudioInterface.iASIOutId))
            .range(-1, kNoUpperLimit));
    t.push_back(integer(S, "Audio Driver ASIO FrameSize", 0,
                        Z5_FIELD(inidata.ActiveAudioInterface.iASIOFrameSize)));
    t.push_back(integer(S, "SK fmax", 20000, Z5_FIELD(inidata.dwSystemfmax)).range(1, kHighestHz));
    // ms; a measured latency is below 350 ms.
    t.push_back(integer(S, "Latenz", 50, Z5_FIELD(inidata.LatenzDefault)).range(0, 10000));
    // The calibration's level window and levels, digits (WAVE_PEGEL 0: uncalibrated).
    t.push_back(
        integer(S, "WAVE_MIN", 18000, Z5_FIELD(inidata.wavemin)).range(0, kFullScaleDigits));
    t.push_back(
        integer(S, "WAVE_MAX", 22000, Z5_FIELD(inidata.wavemax)).range(0, kFullScaleDigits));
    t.push_back(
        integer(S, "WAVE_START", 1792, Z5_FIELD(inidata.wavestart)).range(0, kFullScaleDigits));
    t.push_back(
        integer(S, "WAVE_PEGEL", 0, Z5_FIELD(inidata.wavepegel)).range(0, kFullScaleDigits));
    t.push_back(integer(S, "WAVE_MIXER", 0, Z5_FIELD(inidata.wavemixer)));
    // The noise input check's window, digits RMS.
    t.push_back(integer(S, "PNOISE_MIN2", 500, Z5_FIELD(inidata.Ampla.pnoisemin))
                    .range(0, kFullScaleDigits));
    t.push_back(integer(S, "PNOISE_MAX2", 2000, Z5_FIELD(inidata.Ampla.pnoisemax))
                    .range(0, kFullScaleDigits));
    // The noise analysis' upper frequency, Hz (0: none), as far as the field holds.
    t.push_back(integer(S, "PNOISE ftp", 0, Z5_FIELD(inidata.wNoiseTPFrequenz)).range(0, 65535));
    // The measurement box: none, KORAX L, -, KORAX 3, KORAX M.
    t.push_back(integer(S, "KORAX", 4, Z5_FIELD(vardobox.BoxType)).range(0, 4));
    t.push_back(integer(S, "KORAX Port", 0, Z5_FIELD(vardobox.Port)));
    // The serial box's port on or off.
    t.push_back(integer(S, "KORAX Port Active", 1, Z5_FIELD(vardobox.Auto)).choices({0, 1}));
    t.push_back(integer(S, "main width", 460, Z5_FIELD(inidata.iMainScreenWidth)));
    t.push_back(integer(S, "main heigth", 475, Z5_FIELD(inidata.iMainScreenHeigth)));
    t.push_back(integer(S, "main top", 130, Z5_FIELD(inidata.main_top)));
    t.push_back(integer(S, "main left", 150, Z5_FIELD(inidata.main_left)));
    t.push_back(integer(S, "Printer", -1, Z5_FIELD(inidata.druckerindex)).keepOnFailure());
    // The adapter's series resistor, Ohm.
    t.push_back(integer(S, "Rv", 470, Z5_FIELD(inidata.Rv)).guarded(470).range(1, 65535));
    t.push_back(integer(S, "ROffset 10Hz", 0, Z5_FIELD(inidata.iROffset10Hz)).guarded(0));
    // The calibration's test resistor, Ohm.
    t.push_back(decimal(S, "Rtest", "10", 8, 2, Z5_FIELD(inidata.Rtest))
                    .guarded(10.0)
                    .range(kAboveZero, kLargestQuantity));
    // One byte: 0 calibrated, anything else asks for a calibration.
    t.push_back(integer(S, "Cal Flag", 255, Z5_FIELD(inidata.calflag)).range(0, 255));
    t.push_back(boolean(S, "Disable Log File", true, Z5_FIELD(inidata.disablelog)));
    // The power amplifier's gain, V/V.
    t.push_back(floating(S, "Vu Power Ampl", 31.62, Z5_FIELD(inidata.vu_power_ampl))
                    .range(kAboveZero, kLargestQuantity));
    t.push_back(
        boolean(S, "Check Intervall Visible", false, Z5_FIELD(inidata.check_intervall_visible)));
    t.push_back(boolean(S, "Check Intervall ON", false, Z5_FIELD(inidata.check_intervall_on)));
    t.push_back(text(S, "tessaro.z5D path", "", Z5_FIELD(Pfad[3])));
    t.push_back(text(S, "dir measure", "", Z5_FIELD(Pfad[1])));
    // mV per digit of the inputs and outputs, as the calibration measures them.
    t.push_back(decimal(S, "mV_Digit", "1", 10, 6, Z5_FIELD(inidata.mv_digit))
                    .guarded(1.0)
                    .range(kAboveZero, kLargestQuantity));
    t.push_back(decimal(S, "mV_Digit out", "1", 10, 6, Z5_FIELD(inidata.OUT_mv_Digit))
                    .guarded(1.0)
                    .range(kAboveZero, kLargestQuantity));
    t.push_back(floating(S, "OFF2", 0.0, Z5_FIELD(inidata.Ampla.ampaoff2)).neverWritten());
    t.push_back(integer(S, "Shot Length", 1, Z5_FIELD(inidata.ShotLength)).range(1, 65535));
    t.push_back(boolean(S, "Shot inverse", false, Z5_FIELD(inidata.bshotinvers)));
    // The electric units' references: mV of 0 dBV, Ohm of the power units.
    t.push_back(decimal(S, "dBV", "1000", 8, 4, Z5_FIELD(inidata.dbmVbezug))
                    .guarded(1000.0)
                    .range(kAboveZero, kLargestQuantity));
    t.push_back(decimal(S, "W(Z)", "600", 8, 4, Z5_FIELD(inidata.ZBezug))
                    .guarded(600.0)
                    .range(kAboveZero, kLargestQuantity));
    // An ASCII character.
    t.push_back(integer(S, "Export LspCAD Delemiter", 32, Z5_FIELD(inidata.chLspCADExportTrennChar))
                    .guarded(32)
                    .range(1, 127));
}

void addXy(std::vector<SettingEntry>& t) {
    const char* S = "xy";
    t.push_back(
        integer(S, "decades", 3, Z5_FIELD(inidata.setupdata.xy_xAchseLogDekaden)).range(1, 4));
    // Pen widths, pixels (0 draws as 1).
    t.push_back(
        integer(S, "line width", 2, Z5_FIELD(inidata.setupdata.xylinienbreite)).range(0, 255));
    t.push_back(boolean(S, "y std", false, Z5_FIELD(inidata.setupdata.xy_y_std)));
    t.push_back(boolean(S, "y auto", true, Z5_FIELD(inidata.setupdata.xy_y_auto)));
    t.push_back(boolean(S, "x auto", true, Z5_FIELD(inidata.setupdata.xy_x_auto)));
    // Stored as integers, rounded to the nearest (ties to even).
    t.push_back(integer(S, "xy y2 min", 0, Z5_LOAD(inidata.y2min), [](const Instrument& in) {
        return SettingValue(asInt(SettingValue(static_cast<double>(in.inidata.y2min))));
    }));
    t.push_back(integer(S, "xy y2 max", 100, Z5_LOAD(inidata.y2max), [](const Instrument& in) {
        return SettingValue(asInt(SettingValue(static_cast<double>(in.inidata.y2max))));
    }));
    t.push_back(integer(S, "xy left", 30, Z5_FIELD(inidata.xy_left)));
    t.push_back(integer(S, "xy top", 30, Z5_FIELD(inidata.xy_top)));
    t.push_back(integer(S, "xy width", 600, Z5_FIELD(inidata.xy_width)));
    t.push_back(integer(S, "xy height", 400, Z5_FIELD(inidata.xy_height)));
    // An item of the chart window's smoothing choice.
    t.push_back(
        integer(S, "Smooth", 0, Z5_FIELD(inidata.xy_smoothing)).range(0, kLastSmoothingItem));
    // 0x00BBGGRR.
    t.push_back(
        integer(S, "int color", 0xFF00FF, Z5_FIELD(inidata.xy_intervall_color)).range(0, 0xFFFFFF));
    t.push_back(integer(S, "int width", 3, Z5_FIELD(inidata.xy_intervall_width)).range(0, 255));
    t.push_back(integer(
        S, "Col Invert", 1,
        [](Instrument& in, const SettingValue& v) {
            in.inidata.boXYFarbeInvertieren = asInt(v) > 0;
        },
        [](const Instrument& in) {
            return SettingValue(in.inidata.boXYFarbeInvertieren ? 1 : 0);
        }));
    t.push_back(integer(S, "xyz left", 150, Z5_FIELD(inidata.xyz_left)));
    t.push_back(integer(S, "xyz top", 100, Z5_FIELD(inidata.xyz_top)));
    t.push_back(integer(S, "xyz width", 300, Z5_FIELD(inidata.xyz_width)));
    t.push_back(integer(S, "xyz height", 200, Z5_FIELD(inidata.xyz_height)));
}

void addMic(std::vector<SettingEntry>& t) {
    const char* S = "Mic";
    // The microphone's sensitivity, mV/Pa, and its preamplifier's gain, dB (taken unsigned).
    t.push_back(decimal(S, "Mic E", "10", 10, 6, Z5_FIELD(inidata.siMicEmV))
                    .guarded(10.0)
                    .range(kAboveZero, kLargestQuantity));
    t.push_back(decimal(S, "Mic Vu", "24", 10, 6, Z5_FIELD(inidata.siMicVu))
                    .guarded(24.0)
                    .range(-kDecibelLimit, kDecibelLimit));
    t.push_back(text(S, "Mic Import File", "", Z5_FIELD(inidata.stMikKorrekturDatei)));
    t.push_back(boolean(S, "Mic Sym In", true, Z5_FIELD(inidata.bokorax3MikSymIn)));
    t.push_back(boolean(S, "Meas via left channel", true, Z5_FIELD(inidata.boAkustikKanalLinks)));
}

void addForm(std::vector<SettingEntry>& t) {
    const char* S = "Form";
    t.push_back(text(S, "fmin", "20", Z5_FIELD(panel.fmin)));
    t.push_back(text(S, "fmax", "20000", Z5_FIELD(panel.fmax)));
    t.push_back(boolean(S, "AUTO", false, Z5_FIELD(panel.autoRepeat)));
    // The mode of the last run; a start in the RLC mode, which has no frequency range, begins
    // in mode 1.
    t.push_back(integer(
                    S, "Mode_Index", 1,
                    [](Instrument& in, const SettingValue& v) {
                        const int mode = asInt(v);
                        in.inidata.modeindex =
                            static_cast<std::uint8_t>(mode > core::kModesWithRange ? 1 : mode);
                    },
                    Z5_SAVE(inidata.modeindex))
                    .guarded(1)
                    .range(1, core::kModeCount));
    // The frequency windows of the keys F1..F6, Hz; 0 for none.
    for (int n = 1; n <= 6; ++n) {
        const std::string key = "F" + std::to_string(n);
        t.push_back(integer(
                        S, key + "MIN", 0,
                        [n](Instrument& in, const SettingValue& v) { in.fx[n].lower = asInt(v); },
                        [n](const Instrument& in) { return SettingValue(in.fx[n].lower); })
                        .range(0, kHighestHz));
        t.push_back(integer(
                        S, key + "MAX", 0,
                        [n](Instrument& in, const SettingValue& v) { in.fx[n].upper = asInt(v); },
                        [n](const Instrument& in) { return SettingValue(in.fx[n].upper); })
                        .range(0, kHighestHz));
    }
}

void addFrequencyRanges(std::vector<SettingEntry>& t) {
    const char* S = "f Range";
    for (int n = 1; n <= core::kModesWithRange; ++n) {
        // Stored values at or below these keep the built-in limits.
        t.push_back(integer(
            S, "fmin" + std::to_string(n), 0,
            [n](Instrument& in, const SettingValue& v) {
                if (asInt(v) > 9) {
                    in.modeLimits.setModeFmin(n, asInt(v));
                }
            },
            [n](const Instrument& in) { return SettingValue(in.modeLimits.ModeFmin(n)); }));
        t.push_back(integer(
            S, "fmax" + std::to_string(n), 0,
            [n](Instrument& in, const SettingValue& v) {
                if (asInt(v) > 99) {
                    in.modeLimits.setModeFmax(n, asInt(v));
                }
            },
            [n](const Instrument& in) { return SettingValue(in.modeLimits.ModeFmax(n)); }));
    }
}

void addSignalModes(std::vector<SettingEntry>& t) {
    for (int n = 1; n <= 6; ++n) {
        const std::string S = "MODE" + std::to_string(n);
        const std::string N = std::to_string(n);
        const auto caption = [n](bool y) {
            return [n, y](Instrument& in, const SettingValue& v) {
                if (!asString(v).empty()) {
                    (y ? in.yCaptions : in.xCaptions)[n] = asString(v);
                }
            };
        };
        t.push_back(text(S, "y" + N, "", caption(true),
                         [n](const Instrument& in) { return SettingValue(in.yCaptions[n]); }));
        t.push_back(text(S, "x" + N, "", caption(false),
                         [n](const Instrument& in) { return SettingValue(in.xCaptions[n]); }));
        // Levels and their window, digits.
        const auto field = [&](const std::string& name, int def, auto member) {
            t.push_back(integer(
                            S, name + N, def,
                            [n, member](Instrument& in, const SettingValue& v) {
                                assignValue(in.inidata.KALDATA[n].*member, v);
                            },
                            [n, member](const Instrument& in) {
                                return valueOf(in.inidata.KALDATA[n].*member);
                            })
                            .range(0, kFullScaleDigits));
        };
        // Signal mode 1 is the electric response's level, which its "Output level" slider
        // (-40 dB at first) scales: uncalibrated, it starts at the level a calibration gives
        // (inputs near 20000 digits), so the first run plays 200 digits instead of 20, which
        // the analysis cannot resolve. Mode 4 is loaded as a copy of mode 1; the others
        // measure from their 2000 digits.
        const bool electric = n == 1 || n == 4;
        field("WAVELEVEL", electric ? kUncalibratedElectricLevel : 2000, &core::TSignal::wavvalue);
        field("CALMIN", 18500, &core::TSignal::MIN);
        field("CALMAX", 20500, &core::TSignal::MAX);
        field("WAVSTART", 1280, &core::TSignal::wavStart);
        field("UEFFL", 0, &core::TSignal::ueff);
    }
}

} // namespace z5::settings::entries
