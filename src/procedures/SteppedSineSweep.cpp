/*
 * Runs a stepped-sine sweep: for each frequency of a logarithmic grid it plays a sine on both
 * outputs, analyses both recorded inputs and hands the readings to the mode's SweepBranch, which
 * fills in the curves' y values. run drives the loop inside one engine series and queues the next
 * point's tone before the current one is measured, so the engine plays it while this one is
 * analysed. Each point goes through measureSettledTone, which replays the tone at doubled length
 * until toneSettled finds the two halves of its steady part alike. finish then trims the curves at
 * the system's upper frequency and logs stops or level errors. Points that never settled collect
 * in m_unsettled and are reported once, after the sweep.
 */
#include "procedures/SteppedSineSweep.h"

#include "audio/LevelAnalysis.h"
#include "audio/PlayRecordEngine.h"
#include "audio/ToneAnalysis.h"
#include "audio/dsp/DigitScale.h"
#include "core/ChartPort.h"
#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/ParseNumber.h"
#include "core/UiPort.h"
#include "procedures/AudioChain.h"
#include "procedures/FrequencyGrid.h"
#include "procedures/ResponseMath.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <stdexcept>
#include <string>

namespace z5::procedures {

namespace {

constexpr int kToneWave = 0; // sine

std::string modeText(SweepMode mode) {
    return std::to_string(static_cast<int>(mode));
}

// The runs of a sweep as one series of the engine, however the sweep ends.
class EngineSeries {
public:
    explicit EngineSeries(audio::PlayRecordEngine& engine) : m_engine(engine) {
        m_engine.beginSeries();
    }
    ~EngineSeries() { m_engine.endSeries(); }
    // Copying is deleted so that each beginSeries is matched by exactly one endSeries, including
    // when run leaves by an exception.
    EngineSeries(const EngineSeries&) = delete;
    EngineSeries& operator=(const EngineSeries&) = delete;

private:
    audio::PlayRecordEngine& m_engine;
};

} // namespace

audio::SignalRequest SteppedSineSweep::toneRequest(std::uint32_t f, std::uint16_t level) const {
    // A level above full scale plays at full scale; the same amplitude goes to both outputs.
    const auto amplitude =
        static_cast<std::int16_t>(std::min<std::uint16_t>(level, audio::dsp::kFullScaleDigitCount));
    return audio::PlayRecordEngine::signalRequest(0, kToneWave, amplitude, amplitude, f, 0,
                                                  m_context.audio.latencyMs());
}

void SteppedSineSweep::queuePoint(std::uint32_t f, std::uint16_t level, const SweepBranch& branch) {
    AudioChain& audio = m_context.audio;
    // The queued run's length follows the branch's duration frequency (by default f / 2), not f
    // itself.
    audio.engine().queueRun(
        toneRequest(f, level),
        audio.engine().stepDurationMs(branch.durationFrequency(f), audio.asioDriverName()));
}

SteppedSineSweep::ToneResult SteppedSineSweep::measureTone(std::uint32_t f, std::uint16_t level,
                                                           std::uint32_t durationHz,
                                                           core::TMesswerte& values) {
    AudioChain& audio = m_context.audio;
    // Sets the run length for `durationHz` and then plays once, with no settling check.
    audio.engine().SetDauer_msToFrequencyRecPlay(durationHz, audio.asioDriverName());
    return playTone(f, level, values);
}

SteppedSineSweep::ToneResult SteppedSineSweep::playTone(std::uint32_t f, std::uint16_t level,
                                                        core::TMesswerte& values) {
    AudioChain& audio = m_context.audio;
    const audio::SignalRequest tone = toneRequest(f, level);
    // A non-zero result from the engine means no recording: neither played nor analysed, and
    // `values` is left untouched.
    if (audio.engine().WavePlayRec(0, tone.variant, tone.levelA, tone.levelB, tone.freq, tone.fade,
                                   tone.latencyMs, audio.wdmFlag()) != 0) {
        return {false, false};
    }
    // Cleared before the analysis so that no field of an earlier point survives into this one.
    values = core::TMesswerte{};
    return {true, audio.analysis().AnalogMesswerte(values, core::TFilterMMIO{})};
}

SteppedSineSweep::ToneResult
SteppedSineSweep::measureSettledTone(std::uint32_t f, std::uint16_t level, std::uint32_t durationHz,
                                     const Settling& rule, core::TMesswerte& values) {
    AudioChain& audio = m_context.audio;
    // `ms` starts at the length chosen for `durationHz`, and every retry doubles from there.
    std::uint32_t ms =
        audio.engine().SetDauer_msToFrequencyRecPlay(durationHz, audio.asioDriverName());
    ToneResult result = playTone(f, level, values);
    // A tolerance of 0, a negative one or NaN gives a single unchecked tone.
    if (!(rule.tolerance > 0)) {
        return result;
    }
    // A failed run or a rejected analysis ends the retries and is returned as it stands.
    while (result.played && result.analysed && !toneSettled(f, rule.tolerance)) {
        // The point keeps its last reading, is recorded as unsettled and is logged. Example:
        // starting at 200 ms with longestMs 700, the tone plays at 200, 400 and 700 ms, and is
        // then reported.
        if (ms >= rule.longestMs) {
            m_unsettled.push_back(f);
            m_context.log.InsertLogEntry(core::MsgDlgType::Warning,
                                         "MESSEN PHASE AE Z: f=" + std::to_string(f) +
                                             "Hz not settled within " + std::to_string(ms) + "ms");
            break;
        }
        m_context.ui.processEvents();
        // A stop ends the retries without marking the point unsettled.
        if (stopRequested(false)) {
            break;
        }
        ms = std::min(2 * ms, rule.longestMs);
        audio.engine().SetDurationRecPlay(ms);
        result = playTone(f, level, values);
    }
    return result;
}

// The two halves of the last recording's steady part (whole periods each) give input 2
// relative to input 1 twice: a device still ringing from the tone's start reads differently in
// the later half. Twice over: in RMS, as the analysis reads its levels (a transient at the
// device's own frequency counts there even far from the tone's), and as the complex amplitude
// at the tone (near the resonance, where a slow beat can leave two RMS values alike).
bool SteppedSineSweep::toneSettled(std::uint32_t f, double tolerance) {
    const audio::PlayRecordEngine& engine = m_context.audio.engine();
    // The number of frames is capped at what the level analysis accepts. Positions are byte
    // offsets, so frame i starts at i times the frame size.
    const std::size_t frames =
        std::min<std::size_t>(engine.GetRealFrameSizeRec(true), audio::LevelAnalysis::kMaxFrames);
    const std::size_t frameBytes = engine.recordFrameSize();
    m_input1.resize(frames);
    m_input2.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto position = static_cast<std::uint32_t>(i * frameBytes);
        m_input1[i] = static_cast<float>(engine.GetRecDigits(position, true));
        m_input2[i] = static_cast<float>(engine.GetRecDigits(position, false));
    }
    // The period is in samples; max guards against f = 0. At 48000 Hz and 1000 Hz, that is 48
    // samples.
    const double period = static_cast<double>(engine.recordRate()) / std::max(f, 1u);
    const audio::SampleWindow steady = audio::steadyToneWindow(m_input1, period);
    // Counts the whole periods per half. With a steady part of 1000 samples and a 48-sample
    // period, 1000 / 48 / 2 = 10.4 gives 10, so half = 480. The late half is then the last 480
    // samples, and the early half the 480 samples before them.
    const double halfPeriods = std::floor(static_cast<double>(steady.size()) / period / 2);
    if (halfPeriods < 1) {
        return true; // no two whole periods to compare
    }
    const auto half = static_cast<std::size_t>(std::lround(halfPeriods * period));
    const std::size_t split = steady.end - half;
    // The early half is clipped at the steady part's start in case rounding `half` made it reach
    // before it.
    const audio::SampleWindow early{split - std::min(half, split - steady.begin), split};
    const audio::SampleWindow late{split, steady.end};
    const auto rmsRatio = [&](audio::SampleWindow w) {
        const double reference = audio::windowRms(m_input1, w);
        // A silent input 1 gives a ratio of 0, never a division by zero.
        return reference > 0 ? audio::windowRms(m_input2, w) / reference : 0.0;
    };
    const auto transfer = [&](audio::SampleWindow w) {
        const std::complex<double> u1 = audio::toneAmplitude(m_input1, w, period);
        return std::abs(u1) > 0 ? audio::toneAmplitude(m_input2, w, period) / u1
                                : std::complex<double>{};
    };
    const double laterRms = rmsRatio(late);
    const std::complex<double> later = transfer(late);
    // Both differences are measured relative to the later half. With tolerance 0.01 and a later
    // RMS ratio of 2.0, the early ratio must lie within 0.02 of it. When the later half reads 0,
    // only an exact match counts as settled.
    return std::abs(rmsRatio(early) - laterRms) <= tolerance * laterRms &&
           std::abs(transfer(early) - later) <= tolerance * std::abs(later);
}

