#include "settings/SettingsTable.h"

#include "audio/device/bench/VirtualBench.h"
#include "core/Instrument.h"
#include "settings/NumberText.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace z5::settings {

using core::Instrument;

int asInt(const SettingValue& value) {
    return std::visit(
        [](const auto& v) -> int {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return 0;
            } else if constexpr (std::is_same_v<T, double>) {
                return static_cast<int>(std::nearbyint(v)); // ties to even
            } else {
                return static_cast<int>(v);
            }
        },
        value);
}

bool asBool(const SettingValue& value) {
    return asInt(value) != 0;
}

double asDouble(const SettingValue& value) {
    return std::visit(
        [](const auto& v) -> double {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return 0.0;
            } else {
                return static_cast<double>(v);
            }
        },
        value);
}

std::string asString(const SettingValue& value) {
    const auto* text = std::get_if<std::string>(&value);
    return text != nullptr ? *text : std::string();
}

SettingEntry SettingEntry::guarded(SettingValue fallbackValue) && {
    guard = Guard::Fallback;
    fallback = std::move(fallbackValue);
    return std::move(*this);
}

SettingEntry SettingEntry::keepOnFailure() && {
    guard = Guard::Keep;
    return std::move(*this);
}

SettingEntry SettingEntry::inBlock(int id) && {
    block = id;
    return std::move(*this);
}

SettingEntry SettingEntry::neverWritten() && {
    readOnly = true;
    return std::move(*this);
}

