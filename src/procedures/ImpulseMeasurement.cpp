/*
 * Runs the impulse (IS) and acoustic phase (PHIA) modes and the sweep-based distortion reading on
 * top of ImpulseAcquisition, and turns stored impulse curves into gated spectra, waterfalls and
 * exported frequency responses. Each measurement builds ImpulseSettings from the instrument's ini
 * data and panel through settingsFor, runs acquire (which keeps the outcome in m_last and reports
 * failures), then writes the result into a channel's curve slot. The level each channel's impulse
 * was played at is kept in m_levels, so later views can scale the curve back to unit gain through
 * unitPeak. The last waterfall stays in m_waterfall, so exportWaterfallSlice only has slices after
 * ZeigeWasser has succeeded.
 */
#include "procedures/ImpulseMeasurement.h"

#include "core/ChartPort.h"
#include "core/CurveStore.h"
#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/Modes.h"
#include "core/NumberFormat.h"
#include "core/ProcedureRegistry.h"
#include "core/UiPort.h"
#include "procedures/AudioChain.h"
#include "procedures/SpectrumMeasurement.h"
#include "procedures/SteppedSineSweep.h"
#include "procedures/SweepDistortion.h"
#include "procedures/ThdSweep.h"

#include <algorithm>
#include <cmath>

