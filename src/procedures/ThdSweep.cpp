/*
 * Runs the THD procedure: Messenklirr_fft clears the distortion slot of channel 1 and of every
 * channel with an assigned harmonic, then walks the frequency list through measurePoint.
 * measurePoint sizes the FFT, records into m_spectrum, analyses the fundamental and harmonics, and
 * appends THD and harmonic percentages to those channels. Events are pumped between points, so a
 * user stop or an overload ends the sweep after the current point. showCurves then shows the slot
 * and, in Single mode, writes each channel's one value as chart text.
 */
#include "procedures/ThdSweep.h"

#include "audio/LevelAnalysis.h"
#include "audio/dsp/DigitScale.h"
#include "core/ChartPort.h"
#include "core/CurveStore.h"
#include "core/DecimalText.h"
#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/Modes.h"
#include "core/NumberFormat.h"
#include "core/ProcedureRegistry.h"
#include "core/UiPort.h"
#include "core/Units.h"
#include "procedures/AudioChain.h"
#include "procedures/FrequencyGrid.h"
#include "procedures/SpectrumMeasurement.h"
#include "procedures/SteppedSineSweep.h"

#include <algorithm>
#include <cmath>

namespace z5::procedures {

namespace {

constexpr std::uint32_t kMaxFft = 65536;
constexpr std::uint8_t kHanning = 1;
constexpr int kLevelHigh = audio::dsp::kLevelWindowTopDigits;
constexpr int kLevelLow = 30;
constexpr std::uint8_t kAveragesHq = 4;
constexpr std::uint8_t kPercentUnit = 4; // "kx/%"
constexpr int kThdChannel = 1;
constexpr int kMaxAttenuationDb = 60;

} // namespace

// Doubles n until the tone lies at least kThdMinToneBins up. For example, f=100 Hz at 48000 Hz:
// 4096 gives 8.5 bins, so n becomes 8192 (17.1 bins); HQ then gives 16384. Very low tones stop at
// 65536 even below 16 bins. The max with 1 keeps a zero rate from dividing by zero.
std::uint32_t thdFftLength(double f, std::uint32_t rate, bool hq) {
    std::uint32_t n = kThdMinFft;
    while (n < kMaxFft && f * n / std::max<std::uint32_t>(rate, 1) < kThdMinToneBins) {
        n *= 2;
    }
    return hq ? std::min(2 * n, kMaxFft) : n;
}

// The array is indexed by the channel number itself, so channel 2 reads element 2.
int harmonicOfChannel(const std::array<std::uint8_t, 7>& thd_xykanal_kx, int channel) {
    if (channel < 2 || channel > core::kChannelCount) {
        return 0;
    }
    // Selector items "off", "2" .. "9" are stored as item index + 1: 1 = off.
    const int kx = thd_xykanal_kx[static_cast<std::size_t>(channel)];
    // Item "2" has index 1 and is stored as 2, so the stored value is the harmonic number. 1
    // ("off") and anything outside 2..9 give 0.
    return kx >= 2 && kx <= 9 ? kx : 0;
}

std::string singleThdText(int harmonic, double shown, char separator) {
    // A harmonic of 1 or less names the THD channel.
    const std::string name = harmonic <= 1 ? "THD" : "k" + std::to_string(harmonic);
    return name + "=" + core::formatFixed(shown, 2, separator);
}

ThdSweep::ThdSweep(ProcedureContext context)
    : m_context(context), m_spectrum(core::TDatentyp::allocate(1)) {}

std::uint16_t ThdSweep::outputLevel() const {
    const core::Instrument& in = m_context.instrument;
    // The slider's 0..60 dB is applied as attenuation below the calibrated wave level.
    const int attenuation = std::clamp(in.panel.thdpegel, 0, kMaxAttenuationDb);
    return levelDigits(-attenuation, in.inidata.wavepegel);
}

bool ThdSweep::Messenklirr_fft() {
    core::Instrument& in = m_context.instrument;
    core::UiPort& ui = m_context.ui;
    // Clears a stop left from an earlier run, so it cannot end this sweep at its first point.
    in.chartStopRequest = false;
    // Only channels that will receive points are emptied and set to percent; the others keep their
    // curves.
    for (int k = 1; k <= core::kChannelCount; ++k) {
        if (k == kThdChannel || harmonicOfChannel(in.inidata.thd_xykanal_kx, k) != 0) {
            core::TDatentyp* curve = in.messdata(k, core::kSlotDistortion);
            curve->eintraege = 0;
            curve->bEinheitIndex = kPercentUnit;
        }
    }
    const std::uint32_t fmin = frequencyInput(ui.fminText(), 20);
    const std::uint32_t fmax = frequencyInput(ui.fmaxText(), 20000);
    // In Single mode only the lower frequency is measured; the step setting is raised to at least
    // 1.
    const std::vector<std::uint32_t> frequencies =
        in.panel.thdsingle
            ? std::vector<std::uint32_t>{fmin}
            : steppedSineFrequencies(fmin, fmax,
                                     static_cast<std::uint32_t>(std::max(in.panel.tbTHD_PD, 1)));
    std::uint32_t stored = 0;
    bool stopped = false;
    for (const std::uint32_t f : frequencies) {
        ui.showNumericValue(std::to_string(f), "Hz");
        if (measurePoint(f)) {
            ++stored;
            m_context.chart.showGrowingCurve(kThdChannel, core::kSlotDistortion);
        }
        // Lets the Stop button and abort flags be seen; they are tested only after a point
        // finishes.
        ui.processEvents();
        stopped = in.chartStopRequest || in.MessAbruch;
        if (stopped || in.fehler.signalover) {
            break;
        }
    }
    showCurves();
    if (stopped) {
        m_context.log.InsertLogEntry(core::MsgDlgType::Warning, "THD: Abbruch Anwender");
    }
    if (in.fehler.signalover) {
        m_context.log.InsertLogEntry(core::MsgDlgType::Error, "THD: Fehler Signal zu hoch");
    }
    // True only when at least one point was stored and the sweep ran to its end.
    return stored > 0 && !stopped && !in.fehler.signalover;
}

bool ThdSweep::measurePoint(std::uint32_t f) {
    core::Instrument& in = m_context.instrument;
    AudioChain& audio = m_context.audio;
    const std::uint32_t rate = audio.engine().recordRate();
    const bool hq = in.inidata.bothdHq;
    const std::uint32_t n = thdFftLength(f, rate, hq);
    // The recording must last long enough for n samples before FFTMeas runs.
    audio.engine().SetDurationRecPlay(fftRecordingMs(audio, n));
    const bool left = measuresLeftInput(in, in.panel.thdLineIn);
    // The Hanning window matches the Hann assumptions of analyseHarmonics. HQ averages 4 spectra.
    if (!audio.analysis().FFTMeas(rate, n, m_spectrum.get(), left, kLevelLow, kLevelHigh, kHanning,
                                  hq ? kAveragesHq : 1, f, outputLevel())) {
        m_context.ui.showInfoLine("f=" + std::to_string(f) + "Hz: the recording has a gap",
                                  core::InfoColour::Red);
        return false;
    }
    if (in.fehler.signalover) {
        // A clipped input distorts by itself: the point would show the card, not the device.
        m_context.ui.showInfoLine("f=" + std::to_string(f) + "Hz: " + in.texts.text(142),
                                  core::InfoColour::Red);
        return false;
    }
    // The view starts at bin 1, which is where the FFT measurement stores its points.
    const SpectrumView view = spectrumView(*m_spectrum, n, rate);
    const ThdResult thd = analyseHarmonics(view, f);
    const std::string text = thdText(thd, in.panel.thd_db, core::userDecimalSeparator());
    // A point without a valid fundamental is shown in red and left out, so the curves skip that
    // frequency.
    if (thd.status != ThdStatus::Ok) {
        m_context.ui.showInfoLine("f=" + std::to_string(f) + "Hz " + text, core::InfoColour::Red);
        return false;
    }
    m_context.ui.showInfoLine(text, core::InfoColour::Black);

    // The ratio is stored in percent: a THD of 0.01 becomes 1.0.
    in.messdata(kThdChannel, core::kSlotDistortion)
        ->append(static_cast<float>(f), static_cast<float>(100.0 * thd.thd));
    for (int k = 2; k <= core::kChannelCount; ++k) {
        const int harmonic = harmonicOfChannel(in.inidata.thd_xykanal_kx, k);
        if (harmonic == 0) {
            continue;
        }
        // A harmonic above the Nyquist frequency has no point: 0 % would claim a clean tone.
        if (const std::optional<double> ratio = harmonicRatio(view, thd, harmonic)) {
            in.messdata(k, core::kSlotDistortion)
                ->append(static_cast<float>(f), static_cast<float>(100.0 * *ratio));
        }
    }
    return true;
}

void ThdSweep::showCurves() {
    core::Instrument& in = m_context.instrument;
    core::ChartPort& chart = m_context.chart;
    chart.showSlot(core::kSlotDistortion);
    if (!in.panel.thdsingle) {
        return;
    }
    const char separator = core::userDecimalSeparator();
    for (int k = 1; k <= core::kChannelCount; ++k) {
        const core::TDatentyp* curve = in.messdata(k, core::kSlotDistortion);
        const int harmonic = k == kThdChannel ? 1 : harmonicOfChannel(in.inidata.thd_xykanal_kx, k);
        if (curve->isEmpty() || harmonic == 0) {
            continue;
        }
        // In Single mode each curve holds one point, so yy[0] is the measured value.
        const double shown =
            in.panel.thd_db ? core::percentToDb(curve->yy[0]) : static_cast<double>(curve->yy[0]);
        chart.setChannelText(k, singleThdText(harmonic, shown, separator), core::kSlotDistortion);
    }
}

void ThdSweep::registerWith(core::ProcedureRegistry& registry) {
    // The lambda captures this, so this ThdSweep must outlive the registry's use of the entry.
    registry.add(core::kModeTHD, [this](const core::ProcedureCall& call) {
        m_context.audio.announceMode(call.mode, m_context.instrument.panel.thdLineIn);
        return Messenklirr_fft();
    });
}

} // namespace z5::procedures
