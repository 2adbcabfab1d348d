/*
 * The FFT mode. registerWith ties kModeFFT to a call that announces the mode to the audio chain
 * and runs MessenFFT. MessenFFT derives the FFT length and recording time from the panel and
 * optionally plays a test tone; one FFTMeas call then fills the reused records m_raw and m_hann.
 * From m_hann it computes the harmonic analysis kept in m_thd; from m_raw it writes the level
 * spectrum into the channel's amplitude curve. With peak view on it merges that curve into a
 * "Peak" curve in the next channel.
 */
#include "procedures/SpectrumMeasurement.h"

#include "audio/LevelAnalysis.h"
#include "audio/dsp/DigitScale.h"
#include "core/ChartPort.h"
#include "core/CurveStore.h"
#include "core/Instrument.h"
#include "core/Modes.h"
#include "core/NumberFormat.h"
#include "core/ProcedureRegistry.h"
#include "core/UiPort.h"
#include "procedures/AudioChain.h"
#include "procedures/SteppedSineSweep.h"

#include <algorithm>
#include <cmath>

namespace z5::procedures {

namespace {

// Lower bound that fftRecordingMs applies to every recording time.
constexpr std::uint32_t kMinRecordMs = 500;
// A tone below this is raised to it.
constexpr std::uint32_t kLowestToneHz = 20;
constexpr int kLevelHigh = audio::dsp::kLevelWindowTopDigits;
// Digits: the lower end of the window while a test tone plays. Without a tone the input's own
// noise is the measurement (a shorted amplifier input), however quiet: no lower limit.
constexpr int kToneLevelLow = 30;
constexpr int kNoLowerLimit = 0;
constexpr double kLowestBinHz = 10.0; // bins below this are not stored
constexpr int kMaxAverages = 10;
// Full scale as 16-bit digits: levelDigits' reference when no wave level is set, and its upper
// clamp.
constexpr auto kFullScaleDigits = static_cast<std::uint16_t>(audio::dsp::kFullScaleDigitCount);
const char* const kSpectrumText = "FFT";
const char* const kPeakText = "Peak";

} // namespace

std::uint32_t fftLengthOfPosition(int position) {
    // The panel position is the exponent, clamped to the allowed range; a position of 12 inside it
    // gives 4096.
    return 1u << std::clamp(position, kMinFftExponent, kMaxFftExponent);
}

std::uint16_t levelDigits(int positionDb, std::uint16_t wavepegel) {
    const double reference = wavepegel == 0 ? kFullScaleDigits : wavepegel;
    // E.g. -6 dB of a reference of 20000 digits gives about 10024. A positive value above full
    // scale is clamped to full scale.
    const double digits = std::nearbyint(std::pow(10.0, positionDb / 20.0) * reference);
    return static_cast<std::uint16_t>(std::clamp(digits, 0.0, double{kFullScaleDigits}));
}

std::uint32_t fftRecordingMs(AudioChain& audio, std::uint32_t n) {
    std::int64_t ms = 0;
    if (audio.isAsioPath()) {
        // Twice the host's rule: the lag before the tone arrives comes out of the recording.
        ms = 2 * audio.engine().GetRec_Dauerms_toFFTN(n);
    } else {
        // The latency and the tone's start lie in the extra half.
        const std::int64_t rate = std::max<std::uint32_t>(audio.engine().recordRate(), 1);
        // 1.5·n samples in ms, rounded: n = 65536 at 48000 Hz gives 2048 ms; n = 4096 gives 128
        // ms, raised to 500. A rate of 0 counts as 1.
        ms = (std::int64_t{n} * 1500 + rate / 2) / rate;
    }
    return static_cast<std::uint32_t>(std::max<std::int64_t>(ms, kMinRecordMs));
}

SpectrumMeasurement::SpectrumMeasurement(ProcedureContext context)
    : m_context(context), m_raw(core::TDatentyp::allocate(1)),
      m_hann(core::TDatentyp::allocate(1)) {}

bool measuresLeftInput(const core::Instrument& instrument, bool lineIn) {
    // On line input, electric input 0 is the left one; the acoustic path follows its own setting.
    return lineIn ? instrument.panel.fftElectricInput == 0 : instrument.inidata.boAkustikKanalLinks;
}

std::uint32_t SpectrumMeasurement::testToneHz() const {
    // 0 means no tone and also selects the window without a lower limit.
    if (!m_context.instrument.panel.fftTestSignal) {
        return 0;
    }
    return std::max(frequencyInput(m_context.ui.fminText(), kLowestToneHz), kLowestToneHz);
}

bool SpectrumMeasurement::MessenFFT(int channel) {
    core::Instrument& in = m_context.instrument;
    AudioChain& audio = m_context.audio;
    const core::PDatentyp level = in.messdata(channel, core::kSlotAmplitude);
    // A channel without an amplitude curve fails before anything is recorded.
    if (level == nullptr) {
        return false;
    }
    const std::uint32_t n = fftLengthOfPosition(in.panel.TrackBarfft);
    const std::uint32_t rate = audio.engine().recordRate();
    // The duration must be set before FFTMeas records.
    audio.engine().SetDurationRecPlay(fftRecordingMs(audio, n));

    const std::uint32_t toneHz = testToneHz();
    // The tone level is clamped to -50..0 dB; without a tone no digits are played.
    const std::uint16_t toneDigits =
        toneHz > 0 ? levelDigits(std::clamp(in.panel.tbFFTestLEvel, -50, 0), in.inidata.wavepegel)
                   : 0;
    const auto averages =
        static_cast<std::uint8_t>(std::clamp(in.panel.fftmittel, 1, kMaxAverages));
    const std::uint8_t window = in.inidata.fftfensterindex;
    const bool recorded =
        audio.analysis().FFTMeas(rate, n, m_raw.get(), measuresLeftInput(in, in.panel.fftLineIn),
                                 toneHz > 0 ? kToneLevelLow : kNoLowerLimit, kLevelHigh, window,
                                 averages, toneHz, toneDigits, m_hann.get());
    // A failed recording leaves the curve and the chart texts as they were.
    if (!recorded) {
        return false;
    }

    // Harmonics come from m_hann, while the level spectrum below comes from m_raw with the user's
    // window.
    m_thd = analyseHarmonics(spectrumView(*m_hann, n, rate), toneHz);
    if (in.inidata.fftMitTHD) {
        m_context.chart.setGraphText(thdText(m_thd, false, core::userDecimalSeparator()),
                                     core::kSlotAmplitude);
    } else {
        // Cleared so no THD text from an earlier run stays on the chart.
        m_context.chart.clearGraphText();
    }

    // Bins below 10 Hz and above the system's upper frequency are not stored.
    levelSpectrum(*m_raw, n, window, kLowestBinHz, in.inidata.dwSystemfmax, *level);
    m_context.chart.setChannelText(channel, kSpectrumText, core::kSlotAmplitude);
    if (in.inidata.boFFTViewPeak) {
        storePeakHold(*level, core::nextChannel(channel));
    }
    return true;
}

void SpectrumMeasurement::storePeakHold(const core::TDatentyp& level, int peakChannel) {
    core::TDatentyp* peak = m_context.instrument.messdata(peakChannel, core::kSlotAmplitude);
    if (peak == nullptr) {
        return;
    }
    // Anything else in that channel (another curve, a renamed one) starts a new peak curve.
    const bool holdsPeak = m_context.chart.channelText(peakChannel) == kPeakText;
    // The label is checked before it is set, so only a channel already labelled "Peak" continues
    // the hold.
    mergePeakHold(level, *peak, holdsPeak);
    m_context.chart.setChannelText(peakChannel, kPeakText, core::kSlotAmplitude);
}

void SpectrumMeasurement::registerWith(core::ProcedureRegistry& registry) {
    // The stored lambda holds this, so this object must stay alive as long as the registry can
    // call it.
    registry.add(core::kModeFFT, [this](const core::ProcedureCall& call) {
        m_context.audio.announceMode(call.mode, m_context.instrument.panel.fftLineIn);
        return MessenFFT(call.channel);
    });
}

} // namespace z5::procedures