namespace z5::procedures {

namespace {

// Full scale of the 16-bit converter in digits; levels and heights are divided by it to give
// fractions or percent of full scale.
constexpr double kFullScale = 32767.0;
// Bounds of the FFT exponent shared by impulseFftLength and the waterfall request: 2^8 .. 2^12,
// 256 .. 4096 points.
constexpr int kLeastFftExponent = 8;
constexpr int kMostFftExponent = 12;
// Recorded digits above these count as overload; PHIA tolerates slightly more than IS.
constexpr std::int16_t kImpulsePeakLimit = 30000;
constexpr std::int16_t kPhasePeakLimit = 31000;
// Unit indices written to bEinheitIndex: degrees for the phase slot, dB for exported amplitude
// responses.
constexpr std::uint8_t kUnitDegrees = 3;
constexpr std::uint8_t kUnitDb = 1;
constexpr int kRangeWarningPauseMs = 1000;
constexpr int kShowPauseMs = 500;
// The same text serves both arguments of texts.pick.
const char* const kNoData = "Selected channel without data";

// Maps any angle into [-180, 180). fmod keeps the sign of its argument, so a negative remainder is
// lifted by 360. Example: 190 gives fmod(370, 360) = 10, then -170; -190 gives fmod(-10, 360) =
// -10, lifted to 350, then 170.
double wrapDegrees(double degrees) {
    double d = std::fmod(degrees + 180.0, 360.0);
    if (d < 0) {
        d += 360.0;
    }
    return d - 180.0;
}

} // namespace

// Example: position 3 clamps to 8 and gives 256; position 14 clamps to 12 and gives 4096.
std::uint32_t impulseFftLength(int position) {
    return 1u << std::clamp(position, kLeastFftExponent, kMostFftExponent);
}

// Example: 6 dB gives 32767 x 10^-0.3 = 16422.4, rounded to 16422. Attenuations outside 0..60 are
// clamped, so anything above 60 dB gives 33 digits.
std::uint16_t attenuatedLevel(int attenuationDb) {
    const double a = std::clamp(attenuationDb, 0, 60);
    return static_cast<std::uint16_t>(std::nearbyint(kFullScale * std::pow(10.0, -a / 20.0)));
}

void referPhase(GatedSpectrum& spectrum, PhaseOrigin origin, double windowStartSamples,
                double peakSamples) {
    // The window's start lies windowStartSamples after the time origin: seen from there the
    // phase falls by that much more; seen from the peak it rises by the lead before it.
    const double shift = origin == PhaseOrigin::Absolute ? -windowStartSamples : peakSamples;
    // A shift of d samples turns each bin by 360 x f x d / rate degrees. Example: 1 kHz at 48 kHz
    // with a shift of 12 samples adds 90 degrees; a shift of 48 adds a full turn, which the wrap
    // removes.
    for (std::size_t i = 0; i < spectrum.frequency.size(); ++i) {
        spectrum.phaseDeg[i] = wrapDegrees(spectrum.phaseDeg[i] + 360.0 * spectrum.frequency[i] *
                                                                      shift / spectrum.sampleRate);
    }
}

// PHIA and the sweep distortion record into m_phaseImpulse, a curve of their own, so the channel's
// slot-5 impulse is never overwritten by them.
ImpulseMeasurement::ImpulseMeasurement(ProcedureContext context)
    : m_context(context), m_acquisition(context),
      m_phaseImpulse(core::TDatentyp::allocate(kImpulseUnit)) {}

ImpulseSettings ImpulseMeasurement::settingsFor(std::uint16_t level, std::uint32_t fftLength,
                                                double rate) const {
    const core::Instrument& in = m_context.instrument;
    ImpulseSettings s;
    s.level = level;
    s.fftLength = fftLength;
    // ton in ms becomes a negative sample offset, meaning the curve starts before the peak.
    // Example: 2 ms at 48 kHz gives -96.
    s.startOffset =
        -static_cast<std::int32_t>(std::lround(in.inidata.siImpulsfftStart / 1000.0 * rate));
    // The threshold is clamped to the int16 range, so a larger impulsmin cannot wrap.
    s.threshold = static_cast<std::int16_t>(std::min<int>(in.inidata.impulsmin, 32767));
    s.inverse = in.inidata.bshotinvers;
    s.measureLeft = in.inidata.boAkustikKanalLinks;
    // Only isMethod 1 selects MLS; every other value selects the sweep. normal and peakLimit keep
    // their defaults, and callers set them.
    s.method = in.panel.isMethod == 1 ? ImpulseMethod::Mls : ImpulseMethod::Sweep;
    s.sweepSeconds = std::clamp(in.panel.isSweepSeconds, 0.5, 10.0);
    s.mlsOrder = in.inidata.MLS_Ordnung;
    return s;
}

std::optional<ImpulseOutcome> ImpulseMeasurement::acquire(const ImpulseSettings& settings,
                                                          core::TDatentyp& target) {
    // The acquisition blocks while it records, so the busy cursor is shown around it.
    m_context.ui.setBusyCursor(true);
    // The outcome is stored even on failure, so lastOutcome also reports a failed run.
    m_last = m_acquisition.mess_impuls(settings, target);
    m_context.ui.setBusyCursor(false);
    if (!m_last.recorded) {
        // A problem is shown only when it has text and the user did not abort with ESC
        // (MessAbruch), so an abort ends silently.
        if (!m_last.problem.empty() && !m_context.instrument.MessAbruch) {
            core::FehlerMeldung(m_context.ui, m_last.problem);
        }
        return std::nullopt;
    }
    return m_last;
}

bool ImpulseMeasurement::MessenImpuls(int channel) {
    core::Instrument& in = m_context.instrument;
    core::PDatentyp target = in.messdata(channel, core::kSlotImpulse);
    if (target == nullptr) {
        return false;
    }
    const std::uint32_t n = impulseFftLength(in.panel.TrackBarfftwassern);
    const std::uint16_t level = attenuatedLevel(in.panel.TrackBarwasserp);
    const double rate = m_context.audio.engine().recordRate();
    ImpulseSettings settings = settingsFor(level, n, rate);
    settings.normal = !in.panel.isTest;
    settings.peakLimit = kImpulsePeakLimit;
    const std::optional<ImpulseOutcome> outcome = acquire(settings, *target);
    if (!outcome) {
        return false;
    }
    // The level is remembered only after a successful recording; unitPeak later divides the curve
    // by it.
    m_levels[static_cast<std::size_t>(channel)] = level;
    m_context.log.InsertLogEntry(
        core::MsgDlgType::Information,
        "Impulsausgabe; Impulshöhe=" + std::to_string(outcome->height) +
            " Pegel dig.=" + std::to_string(level) + " fftnn=" + std::to_string(n) +
            " ton sample=" + std::to_string(settings.startOffset) +
            " Min=" + std::to_string(in.inidata.impulsmin) +
            " Aufnahme max=" + std::to_string(std::lround(outcome->recordingPeak)));
    // The sweep's recording, not the impulse, shows how much of the converter was used.
    if (!impulseHeightInRange(outcome->recordingPeak)) {
        // The pause keeps the yellow warning in view before the chart changes.
        m_context.ui.showInfoLine("Signal not in the needed range (40%-90%)",
                                  core::InfoColour::Yellow);
        m_context.ui.delay(kRangeWarningPauseMs);
    } else {
        m_context.ui.showInfoLine("Impuls=" + std::to_string(outcome->height),
                                  core::InfoColour::Black);
    }
    // The channel is labelled IS before the chart is switched to the impulse slot by
    // Zeigewasserdaten.
    m_context.chart.setChannelText(channel, "IS", core::kSlotImpulse);
    Zeigewasserdaten(channel);
    m_context.ui.delay(kShowPauseMs);
    return true;
}

bool ImpulseMeasurement::Zeigewasserdaten(int channel) {
    core::Instrument& in = m_context.instrument;
    const core::PDatentyp curve = in.messdata(channel, core::kSlotImpulse);
    if (curve == nullptr || curve->eintraege < kLeastImpulsePoints) {
        m_context.ui.message(core::MsgDlgType::Warning, in.texts.pick(kNoData, kNoData),
                             core::kButtonOk);
        return false;
    }
    core::ChartPort& chart = m_context.chart;
    chart.setChannelVisible(channel, true);
    // The markers show the analysis window from 0 to toff (siImpulsfftStop) on the curve's time
    // axis.
    chart.setWindowMarkers(0.0, in.inidata.siImpulsfftStop);
    chart.showSlot(core::kSlotImpulse);
    // The waterfall is computed only when the panel asks for it.
    if (in.panel.wasser) {
        ZeigeWasser(channel);
    }
    return true;
}

bool ImpulseMeasurement::ZeigeWasser(int channel) {
    core::Instrument& in = m_context.instrument;
    const core::PDatentyp curve = in.messdata(channel, core::kSlotImpulse);
    if (curve == nullptr) {
        return false;
    }
    WaterfallRequest request;
    request.leadMs = in.inidata.siImpulsfftStart;
    request.lengthMs = in.inidata.siImpulsfftStop;
    // The same clamp as impulseFftLength, so the waterfall's FFT lies within 256 .. 4096 points.
    request.fftExponent =
        std::clamp(in.panel.TrackBarfftwassern, kLeastFftExponent, kMostFftExponent);
    request.stepSamples = in.panel.UpDownwasserfaktor;
    request.referenceHz = in.panel.UpDownis0db;
    request.unitPeak = unitPeak(channel);
    request.upperHz = frequencyInput(m_context.ui.fmaxText(), 20000);
    std::string error;
    m_context.ui.setBusyCursor(true);
    // m_waterfall is replaced on every call; a failure leaves it empty, and exportWaterfallSlice
    // then refuses every slice.
    m_waterfall = computeWaterfall(std::span<const float>(curve->xx.data(), curve->eintraege),
                                   std::span<const float>(curve->yy.data(), curve->eintraege),
                                   request, error);
    m_context.ui.setBusyCursor(false);
    if (!m_waterfall) {
        m_context.ui.message(core::MsgDlgType::Warning, error, core::kButtonOk);
        return false;
    }
    // A notice is a warning only: the waterfall is still kept and handed on.
    if (!m_waterfall->notice.empty()) {
        m_context.ui.showInfoLine(m_waterfall->notice, core::InfoColour::Yellow);
    }
    // Without a view set, the waterfall is only computed and kept.
    if (m_waterfallView) {
        m_waterfallView(*m_waterfall, channel);
    }
    return true;
}

// The curve's y is in % of full scale, and a wire peaks at level / 32767 x 100 %, so dividing by
// this value gives unit gain. Example: 16422 digits gives 50.12 %. Channels outside
// 1..kChannelCount, or never measured here (level 0), take the current slider's level instead.
double ImpulseMeasurement::unitPeak(int channel) const {
    std::uint16_t level = channel >= 1 && channel <= core::kChannelCount
                              ? m_levels[static_cast<std::size_t>(channel)]
                              : std::uint16_t{0};
    if (level == 0) {
        level = attenuatedLevel(m_context.instrument.panel.TrackBarwasserp);
    }
    return level / kFullScale * 100.0;
}

GatedSpectrumResult ImpulseMeasurement::gatedResponse(int channel, double lengthMs) const {
    const core::Instrument& in = m_context.instrument;
    const core::PDatentyp curve = in.messdata(channel, core::kSlotImpulse);
    if (curve == nullptr || curve->eintraege < kLeastImpulsePoints) {
        return {std::nullopt, kNoData};
    }
    const std::size_t count = curve->eintraege;
    const std::span<const float> x(curve->xx.data(), count);
    const std::span<const float> y(curve->yy.data(), count);
    // The time step comes from the first two points; the guard above ensures there are at least
    // 250.
    const double stepMs = static_cast<double>(x[1]) - static_cast<double>(x[0]);
    const double leadMs = in.inidata.siImpulsfftStart;
    // The peak the curve was cut around: ton after its start; a curve from elsewhere (a file)
    // has its largest sample taken.
    std::size_t peak = stepMs > 0 ? static_cast<std::size_t>(std::lround(leadMs / stepMs)) : 0;
    // The expected index counts as the peak only if it lies inside the curve and holds at least
    // half the largest |y|; otherwise the largest |y| is taken.
    if (peak >= count || std::abs(y[peak]) < 0.5 * std::abs(*std::max_element(
                                                       y.begin(), y.end(), [](float a, float b) {
                                                           return std::abs(a) < std::abs(b);
                                                       }))) {
        peak = static_cast<std::size_t>(
            std::max_element(y.begin(), y.end(),
                             [](float a, float b) { return std::abs(a) < std::abs(b); }) -
            y.begin());
    }
    GateRequest request;
    request.peakIndex = peak;
    request.leadMs = leadMs;
    request.lengthMs = lengthMs;
    request.unitPeak = unitPeak(channel);
    return gatedSpectrum(x, y, request);
}

bool ImpulseMeasurement::wasserexport(int impulseChannel, int target) {
    core::Instrument& in = m_context.instrument;
    // The window runs ton before the peak and toff long in all.
    const GatedSpectrumResult result = gatedResponse(impulseChannel, in.inidata.siImpulsfftStop);
    if (!result.spectrum) {
        m_context.ui.message(core::MsgDlgType::Warning, result.error, core::kButtonOk);
        return false;
    }
    core::PDatentyp response = in.messdata(target, core::kSlotAmplitude);
    if (response == nullptr) {
        return false;
    }
    // Existing data is overwritten only after the user answers yes to the warning text 165.
    if (!response->isEmpty() &&
        m_context.ui.message(core::MsgDlgType::Warning, in.texts.text(165),
                             core::kButtonYes | core::kButtonNo) != core::kButtonYes) {
        return false;
    }
    const GatedSpectrum& s = *result.spectrum;
    response->setCount(0);
    response->bEinheitIndex = kUnitDb;
    // Bins below lowestValidHz, which is 1000 / toff, are dropped. Example: toff 5 ms keeps only
    // 200 Hz and up.
    for (std::size_t i = 0; i < s.frequency.size(); ++i) {
        if (s.frequency[i] >= s.lowestValidHz) {
            response->append(static_cast<float>(s.frequency[i]), static_cast<float>(s.levelDb[i]));
        }
    }
    const std::string note = "toff " + core::formatFixedForUser(in.inidata.siImpulsfftStop, 2) +
                             " ms: valid from " + std::to_string(std::lround(s.lowestValidHz)) +
                             " Hz";
    m_context.chart.setChannelText(target, "IS(" + std::to_string(impulseChannel) + ") " + note,
                                   core::kSlotAmplitude);
    m_context.ui.showInfoLine("Gated response: " + note, core::InfoColour::Black);
    // From the impulse's time axis back to frequency: no window markers, a log axis over the
    // frequency displays' range.
    m_context.chart.setMarkersOff();
    m_context.chart.setXRangeFromInputs(
        static_cast<int>(frequencyInput(m_context.ui.fminText(), 20)),
        static_cast<int>(frequencyInput(m_context.ui.fmaxText(), 20000)));
    m_context.chart.setChannelVisible(target, true);
    m_context.chart.showSlot(core::kSlotAmplitude);
    // Makes the amplitude slot the current mode's view, in line with the chart just shown.
    in.Messdata_ModeIndex = core::kSlotAmplitude;
    return true;
}

bool ImpulseMeasurement::exportWaterfallSlice(int slice, int target) {
    core::Instrument& in = m_context.instrument;
    core::PDatentyp response = in.messdata(target, core::kSlotAmplitude);
    // All three conditions are checked before the overwrite prompt, so the user is not asked about
    // a slice that does not exist.
    if (!m_waterfall || slice < 0 ||
        static_cast<std::size_t>(slice) >= m_waterfall->slices.size() || response == nullptr) {
        return false;
    }
    if (!response->isEmpty() &&
        m_context.ui.message(core::MsgDlgType::Warning, in.texts.text(165),
                             core::kButtonYes | core::kButtonNo) != core::kButtonYes) {
        return false;
    }
    const WaterfallSlice& s = m_waterfall->slices[static_cast<std::size_t>(slice)];
    response->setCount(0);
    response->bEinheitIndex = kUnitDb;
    for (std::size_t i = 0; i < s.hz.size(); ++i) {
        // The waterfall's reference dB is added back to each slice level before it is stored.
        response->append(s.hz[i], static_cast<float>(s.db[i] + m_waterfall->referenceDb));
    }
    m_context.chart.setChannelText(target,
                                   "W(" + std::to_string(slice + 1) + ") " +
                                       core::formatFixedForUser(s.zMs, 3) + " ms",
                                   core::kSlotAmplitude);
    m_context.chart.setMarkersOff();
    m_context.chart.setXRangeFromInputs(
        static_cast<int>(frequencyInput(m_context.ui.fminText(), 20)),
        static_cast<int>(frequencyInput(m_context.ui.fmaxText(), 20000)));
    m_context.chart.setChannelVisible(target, true);
    m_context.chart.showSlot(core::kSlotAmplitude);
    in.Messdata_ModeIndex = core::kSlotAmplitude;
    return true;
}

void ImpulseMeasurement::storePhase(const GatedSpectrum& spectrum, core::TDatentyp& phase) const {
    const std::uint32_t lower = frequencyInput(m_context.ui.fminText(), 20);
    const std::uint32_t upper = frequencyInput(m_context.ui.fmaxText(), 20000);
    // The lower bound is the higher of the fmin input and the window's lowest valid frequency, so
    // no bin below 1000 / window length is stored.
    const double from = std::max<double>(lower, spectrum.lowestValidHz);
    phase.setCount(0);
    phase.bEinheitIndex = kUnitDegrees;
    for (std::size_t i = 0; i < spectrum.frequency.size(); ++i) {
        const double f = spectrum.frequency[i];
        if (f >= from && f <= upper) {
            phase.append(static_cast<float>(f), static_cast<float>(spectrum.phaseDeg[i]));
        }
    }
}

bool ImpulseMeasurement::MessenPhi_a(int channel) {
    core::Instrument& in = m_context.instrument;
    core::PDatentyp phase = in.messdata(channel, core::kSlotPhase);
    if (phase == nullptr) {
        return false;
    }
    // The phase view's y range is set before the measurement runs.
    m_context.chart.applyStandardYRange(core::kModePHIA);
    const std::uint32_t n = impulseFftLength(in.panel.TrackBarfftnap);
    const std::uint16_t level = attenuatedLevel(in.panel.TrackBarphiap);
    const double rate = m_context.audio.engine().recordRate();
    ImpulseSettings settings = settingsFor(level, n, rate);
    settings.normal = !in.panel.phiaTest;
    settings.peakLimit = kPhasePeakLimit;
    const std::optional<ImpulseOutcome> outcome = acquire(settings, *m_phaseImpulse);
    if (!outcome) {
        return false;
    }
    // A height at or below impulsmin counts as no impulse: its magnitude is shown in digits and
    // nothing is stored.
    if (std::abs(outcome->height) <= in.inidata.impulsmin) {
        m_context.ui.showNumericValue(std::to_string(std::abs(outcome->height)), "digit");
        return false;
    }
    // The window: ton before the peak, the transform's length in all.
    const double stepMs = 1000.0 / rate;
    GateRequest request;
    // The acquisition cut the curve -startOffset samples before the peak, so the peak sits at that
    // index, and the window starts at the curve's first point. Example: n 1024 at 48 kHz gives a
    // window of 21.33 ms.
    request.peakIndex = static_cast<std::size_t>(-settings.startOffset);
    request.leadMs = -settings.startOffset * stepMs;
    request.lengthMs = n * stepMs;
    request.unitPeak = level / kFullScale * 100.0;
    const std::size_t count = m_phaseImpulse->eintraege;
    GatedSpectrumResult result =
        gatedSpectrum(std::span<const float>(m_phaseImpulse->xx.data(), count),
                      std::span<const float>(m_phaseImpulse->yy.data(), count), request);
    if (!result.spectrum) {
        core::FehlerMeldung(m_context.ui, result.error);
        return false;
    }
    // Bit 0 of phia_absolut selects the absolute origin, which keeps the time of flight in the
    // phase.
    const PhaseOrigin origin =
        (in.inidata.phia_absolut & 1) != 0 ? PhaseOrigin::Absolute : PhaseOrigin::Peak;
    // The window starts at the curve's first point, so curveStart, the samples from the time
    // origin to that point, is the window's start.
    referPhase(*result.spectrum, origin, static_cast<double>(outcome->curveStart),
               static_cast<double>(-settings.startOffset));
    storePhase(*result.spectrum, *phase);
    m_context.ui.showInfoLine(
        "Phase valid from " + std::to_string(std::lround(result.spectrum->lowestValidHz)) +
            " Hz (window " + core::formatFixedForUser(request.lengthMs, 1) + " ms)" +
            (outcome->referenceTimed ? ""
                                     : ", no reference input: time from the "
                                       "device's latency"),
        core::InfoColour::Black);
    if (in.inidata.phia_smooth > 0) {
        // The chart smooths what it shows, 1/3 .. 1/12 octave, and writes it back.
        m_context.chart.showGrowingCurve(channel, core::kSlotPhase);
        m_context.chart.smooth(channel, in.inidata.phia_smooth);
    }
    return true;
}

bool ImpulseMeasurement::distortionFromSweep(std::uint16_t level) {
    core::Instrument& in = m_context.instrument;
    const double rate = m_context.audio.engine().recordRate();
    // The FFT length is 0 and the curve is cut right at the peak: only the sweep record is used,
    // not the curve.
    ImpulseSettings settings = settingsFor(level, 0, rate);
    settings.method = ImpulseMethod::Sweep;
    settings.startOffset = 0;
    // The measured input follows the THD page's line-in choice, not the acoustic channel setting.
    settings.measureLeft = measuresLeftInput(in, in.panel.thdLineIn);
    // The curve goes into m_phaseImpulse, so no channel's impulse slot is touched.
    const std::optional<ImpulseOutcome> outcome = acquire(settings, *m_phaseImpulse);
    if (!outcome) {
        return false;
    }
    // An MLS acquisition or a failed deconvolution leaves no sweep record to read distortion from.
    if (outcome->sweepRecord == nullptr) {
        core::FehlerMeldung(m_context.ui, "The recording holds no sweep to read distortion from.");
        return false;
    }
    const ImpulseOutcome::SweepRecord& record = *outcome->sweepRecord;
    DistortionGrid grid;
    grid.fminHz = frequencyInput(m_context.ui.fminText(), 20);
    grid.fmaxHz = frequencyInput(m_context.ui.fmaxText(), 20000);
    grid.pointsPerDecade = static_cast<std::uint32_t>(std::max(in.panel.tbTHD_PD, 1));
    SweepDistortion distortion;
    // sweepDistortion reports a grid or record it cannot use with std::invalid_argument; the error
    // is shown and nothing is written.
    try {
        distortion = sweepDistortion(record.sweep, record.harmonics, grid,
                                     TimedLinearResponse{record.linear, record.timeZero});
    } catch (const std::invalid_argument& e) {
        core::FehlerMeldung(m_context.ui,
                            std::string("The distortion could not be read from the sweep: ") +
                                e.what());
        return false;
    }
    for (int k = 1; k <= core::kChannelCount; ++k) {
        // Channel 1 always receives THD; other channels take the harmonic their selector names,
        // and 0 leaves the channel untouched.
        const int harmonic = k == 1 ? 1 : harmonicOfChannel(in.inidata.thd_xykanal_kx, k);
        if (harmonic == 0) {
            continue;
        }
        core::TDatentyp& curve = *in.messdata(k, core::kSlotDistortion);
        // Each selected channel is cleared first, so a harmonic above 3 leaves it empty.
        curve.setCount(0);
        curve.bEinheitIndex = kDistortionUnitIndex;
        if (harmonic == 1) {
            writeDistortionCurve(distortion.thd, curve);
        } else if (harmonic == 2) {
            writeDistortionCurve(distortion.k2, curve);
        } else if (harmonic == 3) {
            writeDistortionCurve(distortion.k3, curve);
        }
    }
    m_context.ui.showInfoLine("THD from a " +
                                  core::formatFixedForUser(record.sweep.parameters().seconds, 1) +
                                  " s sweep: k2, k3 and THD (k2..k5)",
                              core::InfoColour::Black);
    // True only when the THD curve received points.
    return !distortion.thd.hz.empty();
}

void ImpulseMeasurement::registerWith(core::ProcedureRegistry& registry) {
    // The lambdas capture this, so the object must outlive its registrations. The audio side is
    // told the mode before each measurement starts.
    registry.add(core::kModeIS, [this](const core::ProcedureCall& call) {
        m_context.audio.announceMode(call.mode, false);
        return MessenImpuls(call.channel);
    });
    registry.add(core::kModePHIA, [this](const core::ProcedureCall& call) {
        m_context.audio.announceMode(call.mode, false);
        return MessenPhi_a(call.channel);
    });
}

} // namespace z5::procedures
