#include "procedures/LevelReports.h"

#include "core/Instrument.h"
#include "core/UiPort.h"

#include <algorithm>
#include <string>

namespace z5::procedures {

using namespace audio;

bool LevelReports::levelErrorCounts(bool under) const {
    const int mode = m_instrument.currentMode();
    if (mode == core::kModeTHD) {
        return false;
    }
    return !(under && mode == core::kModeAMPLE);
}

void LevelReports::post(int message, long wParam, long lParam) {
    core::terror& fehler = m_instrument.fehler;
    switch (message) {
    case kMsgLevelLow:
        fehler.signalunder = true;
        fehler.signalover = false;
        fehler.signaldb = static_cast<float>(std::max(lParam, -99L));
        fehler.signal = fehler.signal || levelErrorCounts(true);
        if (m_ui != nullptr) {
            m_ui->showLevelAlarm(false);
        }
        break;
    case kMsgLevelHigh:
        fehler.signalover = true;
        fehler.signalunder = false;
        fehler.signaldb = static_cast<float>(std::min(lParam, 99L));
        fehler.signal = fehler.signal || levelErrorCounts(false);
        if (m_ui != nullptr) {
            m_ui->showLevelAlarm(true);
        }
        break;
    case kMsgNoPhaseReference:
        // The phase could not be read: the reading is not valid, as for a level error.
        fehler.signal = true;
        break;
    case kMsgLevelOk:
        fehler.signal = false;
        fehler.signalover = false;
        fehler.signalunder = false;
        if (m_ui != nullptr) {
            m_ui->setLevelIndicatorsGrey();
        }
        break;
    case kMsgNoiseProgress:
        if (m_ui != nullptr) {
            m_ui->setProgress(
                static_cast<int>(std::clamp(lParam * 100 / std::max(m_progressEnd, 1), 0L, 100L)));
            m_ui->showNumericValue(std::to_string(wParam), "Hz");
        }
        break;
    case kMsgDigits1:
    case kMsgDigits2:
        if (m_ui != nullptr) {
            m_ui->showNumericValue(std::to_string(wParam), "digit");
        }
        break;
    default:
        break;
    }
}

} // namespace z5::procedures
