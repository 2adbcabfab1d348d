/*
 * Turns mode-tab clicks, typed keys and step-button presses into the texts and looks of the two
 * frequency displays, the mode fields of the shared Instrument and the status bars. A tab click
 * records the mode and enables the inputs that mode uses. For the acoustic mode it shows a fixed
 * range and keeps the user's texts, which return when another mode is chosen. Typing runs
 * beginEntry, then entryKey per key, and ends in confirmEntry or cancelEntry, both through
 * endEntry. A held step button repeats through the timer until released. checkfrange clamps the
 * displays to the mode's limits after tab clicks, sample-rate changes and confirmed entries.
 */
#include "core/ModeSelection.h"

#include "core/FrequencyRules.h"
#include "core/Instrument.h"
#include "core/ParseNumber.h"
#include "core/RunDriver.h"

#include <algorithm>

namespace z5::core {

namespace {

// The first step comes one interval after the press, not at once.
constexpr int kStepIntervalMs = 150;
// Pause after each step before the timer restarts, so a held button steps about every 200 ms
// rather than every 150.
constexpr int kStepSettleMs = 50;
// Further digits are dropped, so a typed frequency stays below one million.
constexpr std::size_t kMaxTypedDigits = 6; // what the display shows
// Counted in characters, not bytes; used only when no device caption is set.
constexpr std::size_t kDriverNameChars = 20;

// The first `count` characters of a UTF-8 text.
std::string firstCharacters(const std::string& text, std::size_t count) {
    // Counts characters by their first bytes; a byte of the form 10xxxxxx continues a UTF-8
    // character and is skipped. At the first byte of character count+1 the text is cut just before
    // it. Example: count 2 and "äbc" (ä is two bytes) is cut at byte 3, giving "äb"; a text of
    // count characters or fewer comes back whole.
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool startsCharacter = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (startsCharacter && characters++ == count) {
            return text.substr(0, i);
        }
    }
    return text;
}

} // namespace

ModeSelection::ModeSelection(Instrument& instrument, UiPort& ui, RunDriver& driver,
                             RepeatTimer& stepTimer)
    : m_instrument(instrument), m_ui(ui), m_driver(driver), m_timerupdown(stepTimer) {}

std::string ModeSelection::displayText(FrequencyInput which) const {
    return which == FrequencyInput::Lower ? m_ui.fminText() : m_ui.fmaxText();
}

void ModeSelection::setDisplayText(FrequencyInput which, const std::string& text) {
    which == FrequencyInput::Lower ? m_ui.setFminText(text) : m_ui.setFmaxText(text);
}

void ModeSelection::m1Click(int tag, const std::string& caption) {
    Instrument& in = m_instrument;
    // The tag carries the mode offset by kModeTabTagOffset; a tag naming no mode leaves everything
    // unchanged.
    const int mode = tag - kModeTabTagOffset;
    const ModeInfo* info = modeInfo(mode);
    if (info == nullptr) {
        return;
    }

    in.panel.amplaSignalNoise = true;
    in.mode.LongModeIndex = static_cast<std::uint8_t>(mode);
    // The plain number ("3", not "03"), the form modeFromIndexText reads after a tab selection.
    in.mode.Index = std::to_string(mode);
    in.mode.txt = caption;
    m_ui.setStatusPanel(StatusBar::Lower, 0, caption);
    m_ui.releaseSignalCheck();

    // Modes 2..kModesWithRange get the presets and the lower display, and the upper display too
    // except in FFT; only RLC hides the inputs.
    const bool withRange = mode >= 2 && mode <= kModesWithRange;
    m_ui.setFrequencyPresetsEnabled(withRange);
    m_ui.setFrequencyInputs(withRange, withRange && mode != kModeFFT, mode != kModeRLC);

    // The acoustic mode shows its fixed range. Any other mode puts back the remembered texts,
    // where there are any and they differ from what is shown.
    if (mode == kModeAMPLA) {
        showAcousticRange();
    } else {
        m_ui.setFrequencyDisplayLook(FrequencyInput::Lower, DisplayLook::On);
        m_ui.setFrequencyDisplayLook(FrequencyInput::Upper, DisplayLook::On);
        if (!m_fminMerker.empty() && m_fminMerker != m_ui.fminText()) {
            m_ui.setFminText(m_fminMerker);
        }
        if (!m_fmaxMerker.empty() && m_fmaxMerker != m_ui.fmaxText()) {
            m_ui.setFmaxText(m_fmaxMerker);
        }
    }

    // The driver reads the displays, so a lower value not below the upper one resets the pair to
    // 20 Hz .. 20000 Hz.
    if (m_driver.Getfmin() >= m_driver.Getfmax()) {
        m_ui.setFminText("20");
        m_ui.setFmaxText("20000");
    }

    in.Messdata_ModeIndex = static_cast<std::uint8_t>(info->slot);
    // Modes not listed keep the input text the previous mode left.
    switch (mode) {
    case kModeAMPLA:
        m_ui.setSignalCheckCaption(in.texts.text(127));
        m_EingangText = in.inidata.boAkustikKanalLinks ? "Mic In Left/1" : "Mic In Right/2";
        break;
    case kModeZ:
    case kModeTHS:
    case kModeRLC:
        m_EingangText = "d5A:In/Gnd Z";
        break;
    case kModeEXTERN:
        m_EingangText = "USB Audio Line In1/2";
        break;
    default:
        break;
    }

    // Translated as an unnumbered text, so in German it comes from the built-in pairs.
    m_ui.setStatusPanel(StatusBar::Upper, 3, in.texts.translate(m_EingangText, 0));
    in.mode.shortmodeindex = in.Messdata_ModeIndex;
    // While m_starting is set, the stored start mode stays as it is, and checkfrange below checks
    // against that stored mode rather than the clicked one.
    if (!m_starting) {
        in.inidata.modeindex = static_cast<std::uint8_t>(mode);
    }
    checkfrange(in.inidata.modeindex);
}