void SteppedSineSweep::reportUnsettled(const Settling& rule) {
    if (m_unsettled.empty()) {
        return;
    }
    // Names the first unsettled frequency and counts the others. Unsettled points at 45, 50 and 56
    // Hz read "at 45 Hz and 2 more".
    const std::size_t more = m_unsettled.size() - 1;
    m_context.ui.showInfoLine(
        "Ready; the reading at " + std::to_string(m_unsettled.front()) + " Hz" +
            (more > 0 ? " and " + std::to_string(more) + " more" : std::string()) +
            " did not settle within the longest tone of " + std::to_string(rule.longestMs) + " ms",
        core::InfoColour::Yellow);
}

std::uint32_t frequencyInput(const std::string& text, std::uint32_t fallback) {
    std::uint32_t value = 0;
    // Text that does not parse as a number yields `fallback`.
    return core::parseNumber(text, value) ? value : fallback;
}

bool SteppedSineSweep::stopRequested(bool branchAbort) const {
    const core::Instrument& in = m_context.instrument;
    // A level error stops the sweep just as a user stop does.
    return in.chartStopRequest || in.MessAbruch || branchAbort || in.fehler.signal;
}

void SteppedSineSweep::showGrowingCurves(const Request& request) {
    m_context.chart.showGrowingCurve(request.channel, request.slot);
    if (request.data2 != nullptr) {
        // The second curve is in the next channel, wrapping round: channel % kChannelCount + 1, so
        // with 6 channels channel 2 gives 3 and channel 6 gives 1.
        m_context.chart.showGrowingCurve(request.channel % core::kChannelCount + 1, request.slot);
    }
}

