/*
 * Implements the LevelObserver callbacks by setting the flags of m_instrument.fehler and, when a
 * panel is attached, its level indicators, progress gauge and numeric display. Low and high set
 * their own direction flag, clear the other, keep the clamped dB beyond the limit and may raise
 * the error flag.
 */
#include "procedures/LevelReports.h"

#include "core/Instrument.h"
#include "core/RunPanel.h"

#include <algorithm>
#include <string>

namespace z5::procedures {

// False in the THD mode, and false for an under-level in the AMPLE mode; true otherwise.
bool LevelReports::levelErrorCounts(bool under) const {
    const int mode = m_instrument.currentMode();
    if (mode == core::kModeTHD) {
        return false;
    }
    return !(under && mode == core::kModeAMPLE);
}

void LevelReports::levelLow(long, long beyond) {
    core::terror& fehler = m_instrument.fehler;
    fehler.signalunder = true;
    fehler.signalover = false;
    // Clamped so a reading of -120 dB is kept as -99.
    fehler.signaldb = static_cast<float>(std::max(beyond, -99L));
    // The OR keeps an error raised earlier in the same recording; only levelOk clears it.
    fehler.signal = fehler.signal || levelErrorCounts(true);
    if (m_ui != nullptr) {
        m_ui->showLevelAlarm(false);
    }
}

void LevelReports::levelHigh(long, long beyond) {
    core::terror& fehler = m_instrument.fehler;
    fehler.signalover = true;
    fehler.signalunder = false;
    fehler.signaldb = static_cast<float>(std::min(beyond, 99L));
    fehler.signal = fehler.signal || levelErrorCounts(false);
    if (m_ui != nullptr) {
        m_ui->showLevelAlarm(true);
    }
}

void LevelReports::levelOk(long) {
    core::terror& fehler = m_instrument.fehler;
    fehler.signal = false;
    fehler.signalover = false;
    fehler.signalunder = false;
    if (m_ui != nullptr) {
        m_ui->setLevelIndicatorsGrey();
    }
}

void LevelReports::noPhaseReference() {
    // The phase could not be read: the reading is not valid, as for a level error.
    m_instrument.fehler.signal = true;
}

void LevelReports::noiseProgress(long centreHz, long repetition) {
    if (m_ui != nullptr) {
        m_ui->setProgress(
            static_cast<int>(std::clamp(repetition * 100 / std::max(m_progressEnd, 1), 0L, 100L)));
        m_ui->showNumericValue(std::to_string(centreHz), "Hz");
    }
}

void LevelReports::digits(long digits) {
    if (m_ui != nullptr) {
        m_ui->showNumericValue(std::to_string(digits), "digit");
    }
}

} // namespace z5::procedures