// The resolved mode is written back into the settings, so the next save keeps it.
int ModeSelection::resolveStartMode() {
    std::uint8_t& stored = m_instrument.inidata.modeindex;
    stored = static_cast<std::uint8_t>(startModeWithTab(stored));
    return stored;
}

void ModeSelection::followSampleRate(int sampleRate) {
    // A rate of zero or below changes nothing. Otherwise the top frequency is half the rate by
    // integer division: 48000 gives 24000 Hz, 44100 gives 22050 Hz. The mode limits follow it
    // before the displays are clamped.
    if (sampleRate <= 0) {
        return;
    }
    Instrument& in = m_instrument;
    in.inidata.dwSystemfmax = static_cast<std::uint32_t>(sampleRate / 2);
    in.modeLimits.applyAcceptedSampleRate(sampleRate);
    in.modeLimits.capAt(in.inidata.dwSystemfmax);
    if (in.currentMode() == kModeAMPLA) {
        showAcousticRange();
    }
    checkfrange(in.currentMode());
}

void ModeSelection::showAcousticRange() {
    const ModeLimits& limits = m_instrument.modeLimits;
    const std::string fixedMax = std::to_string(limits.ModeFmax(kModeAMPLA));
    const std::string fixedMin = std::to_string(limits.ModeFmin(kModeAMPLA));
    // The current text is remembered only when it differs from the fixed value, so a second call
    // does not overwrite the user's value with the fixed one.
    if (m_ui.fmaxText() != fixedMax) {
        m_fmaxMerker = m_ui.fmaxText();
        m_ui.setFmaxText(fixedMax);
    }
    if (m_ui.fminText() != fixedMin) {
        m_fminMerker = m_ui.fminText();
        m_ui.setFminText(fixedMin);
    }
}

void ModeSelection::SelectMessMode(int mode) {
    // The search stops before the last entry of kModeTabOrder, so a mode not found, RLC included,
    // leaves the page as it is. The page index is the mode's position in kModeTabOrder.
    const auto* end = kModeTabOrder.end() - 1; // the RLC tab is not selected this way
    const auto* it = std::find(kModeTabOrder.begin(), end, mode);
    if (it != end) {
        m_ui.showModeTab(static_cast<int>(it - kModeTabOrder.begin()));
    }
}

void ModeSelection::checkfrange(int stm) {
    // Modes outside 1..kModesWithRange have no frequency range; their displays and looks stay
    // untouched.
    if (stm < 1 || stm > kModesWithRange) {
        return;
    }
    int lower = 0;
    int upper = 0;
    // If either display is not a number, message 176 shows and nothing is clamped or restyled.
    if (!parseNumber(m_ui.fminText(), lower) || !parseNumber(m_ui.fmaxText(), upper)) {
        m_ui.message(MsgDlgType::Error, m_instrument.texts.text(176), kButtonOk);
        return;
    }
    const ModeLimits& limits = m_instrument.modeLimits;
    // Each side is clamped only against its own limit; the two values are not compared with each
    // other here.
    if (lower < limits.ModeFmin(stm)) {
        m_ui.setFminText(std::to_string(limits.ModeFmin(stm)));
    }
    if (limits.ModeFmax(stm) < upper) {
        m_ui.setFmaxText(std::to_string(limits.ModeFmax(stm)));
    }
    // The acoustic mode marks both displays as fixed; FFT darkens the upper one.
    const DisplayLook look = stm == kModeAMPLA ? DisplayLook::FixedRange : DisplayLook::On;
    m_ui.setFrequencyDisplayLook(FrequencyInput::Lower, look);
    m_ui.setFrequencyDisplayLook(FrequencyInput::Upper, stm == kModeFFT ? DisplayLook::Dark : look);
}