bool SteppedSineSweep::run(const Request& request, SweepBranch& branch) {
    core::Instrument& in = m_context.instrument;
    core::UiPort& ui = m_context.ui;
    // Without a curve to fill, nothing is played, logged or finished.
    if (request.data == nullptr) {
        return false;
    }
    // Clears a stop left over from an earlier run so that it does not end this sweep at once.
    in.chartStopRequest = false;
    // Both curves start empty so that they grow point by point on the chart.
    request.data->eintraege = 0;
    if (request.data2 != nullptr) {
        request.data2->eintraege = 0;
    }
    // A failed begin (for example, a reference measurement) returns without finish or any log
    // entry.
    if (!branch.begin()) {
        return false;
    }

    SteppedSineGrid grid(request.fmin, request.pointsPerDecade);
    const std::uint16_t level = branch.outputLevel();
    const Settling settling = branch.settling();
    m_unsettled.clear();
    bool branchAbort = false;
    std::uint32_t count = 0;
    std::uint32_t f = grid.current();
    // Opened before the first tone is queued. Its destructor closes the series on every return and
    // on the throw below.
    const EngineSeries series(m_context.audio.engine());
    queuePoint(f, level, branch);
    while (true) {
        // The next point's tone follows this one's at once and plays while this one is
        // analysed.
        SteppedSineGrid ahead = grid;
        // Advances a copy so that `grid` keeps the current point. The next tone is queued only
        // under the same conditions the loop later checks before measuring it, below fmax and
        // within kMaxCurvePoints, so no queued tone is left unmeasured by these checks.
        if (const std::uint32_t next = ahead.next();
            next < request.fmax && count + 1 < core::kMaxCurvePoints) {
            queuePoint(next, level, branch);
        }
        core::TMesswerte values;
        if (!measureSettledTone(f, level, branch.durationFrequency(f), settling, values).played) {
            // The device gave no recording of this point (it went away, or stalled on every
            // try): the sweep ends here with an error that names the point, which is not
            // stored.
            const std::string why = m_context.audio.engine().lastRunProblem();
            throw std::runtime_error("No recording at " + std::to_string(f) + " Hz" +
                                     (why.empty() ? std::string() : ": " + why));
        }
        ++count;
        // Only x is stored here; the branch writes y at the same index.
        request.data->xx[count - 1] = static_cast<float>(f);
        request.data->eintraege = count;
        if (request.data2 != nullptr) {
            request.data2->xx[count - 1] = static_cast<float>(f);
            request.data2->eintraege = count;
        }
        ui.showNumericValue(std::to_string(f), "Hz");
        // The branch's refusal is kept so that stopRequested and the final userStop both see it.
        branchAbort = !branch.measure(SweepPoint{f, count - 1, values});

        // The curve is redrawn only once it has two points, and only up to the system's upper
        // frequency.
        if (f <= in.inidata.dwSystemfmax && count > 1) {
            showGrowingCurves(request);
        }
        ui.processEvents();
        if (stopRequested(branchAbort) || count >= core::kMaxCurvePoints) {
            break;
        }
        // Ends once the grid reaches fmax, so fmax itself is never measured.
        f = grid.next();
        if (f >= request.fmax) {
            break;
        }
    }
    // A level error is not counted as a user stop, so finish logs it only as an error.
    const bool userStop = in.chartStopRequest || in.MessAbruch || branchAbort;
    finish(request, userStop, branch.pointsDroppedAtEnd());
    // Unsettled points are reported only when no level error replaced the information line.
    if (!in.fehler.signal) {
        reportUnsettled(settling);
    }
    return !(userStop || in.fehler.signal);
}

