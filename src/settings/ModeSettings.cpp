/*
 * Declares the settings entries of the measurement modes, with one function per section, each
 * appending to the shared table. An entry ties a section, a key and a default to a loader that
 * writes an Instrument field and a saver that reads it back. Most entries are built with Z5_FIELD,
 * or with separate Z5_LOAD and Z5_SAVE when a setting is read into one field and written from
 * another. Lambdas are used where a value needs narrowing, clamping, an array index or an inverted
 * meaning. Limits such as range, choices and guarded are chained onto the entry returned by the
 * builder.
 */
#include "core/Instrument.h"
#include "settings/NumberText.h"
#include "settings/SettingBuilders.h"
#include "settings/SettingSections.h"

#include <algorithm>
#include <string>

namespace z5::settings::entries {

namespace {

// The chart's y range of a mode.
void addRange(std::vector<SettingEntry>& t, const std::string& S, const std::string& minName,
              const std::string& maxName, int mode, double min, double max) {
    // Appends two entries to section `S`, the minimum first and then the maximum, under the key
    // names the caller gives.
    t.push_back(floating(
        S, minName, min,
        [mode](Instrument& in, const SettingValue& v) {
            // The chart limits are held as float: a loaded double is narrowed here and widened
            // again when saved. A value like 0.1 therefore comes back as the nearest float rather
            // than exactly.
            in.inidata.minmaxmode.min[mode] = static_cast<float>(asDouble(v));
        },
        [mode](const Instrument& in) {
            // The captured `mode` selects the slot in both arrays, so each section's pair reads
            // and writes only its own chart's limits.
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

} // namespace

void addAmpla(std::vector<SettingEntry>& t) {
    const char* S = "AMPLA";
    constexpr int kBlock = 1;
    // The field's text and the voltage the level offset was last computed with.
    t.push_back(decimalText(
        S, "U Ref", "1.41", 2,
        [](Instrument& in, const SettingValue& v) {
            in.panel.Editvolt = asString(v);
            // The text is always kept, but the reference voltage follows only a positive number.
            // "0", "-1" or "abc" leave PNOISE_lsp_uref at its previous value while the field shows
            // the text.
            if (const auto volts = parseUserNumber(in.panel.Editvolt); volts && *volts > 0) {
                in.inidata.Ampla.PNOISE_lsp_uref = static_cast<float>(*volts);
            }
        },
        Z5_SAVE(panel.Editvolt)));
    t.push_back(decimalText(S, "Mic Dis", "1.0", 2, Z5_FIELD(panel.micabstand)));
    // A correction of the loudspeaker voltage, per cent.
    t.push_back(decimal(S, "Ulsp %", "1.07", 10, 6, Z5_FIELD(inidata.Ampla.siUlspkorrProzent))
                    .inBlock(kBlock)
                    .range(kAboveZero, 100));
    // An item of the six of the points-per-octave choice; a start begins at the last.
    t.push_back(integer(
                    S, "PO Index", 5,
                    [](Instrument& in, const SettingValue& v) {
                        // Any loaded value below 5 is raised to 5, so with the range 0..5 the
                        // choice always loads on its last item. For example, a stored 2 loads as
                        // 5.
                        in.panel.trAmplaPo = std::max(asInt(v), 5);
                    },
                    Z5_SAVE(panel.trAmplaPo))
                    .inBlock(kBlock)
                    .range(0, 5));
    // Loaded into the field, written from the button; "Mic Cor" below decides the field.
    t.push_back(boolean(S, "Mic corection", false, Z5_LOAD(inidata.Ampla.boMikKorrekturein),
                        Z5_SAVE(panel.amplamik))
                    .inBlock(kBlock));
    t.push_back(boolean(S, "Fast Meas", true, Z5_FIELD(inidata.Ampla.boFastMeas)).inBlock(kBlock));
    // The noise recording, ms.
    t.push_back(integer(S, "Duration_ms", 2000, Z5_FIELD(inidata.Ampla.dauer_ms))
                    .inBlock(kBlock)
                    .range(1100, kNoUpperLimit));
    // Slot 1 of the chart limits, with 70..120 as the defaults.
    addRange(t, S, "xy MIN", "xy MAX", 1, 70, 120);
    t.push_back(integer(S, "WAVE LEVEL", 40, Z5_FIELD(panel.ampla_wavpegel)));
    // dB.
    t.push_back(floating(S, "Basis Offset", 29, Z5_FIELD(inidata.Ampla.offset_basis))
                    .range(-kDecibelLimit, kDecibelLimit));
    // The loudspeaker impedance the level refers to, Ohm.
    t.push_back(integer(S, "SPL Z", 8, Z5_FIELD(inidata.Ampla.splbezug_Z)).range(1, 65535));
    // Items of the smoothing choice after a run and after the calibration.
    t.push_back(integer(S, "Auto Smooth", 4, Z5_FIELD(inidata.Ampla.byAutosmooth))
                    .range(0, kLastSmoothingItem));
    t.push_back(boolean(S, "Smooth x2", true, Z5_FIELD(inidata.Ampla.boDoubleSmooth)));
    t.push_back(integer(S, "Auto Smooth Cal", 2, Z5_FIELD(inidata.Ampla.byCalAutosmooth))
                    .range(0, kLastSmoothingItem));
    // This key loads the same field as "Mic corection" above, but it saves from that field rather
    // than from the button.
    t.push_back(boolean(S, "Mic Cor", false, Z5_FIELD(inidata.Ampla.boMikKorrekturein)));
    // The noise signal's level, digits (0: not calibrated).
    t.push_back(integer(S, "PNOISE SIGNAL LEVEL", 0, Z5_FIELD(inidata.Ampla.PNOISE_Pegel_DIG))
                    .range(0, kFullScaleDigits));
    // The noise's fade-in, samples.
    t.push_back(
        integer(S, "FadeInOut", 2500, Z5_FIELD(inidata.iNoiseFadeInOut)).range(0, kNoUpperLimit));
    t.push_back(integer(S, "MLS order", 13, Z5_FIELD(inidata.MLS_Ordnung)));
    t.push_back(boolean(S, "MLS Auto fmin", true, Z5_FIELD(inidata.MLS_Auto_fmin)));
    t.push_back(boolean(S, "MLS PI", true, Z5_FIELD(inidata.MLS_GetIP)));
    t.push_back(integer(S, "MLS near field", 20, Z5_FIELD(inidata.MLS_NahFeldms)));
    t.push_back(integer(S, "MLS Option Index", 0, Z5_FIELD(panel.pcMLS)));
    t.push_back(
        decimalText(S, "MLS Dist Wall", "100", 4, Z5_FIELD(panel.edMLSwand)).guarded("100"));
    t.push_back(decimalText(S, "MLS toff", "10", 4, Z5_FIELD(panel.edMLStoff)).guarded("10"));
    t.push_back(boolean(S, "MLS SAMPLE MAX", false, Z5_FIELD(inidata.MLS_Samplefmax)));
    // Noise or MLS.
    t.push_back(integer(S, "Meas Mode", 0, Z5_FIELD(panel.cbAaSignal)).guarded(0).choices({0, 1}));
}

void addAmple(std::vector<SettingEntry>& t) {
    const char* S = "AMPLE";
    t.push_back(integer(S, "P/D", 30, Z5_FIELD(panel.TrackBarnae))
                    .guarded(30)
                    .range(1, kMostPointsPerDecade));
    // The output level slider, dB.
    t.push_back(integer(S, "Level", -40, Z5_FIELD(panel.TrackBarlae)).guarded(-30).range(-60, 0));
    // Slot 3, with -30..20 as the defaults.
    addRange(t, S, "xy MIN", "xy MAX", 3, -30, 20);
    // An item of the seven of the unit choice.
    t.push_back(integer(S, "Mode", 2, Z5_FIELD(panel.cbAmpleEinheit)).keepOnFailure().range(0, 6));
    t.push_back(boolean(S, "KORAX L", false, Z5_FIELD(panel.cbKORAXL_Passiv)).keepOnFailure());
    t.push_back(boolean(S, "2chmode", false, Z5_FIELD(panel.cbAmplEStereoMEss)));
    // Digits: the level line's lower limit.
    t.push_back(
        integer(S, "Min Value", 2500, Z5_FIELD(inidata.AMPLE_MinValue)).range(0, kFullScaleDigits));
}

void addPhase(std::vector<SettingEntry>& t) {
    const char* A = "PHIA";
    t.push_back(integer(A, "FFT", 1, Z5_FIELD(panel.TrackBarfftnap)));
    t.push_back(integer(A, "Level", 40, Z5_FIELD(panel.TrackBarphiap)).neverWritten());
    // Slot 2, where the phase chart spans -180..180 by default.
    addRange(t, A, "xy MIN", "xy MAX", 2, -180, 180);
    // inidata.impulsmin is also stored under IS below with the same default of 2000, so the two
    // sections share one field.
    t.push_back(integer(A, "Min Value", 2000, Z5_FIELD(inidata.impulsmin)));
    t.push_back(integer(A, "Option", 0, Z5_FIELD(inidata.phia_absolut)));
    t.push_back(integer(A, "Smooth", 0, Z5_FIELD(inidata.phia_smooth)));

    const char* E = "PHIE";
    t.push_back(integer(E, "P/D", 20, Z5_FIELD(panel.TrackBarnpe)).range(1, kMostPointsPerDecade));
    // PHIE uses slot 4 with the same ±180 defaults as PHIA's slot 2.
    addRange(t, E, "xy MIN", "xy MAX", 4, -180, 180);
    // Loaded into inidata.phie_sb2 but saved from panel.sb2phase, so what is written is the
    // panel's state and not the loaded value.
    t.push_back(boolean(E, "2", true, Z5_LOAD(inidata.phie_sb2), Z5_SAVE(panel.sb2phase)));
    // Readings averaged per frequency.
    t.push_back(integer(E, "N", 2, Z5_FIELD(inidata.bPhaseNCount)).range(1, 16));
}

void addImpedance(std::vector<SettingEntry>& t) {
    t.push_back(integer("Z", "P/D", 30, Z5_FIELD(panel.TrackBarnz)).range(1, kMostPointsPerDecade));
    // The section is spelled "Z" for the points-per-decade and level-divisor keys and "z" for the
    // range and Zdelta. Both spellings are used as they stand.
    addRange(t, "z", "xy MIN", "xy MAX", 5, 0, 100);
    // The divisor of the impedance mode's calibrated level.
    t.push_back(
        integer("Z", "Level div", 1, Z5_FIELD(inidata.iZ_Pegel_Div)).range(1, kFullScaleDigits));
    t.push_back(floating("z", "Zdelta", 0.4, Z5_FIELD(inidata.siROffsetMitel)));
}

void addThd(std::vector<SettingEntry>& t) {
    const char* S = "THD";
    t.push_back(decimal(S, "Factor", "1.0", 10, 4, Z5_FIELD(inidata.thdfaktor)).guarded(1.0));
    // dB below the calibrated level.
    t.push_back(integer(S, "Level", 40, Z5_FIELD(panel.thdpegel)).range(0, 60));
    // The harmonic each channel shows: 2..9, 1 (and channel 1's 0) for none.
    constexpr int kHarmonicDefaults[] = {0, 1, 2, 3, 1, 1, 1};
    // The defaults array has seven values so that it can be indexed by the channel number n, which
    // runs 1..6, and index 0 is never read. c1 defaults to 1, c2 and c3 to 2 and 3, and c4..c6 to
    // 1.
    for (int n = 1; n <= 6; ++n) {
        t.push_back(integer(
                        S, "c" + std::to_string(n), kHarmonicDefaults[n],
                        [n](Instrument& in, const SettingValue& v) {
                            // assignValue and valueOf convert between the setting value and the
                            // array's element type at index n, which is the same number as the
                            // key's digit.
                            assignValue(in.inidata.thd_xykanal_kx[n], v);
                        },
                        [n](const Instrument& in) { return valueOf(in.inidata.thd_xykanal_kx[n]); })
                        .range(0, 9));
    }
    // Stored as the microphone button's state: down (true) unless on the line inputs.
    t.push_back(boolean(
        S, "Mode", true,
        [](Instrument& in, const SettingValue& v) { in.panel.thdLineIn = !asBool(v); },
        [](const Instrument& in) { return SettingValue(!in.panel.thdLineIn); }));
    t.push_back(boolean(S, "dB View", false, Z5_FIELD(panel.thd_db)));
    t.push_back(boolean(S, "single", true, Z5_FIELD(panel.thdsingle)));
    // Slot 7, with 0..1 as the defaults.
    addRange(t, S, "xy MIN", "xy MAX", 7, 0, 1);
    t.push_back(integer(S, "P/D", 10, Z5_FIELD(panel.tbTHD_PD)).range(1, kMostPointsPerDecade));
    t.push_back(boolean(S, "HQ", false, Z5_FIELD(inidata.bothdHq)));
    t.push_back(boolean(S, "From sweep", false, Z5_FIELD(panel.thdFromSweep)));
}

void addImpulse(std::vector<SettingEntry>& t) {
    const char* S = "IS";
    t.push_back(integer(S, "FFT", 2, Z5_FIELD(panel.TrackBarfftwassern)));
    t.push_back(integer(S, "Level", 40, Z5_FIELD(panel.TrackBarwasserp)));
    t.push_back(integer(S, "0dB", 1000, Z5_FIELD(panel.UpDownis0db)));
    t.push_back(integer(S, "Factor", 2, Z5_FIELD(panel.UpDownwasserfaktor)));
    t.push_back(boolean(S, "3d", false, Z5_FIELD(panel.wasser)));
    t.push_back(integer(S, "Method", 0, Z5_FIELD(panel.isMethod)).choices({0, 1}));
    t.push_back(floating(S, "Sweep s", 1.0, Z5_FIELD(panel.isSweepSeconds)));
    // Slot 8, with -100..100 as the defaults.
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
    // Slot 9, with 0..10 as the defaults.
    addRange(t, S, "xy MIN", "xy MAX", 9, 0, 10);
    // Rectangle, Hanning or Hamming.
    t.push_back(integer(S, "Window Type", 1, Z5_FIELD(inidata.fftfensterindex)).choices({0, 1, 2}));
    // The test tone's level slider, dB.
    t.push_back(integer(S, "TestsignalLevel", -25, Z5_FIELD(panel.tbFFTestLEvel)).range(-50, 0));
    t.push_back(integer(S, "AVERAGE", 1, Z5_FIELD(panel.fftmittel)).range(1, 10));
    t.push_back(boolean(S, "THD kx", true, Z5_FIELD(inidata.fftMitTHD)));
    t.push_back(boolean(S, "PeakView", false, Z5_FIELD(inidata.boFFTViewPeak)));
    t.push_back(boolean(S, "Testsignal", false, Z5_FIELD(panel.fftTestSignal)));
}

// The Thiele-Small inputs, kept as typed (the measurement reads and checks them).
void addThieleSmall(std::vector<SettingEntry>& t) {
    const char* S = "THS";
    // These stay strings in the panel, so a value that is not a number is still loaded and saved
    // unchanged.
    t.push_back(text(S, "Re", "0", Z5_FIELD(panel.ree)));
    t.push_back(text(S, "Mass", "0", Z5_FIELD(panel.masse)));
    t.push_back(text(S, "Sd", "0", Z5_FIELD(panel.sdr)));
    // "Sd", the bass' or the midrange's diameter.
    t.push_back(integer(S, "Sd Type", 0, Z5_FIELD(panel.mtyp)).guarded(0).choices({0, 1, 2}));
    t.push_back(text(S, "Volume", "0", Z5_FIELD(panel.editvolc1)));
    t.push_back(boolean(S, "Closed Box", false, Z5_FIELD(panel.lcr)));
}

void addSpl(std::vector<SettingEntry>& t) {
    const char* S = "SPL";
    t.push_back(integer(S, "t log", 10, Z5_FIELD(panel.splxttUpDown)));
    t.push_back(integer(S, "MODE", 0, Z5_FIELD(panel.splsignal)));
    t.push_back(integer(S, "t", 50, Z5_FIELD(panel.spltUpDown)));
    // The tone frequency must be at least 1 Hz and at most kHighestHz.
    t.push_back(integer(S, "f", 1000, Z5_FIELD(panel.splfUpDown)).range(1, kHighestHz));
    t.push_back(integer(S, "factor", 5, Z5_FIELD(panel.splfaktorUpDown)));
    // Corrections, dB.
    t.push_back(decimal(S, "A off", "-22", 8, 2, Z5_FIELD(inidata.spla_off_korrektur))
                    .guarded(-17.0)
                    .range(-kDecibelLimit, kDecibelLimit));
    t.push_back(decimal(S, "A on", "-22", 8, 2, Z5_FIELD(inidata.spla_on_korrektur))
                    .guarded(-17.0)
                    .range(-kDecibelLimit, kDecibelLimit));
    t.push_back(integer(S, "RT60 db Min", 10, Z5_FIELD(inidata.dbDynamik)));
    t.push_back(integer(S, "RT60 Pulse Lenght", 1, Z5_FIELD(inidata.wRt60pulslength)));
    // These buttons are pressed when the value is true and left as they are otherwise.
    const auto pressWhenTrue = [](bool core::PanelState::*button) {
        return [button](Instrument& in, const SettingValue& v) {
            // A loaded false does nothing, so loading can press these buttons but never release
            // one that was pressed before. Saving writes the panel field as it is.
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
    // The burst chart's limits use slot 10 under the keys "BURST MIN" and "BURST MAX" instead of
    // the "xy" pair.
    addRange(t, S, "BURST MIN", "BURST MAX", 10, -100, 100);
    t.push_back(integer(S, "Burst Delay", 40, Z5_FIELD(inidata.bBurstDelay)));
    t.push_back(integer(S, "xt time intervall", 900, Z5_FIELD(inidata.splxt_time)));
}

} // namespace z5::settings::entries
