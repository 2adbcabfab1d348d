/*
 * Builds a frequency response from a tone played by an outside source. Each pass searches the FFT
 * of one input for a tone above 15 Hz, then reads its RMS level with play-record cycles, and
 * stores a dB point when the frequency is new and the reading clean. The run ends at `fstop`, on a
 * user stop, or when the search returns 0. `m_spectrum` is reused as FFT scratch across searches,
 * and `m_blink` carries the panel colour from one search step to the next. The FFT length comes
 * from the record rate, and the recording time from that length.
 */
#include "procedures/ExternalResponse.h"

#include "audio/dsp/DigitScale.h"
#include "core/ChartPort.h"
#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/Modes.h"
#include "core/NumberFormat.h"
#include "core/UiPort.h"
#include "procedures/AudioChain.h"
#include "procedures/ElectricResponse.h"
#include "procedures/HarmonicSearch.h"
#include "procedures/ResponseMath.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace z5::procedures {

namespace {

constexpr float kLowestToneHz = 15.0f;
constexpr std::uint32_t kMinRecordMs = 500;
constexpr int kLevelTries = 20;
constexpr int kLevelTryPauseMs = 25;
constexpr int kLevelFoundDigits = 100;
constexpr std::uint32_t kSilentToneHz = 20;
constexpr std::uint8_t kHanning = 1;
constexpr std::uint8_t kDbFullScaleUnit = 11; // `bEinheitIndex` of "dB"
// The signal panel: alternates while the search runs, green for a new point (0x00BBGGRR).
constexpr std::uint32_t kSearchColours[2] = {0x808080, 0x00FFFF};
constexpr std::uint32_t kPointColour = 0x00FF00;

// For example, 1500 Hz gives "1.5k" and 440.4 Hz gives "440".
std::string frequencyText(float f0) {
    if (f0 >= 1000.0f) {
        return core::formatFixedForUser(f0 / 1000.0, 1) + "k";
    }
    return std::to_string(static_cast<int>(std::nearbyint(f0)));
}

} // namespace

ExternalResponse::ExternalResponse(ProcedureContext context)
    : m_context(context), m_spectrum(core::TDatentyp::allocate(1)) {}

// For example, 48000 Hz gives 16384, 96000 Hz gives 32768 and 192000 Hz gives 65536.
std::uint32_t ExternalResponse::fftLength(std::uint32_t rate) {
    if (rate < 80000) {
        return 16384;
    }
    if (rate < 100000) {
        return 32768;
    }
    return 65536;
}

std::uint32_t ExternalResponse::recordingMs(std::uint32_t n) const {
    AudioChain& audio = m_context.audio;
    std::uint64_t ms = 0;
    // The ASIO path asks the engine, with negative answers taken as 0. Otherwise the time is
    // n·1000/rate: 16384 samples at 48000 Hz is 341 ms, doubled to 682 ms for 24-bit WASAPI.
    // Anything under 500 ms is raised to 500.
    if (audio.isAsioPath()) {
        ms = static_cast<std::uint64_t>(
            std::max<std::int64_t>(audio.engine().GetRec_Dauerms_toFFTN(n), 0));
    } else {
        // The rate is floored at 1 so the division is always defined.
        const std::uint32_t rate = std::max<std::uint32_t>(audio.engine().recordRate(), 1);
        ms = std::uint64_t{n} * 1000 / rate;
        if (audio.generator().by24bitWASAPI == 24) {
            ms *= 2;
        }
    }
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(ms, kMinRecordMs));
}

bool ExternalResponse::userStopped() const {
    const core::Instrument& in = m_context.instrument;
    return in.MessAbruch || in.chartStopRequest;
}

float ExternalResponse::searchTone(bool leftInput, std::uint32_t n, std::uint32_t recordMs) {
    AudioChain& audio = m_context.audio;
    const std::uint32_t rate = audio.engine().recordRate();
    float f0 = 0.0f;
    // Recording repeats until a tone above 15 Hz is found or the user stops. `f0` is seeded with
    // 10, so a value `GetTHDData` leaves unchanged keeps the search going. `processEvents` lets
    // stop requests arrive.
    while (!userStopped()) {
        m_blink = !m_blink;
        m_context.ui.setExternalSignalPanel(kSearchColours[m_blink ? 1 : 0]);
        audio.engine().SetDurationRecPlay(recordMs);
        audio.analysis().FFTMeas(rate, n, m_spectrum.get(), leftInput, 0,
                                 audio::dsp::kFullScaleDigitCount, kHanning, 1, 0, 0);
        f0 = 10.0f;
        GetTHDData(f0, 0.0f, true, *m_spectrum);
        m_context.ui.processEvents();
        if (f0 > kLowestToneHz) {
            return f0;
        }
    }
    return 0.0f;
}