void SteppedSineSweep::finish(const Request& request, bool userStop, std::uint32_t dropped) {
    core::Instrument& in = m_context.instrument;
    // Without a level error, the information line reads "Ready".
    if (!in.fehler.signal) {
        m_context.ui.showInfoLine("Ready", core::InfoColour::Black);
    }
    if (userStop) {
        m_context.log.InsertLogEntry(core::MsgDlgType::Warning,
                                     "MESSEN PHASE AE Z: Abbruch Anwender, Mode=" +
                                         modeText(request.mode));
    }
    if (in.fehler.signal) {
        m_context.log.InsertLogEntry(core::MsgDlgType::Error,
                                     "MESSEN PHASE AE Z: Fehler Signal zu hoch/gering, Signal=" +
                                         std::string(in.fehler.signal ? "True" : "False") +
                                         " Mode=" + modeText(request.mode));
    }
    // The branch's dropped points are subtracted from the count up to the system's upper
    // frequency, keeping at least one. With 40 points and 2 dropped, 38 remain; with 2 points and
    // 3 dropped, 1 remains; 0 stays 0. The curve never grows beyond what was measured.
    std::uint32_t count = steppedCurveCountAt(*request.data, in.inidata.dwSystemfmax);
    count = count > dropped ? count - dropped : std::min<std::uint32_t>(count, 1);
    request.data->eintraege = std::min(count, request.data->eintraege);
    if (request.data2 != nullptr) {
        // The second curve is cut to the same length.
        request.data2->eintraege = request.data->eintraege;
    }
}

} // namespace z5::procedures
