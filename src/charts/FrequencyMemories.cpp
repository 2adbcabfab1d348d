/*
 * Handles the six frequency-preset keys against the session's `fx` table. A click on key k first
 * stores both display texts into preset k as whole Hz when the store toggle is armed, and then
 * disarms it. It then writes each preset end above 9 Hz back into its display and runs the
 * range-check callback. A right click zeroes preset k, but only after a Yes in the confirmation
 * dialog.
 */
#include "charts/FrequencyMemories.h"

#include "core/Instrument.h"
#include "core/ParseNumber.h"
#include "core/UiPort.h"

#include <string>

namespace z5::charts {

namespace {

// A preset end counts as set above this, Hz.
constexpr int kLowestSetFrequency = 9;

// Keys run 1..6, so any other k makes both handlers return without touching the session or the UI.
bool validKey(int k) {
    return k >= 1 && k <= 6;
}

// A display's text as a whole number of Hz; 0 when it is none.
int hertzOf(const std::string& text) {
    int value = 0;
    // A text that does not parse becomes 0, which is below the set threshold, so that display
    // keeps its own text.
    return z5::core::parseNumber(text, value) ? value : 0;
}

} // namespace

FrequencyMemories::FrequencyMemories(core::Instrument& instrument, core::UiPort& ui,
                                     std::function<void()> validateRange)
    : m_instrument(instrument), m_ui(ui), m_validateRange(std::move(validateRange)) {}

void FrequencyMemories::click(int k) {
    if (!validKey(k)) {
        return;
    }
    core::FrequencyWindow& preset = m_instrument.fx[k];
    // Storing happens before reading back, so a freshly stored preset is shown again at once as
    // whole-Hz texts.
    if (m_storeArmed) {
        preset = {hertzOf(m_ui.fminText()), hertzOf(m_ui.fmaxText())};
        m_storeArmed = false;
    }
    if (preset.lower > kLowestSetFrequency) {
        m_ui.setFminText(std::to_string(preset.lower));
    }
    if (preset.upper > kLowestSetFrequency) {
        m_ui.setFmaxText(std::to_string(preset.upper));
    }
    // Runs after every valid click, even when neither end was set. It is skipped only when no
    // callback was given.
    if (m_validateRange) {
        m_validateRange();
    }
}

bool FrequencyMemories::rightClick(int k) {
    if (!validKey(k)) {
        return false;
    }
    const auto answer = m_ui.message(core::MsgDlgType::Information, "Delete the data?",
                                     core::kButtonYes | core::kButtonNo);
    if (answer != core::kButtonYes) {
        return false;
    }
    // Both ends at 0 are below the threshold, so a later click on this key leaves the displays
    // alone.
    m_instrument.fx[k] = {0, 0};
    return true;
}

} // namespace z5::charts