void ModeSelection::beginEntry(FrequencyInput which) {
    if (m_entering && m_entryInput != which) {
        // Typing moves to the other display: the first keeps the value it had.
        setDisplayText(m_entryInput, m_textBeforeEntry);
        m_ui.setFrequencyDisplayLook(m_entryInput, DisplayLook::On);
    }
    // The status timer stays paused until endEntry; the display is cleared so the typed digits
    // show alone.
    m_ui.setStatusTimerRunning(false);
    m_textBeforeEntry = displayText(which);
    setDisplayText(which, {});
    m_entering = true;
    m_entryInput = which;
    m_feingabe.clear();
    m_ui.setFrequencyDisplayLook(which, DisplayLook::Entry);
}

void ModeSelection::entryKey(char command) {
    // Expects NumKeyChar's command characters. Any other character, such as its blank, only
    // rewrites the display with the digits so far.
    if (!m_entering) {
        return;
    }
    if (command >= '0' && command <= '9') {
        if (m_feingabe.size() < kMaxTypedDigits) {
            m_feingabe.push_back(command);
        }
    } else if (command == 'B') {
        if (!m_feingabe.empty()) {
            m_feingabe.pop_back();
        }
    } else if (command == 'E') {
        confirmEntry();
        return;
    } else if (command == '#') {
        cancelEntry();
        return;
    }
    setDisplayText(m_entryInput, m_feingabe);
}

void ModeSelection::confirmEntry() {
    Instrument& in = m_instrument;
    if (m_feingabe.empty()) {
        // Enter without digits keeps the value the display had.
        setDisplayText(m_entryInput, m_textBeforeEntry);
    } else {
        // The digits go into the display first because the driver reads the frequencies from the
        // displays. Getfmin and Getfmax then see the typed value beside the other display's
        // current one.
        setDisplayText(m_entryInput, m_feingabe);
        const FrequencyPair typed{m_driver.Getfmin(), m_driver.Getfmax()};
        // Example: a lower entry of 5 with 20000 above becomes 10; an upper value above
        // dwSystemfmax becomes that limit.
        const FrequencyPair confirmed = confirmFrequencyEntry(
            typed, m_entryInput == FrequencyInput::Upper, in.inidata.dwSystemfmax);
        m_ui.setFminText(std::to_string(confirmed.lower));
        m_ui.setFmaxText(std::to_string(confirmed.upper));
        // The confirmed pair is then clamped to the stored mode's limits.
        checkfrange(in.inidata.modeindex);
    }
    endEntry();
}

// Shared end of confirm and cancel. The looks go back to normal, with FFT keeping its dark upper
// display. The values now shown are remembered for the next mode change, and the status timer
// resumes.
void ModeSelection::endEntry() {
    m_entering = false;
    m_feingabe.clear();
    m_ui.setFrequencyDisplayLook(FrequencyInput::Lower, DisplayLook::On);
    m_ui.setFrequencyDisplayLook(FrequencyInput::Upper, m_instrument.currentMode() == kModeFFT
                                                            ? DisplayLook::Dark
                                                            : DisplayLook::On);
    rememberFrequencies();
    m_ui.setStatusTimerRunning(true);
}

// Escape: the display gets back the value it had before the typing.
void ModeSelection::cancelEntry() {
    setDisplayText(m_entryInput, m_textBeforeEntry);
    endEntry();
}

void ModeSelection::checkAndKeepRange(int stm) {
    checkfrange(stm);
    rememberFrequencies();
}

// m1Click restores these texts when a mode other than the acoustic one is chosen.
void ModeSelection::rememberFrequencies() {
    m_fminMerker = m_ui.fminText();
    m_fmaxMerker = m_ui.fmaxText();
}

void ModeSelection::stepPressed(StepButton button) {
    // With either display empty nothing starts, so no step happens.
    if (m_ui.fminText().empty() || m_ui.fmaxText().empty()) {
        return;
    }
    m_stepButton = button;
    m_stopStepping = false;
    // The tick restarts the timer itself. A release before the first tick still lets that tick
    // fire and step once, since release only sets the flag the tick reads.
    m_timerupdown.start(kStepIntervalMs, [this] { timerupdownTick(); });
}