int ExternalResponse::measureLevel(bool leftInput, bool& gap) {
    AudioChain& audio = m_context.audio;
    int digits = 0;
    gap = false;
    for (int attempt = 0; attempt < kLevelTries; ++attempt) {
        // Only a successful play-record cycle updates the digits and the gap flag (bit 1 for input
        // 1, bit 2 for input 2). The loop stops above 100 digits, otherwise it pauses 25 ms, for
        // at most 20 tries. The last reading is returned even if it is low.
        audio.engine().SetDauer_msToFrequencyRecPlay(kSilentToneHz, audio.asioDriverName());
        if (audio.engine().WavePlayRec(0, 0, 0, 0, kSilentToneHz, 0, audio.latencyMs(),
                                       audio.wdmFlag()) == 0) {
            core::TMesswerte values;
            audio.analysis().AnalogMesswerte(values, core::TFilterMMIO{});
            digits = static_cast<int>(std::nearbyint(leftInput ? values.UeffL : values.UeffR));
            gap = (values.bSignalUnvollstaendig & (leftInput ? 1 : 2)) != 0;
        }
        if (digits > kLevelFoundDigits) {
            break;
        }
        m_context.ui.delay(kLevelTryPauseMs);
    }
    return digits;
}

bool ExternalResponse::mess_ExternFrequenzgang(core::PDatentyp data, std::uint32_t fstop,
                                               int channel, bool leftInput) {
    core::Instrument& in = m_context.instrument;
    core::UiPort& ui = m_context.ui;
    if (data == nullptr) {
        return false;
    }
    // Clears any old stop request and the curve's points, and marks the curve as dB.
    in.chartStopRequest = false;
    data->eintraege = 0;
    data->bEinheitIndex = kDbFullScaleUnit;
    const int slot = core::modeInfo(core::kModeEXTERN)->slot;
    const std::uint32_t n = fftLength(m_context.audio.engine().recordRate());
    const std::uint32_t recordMs = recordingMs(n);
    const UnitReferences ref{in.inidata.mv_digit, in.inidata.dbmVbezug, in.inidata.ZBezug};

    float f0 = 0.0f;
    // The condition uses the frequency of the last search, so a tone at or above `fstop` is still
    // processed before the run ends.
    while (!userStopped() && f0 < static_cast<float>(fstop)) {
        f0 = searchTone(leftInput, n, recordMs);
        if (f0 == 0.0f) {
            break;
        }
        bool gap = false;
        const int digits = measureLevel(leftInput, gap);
        ui.showInfoLine("Wait for signal...", core::InfoColour::Black);
        // A point needs positive digits, no gap, a frequency between 15 Hz and the system maximum,
        // `FrequenzNeu` agreeing, and room in the curve.
        if (digits > 0 && !gap && f0 > kLowestToneHz &&
            f0 < static_cast<float>(in.inidata.dwSystemfmax) && FrequenzNeu(*data, f0) &&
            data->eintraege < core::kMaxCurvePoints) {
            // The single input's digits stand in for both inputs of the conversion.
            const double value = Einheit_Umrechnen(digits, digits, kUnitDb, kUnitOfA, ref);
            data->append(f0, static_cast<float>(value));
            ui.setExternalSignalPanel(kPointColour);
            // One input: the electric level limits with its digits on both sides.
            const LevelLine shown = electricLevelLine("Vu=" + core::formatFixedForUser(value, 1) +
                                                          "dB, f=" + frequencyText(f0) + "Hz",
                                                      digits, digits, in.inidata.AMPLE_MinValue);
            ui.showInfoLine(shown.text, shown.colour);
            // Sorting after each append keeps the curve in frequency order for the growing chart.
            SortierenDataNachFrequenz(*data);
            m_context.chart.showGrowingCurve(channel, slot);
        }
        ui.processEvents();
    }
    ui.showInfoLine("Ready", core::InfoColour::Black);
    if (in.fehler.signal) {
        m_context.log.InsertLogEntry(core::MsgDlgType::Error,
                                     "Extern: Fehler Signal zu hoch/gering");
    }
    // False only when the user stopped before any point was stored.
    return !userStopped() || data->eintraege > 0;
}

bool ExternalResponse::MessenExternFrequenzgang(int channel) {
    core::Instrument& in = m_context.instrument;
    const int slot = core::modeInfo(core::kModeEXTERN)->slot;
    const auto fstop = static_cast<std::uint32_t>(in.modeLimits.ModeFmax(core::kModeEXTERN));
    // The channel choice 0 selects input 1.
    return mess_ExternFrequenzgang(in.messdata(channel, slot), fstop, channel,
                                   in.panel.cbExternKanal == 0);
}

} // namespace z5::procedures
