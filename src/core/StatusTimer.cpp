// Not yet refreshed here, because their controls do not exist yet:
// - opening the setup dialog when the system start flagged it;
// - the measurement-box label `koraxonline` (box name, " online" / " offline");
// - the SPL panel (`splburstzeigen`, `splxt`, `splbar`, `splstart`, `rt60mode`, `burstmode`,
//   the blinking SPL label, `thdsingle` under `thdextern`);
// - the mode buttons `m1` .. `m6`, `m9` pressed after `mode.Index`;
// - the slider labels (`Labelnz`, `labelfft`, `Labelthdpegel` and the others);
// - `mode.shortmodeindex` and `Messdata_ModeIndex` from the pressed view key, which needs all
//   six view keys (`ma`, `mi`, `mk`, `mp`, `mw`, `ms`): with only `ma` and `mi`, a view of
//   another slot presses none and would set the data slot to 0.
#include "core/StatusTimer.h"

#include "core/Instrument.h"
#include "core/PathText.h"
#include "core/RemoteRequests.h"
#include "core/RunDriver.h"
#include "core/StatusView.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace z5::core {

namespace {

constexpr std::string_view kApplicationTitle = "z5Analyzer";
constexpr std::size_t kTitlePathChars = 50;
// An F-memory whose upper end lies below this (Hz) holds no range.
constexpr int kLowestStoredUpper = 3;
// The mode words a remote client may leave; other texts are dropped.
constexpr std::array<std::string_view, 4> kRemoteModeWords = {"AMPLA", "AMPLE", "Z", "FFT"};
// Data slots with a view key on the main window (`ma`, `mi`).
constexpr std::array<int, 2> kViewKeySlots = {kSlotAmplitude, kSlotImpedance};
constexpr std::string_view kInterfaceLost = "Audio interface disconnected/settings invalid!";

// The mode a remote mode word selects, 0 for any other text.
int remoteRequestMode(const std::string& word) {
    const bool known =
        std::find(kRemoteModeWords.begin(), kRemoteModeWords.end(), word) != kRemoteModeWords.end();
    return known ? modeFromWord(word) : 0;
}

} // namespace

StatusTimer::StatusTimer(Instrument& instrument, const RunDriver& driver, RemoteRequests& requests,
                         StatusView& view)
    : m_instrument(instrument), m_driver(driver), m_requests(requests), m_view(view) {}

bool StatusTimer::runInProgress() const {
    return m_instrument.messenbusy || m_driver.isStarting();
}

void StatusTimer::tick() {
    if (m_ticking) {
        return;
    }
    m_ticking = true;
    struct EndTick {
        bool& ticking;
        ~EndTick() { ticking = false; }
    } endTick{m_ticking};

    if (m_deviceCheck && !runInProgress() && !m_view.isModalDialogOpen()) {
        m_deviceCheck();
    }
    refreshSignalCheck();
    runRemoteRequest();
    refreshTitle();
    refreshPresetKeys();
    refreshDataKeys();
    reportAudioInterface();
}

void StatusTimer::refreshSignalCheck() {
    m_view.setSignalCheckEnabled(!m_instrument.fehler.no_soundkarte && !runInProgress());
}

void StatusTimer::runRemoteRequest() {
    // A mode switch or a second start in the middle of a run, or under an open question,
    // would pull the mode and the store away from under it: the request waits.
    if (runInProgress() || m_view.isModalDialogOpen()) {
        return;
    }
    const std::optional<std::string> request = m_requests.take();
    if (!request) {
        return;
    }
    if (*request == RemoteRequests::kMeasure) {
        // A remote measurement asks no confirmation questions, whatever else cleared the flag
        // while the request waited; the remote command is over with its run, also when the run
        // failed.
        m_instrument.ddeback.online = true;
        struct EndRemoteCommand {
            RemoteFlag& flag;
            RemoteRequests& requests;
            const RunDriver& driver;
            ~EndRemoteCommand() {
                flag.online = false;
                requests.measurementEnded(driver.lastSeries());
            }
        } endRemoteCommand{m_instrument.ddeback, m_requests, m_driver};
        m_view.pressStart();
        return;
    }
    if (const int mode = remoteRequestMode(*request); mode != 0) {
        m_view.selectMode(mode);
    }
}

void StatusTimer::refreshTitle() {
    // No file: the program's name alone, not an empty "<>".
    const std::string& file = m_instrument.dateiname;
    m_view.showTitle(file.empty() ? std::string(kApplicationTitle)
                                  : std::string(kApplicationTitle) + " <" +
                                        CutString(file, kTitlePathChars) + ">");
}

void StatusTimer::refreshPresetKeys() {
    for (int key = 1; key < static_cast<int>(m_instrument.fx.size()); ++key) {
        const FrequencyWindow& range = m_instrument.fx[static_cast<std::size_t>(key)];
        const std::string caption = "F" + std::to_string(key);
        if (range.upper < kLowestStoredUpper) {
            m_view.setPresetKey(key, caption, {}, false);
        } else {
            m_view.setPresetKey(key, caption + "*",
                                std::to_string(range.lower) + "<=f<=" + std::to_string(range.upper),
                                true);
        }
    }
}

void StatusTimer::refreshDataKeys() {
    const CurveStore& store = m_instrument.messdata;
    const auto holdsData = [&store](int channel, int slot) {
        const PDatentyp curve = store(channel, slot);
        return curve != nullptr && !curve->isEmpty();
    };
    for (int channel = 1; channel <= kChannelCount; ++channel) {
        m_view.setChannelKeyActive(channel, holdsData(channel, m_instrument.Messdata_ModeIndex));
    }
    for (const int slot : kViewKeySlots) {
        bool any = false;
        for (int channel = 1; channel <= kChannelCount && !any; ++channel) {
            any = holdsData(channel, slot);
        }
        m_view.setViewKeyActive(slot, any);
    }
}

void StatusTimer::reportAudioInterface() {
    const terror& fehler = m_instrument.fehler;
    if (fehler.no_soundkarte) {
        m_view.showInfoLine(fehler.soundkarteReason.empty() ? std::string(kInterfaceLost)
                                                            : fehler.soundkarteReason,
                            InfoColour::Yellow);
    }
}

} // namespace z5::core