void ModeSelection::stepReleased() {
    m_stopStepping = true;
}

void ModeSelection::timerupdownTick() {
    // Stopped first and restarted only at the end, so the step and the pause together set the
    // spacing of steps.
    m_timerupdown.stop();
    performStep(m_stepButton);
    m_ui.delay(kStepSettleMs);
    // Each step is remembered at once, so a later mode change restores the stepped value.
    rememberFrequencies();
    if (!m_stopStepping) {
        m_timerupdown.start(kStepIntervalMs, [this] { timerupdownTick(); });
    }
}

void ModeSelection::performStep(StepButton button) {
    // Amin_up and Bmin_down act on the lower display, the other two on the upper; Amin_up and
    // Cmax_up count up.
    const bool lowerDisplay = button == StepButton::Amin_up || button == StepButton::Bmin_down;
    const bool up = button == StepButton::Amin_up || button == StepButton::Cmax_up;
    int lower = 0;
    int upper = 0;
    double value = 0.0;
    const std::string current = lowerDisplay ? m_ui.fminText() : m_ui.fmaxText();
    // Both displays are needed because in some modes each display's limits depend on the other;
    // any value that fails to parse cancels the step.
    if (!parseNumber(m_ui.fminText(), lower) || !parseNumber(m_ui.fmaxText(), upper) ||
        !parseNumber(current, value)) {
        return;
    }
    const StepLimits limits =
        stepLimits(m_instrument.currentMode(), lower, upper, m_instrument.inidata.dwSystemfmax);
    const auto next = lowerDisplay ? up_down(value, up, limits.lowerMin, limits.lowerMax)
                                   : up_down(value, up, limits.upperMin, limits.upperMax);
    // No value means a limit was reached or no rule applied; the display keeps its value, and a
    // held button keeps ticking without effect.
    if (next) {
        setDisplayText(lowerDisplay ? FrequencyInput::Lower : FrequencyInput::Upper,
                       std::to_string(*next));
    }
}

void ModeSelection::showxvalue(int data, const std::string& einheit) {
    // A negative value clears the numeric display, value and unit alike.
    if (data < 0) {
        m_ui.showNumericValue({}, {});
    } else {
        m_ui.showNumericValue(std::to_string(data), einheit);
    }
}

void ModeSelection::ViewAutoChannelLabel(bool boOn) {
    // Text 104 is the channel label; the suffix marks automatic channel advance.
    m_ui.setChannelLabel(m_instrument.texts.text(104) + (boOn ? " auto (+1)" : ""));
}

void ModeSelection::lbxyChannelClick() {
    bool& autoInc = m_instrument.inidata.boAutoIncChannel;
    // A persistent setting, so the choice outlasts a restart once the settings are saved.
    autoInc = !autoInc;
    ViewAutoChannelLabel(autoInc);
}

void ModeSelection::ShowAudioInterfaceSettings() {
    const tinidata& ini = m_instrument.inidata;
    const tAudioInterfaceSetting& audio = ini.ActiveAudioInterface;
    const std::string kRemoteLevels[] = {m_instrument.texts.pick("Off", "Aus"),
                                         m_instrument.texts.pick("PC only", "Nur dieser PC"),
                                         m_instrument.texts.pick("Network", "Netzwerk")};
    // Panel 0 shows the device caption, translated as an unnumbered text, when one is set;
    // otherwise the first 20 characters of the recording driver's name.
    m_ui.setStatusPanel(StatusBar::Upper, 0,
                        m_deviceCaption.empty()
                            ? firstCharacters(audio.stDriver_Name_In_ASIO, kDriverNameChars)
                            : m_instrument.texts.translate(m_deviceCaption, 0));
    // Driver type 0 shows the callback-host label; any other value shows the exclusive one.
    m_ui.setStatusPanel(StatusBar::Upper, 1, audio.byDriver_type == 0 ? "ASIO" : "WDM");
    // Rate and bits, for example "48000@24".
    m_ui.setStatusPanel(StatusBar::Upper, 2,
                        std::to_string(audio.iSamplerate) + "@" +
                            std::to_string(audio.iResolution));
    // The remote level shows only while the remote server runs, and reads Off otherwise; a stored
    // level outside 0..2 leaves the panel empty.
    const int level = m_remoteRunning ? ini.iRemoteAccessActiv : 0;
    m_ui.setStatusPanel(StatusBar::Upper, 4, level >= 0 && level <= 2 ? kRemoteLevels[level] : "");
}

} // namespace z5::core
