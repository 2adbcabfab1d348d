/*
 * Measures an impulse response by playing a log sweep or a repeated maximum-length sequence and
 * recording both inputs. mess_impuls sizes the excitation to the audio path, runs the engine and
 * passes the recording to evaluateImpulse. That function takes the impulse response from
 * sweepResponse or mlsResponse as a TimedResponse, finds its peak and writes the kept samples as a
 * curve in ms over percent. Both response builders also write into the shared ImpulseOutcome,
 * recording whether the reference input set the time origin and, for the sweep, a record for
 * harmonic analysis.
 */
#include "procedures/ImpulseAcquisition.h"

#include "audio/PlayRecordEngine.h"
#include "audio/dsp/MaximumLengthSequence.h"
#include "audio/dsp/RealFft.h"
#include "core/Instrument.h"
#include "procedures/AudioChain.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace z5::procedures {

namespace {

// Full scale of 16-bit digits; the peak height and the percent scale refer to it.
constexpr double kFullScale = 32767.0;
constexpr double kKeepSeconds = 0.5;     // response kept after the peak, at least
constexpr double kMaxDelaySeconds = 0.1; // time of flight and device delays the tail allows
constexpr double kShortestSweepSeconds = 0.1;
constexpr double kRunMarginMs = 50.0;
// A reference input whose impulse reaches this share of a wire's carries the signal.
constexpr double kReferenceGain = 0.05;
// Where the peak is looked for before the time origin (a band-limited response rings ahead
// of its peak; a system with no delay peaks at the origin itself).
constexpr double kPeakLeadSeconds = 0.001;
constexpr int kMlsPeriods = 3; // one to settle, one measured, one so the tail is steady

// The curve's length: its lead before the peak and half a second (or the FFT length) after.
std::size_t keptSamples(const ImpulseSettings& settings, double rate) {
    // At 48 kHz half is 24000. A startOffset of -100 gives a lead of 100 and, with fftLength 4096,
    // 100 + 24000 = 24100 points before the curve-length cap. A positive offset adds no lead.
    const auto half = static_cast<std::size_t>(std::lround(kKeepSeconds * rate));
    const auto lead = static_cast<std::size_t>(std::max(-settings.startOffset, 0));
    return std::min<std::size_t>(lead + std::max<std::size_t>(settings.fftLength, half),
                                 core::kMaxCurvePoints);
}

// Returns `from` when the range is empty; the first of equal magnitudes wins, and the range is
// clipped to x.
std::size_t argmaxAbs(std::span<const double> x, std::size_t from, std::size_t to) {
    std::size_t best = from;
    for (std::size_t i = from; i < to && i < x.size(); ++i) {
        if (std::abs(x[i]) > std::abs(x[best])) {
            best = i;
        }
    }
    return best;
}

std::optional<ImpulseExcitation> sweepExcitation(const ImpulseSettings& settings, double rate,
                                                 std::size_t maxFrames, std::string& why) {
    ImpulseExcitation e;
    e.method = ImpulseMethod::Sweep;
    e.sampleRate = rate;
    e.keep = keptSamples(settings, rate);
    // Two periods of the lowest frequency before the sweep: its response rings ahead of the
    // peak that long.
    const auto lead = static_cast<std::size_t>(std::ceil(2.0 / kSweepStartHz * rate));
    // After the sweep, the recording runs on for the kept response plus up to 0.1 s of delay, so
    // the tail of a delayed response is still captured.
    const std::size_t tail =
        e.keep + static_cast<std::size_t>(std::lround(kMaxDelaySeconds * rate));
    const auto wanted = static_cast<std::size_t>(std::lround(settings.sweepSeconds * rate));
    // Frames left for the sweep once the lead and the tail are reserved; 0 when those two alone
    // exceed the recording.
    const std::size_t room = maxFrames > lead + tail ? maxFrames - lead - tail : 0;
    // The deconvolution transforms the recording after the lead and the sweep together.
    const std::size_t fftRoom = (audio::dsp::RealFft::kMaxSize - tail) / 2;
    // The sweep gets the shortest of the requested, the recordable and the transformable length,
    // and fails below 0.1 s (4800 samples at 48 kHz).
    const std::size_t length = std::min({wanted, room, fftRoom});
    if (static_cast<double>(length) < kShortestSweepSeconds * rate) {
        why = "The impulse measurement does not fit into the recording of this audio path (" +
              std::to_string(maxFrames) +
              " samples): choose a larger buffer or a lower sample "
              "rate.";
        return std::nullopt;
    }
    audio::dsp::LogSweepParameters p;
    p.sampleRate = rate;
    p.startHz = kSweepStartHz;
    p.stopHz = rate / 2.0;
    p.seconds = static_cast<double>(length) / rate;
    p.amplitude = settings.level;
    // An exponential sweep multiplies its frequency by e every rateSeconds, so a fade over
    // rateSeconds * ln 1.5 spans the rise from the start frequency to 1.5 times it.
    const double rateSeconds = p.seconds / std::log(p.stopHz / p.startHz);
    p.fadeInSeconds = rateSeconds * std::log(1.5); // over the first half octave, below 15 Hz
    // The fade-out is 1 ms, or a tenth of the sweep if that is shorter.
    p.fadeOutSeconds = std::min(0.001, p.seconds / 10.0);
    e.sweep.emplace(p);
    e.signalStart = lead;
    // Output layout: lead zeros, the sweep at signalStart, then tail zeros. The sweep's own
    // length() is used here, not `length`.
    e.digits.assign(lead + e.sweep->length() + tail, 0.0f);
    std::transform(e.sweep->samples().begin(), e.sweep->samples().end(),
                   e.digits.begin() + static_cast<std::ptrdiff_t>(lead),
                   [](double v) { return static_cast<float>(v); });
    return e;
}

std::optional<ImpulseExcitation> mlsExcitation(const ImpulseSettings& settings, double rate,
                                               std::size_t maxFrames, std::string& why) {
    const int order = std::clamp(settings.mlsOrder, audio::dsp::MaximumLengthSequence::kMinOrder,
                                 audio::dsp::MaximumLengthSequence::kMaxOrder);
    const audio::dsp::MaximumLengthSequence mls(order);
    const std::size_t n = mls.length();
    // Three periods have to fit: one to settle, one to evaluate, one so the tail is steady.
    if (n * kMlsPeriods > maxFrames) {
        why = "The sequence does not fit into the recording of this audio path: choose a lower "
              "order.";
        return std::nullopt;
    }
    ImpulseExcitation e;
    e.method = ImpulseMethod::Mls;
    e.sampleRate = rate;
    e.mlsOrder = order;
    // The MLS response is circular with period n, so no more than one period can be kept.
    e.keep = std::min(keptSamples(settings, rate), n);
    e.signalStart = 0;
    e.digits.resize(n * kMlsPeriods);
    for (std::size_t i = 0; i < e.digits.size(); ++i) {
        // The sequence is repeated without a lead and scaled by the level; mlsResponse divides
        // that level out again.
        e.digits[i] = static_cast<float>(mls.values()[i % n] * settings.level);
    }
    return e;
}

// A response with its time origin: at(t) is the sample t after the origin (0 outside).
struct TimedResponse {
    // Holds the response vector through a shared pointer, so the curve outlives the builder. The
    // peak search covers the half-open range first..last, in samples relative to the origin.
    std::function<double(std::int64_t)> at;
    std::int64_t first = 0; // the range the peak is looked for in
    std::int64_t last = 0;
    bool referenceTimed = false;
};

std::vector<double> scaled(std::span<const double> x, double by) {
    std::vector<double> out(x.size());
    std::transform(x.begin(), x.end(), out.begin(), [by](double v) { return v * by; });
    return out;
}

TimedResponse sweepResponse(const ImpulseExcitation& e, const ImpulseSettings& /*settings*/,
                            std::span<const double> measured, std::span<const double> reference,
                            std::int64_t recordingLead, ImpulseOutcome& outcome) {
    // The inverse filter belongs to the sweep at its level: a wire deconvolves to gain 1.
    constexpr double toGain = 1.0;
    // Recording index 0 is taken to be output sample recordingLead, so the sweep sits at sweepAt
    // in the recording. begin is where the output itself starts, clamped into the recording. With
    // signalStart 9600 and recordingLead 2000: sweepAt 7600, begin 0, and a zero-delay response
    // peaks at origin 7600.
    const std::int64_t sweepAt = static_cast<std::int64_t>(e.signalStart) - recordingLead;
    const std::int64_t begin =
        std::clamp<std::int64_t>(sweepAt - static_cast<std::int64_t>(e.signalStart), 0,
                                 static_cast<std::int64_t>(measured.size()));
    // Clips the start so the subspan keeps at least the last sample.
    const auto tail = [&](std::span<const double> x, std::int64_t from) {
        return x.subspan(static_cast<std::size_t>(
            std::min<std::int64_t>(from, static_cast<std::int64_t>(x.size()) - 1)));
    };
    auto h = std::make_shared<std::vector<double>>(
        scaled(audio::dsp::deconvolveSweep(*e.sweep, tail(measured, begin), 1).linear, toGain));
    std::int64_t origin = sweepAt - begin;
    // The reference input is deconvolved from the same start. Its largest peak becomes the origin
    // when it reaches 5 % of a wire's gain, so the chain's own delay drops out of the timing.
    if (!reference.empty()) {
        const std::vector<double> r =
            audio::dsp::deconvolveSweep(*e.sweep, tail(reference, begin), 1).linear;
        const std::size_t q = argmaxAbs(r, 0, r.size());
        if (!r.empty() && std::abs(r[q]) * toGain >= kReferenceGain) {
            origin = static_cast<std::int64_t>(q);
            outcome.referenceTimed = true;
        }
    }
    // The harmonics are cut around their arrivals from the sweep's start: start where the
    // devices' own delay ends, so only the device under test's delay is left.
    const std::int64_t deviceDelay = outcome.referenceTimed ? origin - (sweepAt - begin) : 0;
    const std::int64_t harmonicStart = sweepAt + deviceDelay;
    // The harmonic record is made only when its start lies inside the recording; otherwise
    // sweepRecord stays unset.
    if (harmonicStart >= 0 && harmonicStart < static_cast<std::int64_t>(measured.size())) {
        outcome.sweepRecord =
            std::make_shared<const ImpulseOutcome::SweepRecord>(ImpulseOutcome::SweepRecord{
                *e.sweep, audio::dsp::deconvolveSweep(*e.sweep, tail(measured, harmonicStart), 5),
                *h, static_cast<std::size_t>(sweepAt - begin + deviceDelay)});
    }
    TimedResponse t;
    t.at = [h, origin](std::int64_t i) {
        const std::int64_t k = origin + i;
        return k >= 0 && k < static_cast<std::int64_t>(h->size())
                   ? (*h)[static_cast<std::size_t>(k)]
                   : 0.0;
    };
    // The search starts up to 1 ms before the origin (48 samples at 48 kHz), but never before the
    // start of h, and ends at the end of h.
    t.first = -std::min<std::int64_t>(origin, std::lround(kPeakLeadSeconds * e.sampleRate));
    t.last = static_cast<std::int64_t>(h->size()) - origin;
    return t;
}

TimedResponse mlsResponse(const ImpulseExcitation& e, const ImpulseSettings& s,
                          std::span<const double> measured, std::span<const double> reference,
                          std::int64_t recordingLead, ImpulseOutcome& outcome) {
    const audio::dsp::MaximumLengthSequence mls(e.mlsOrder);
    const auto n = static_cast<std::int64_t>(mls.length());
    // A steady period starts at a whole number of periods after the sequence began.
    std::int64_t periodAt = n - recordingLead;
    if (periodAt < 0) {
        periodAt += n;
    }
    const auto period = [&](std::span<const double> x) {
        std::vector<double> y(static_cast<std::size_t>(n), 0.0);
        for (std::int64_t k = 0; k < n; ++k) {
            const std::int64_t at = periodAt + k;
            if (at >= 0 && at < static_cast<std::int64_t>(x.size())) {
                y[static_cast<std::size_t>(k)] = x[static_cast<std::size_t>(at)];
            }
        }
        return y;
    };
    // The sequence was scaled by the level, so dividing by it (at least 1) gives the gain of the
    // device, 1 for a wire.
    const double toGain = 1.0 / std::max<double>(s.level, 1.0);
    auto h = std::make_shared<std::vector<double>>(
        scaled(mls.impulseResponse(period(measured)), toGain));
    std::int64_t origin = 0;
    if (!reference.empty()) {
        const std::vector<double> r = mls.impulseResponse(period(reference));
        const std::size_t q = argmaxAbs(r, 0, r.size());
        if (std::abs(r[q]) * toGain >= kReferenceGain) {
            origin = static_cast<std::int64_t>(q);
            outcome.referenceTimed = true;
        }
    }
    TimedResponse t;
    // Circular: what lies an eighth of a period before the origin counts as early.
    t.at = [h, origin, n](std::int64_t i) {
        // C++ `%` keeps the sign, so a second `+ n, % n` wraps negative indices: origin 0 and i =
        // -1 read element n - 1.
        return (*h)[static_cast<std::size_t>(((origin + i) % n + n) % n)];
    };
    // This range covers each sample of the period exactly once.
    t.first = -n / 8;
    t.last = n - n / 8;
    return t;
}

} // namespace

