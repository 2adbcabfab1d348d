/*
 * Moves the setup dialog's values between the session's settings and the texts and item indices
 * the dialog shows, checks them, and stores them. readSetupFields fills a SetupFields from the
 * Instrument. saveSetup runs choiceUsable, the interface-line check, checkSetupFields and the rate
 * question first. Only after all of them pass does it call storeFields and write the chosen
 * devices into ActiveAudioInterface, so any early return leaves inidata as it was. Along the way
 * calflag is raised to 254 or 255 depending on what changed. takeAudioSnapshot and
 * restoreAudioSnapshot copy the audio fields the dialog's handlers alter, so a close without a
 * save can put them back.
 */
#include "procedures/SystemSetup.h"

#include "audio/AudioSetupHandlers.h"
#include "core/Instrument.h"
#include "core/MessageTexts.h"
#include "core/NumberFormat.h"
#include "core/ParseNumber.h"
#include "settings/NumberText.h"

#include <algorithm>
#include <cmath>

namespace z5::procedures {

namespace {

using core::MsgDlgType;

// calflag values: 254 marks a new interface and 255 a calibration still needed. markNewInterface
// never lowers 255 to 254.
constexpr std::uint8_t kCalflagNewInterface = 254;
constexpr std::uint8_t kCalflagNeeded = 255;
// A callback-host block size above 0 but below this draws an error message on save, though the
// save goes on. A size of 0 is the stream path, where no block size is read.
constexpr std::size_t kLowHostBuffer = 1024; // frames
constexpr double kMaxMicSensitivity = 10000; // mV/Pa
constexpr int kMaxLatencyMs = 500;
// Stored when the typed impulse start or amplifier gain does not parse. checkSetupFields does not
// check these two fields, so storeFields falls back to these values instead of refusing the save.
constexpr double kImpulseStartFallback = 0.333; // ms
constexpr double kAmplifierGainFallback = 30;   // V/V
// The only BoxType for which storeFields keeps the box's Auto flag set.
constexpr int kKoraxThree = 3;

// Fixed-point text in the user's notation, of a value first rounded to `precision` digits.
std::string fixed(double value, int decimals, int precision = 15) {
    return settings::floatToStrF(value, precision, decimals, core::userDecimalSeparator());
}

// Any index outside 0..count-1 falls back to item 0, not to the nearest end. For example,
// clampItem(5, 3) and clampItem(-1, 3) both give 0.
int clampItem(int item, int count) {
    return item >= 0 && item < count ? item : 0;
}

// A number typed into a field, read the tolerant way (the user's separator, else comma, else
// point), to `decimals` decimals.
std::optional<double> number(const std::string& text, int decimals) {
    return settings::readFieldNumber(text, decimals);
}

// The message puts the field's caption before the rule, e.g. "Z (Ohm): enter an impedance above
// 0". `control` is the object name the caller gets back in SetupSaveResult::wrongControl.
SetupFieldError fieldError(const char* control, const std::string& caption,
                           const std::string& rule) {
    return {control, caption + ": " + rule};
}

} // namespace

// Converts stored values to what the controls show. Empty folders show as "?", floats become fixed
// texts with the user's separator, and stored counts become zero-based items: line width 1, MLS
// order 12 and ShotLength 1 each map to item 0. Any index out of range shows item 0, and
// splReference is clamped to 1..1000 ohm.
SetupFields readSetupFields(const core::Instrument& instrument) {
    const core::tinidata& ini = instrument.inidata;
    SetupFields f;
    f.siblingFolder = instrument.Pfad[3].empty() ? "?" : instrument.Pfad[3];
    f.measurementFolder = instrument.Pfad[1].empty() ? "?" : instrument.Pfad[1];
    f.referenceOhm = fixed(ini.ZBezug, 2);
    f.referenceMv = fixed(ini.dbmVbezug, 0);
    f.style = clampItem(ini.iUIDesign, kSetupStyles);
    f.yDefault = ini.setupdata.xy_y_std;
    f.yAuto = ini.setupdata.xy_y_auto;
    f.xAuto = ini.setupdata.xy_x_auto;
    f.lineWidthItem = clampItem(ini.setupdata.xylinienbreite - 1, kSetupLineWidths);
    f.splReference = std::clamp<int>(ini.Ampla.splbezug_Z, 1, 1000);
    f.smoothItem = clampItem(ini.Ampla.byAutosmooth, kSetupSmoothChoices);
    f.smoothTwice = ini.Ampla.boDoubleSmooth;
    f.confirmOverwrite = ini.MessagesConfirmXYOverwriting;
    // Any driver type other than 0 shows the stream page.
    f.page = ini.ActiveAudioInterface.byDriver_type == 0 ? 0 : 1;
    f.latency = std::to_string(ini.LatenzDefault);
    f.micInputItem = ini.boAkustikKanalLinks ? 0 : 1;
    f.micSensitivity = fixed(ini.siMicEmV, 2);
    f.micDeltaVu = fixed(ini.siMicVu, 1);
    f.micFile = ini.stMikKorrekturDatei;
    // Formatted the same way storeFields writes it back after a save, so the field shows exactly
    // what was stored.
    f.impulseStart = fixed(ini.siImpulsfftStart, 4, 8);
    // MLS order 12 or 13 maps to item 0 or 1; any other stored order shows item 0.
    f.mlsItem = clampItem(ini.MLS_Ordnung - 12, 2);
    f.mlsMaxRate = ini.MLS_Samplefmax;
    f.shotLengthItem = clampItem(ini.ShotLength - 1, 8);
    f.speakerCorrection = fixed(ini.Ampla.siUlspkorrProzent, 4, 10);
    f.amplifierGain = fixed(ini.vu_power_ampl, 2);
    f.boxType = instrument.vardobox.BoxType;
    f.boxAuto = instrument.vardobox.Auto != 0;
    f.boxMicItem = ini.bokorax3MikSymIn ? 0 : 1;
    return f;
}

// Checks in a fixed order and returns only the first failing field, so the user corrects one field
// at a time. storeFields dereferences the parsed reference, microphone and loudspeaker values
// without a check, so it must only run after this returns nullopt.
std::optional<SetupFieldError> checkSetupFields(const SetupFields& f,
                                                std::uint32_t shortestStepMs) {
    // Accepts a parsed value in (0, most]. A text that does not parse (nullopt) fails just like
    // zero or a negative value.
    const auto positive = [](std::optional<double> v, double most) {
        return v && *v > 0 && *v <= most;
    };
    // "?" is what readSetupFields shows for an empty folder, so it counts as no folder chosen.
    if (f.measurementFolder.empty() || f.measurementFolder == "?") {
        return fieldError("pfadmessen", "Default measurement file path",
                          "choose a folder for the measurement files");
    }
    if (!positive(number(f.referenceOhm, 2), 1e9)) {
        return fieldError("edZOhm", "Z (Ohm)", "enter an impedance above 0");
    }
    if (!positive(number(f.referenceMv, 0), 1e9)) {
        return fieldError("edUmV", "U trms 0dB (mV)", "enter a voltage above 0");
    }
    if (!positive(number(f.micSensitivity, 2), kMaxMicSensitivity)) {
        return fieldError("edMICe", "Microphone sensitivity (mV/Pa)",
                          "enter a number above 0 and up to 10000");
    }
    const std::optional<double> deltaVu = number(f.micDeltaVu, 1);
    // Delta Vu may be negative, so it gets a symmetric range check instead of `positive`.
    if (!deltaVu || std::abs(*deltaVu) > 100) {
        return fieldError("edMicOffset", "Delta Vu (dB)", "enter a number from -100 to 100");
    }
    // The latency is only checked on the stream page. It must be a whole number from 0 to 500 and
    // lie below shortestStepMs. The message's upper bound is the smaller of 500 and shortestStepMs
    // - 1: a 200 ms shortest step allows 0 to 199. With shortestStepMs 0 no latency passes, and
    // the text names 0 as the upper bound.
    if (f.page == 1) {
        int latency = -1;
        if (!core::parseNumber(f.latency, latency) || latency < 0 || latency > kMaxLatencyMs ||
            static_cast<std::uint32_t>(latency) >= shortestStepMs) {
            return fieldError("Edlatenz", "Latency (ms)",
                              "enter a whole number from 0 to " +
                                  std::to_string(std::min<std::uint32_t>(
                                      kMaxLatencyMs, shortestStepMs > 0 ? shortestStepMs - 1 : 0)));
        }
    }
    if (!positive(number(f.speakerCorrection, 4), 1e6)) {
        return fieldError("edUlspKorr", "Loudspeaker correction (%)", "enter a number above 0");
    }
    return std::nullopt;
}

// The braces fill AudioSnapshot's members in declaration order, so this list must follow that
// order. restoreAudioSnapshot writes the same twelve fields back.
AudioSnapshot takeAudioSnapshot(const core::tinidata& ini) {
    const auto& a = ini.ActiveAudioInterface;
    return {a.byDriver_type,       a.stDriver_Name_In_ASIO,
            a.stDriver_Name_Out,   a.iSamplerate,
            a.iResolution,         a.iASIOInId,
            a.iASIOutId,           ini.SoundkartenidRec,
            ini.SoundkartenidPlay, ini.LatenzDefault,
            ini.calflag,           ini.dwSystemfmax};
}

void restoreAudioSnapshot(core::tinidata& ini, const AudioSnapshot& s) {
    auto& a = ini.ActiveAudioInterface;
    a.byDriver_type = s.driverType;
    a.stDriver_Name_In_ASIO = s.driverName;
    a.stDriver_Name_Out = s.outputName;
    a.iSamplerate = s.rate;
    a.iResolution = s.resolution;
    a.iASIOInId = s.inputPair;
    a.iASIOutId = s.outputPair;
    ini.SoundkartenidRec = s.captureIndex;
    ini.SoundkartenidPlay = s.renderIndex;
    ini.LatenzDefault = s.latency;
    ini.calflag = s.calflag;
    ini.dwSystemfmax = s.systemFmax;
}

namespace {

// Steps that end a save before anything is stored: the combination line and the page's
// devices. True when the save goes on; `result` says how it ended otherwise.
bool choiceUsable(const SetupSavePorts& ports, const SetupFields& fields,
                  const AudioPageChoice& audio, SetupSaveResult& result) {
    core::Instrument& in = ports.instrument;
    // An empty combination list stops the save and leaves result.close false, so the dialog stays
    // open.
    if (audio.lines.empty()) {
        ports.dialogs.show(MsgDlgType::Error, 0, "No audio interface settings found");
        return false;
    }
    // selectedLine must index `lines`; -1 (nothing selected) fails here.
    const bool lineChosen =
        audio.selectedLine >= 0 && audio.selectedLine < static_cast<int>(audio.lines.size());
    if (lineChosen && audio.selectedLine > 0) {
        const std::string& line = audio.lines[static_cast<std::size_t>(audio.selectedLine)];
        if (line.size() > 2 && line.front() == '*') {
            if (ports.dialogs.ask(MsgDlgType::Confirmation, 318,
                                  "Audio interface settings with \"*\" not supported. Close "
                                  "without saving?",
                                  core::kButtonYes | core::kButtonNo) == core::kButtonYes) {
                result.close = true;
            }
            return false;
        }
    }
    // The stream page needs both device names and a selected line. Failing this sets
    // no_soundkarte, so the session treats the interface as unusable until a save succeeds.
    if (fields.page == 1 &&
        (audio.captureName.empty() || audio.renderName.empty() || !lineChosen)) {
        in.fehler.no_soundkarte = true;
        ports.dialogs.show(MsgDlgType::Error, 319,
                           "WDM audio interface settings invalid or not selected! Check the "
                           "driver and samplerate in setup.");
        return false;
    }
    // The callback-host page needs both channel-pair texts and a selected line.
    if (fields.page == 0 &&
        (audio.inputPairText.empty() || audio.outputPairText.empty() || !lineChosen)) {
        in.fehler.no_soundkarte = true;
        ports.dialogs.show(MsgDlgType::Error, 320,
                           "ASIO audio interface settings invalid or not selected! Check the "
                           "settings in setup.");
        return false;
    }
    return true;
}

// A new interface needs a calibration; one already marked as needed stays so.
void markNewInterface(core::tinidata& ini) {
    // 255 outranks 254. After a driver-type change has set 255, a device change that follows still
    // leaves 255.
    if (ini.calflag != kCalflagNeeded) {
        ini.calflag = kCalflagNewInterface;
    }
}

// The stored fields of the two panels, each normalised as it is shown (step order kept).
void storeFields(core::Instrument& in, SetupFields& f) {
    // impulseStart and amplifierGain fall back to fixed values when they do not parse. Every other
    // parsed field here was checked by checkSetupFields, which the dereferences rely on.
    core::tinidata& ini = in.inidata;
    ini.iUIDesign = clampItem(f.style, kSetupStyles);
    ini.stMikKorrekturDatei = f.micFile;
    ini.siMicVu = static_cast<float>(*number(f.micDeltaVu, 1));
    const std::optional<double> impulse = number(f.impulseStart, 4);
    ini.siImpulsfftStart = static_cast<float>(impulse.value_or(kImpulseStartFallback));
    // The field is rewritten from the stored float, so after the save the dialog shows the value
    // as stored, e.g. "0.33333" read to 4 decimals becomes "0.3333".
    f.impulseStart = fixed(ini.siImpulsfftStart, 4, 8);
    // Items 0 and 1 go back to MLS order 12 and 13.
    ini.MLS_Ordnung = static_cast<std::uint8_t>(clampItem(f.mlsItem, 2) + 12);
    ini.Ampla.byAutosmooth =
        static_cast<std::uint8_t>(clampItem(f.smoothItem, kSetupSmoothChoices));
    ini.MLS_Samplefmax = f.mlsMaxRate;
    ini.siMicEmV = static_cast<float>(*number(f.micSensitivity, 2));
    ini.boAkustikKanalLinks = f.micInputItem == 0;
    ini.dbmVbezug = static_cast<float>(*number(f.referenceMv, 4));
    ini.ZBezug = static_cast<float>(*number(f.referenceOhm, 4));
    ini.MessagesConfirmXYOverwriting = f.confirmOverwrite;
    ini.Ampla.siUlspkorrProzent = static_cast<float>(*number(f.speakerCorrection, 4));
    ini.vu_power_ampl =
        static_cast<float>(number(f.amplifierGain, 4).value_or(kAmplifierGainFallback));
    ini.setupdata.xy_y_auto = f.yAuto;
    ini.setupdata.xy_x_auto = f.xAuto;
    ini.setupdata.xy_y_std = f.yDefault;
    // Reverses readSetupFields' shift: item 0 is line width 1.
    ini.setupdata.xylinienbreite =
        static_cast<std::uint8_t>(clampItem(f.lineWidthItem, kSetupLineWidths) + 1);
    ini.Ampla.splbezug_Z = static_cast<std::uint16_t>(std::clamp(f.splReference, 1, 1000));
    ini.Ampla.boDoubleSmooth = f.smoothTwice;
    ini.bokorax3MikSymIn = f.boxMicItem == 0;
    in.Pfad[1] = f.measurementFolder;
    // A negative box type is stored as 0. Auto stays set only for type 3 with its option ticked;
    // any other type clears it.
    in.vardobox.BoxType = static_cast<std::uint8_t>(std::max(f.boxType, 0));
    in.vardobox.Auto = f.boxType == kKoraxThree && f.boxAuto ? 1 : 0;
}

} // namespace

SetupSaveResult saveSetup(const SetupSavePorts& ports, SetupFields& fields,
                          const AudioPageChoice& audio, bool restartMessage) {
    SetupSaveResult result;
    core::Instrument& in = ports.instrument;
    core::tinidata& ini = in.inidata;
    auto& active = ini.ActiveAudioInterface;
    // choiceUsable may already have set result.close when the user answered Yes to leaving a "*"
    // line.
    if (!choiceUsable(ports, fields, audio, result)) {
        return result;
    }
    // On page 0 or 1 choiceUsable only lets the save go on when selectedLine indexes `lines`.
    const std::string& line = audio.lines[static_cast<std::size_t>(audio.selectedLine)];
    // The line's text supplies the resolution and rate. A line that does not parse, or one the
    // probed capabilities reject, stops the save before any field is checked.
    const std::optional<audio::InterfaceLineFormat> format = audio::interfaceLineFormat(line);
    // Any page other than 0 counts as the stream driver (1).
    const std::uint8_t driverType = fields.page == 0 ? 0 : 1;
    if (!format || !audio::CheckAudioInterfaceSettings(driverType, format->resolution, format->rate,
                                                       ports.capabilities)) {
        in.fehler.no_soundkarte = true;
        ports.dialogs.show(MsgDlgType::Error, 323,
                           "Audio interface settings not supported! Check in setup");
        return result;
    }
    // The latency limit comes from the chosen line's rate, not from the rate the engine runs at
    // now.
    const std::uint32_t shortestStep = audio::SetDauer_msToFrequencyRecPlay(
        static_cast<std::uint32_t>(format->rate / 2), static_cast<std::uint32_t>(format->rate),
        audio::DevicePath::Streams, {});
    if (const auto error = checkSetupFields(fields, shortestStep)) {
        // result.close stays false, so the dialog stays open; wrongControl names the field to
        // correct.
        ports.dialogs.show(MsgDlgType::Error, 0, error->message);
        result.wrongControl = error->control;
        return result;
    }
    // A new rate: asked before anything is stored, so No leaves the settings as they were.
    result.rateChanged = format->rate != ports.currentRate;
    // Message id 0 is used with the restart-free back end and 321 otherwise. Any answer but Yes
    // returns with nothing stored and close false, although rateChanged stays set in the result.
    if (result.rateChanged) {
        const bool atOnce = ports.appliesRateAtOnce;
        const std::string question =
            atOnce ? "Apply the new sample rate now? Unsaved measurements stay."
                   : "The software will automatically close to activate the new settings. "
                     "Unstored measurements will be lost. Continue?";
        if (ports.dialogs.ask(MsgDlgType::Warning, atOnce ? 0 : 321,
                              question + "\n" +
                                  "Attention: Power off any connected power amplifier do avoid "
                                  "click sounds at the loudspeaker drive!",
                              core::kButtonYes | core::kButtonNo) != core::kButtonYes) {
            return result;
        }
        // Only a back end that cannot reopen at the new rate needs the program to quit.
        result.quitAfterSetup = !atOnce;
    }

    // Everything is checked: store.
    storeFields(in, fields);
    // Clears the no-interface flag that choiceUsable or the format check may have set on an
    // earlier attempt.
    in.fehler.no_soundkarte = false;
    ports.selection.SetIniSamplerateFromListBox(line, ini);
    // Switching between callback host and streams always needs a calibration. markNewInterface
    // below cannot lower this 255.
    if (driverType != active.byDriver_type) {
        ini.calflag = kCalflagNeeded;
    }
    if (driverType == 0) {
        // A new driver name, or a change from the streams, marks a new interface. On this path the
        // output name is cleared, and the channel pairs come from the page.
        if (audio.driverName != active.stDriver_Name_In_ASIO || active.byDriver_type != 0) {
            markNewInterface(ini);
        }
        active.byDriver_type = 0;
        active.stDriver_Name_In_ASIO = audio.driverName;
        active.stDriver_Name_Out.clear();
        active.iASIOInId = audio.inputPair;
        active.iASIOutId = audio.outputPair;
        // Message 167's English text gets the frame count appended, e.g. "…512". A block size of 0
        // never draws it.
        if (ports.hostBufferFrames > 0 && ports.hostBufferFrames < kLowHostBuffer) {
            ports.dialogs.show(MsgDlgType::Error, 167,
                               std::string(core::TextTable::englishText(167)) +
                                   std::to_string(ports.hostBufferFrames));
        }
        const int frames = static_cast<int>(ports.hostBufferFrames);
        // A changed block size, or a negative stored one, needs a calibration: 512 stored and 1024
        // now sets calflag 255 and stores 1024.
        if (frames != active.iASIOFrameSize || active.iASIOFrameSize < 0) {
            ini.calflag = kCalflagNeeded;
            active.iASIOFrameSize = frames;
        }
    } else {
        // A new interface only when a device changed or the streams were not in use before.
        if (audio.captureIndex != ini.SoundkartenidRec ||
            audio.renderIndex != ini.SoundkartenidPlay || active.byDriver_type != 1) {
            markNewInterface(ini);
        }
        active.byDriver_type = 1;
        // On the stream page checkSetupFields allowed only 0..500, which fits the uint16. If
        // parsing fails, latency stays 0.
        int latency = 0;
        core::parseNumber(fields.latency, latency);
        ini.LatenzDefault = static_cast<std::uint16_t>(latency);
        active.stDriver_Name_In_ASIO = audio.captureName;
        active.stDriver_Name_Out = audio.renderName;
        ini.SoundkartenidRec = audio.captureIndex;
        ini.SoundkartenidPlay = audio.renderIndex;
    }
    // Save + Close turns a fresh 254 into 255; a plain Save leaves 254 as it is.
    if (ini.calflag == kCalflagNewInterface && restartMessage) {
        ini.calflag = kCalflagNeeded;
    }
    result.stored = true;
    result.close = true;
    return result;
}

} // namespace z5::procedures