namespace {

using Loader = std::function<void(Instrument&, const SettingValue&)>;
using Saver = std::function<SettingValue(const Instrument&)>;

template <typename T> void assignValue(T& field, const SettingValue& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        field = asString(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        field = asBool(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        field = static_cast<T>(asDouble(value));
    } else {
        field = static_cast<T>(asInt(value)); // narrower fields keep the low bits
    }
}

template <typename T> SettingValue valueOf(const T& field) {
    if constexpr (std::is_same_v<T, std::string>) {
        return field;
    } else if constexpr (std::is_same_v<T, bool>) {
        return field;
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<double>(field);
    } else {
        return static_cast<int>(field);
    }
}

// Load and save lambdas of a field of the session.
#define Z5_LOAD(expr) [](Instrument& in, const SettingValue& v) { assignValue(in.expr, v); }
#define Z5_SAVE(expr) [](const Instrument& in) { return valueOf(in.expr); }
#define Z5_FIELD(expr) Z5_LOAD(expr), Z5_SAVE(expr)

SettingEntry make(const std::string& section, const std::string& name, SettingKind kind,
                  SettingValue def, Loader load, Saver save) {
    SettingEntry entry;
    entry.section = section;
    entry.name = name;
    entry.kind = kind;
    entry.def = std::move(def);
    entry.load = std::move(load);
    entry.save = std::move(save);
    return entry;
}

SettingEntry integer(const std::string& s, const std::string& n, int def, Loader l, Saver w) {
    return make(s, n, SettingKind::Integer, def, std::move(l), std::move(w));
}
SettingEntry boolean(const std::string& s, const std::string& n, bool def, Loader l, Saver w) {
    return make(s, n, SettingKind::Boolean, def, std::move(l), std::move(w));
}
SettingEntry floating(const std::string& s, const std::string& n, double def, Loader l, Saver w) {
    return make(s, n, SettingKind::Float, def, std::move(l), std::move(w));
}
SettingEntry text(const std::string& s, const std::string& n, const char* def, Loader l, Saver w) {
    return make(s, n, SettingKind::String, std::string(def), std::move(l), std::move(w));
}
SettingEntry decimal(const std::string& s, const std::string& n, const char* def, int precision,
                     int decimals, Loader l, Saver w) {
    SettingEntry entry =
        make(s, n, SettingKind::Decimal, std::string(def), std::move(l), std::move(w));
    entry.precision = precision;
    entry.decimals = decimals;
    return entry;
}
SettingEntry decimalText(const std::string& s, const std::string& n, const char* def, int decimals,
                         Loader l, Saver w) {
    SettingEntry entry =
        make(s, n, SettingKind::DecimalText, std::string(def), std::move(l), std::move(w));
    entry.decimals = decimals;
    return entry;
}

void addSystem(std::vector<SettingEntry>& t) {
    const char* S = "System";
    t.push_back(text(S, "user", "", Z5_FIELD(inidata.username)));
    t.push_back(integer(S, "style", 1, Z5_FIELD(inidata.iUIDesign)));
    t.push_back(integer(S, "v Air", 343, Z5_FIELD(inidata.wSchall)));
    t.push_back(text(
        S, "skin", "mensoDES.jpg",
        [](Instrument& in, const SettingValue& v) {
            const std::string skin = asString(v);
            in.inidata.vardohintergrundlogo = skin.empty() ? "mensoDES.jpg" : skin;
        },
        Z5_SAVE(inidata.vardohintergrundlogo)));
    t.push_back(text(S, "RE1", "", Z5_FIELD(inidata.stRemoteAccessIP)));
    t.push_back(integer(S, "RE2", 1, Z5_FIELD(inidata.iRemoteAccessActiv)));
    t.push_back(boolean(S, "AutoIncChannel", false, Z5_FIELD(inidata.boAutoIncChannel)));
    t.push_back(boolean(S, "Messages Confirm Overwriting", true,
                        Z5_FIELD(inidata.MessagesConfirmXYOverwriting)));
    t.push_back(boolean(S, "MicCor Message", true, Z5_FIELD(inidata.boMikKorrImportErforderlich)));
    t.push_back(text(S, "Audio Driver In ASIO", "",
                     Z5_FIELD(inidata.ActiveAudioInterface.stDriver_Name_In_ASIO)));
    t.push_back(
        text(S, "Audio Driver Out", "", Z5_FIELD(inidata.ActiveAudioInterface.stDriver_Name_Out)));
    t.push_back(
        integer(S, "Audio Driver Res", 0, Z5_FIELD(inidata.ActiveAudioInterface.iResolution)));
    t.push_back(integer(S, "Audio Driver Samplerate", 0,
                        Z5_FIELD(inidata.ActiveAudioInterface.iSamplerate)));
    t.push_back(
        integer(S, "Audio Driver type", 1, Z5_FIELD(inidata.ActiveAudioInterface.byDriver_type)));
    t.push_back(boolean(S, "Audio Driver WDM Mixer", true,
                        Z5_FIELD(inidata.ActiveAudioInterface.boMixerEnable)));
    t.push_back(
        integer(S, "Audio Driver ASIO Rec", -1, Z5_FIELD(inidata.ActiveAudioInterface.iASIOInId)));
    t.push_back(
        integer(S, "Audio Driver ASIO Play", -1, Z5_FIELD(inidata.ActiveAudioInterface.iASIOutId)));
    t.push_back(integer(S, "Audio Driver ASIO FrameSize", 0,
                        Z5_FIELD(inidata.ActiveAudioInterface.iASIOFrameSize)));
    t.push_back(integer(S, "SK fmax", 20000, Z5_FIELD(inidata.dwSystemfmax)));
    t.push_back(integer(S, "Latenz", 50, Z5_FIELD(inidata.LatenzDefault)));
    t.push_back(integer(S, "WAVE_MIN", 18000, Z5_FIELD(inidata.wavemin)));
    t.push_back(integer(S, "WAVE_MAX", 22000, Z5_FIELD(inidata.wavemax)));
    t.push_back(integer(S, "WAVE_START", 1792, Z5_FIELD(inidata.wavestart)));
    t.push_back(integer(S, "WAVE_PEGEL", 0, Z5_FIELD(inidata.wavepegel)));
    t.push_back(integer(S, "WAVE_MIXER", 0, Z5_FIELD(inidata.wavemixer)));
    t.push_back(integer(S, "PNOISE_MIN2", 500, Z5_FIELD(inidata.Ampla.pnoisemin)));
    t.push_back(integer(S, "PNOISE_MAX2", 2000, Z5_FIELD(inidata.Ampla.pnoisemax)));
    t.push_back(integer(S, "PNOISE ftp", 0, Z5_FIELD(inidata.wNoiseTPFrequenz)));
    t.push_back(integer(S, "KORAX", 4, Z5_FIELD(vardobox.BoxType)));
    t.push_back(integer(S, "KORAX Port", 0, Z5_FIELD(vardobox.Port)));
    t.push_back(integer(S, "KORAX Port Active", 1, Z5_FIELD(vardobox.Auto)));
    t.push_back(integer(S, "main width", 460, Z5_FIELD(inidata.iMainScreenWidth)));
    t.push_back(integer(S, "main heigth", 475, Z5_FIELD(inidata.iMainScreenHeigth)));
    t.push_back(integer(S, "main top", 130, Z5_FIELD(inidata.main_top)));
    t.push_back(integer(S, "main left", 150, Z5_FIELD(inidata.main_left)));
    t.push_back(integer(S, "Printer", -1, Z5_FIELD(inidata.druckerindex)).keepOnFailure());
    t.push_back(integer(
                    S, "Rv", 470,
                    [](Instrument& in, const SettingValue& v) {
                        const int rv = asInt(v);
                        in.inidata.Rv = static_cast<std::uint16_t>(rv == 0 ? 470 : rv);
                    },
                    Z5_SAVE(inidata.Rv))
                    .guarded(470));
    t.push_back(integer(S, "ROffset 10Hz", 0, Z5_FIELD(inidata.iROffset10Hz)).guarded(0));
    t.push_back(decimal(S, "Rtest", "10", 8, 2, Z5_FIELD(inidata.Rtest)).guarded(10.0));
    t.push_back(integer(S, "Cal Flag", 255, Z5_FIELD(inidata.calflag)));
    t.push_back(boolean(S, "Disable Log File", true, Z5_FIELD(inidata.disablelog)));
    t.push_back(floating(S, "Vu Power Ampl", 31.62, Z5_FIELD(inidata.vu_power_ampl)));
    t.push_back(
        boolean(S, "Check Intervall Visible", false, Z5_FIELD(inidata.check_intervall_visible)));
    t.push_back(boolean(S, "Check Intervall ON", false, Z5_FIELD(inidata.check_intervall_on)));
    t.push_back(text(S, "tessaro.z5D path", "", Z5_FIELD(Pfad[3])));
    t.push_back(text(S, "dir measure", "", Z5_FIELD(Pfad[1])));
    t.push_back(decimal(S, "mV_Digit", "1", 10, 6, Z5_FIELD(inidata.mv_digit)).guarded(1.0));
    t.push_back(
        decimal(S, "mV_Digit out", "1", 10, 6, Z5_FIELD(inidata.OUT_mv_Digit)).guarded(1.0));
    t.push_back(floating(S, "OFF2", 0.0, Z5_FIELD(inidata.Ampla.ampaoff2)).neverWritten());
    t.push_back(integer(
        S, "Shot Length", 1,
        [](Instrument& in, const SettingValue& v) {
            const int length = asInt(v);
            in.inidata.ShotLength = static_cast<std::uint16_t>(length == 0 ? 1 : length);
        },
        Z5_SAVE(inidata.ShotLength)));
    t.push_back(boolean(S, "Shot inverse", false, Z5_FIELD(inidata.bshotinvers)));
    t.push_back(decimal(S, "dBV", "1000", 8, 4, Z5_FIELD(inidata.dbmVbezug)).guarded(1000.0));
    t.push_back(decimal(S, "W(Z)", "600", 8, 4, Z5_FIELD(inidata.ZBezug)).guarded(600.0));
    t.push_back(integer(S, "Export LspCAD Delemiter", 32, Z5_FIELD(inidata.chLspCADExportTrennChar))
                    .guarded(32));
}

void addXy(std::vector<SettingEntry>& t) {
    const char* S = "xy";
    t.push_back(integer(
        S, "decades", 3,
        [](Instrument& in, const SettingValue& v) {
            const int decades = asInt(v);
            in.inidata.setupdata.xy_xAchseLogDekaden = decades < 1 || decades > 4 ? 3 : decades;
        },
        Z5_SAVE(inidata.setupdata.xy_xAchseLogDekaden)));
    t.push_back(integer(S, "line width", 2, Z5_FIELD(inidata.setupdata.xylinienbreite)));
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
    t.push_back(integer(S, "Smooth", 0, Z5_FIELD(inidata.xy_smoothing)));
    t.push_back(integer(S, "int color", 0xFF00FF, Z5_FIELD(inidata.xy_intervall_color)));
    t.push_back(integer(S, "int width", 3, Z5_FIELD(inidata.xy_intervall_width)));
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
    t.push_back(decimal(S, "Mic E", "10", 10, 6, Z5_FIELD(inidata.siMicEmV)).guarded(10.0));
    t.push_back(decimal(S, "Mic Vu", "24", 10, 6, Z5_FIELD(inidata.siMicVu)).guarded(24.0));
    t.push_back(text(S, "Mic Import File", "", Z5_FIELD(inidata.stMikKorrekturDatei)));
    t.push_back(boolean(S, "Mic Sym In", true, Z5_FIELD(inidata.bokorax3MikSymIn)));
    t.push_back(boolean(S, "Meas via left channel", true, Z5_FIELD(inidata.boAkustikKanalLinks)));
}

void addForm(std::vector<SettingEntry>& t) {
    const char* S = "Form";
    t.push_back(text(S, "fmin", "20", Z5_FIELD(panel.fmin)));
    t.push_back(text(S, "fmax", "20000", Z5_FIELD(panel.fmax)));
    t.push_back(boolean(S, "AUTO", false, Z5_FIELD(panel.autoRepeat)));
    t.push_back(integer(
                    S, "Mode_Index", 1,
                    [](Instrument& in, const SettingValue& v) {
                        const int mode = asInt(v);
                        in.inidata.modeindex =
                            static_cast<std::uint8_t>(mode < 1 || mode > 11 ? 1 : mode);
                    },
                    Z5_SAVE(inidata.modeindex))
                    .guarded(1));
    for (int n = 1; n <= 6; ++n) {
        const std::string key = "F" + std::to_string(n);
        t.push_back(integer(
            S, key + "MIN", 0,
            [n](Instrument& in, const SettingValue& v) { in.fx[n].lower = asInt(v); },
            [n](const Instrument& in) { return SettingValue(in.fx[n].lower); }));
        t.push_back(integer(
            S, key + "MAX", 0,
            [n](Instrument& in, const SettingValue& v) { in.fx[n].upper = asInt(v); },
            [n](const Instrument& in) { return SettingValue(in.fx[n].upper); }));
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

// Digits: the electric response's reference level before a calibration has measured one.
constexpr int kUncalibratedElectricLevel = 20000;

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
        const auto field = [&](const std::string& name, int def, auto member) {
            t.push_back(integer(
                S, name + N, def,
                [n, member](Instrument& in, const SettingValue& v) {
                    assignValue(in.inidata.KALDATA[n].*member, v);
                },
                [n, member](const Instrument& in) {
                    return valueOf(in.inidata.KALDATA[n].*member);
                }));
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

// The chart's y range of a mode.
void addRange(std::vector<SettingEntry>& t, const std::string& S, const std::string& minName,
              const std::string& maxName, int mode, double min, double max) {
    t.push_back(floating(
        S, minName, min,
        [mode](Instrument& in, const SettingValue& v) {
            in.inidata.minmaxmode.min[mode] = static_cast<float>(asDouble(v));
        },
        [mode](const Instrument& in) {
            return SettingValue(static_cast<double>(in.inidata.minmaxmode.min[mode]));
        }));
    t.push_back(floating(
        S, maxName, max,
        [mode](Instrument& in, const SettingValue& v) {
            in.inidata.minmaxmode.max[mode] = static_cast<float>(asDouble(v));
        },
        [mode](const Instrument& in) {
            return SettingValue(static_cast<double>(in.inidata.minmaxmode.max[mode]));
        }));
}

void addAmpla(std::vector<SettingEntry>& t) {
    const char* S = "AMPLA";
    constexpr int kBlock = 1;
    // The field's text and the voltage the level offset was last computed with.
    t.push_back(decimalText(
        S, "U Ref", "1.41", 2,
        [](Instrument& in, const SettingValue& v) {
            in.panel.Editvolt = asString(v);
            if (const auto volts = parseUserNumber(in.panel.Editvolt); volts && *volts > 0) {
                in.inidata.Ampla.PNOISE_lsp_uref = static_cast<float>(*volts);
            }
        },
        Z5_SAVE(panel.Editvolt)));
    t.push_back(decimalText(S, "Mic Dis", "1.0", 2, Z5_FIELD(panel.micabstand)));
    t.push_back(decimal(
                    S, "Ulsp %", "1.07", 10, 6,
                    [](Instrument& in, const SettingValue& v) {
                        const double percent = asDouble(v);
                        in.inidata.Ampla.siUlspkorrProzent =
                            static_cast<float>(percent > 0 ? percent : 1.07);
                    },
                    Z5_SAVE(inidata.Ampla.siUlspkorrProzent))
                    .inBlock(kBlock));
    t.push_back(integer(
                    S, "PO Index", 5,
                    [](Instrument& in, const SettingValue& v) {
                        in.panel.trAmplaPo = std::max(asInt(v), 5);
                    },
                    Z5_SAVE(panel.trAmplaPo))
                    .inBlock(kBlock));
    // Loaded into the field, written from the button; "Mic Cor" below decides the field.
    t.push_back(boolean(S, "Mic corection", false, Z5_LOAD(inidata.Ampla.boMikKorrekturein),
                        Z5_SAVE(panel.amplamik))
                    .inBlock(kBlock));
    t.push_back(boolean(S, "Fast Meas", true, Z5_FIELD(inidata.Ampla.boFastMeas)).inBlock(kBlock));
    t.push_back(integer(
                    S, "Duration_ms", 2000,
                    [](Instrument& in, const SettingValue& v) {
                        const int ms = asInt(v);
                        in.inidata.Ampla.dauer_ms =
                            static_cast<std::uint32_t>(ms < 1100 ? 2000 : ms);
                    },
                    Z5_SAVE(inidata.Ampla.dauer_ms))
                    .inBlock(kBlock));
    addRange(t, S, "xy MIN", "xy MAX", 1, 70, 120);
    t.push_back(integer(S, "WAVE LEVEL", 40, Z5_FIELD(panel.ampla_wavpegel)));
    t.push_back(floating(S, "Basis Offset", 29, Z5_FIELD(inidata.Ampla.offset_basis)));
    t.push_back(integer(S, "SPL Z", 8, Z5_FIELD(inidata.Ampla.splbezug_Z)));
    t.push_back(integer(S, "Auto Smooth", 4, Z5_FIELD(inidata.Ampla.byAutosmooth)));
    t.push_back(boolean(S, "Smooth x2", true, Z5_FIELD(inidata.Ampla.boDoubleSmooth)));
    t.push_back(integer(S, "Auto Smooth Cal", 2, Z5_FIELD(inidata.Ampla.byCalAutosmooth)));
    t.push_back(boolean(S, "Mic Cor", false, Z5_FIELD(inidata.Ampla.boMikKorrekturein)));
    t.push_back(integer(S, "PNOISE SIGNAL LEVEL", 0, Z5_FIELD(inidata.Ampla.PNOISE_Pegel_DIG)));
    t.push_back(integer(S, "FadeInOut", 2500, Z5_FIELD(inidata.iNoiseFadeInOut)));
    t.push_back(integer(S, "MLS order", 13, Z5_FIELD(inidata.MLS_Ordnung)));
    t.push_back(boolean(S, "MLS Auto fmin", true, Z5_FIELD(inidata.MLS_Auto_fmin)));
    t.push_back(boolean(S, "MLS PI", true, Z5_FIELD(inidata.MLS_GetIP)));
    t.push_back(integer(S, "MLS near field", 20, Z5_FIELD(inidata.MLS_NahFeldms)));
    t.push_back(integer(S, "MLS Option Index", 0, Z5_FIELD(panel.pcMLS)));
    t.push_back(
        decimalText(S, "MLS Dist Wall", "100", 4, Z5_FIELD(panel.edMLSwand)).guarded("100"));
    t.push_back(decimalText(S, "MLS toff", "10", 4, Z5_FIELD(panel.edMLStoff)).guarded("10"));
    t.push_back(boolean(S, "MLS SAMPLE MAX", false, Z5_FIELD(inidata.MLS_Samplefmax)));
    t.push_back(integer(S, "Meas Mode", 0, Z5_FIELD(panel.cbAaSignal)).guarded(0));
}

void addAmple(std::vector<SettingEntry>& t) {
    const char* S = "AMPLE";
    t.push_back(integer(S, "P/D", 30, Z5_FIELD(panel.TrackBarnae)).guarded(30));
    t.push_back(integer(S, "Level", -40, Z5_FIELD(panel.TrackBarlae)).guarded(-30));
    addRange(t, S, "xy MIN", "xy MAX", 3, -30, 20);
    t.push_back(integer(S, "Mode", 2, Z5_FIELD(panel.cbAmpleEinheit)).keepOnFailure());
    t.push_back(boolean(S, "KORAX L", false, Z5_FIELD(panel.cbKORAXL_Passiv)).keepOnFailure());
    t.push_back(boolean(S, "2chmode", false, Z5_FIELD(panel.cbAmplEStereoMEss)));
    t.push_back(integer(S, "Min Value", 2500, Z5_FIELD(inidata.AMPLE_MinValue)));
}

void addPhase(std::vector<SettingEntry>& t) {
    const char* A = "PHIA";
    t.push_back(integer(A, "FFT", 1, Z5_FIELD(panel.TrackBarfftnap)));
    t.push_back(integer(A, "Level", 40, Z5_FIELD(panel.TrackBarphiap)).neverWritten());
    addRange(t, A, "xy MIN", "xy MAX", 2, -180, 180);
    t.push_back(integer(A, "Min Value", 2000, Z5_FIELD(inidata.impulsmin)));
    t.push_back(integer(A, "Option", 0, Z5_FIELD(inidata.phia_absolut)));
    t.push_back(integer(A, "Smooth", 0, Z5_FIELD(inidata.phia_smooth)));

    const char* E = "PHIE";
    t.push_back(integer(E, "P/D", 20, Z5_FIELD(panel.TrackBarnpe)));
    addRange(t, E, "xy MIN", "xy MAX", 4, -180, 180);
    t.push_back(boolean(E, "2", true, Z5_LOAD(inidata.phie_sb2), Z5_SAVE(panel.sb2phase)));
    t.push_back(integer(E, "N", 2, Z5_FIELD(inidata.bPhaseNCount)));
}

void addImpedance(std::vector<SettingEntry>& t) {
    t.push_back(integer("Z", "P/D", 30, Z5_FIELD(panel.TrackBarnz)));
    addRange(t, "z", "xy MIN", "xy MAX", 5, 0, 100);
    t.push_back(integer("Z", "Level div", 1, Z5_FIELD(inidata.iZ_Pegel_Div)));
    t.push_back(floating("z", "Zdelta", 0.4, Z5_FIELD(inidata.siROffsetMitel)));
}

void addThd(std::vector<SettingEntry>& t) {
    const char* S = "THD";
    t.push_back(decimal(S, "Factor", "1.0", 10, 4, Z5_FIELD(inidata.thdfaktor)).guarded(1.0));
    t.push_back(integer(S, "Level", 40, Z5_FIELD(panel.thdpegel)));
    constexpr int kHarmonicDefaults[] = {0, 1, 2, 3, 1, 1, 1};
    for (int n = 1; n <= 6; ++n) {
        t.push_back(integer(
            S, "c" + std::to_string(n), kHarmonicDefaults[n],
            [n](Instrument& in, const SettingValue& v) {
                assignValue(in.inidata.thd_xykanal_kx[n], v);
            },
            [n](const Instrument& in) { return valueOf(in.inidata.thd_xykanal_kx[n]); }));
    }
    // Stored as the microphone button's state: down (true) unless on the line inputs.
    t.push_back(boolean(
        S, "Mode", true,
        [](Instrument& in, const SettingValue& v) { in.panel.thdLineIn = !asBool(v); },
        [](const Instrument& in) { return SettingValue(!in.panel.thdLineIn); }));
    t.push_back(boolean(S, "dB View", false, Z5_FIELD(panel.thd_db)));
    t.push_back(boolean(S, "single", true, Z5_FIELD(panel.thdsingle)));
    addRange(t, S, "xy MIN", "xy MAX", 7, 0, 1);
    t.push_back(integer(S, "P/D", 10, Z5_FIELD(panel.tbTHD_PD)));
    t.push_back(boolean(S, "HQ", false, Z5_FIELD(inidata.bothdHq)));
}

void addImpulse(std::vector<SettingEntry>& t) {
    const char* S = "IS";
    t.push_back(integer(S, "FFT", 2, Z5_FIELD(panel.TrackBarfftwassern)));
    t.push_back(integer(S, "Level", 40, Z5_FIELD(panel.TrackBarwasserp)));
    t.push_back(integer(S, "0dB", 1000, Z5_FIELD(panel.UpDownis0db)));
    t.push_back(integer(S, "Factor", 2, Z5_FIELD(panel.UpDownwasserfaktor)));
    t.push_back(boolean(S, "3d", false, Z5_FIELD(panel.wasser)));
    addRange(t, S, "xy MIN", "xy MAX", 8, -100, 100);
    t.push_back(integer(S, "Min Value", 2000, Z5_FIELD(inidata.impulsmin)));
    t.push_back(decimal(S, "IMPULS FFT Start ms", "0.333", 8, 4, Z5_FIELD(inidata.siImpulsfftStart))
                    .guarded(0.333));
    t.push_back(decimal(S, "IMPULS FFT Stop ms", "2", 8, 4, Z5_FIELD(inidata.siImpulsfftStop))
                    .guarded(3.0));
}

void addFft(std::vector<SettingEntry>& t) {
    const char* S = "FFT";
    t.push_back(integer(S, "FFT", 1, Z5_FIELD(panel.TrackBarfft)));
    t.push_back(boolean(S, "not acoustic", false, Z5_FIELD(panel.fftLineIn)));
    addRange(t, S, "xy MIN", "xy MAX", 9, 0, 10);
    t.push_back(integer(S, "Window Type", 1, Z5_FIELD(inidata.fftfensterindex)));
    t.push_back(integer(S, "TestsignalLevel", -25, Z5_FIELD(panel.tbFFTestLEvel)));
    t.push_back(integer(S, "AVERAGE", 1, Z5_FIELD(panel.fftmittel)));
    t.push_back(boolean(S, "THD kx", true, Z5_FIELD(inidata.fftMitTHD)));
    t.push_back(boolean(S, "PeakView", false, Z5_FIELD(inidata.boFFTViewPeak)));
    t.push_back(boolean(S, "Testsignal", false, Z5_FIELD(panel.fftTestSignal)));
}

// The Thiele-Small inputs, kept as typed (the measurement reads and checks them).
void addThieleSmall(std::vector<SettingEntry>& t) {
    const char* S = "THS";
    t.push_back(text(S, "Re", "0", Z5_FIELD(panel.ree)));
    t.push_back(text(S, "Mass", "0", Z5_FIELD(panel.masse)));
    t.push_back(text(S, "Sd", "0", Z5_FIELD(panel.sdr)));
    t.push_back(integer(S, "Sd Type", 0, Z5_FIELD(panel.mtyp)).guarded(0));
    t.push_back(text(S, "Volume", "0", Z5_FIELD(panel.editvolc1)));
    t.push_back(boolean(S, "Closed Box", false, Z5_FIELD(panel.lcr)));
}

void addSpl(std::vector<SettingEntry>& t) {
    const char* S = "SPL";
    t.push_back(integer(S, "t log", 10, Z5_FIELD(panel.splxttUpDown)));
    t.push_back(integer(S, "MODE", 0, Z5_FIELD(panel.splsignal)));
    t.push_back(integer(S, "t", 50, Z5_FIELD(panel.spltUpDown)));
    t.push_back(integer(S, "f", 1000, Z5_FIELD(panel.splfUpDown)));
    t.push_back(integer(S, "factor", 5, Z5_FIELD(panel.splfaktorUpDown)));
    t.push_back(
        decimal(S, "A off", "-22", 8, 2, Z5_FIELD(inidata.spla_off_korrektur)).guarded(-17.0));
    t.push_back(
        decimal(S, "A on", "-22", 8, 2, Z5_FIELD(inidata.spla_on_korrektur)).guarded(-17.0));
    t.push_back(integer(S, "RT60 db Min", 10, Z5_FIELD(inidata.dbDynamik)));
    t.push_back(integer(S, "RT60 Pulse Lenght", 1, Z5_FIELD(inidata.wRt60pulslength)));
    // These buttons are pressed when the value is true and left as they are otherwise.
    const auto pressWhenTrue = [](bool core::PanelState::*button) {
        return [button](Instrument& in, const SettingValue& v) {
            if (asBool(v)) {
                in.panel.*button = true;
            }
        };
    };
    t.push_back(boolean(S, "SPL", true, pressWhenTrue(&core::PanelState::splstart),
                        Z5_SAVE(panel.splstart)));
    t.push_back(boolean(S, "RT60", false, pressWhenTrue(&core::PanelState::rt60mode),
                        Z5_SAVE(panel.rt60mode)));
    t.push_back(integer(S, "RT60 SPLMAX Window", 2, Z5_FIELD(inidata.rt60_fenster_db)));
    t.push_back(boolean(S, "BURST", false, pressWhenTrue(&core::PanelState::burstmode),
                        Z5_SAVE(panel.burstmode)));
    t.push_back(integer(S, "Burst Level", 40, Z5_FIELD(panel.pegelburstmode)));
    addRange(t, S, "BURST MIN", "BURST MAX", 10, -100, 100);
    t.push_back(integer(S, "Burst Delay", 40, Z5_FIELD(inidata.bBurstDelay)));
    t.push_back(integer(S, "xt time intervall", 900, Z5_FIELD(inidata.splxt_time)));
}

// A filter order of the bench's two-port: 0, 1 or 2; anything else keeps the field.
Loader orderLoader(int audio::bench::TwoPort::*order) {
    return [order](Instrument& in, const SettingValue& v) {
        if (asInt(v) >= 0 && asInt(v) <= 2) {
            in.benchSetup.twoPort.*order = asInt(v);
        }
    };
}

// The virtual bench: converter, adapter and device under test.
void addBench(std::vector<SettingEntry>& t) {
    const char* S = "Bench";
    // Values outside their choices keep the field as it is.
    t.push_back(integer(
        S, "Position", 0,
        [](Instrument& in, const SettingValue& v) {
            if (asInt(v) >= 0 && asInt(v) <= 2) {
                in.benchSetup.position = static_cast<audio::bench::AdapterPosition>(asInt(v));
            }
        },
        Z5_SAVE(benchSetup.position)));
    t.push_back(
        boolean(S, "Position follows mode", true, Z5_FIELD(benchSetup.positionFollowsMode)));
    t.push_back(floating(S, "Rv", 470.0, Z5_FIELD(benchSetup.Rv)));
    t.push_back(boolean(S, "Paced", false, Z5_FIELD(benchSetup.paced)));
    // The impedance tab measures a loudspeaker driver out of the box (1); 0 is the RLC network.
    t.push_back(integer(
        S, "Load", 1,
        [](Instrument& in, const SettingValue& v) {
            if (asInt(v) >= 0 && asInt(v) <= 1) {
                in.benchSetup.load.kind = static_cast<audio::bench::LoadKind>(asInt(v));
            }
        },
        Z5_SAVE(benchSetup.load.kind)));
    t.push_back(boolean(S, "RLC parallel", false, Z5_FIELD(benchSetup.load.rlc.parallel)));
    t.push_back(floating(S, "RLC R", 10.0, Z5_FIELD(benchSetup.load.rlc.R)));
    t.push_back(floating(S, "RLC L", 0.0, Z5_FIELD(benchSetup.load.rlc.L)));
    t.push_back(floating(S, "RLC C", 0.0, Z5_FIELD(benchSetup.load.rlc.C)));
    t.push_back(floating(S, "Driver Re", 6.0, Z5_FIELD(benchSetup.load.driver.Re)));
    t.push_back(floating(S, "Driver Le", 0.0005, Z5_FIELD(benchSetup.load.driver.Le)));
    t.push_back(floating(S, "Driver fs", 50.0, Z5_FIELD(benchSetup.load.driver.fs)));
    t.push_back(floating(S, "Driver Qms", 4.0, Z5_FIELD(benchSetup.load.driver.Qms)));
    t.push_back(floating(S, "Driver Qes", 0.5, Z5_FIELD(benchSetup.load.driver.Qes)));
    t.push_back(floating(S, "Driver Mms", 0.010, Z5_FIELD(benchSetup.load.driver.Mms)));
    t.push_back(floating(S, "Driver Vas", 0.0, Z5_FIELD(benchSetup.load.driver.Vas)));
    t.push_back(floating(S, "Driver Sd", 0.0133, Z5_FIELD(benchSetup.load.driver.Sd)));
    t.push_back(floating(S, "Driver added mass", 0.0, Z5_FIELD(benchSetup.load.driver.addedMass)));
    t.push_back(floating(S, "Driver box volume", 0.0, Z5_FIELD(benchSetup.load.driver.boxVolume)));
    t.push_back(floating(S, "Two-port gain", 1.0, Z5_FIELD(benchSetup.twoPort.gain)));
    t.push_back(integer(S, "Two-port HP order", 0,
                        orderLoader(&audio::bench::TwoPort::highPassOrder),
                        Z5_SAVE(benchSetup.twoPort.highPassOrder)));
    t.push_back(floating(S, "Two-port HP", 100.0, Z5_FIELD(benchSetup.twoPort.highPassHz)));
    t.push_back(integer(S, "Two-port LP order", 0,
                        orderLoader(&audio::bench::TwoPort::lowPassOrder),
                        Z5_SAVE(benchSetup.twoPort.lowPassOrder)));
    t.push_back(floating(S, "Two-port LP", 10000.0, Z5_FIELD(benchSetup.twoPort.lowPassHz)));
    t.push_back(boolean(S, "Two-port RC", false, Z5_FIELD(benchSetup.twoPort.rcNetwork)));
    t.push_back(floating(S, "Two-port RC R", 1000.0, Z5_FIELD(benchSetup.twoPort.rcR)));
    t.push_back(floating(S, "Two-port RC C", 1e-6, Z5_FIELD(benchSetup.twoPort.rcC)));
    // The program's own bench is a usable demonstration: a power amplifier in front of the
    // driver, the microphone preamplifier the acoustic settings assume, an AC-coupled card.
    t.push_back(floating(S, "Amplifier gain", 26.0, Z5_FIELD(benchSetup.amplifier.gainDb)));
    t.push_back(boolean(S, "Amplifier in AE", false, Z5_FIELD(benchSetup.amplifier.inAePath)));
    for (int k = 2; k <= 7; ++k) {
        t.push_back(floating(
            S, "Amplifier k" + std::to_string(k), -200.0,
            [k](Instrument& in, const SettingValue& v) {
                in.benchSetup.amplifier.harmonicDb[k - 2] = asDouble(v);
            },
            [k](const Instrument& in) {
                return SettingValue(in.benchSetup.amplifier.harmonicDb[k - 2]);
            }));
    }
    t.push_back(
        floating(S, "Mic sensitivity", 10.0, Z5_FIELD(benchSetup.microphone.sensitivityMvPerPa)));
    t.push_back(floating(S, "Mic preamp gain", 24.0, Z5_FIELD(benchSetup.microphone.preampGainDb)));
    t.push_back(floating(S, "Mic distance", 1.0, Z5_FIELD(benchSetup.microphone.distance)));
    t.push_back(boolean(S, "Mic on left input", true, Z5_FIELD(benchSetup.microphone.onLeftInput)));
    t.push_back(integer(
        S, "Bits", 16,
        [](Instrument& in, const SettingValue& v) {
            if (asInt(v) == 16 || asInt(v) == 24) {
                in.benchSetup.converter.bits = asInt(v);
            }
        },
        Z5_SAVE(benchSetup.converter.bits)));
    t.push_back(integer(
        S, "Sample rate", 48000,
        [](Instrument& in, const SettingValue& v) {
            const auto& rates = audio::bench::kBenchRates;
            if (std::find(rates.begin(), rates.end(), asInt(v)) != rates.end()) {
                in.benchSetup.converter.sampleRate = asInt(v);
            }
        },
        Z5_SAVE(benchSetup.converter.sampleRate)));
    // The headphone output at the volume the calibration asks for (50..75 %) gives twice the
    // inputs' range: the calibration's noise window is made for a loop with that much gain.
    t.push_back(
        floating(S, "Output full scale", 4.0, Z5_FIELD(benchSetup.converter.outputFullScaleVolts)));
    t.push_back(
        floating(S, "Input full scale", 2.0, Z5_FIELD(benchSetup.converter.inputFullScaleVolts)));
    t.push_back(integer(S, "Latency", 0, Z5_FIELD(benchSetup.converter.latencySamples)));
    t.push_back(floating(S, "Noise floor", -200.0, Z5_FIELD(benchSetup.converter.noiseFloorDbfs)));
    t.push_back(integer(S, "Seed", 1, Z5_FIELD(benchSetup.converter.seed)));
    t.push_back(floating(S, "DC block", 20.0, Z5_FIELD(benchSetup.converter.dcBlockHz)));
    t.push_back(floating(S, "Roll-off", 0.0, Z5_FIELD(benchSetup.converter.rollOffHz)));
    t.push_back(floating(S, "Tilt", 0.0, Z5_FIELD(benchSetup.converter.tiltDbPerDecade)));
    t.push_back(floating(S, "Mic shelf", 5000.0, Z5_FIELD(benchSetup.microphone.shelfHz)));
    t.push_back(floating(S, "Mic shelf gain", 0.0, Z5_FIELD(benchSetup.microphone.shelfDb)));
}

std::vector<SettingEntry> buildTable() {
    std::vector<SettingEntry> table;
    addSystem(table);
    addXy(table);
    addMic(table);
    addForm(table);
    addFrequencyRanges(table);
    addSignalModes(table);
    addAmpla(table);
    addAmple(table);
    addPhase(table);
    addImpedance(table);
    addThd(table);
    addImpulse(table);
    addFft(table);
    addThieleSmall(table);
    addSpl(table);
    addBench(table);
    return table;
}

} // namespace

const std::vector<SettingEntry>& settingsTable() {
    static const std::vector<SettingEntry> table = buildTable();
    return table;
}

} // namespace z5::settings