// Accepts peaks of 40 % to 90 % of full scale, about 13107 to 29490 digits, of either sign.
bool impulseHeightInRange(double digits) {
    const double magnitude = std::abs(digits);
    return magnitude >= 0.4 * kFullScale && magnitude <= 0.9 * kFullScale;
}

std::optional<ImpulseExcitation> makeExcitation(const ImpulseSettings& settings, double rate,
                                                std::size_t maxFrames, std::string& why) {
    // The negated test also rejects a NaN rate.
    if (!(rate > 0)) {
        why = "No sample rate.";
        return std::nullopt;
    }
    return settings.method == ImpulseMethod::Mls ? mlsExcitation(settings, rate, maxFrames, why)
                                                 : sweepExcitation(settings, rate, maxFrames, why);
}

ImpulseOutcome evaluateImpulse(const ImpulseExcitation& excitation, const ImpulseSettings& settings,
                               std::span<const double> measured, std::span<const double> reference,
                               std::int64_t recordingLead, core::TDatentyp& target) {
    ImpulseOutcome outcome;
    outcome.sampleRate = excitation.sampleRate;
    // An empty recording returns only the problem text, without touching target.
    if (measured.empty()) {
        outcome.problem = "No recording.";
        return outcome;
    }
    for (const double v : measured) {
        outcome.recordingPeak = std::max(outcome.recordingPeak, std::abs(v));
    }
    // Overload is only flagged; evaluation goes on.
    outcome.overload = outcome.recordingPeak > settings.peakLimit;

    const TimedResponse response =
        excitation.method == ImpulseMethod::Mls
            ? mlsResponse(excitation, settings, measured, reference, recordingLead, outcome)
            : sweepResponse(excitation, settings, measured, reference, recordingLead, outcome);
    // The first strictly largest magnitude wins.
    std::int64_t peak = response.first;
    for (std::int64_t t = response.first; t < response.last; ++t) {
        if (std::abs(response.at(t)) > std::abs(response.at(peak))) {
            peak = t;
        }
    }
    const double sign = settings.inverse ? -1.0 : 1.0;
    // Rounded to the nearest digit, with the sign flipped when inverted, and clamped to
    // -32768..32767. A peak of 0.5 gives 16383.5, which nearbyint rounds to 16384 in the default
    // rounding mode.
    const double heightDigits = std::clamp(std::nearbyint(response.at(peak) * kFullScale * sign),
                                           -kFullScale - 1.0, kFullScale);
    outcome.height = static_cast<std::int16_t>(heightDigits);
    // A peak found before the origin reports an offset of 0.
    outcome.sampleOffset = static_cast<std::uint32_t>(std::max<std::int64_t>(peak, 0));
    // A negative startOffset starts the curve before the peak: a peak at 480 with an offset of
    // -100 starts at 380.
    outcome.curveStart = peak + settings.startOffset;

    // A gain times the level gives digits, and dividing by full scale then gives percent: gain 1
    // at level 16384 is about 50 %.
    const double toPercent = sign * settings.level / kFullScale * 100.0;
    const double msPerSample = 1000.0 / excitation.sampleRate;
    target.setCount(0);
    target.bEinheitIndex = kImpulseUnit;
    for (std::size_t i = 0; i < excitation.keep; ++i) {
        const double y = response.at(outcome.curveStart + static_cast<std::int64_t>(i));
        // x is ms from the curve's start: at 48 kHz, sample 48 is 1 ms.
        target.append(static_cast<float>(static_cast<double>(i) * msPerSample),
                      static_cast<float>(y * toPercent));
    }
    outcome.recorded = true;
    return outcome;
}

ImpulseOutcome ImpulseAcquisition::mess_impuls(const ImpulseSettings& settings,
                                               core::TDatentyp& target) {
    AudioChain& audio = m_context.audio;
    audio::PlayRecordEngine& engine = audio.engine();
    const double rate = engine.recordRate();
    const bool callback = audio.isAsioPath();
    // On the callback path the limit is the host's arrays and the lead is kAsioVorlauf buffers.
    // Otherwise the limit is 90 % of the record buffer in frames and the lead is the latency: 50
    // ms at 48 kHz is 2400 samples.
    const std::size_t maxFrames =
        callback ? engine.hostArrayFrames()
                 : audio::PlayRecordEngine::kMaxRecordBytes / engine.recordFrameSize() * 9 / 10;
    const std::int64_t recordingLead =
        callback ? std::int64_t{audio::PlayRecordEngine::kAsioVorlauf} * audio.asioBufferFrames()
                 : std::lround(audio.latencyMs() / 1000.0 * rate);

    ImpulseOutcome failed;
    std::optional<ImpulseExcitation> excitation =
        makeExcitation(settings, rate, maxFrames, failed.problem);
    if (!excitation) {
        return failed;
    }
    audio::SignalRequest request;
    request.kind = audio::SignalRequest::Kind::Samples;
    // The level is capped to fit the 16-bit level fields.
    request.levelA = static_cast<std::int16_t>(std::min<int>(settings.level, 32767));
    request.levelB = request.levelA;
    request.latencyMs = callback ? 0 : audio.latencyMs();
    // The samples are moved into the shared request; clearing leaves the excitation's digits
    // empty, and evaluateImpulse does not read them.
    request.samples = std::make_shared<const std::vector<float>>(std::move(excitation->digits));
    excitation->digits.clear();
    // Runs for the excitation plus 50 ms, rounded up: 96000 samples at 48 kHz give 2050 ms.
    const double ms = static_cast<double>(request.samples->size()) / rate * 1000.0 + kRunMarginMs;
    engine.SetDurationRecPlay(static_cast<std::uint32_t>(std::ceil(ms)));

    const audio::RunResult run = engine.run(request);
    if (!run.ok) {
        failed.problem = engine.lastRunProblem();
        return failed;
    }
    const std::uint32_t frames = engine.GetRealFrameSizeRec(false);
    std::vector<double> measured(frames);
    std::vector<double> reference(frames);
    // The chosen input is measured and the other serves as the reference. The reference is
    // therefore non-empty whenever frames were recorded, and only its 5 % threshold decides
    // whether it sets the timing.
    const int input = settings.measureLeft ? 0 : 1;
    for (std::uint32_t i = 0; i < frames; ++i) {
        measured[i] = engine.recordedDigits(i, input);
        reference[i] = engine.recordedDigits(i, 1 - input);
    }
    return evaluateImpulse(*excitation, settings, measured, reference, recordingLead, target);
}

} // namespace z5::procedures
