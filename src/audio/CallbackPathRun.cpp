/*
 * Plays and records one run at a time through a callback host, or a series of runs through
 * `CallbackSeries`, and gives the main thread the recorded samples. The main thread prepares float
 * arrays of 500 blocks per channel, writes the signal into them and activates the host. The host's
 * thread, in `onBlock`, copies one block each way and arms a stop timer. `waitForData` polls that
 * timer, fires `stopTimerEvent`, and then `runOnce` reads back the frame count. The atomics
 * `m_outBlock`, `m_inBlock`, `m_dataReady` and the stop-timer fields are what the two threads
 * share. `run` plays a run again when the driver reports xruns.
 */
#include "audio/CallbackPathRun.h"

#include "audio/InterfaceSelection.h"
#include "audio/device/SteadyClock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace z5::audio {

namespace {

// Full scale +-1.0 maps to +-32767 digits.
constexpr float kDigitsPerFullScale = 32767.0f;
// 300 tries of 10 ms give a wait of at least 3 s.
constexpr int kWaitTries = 300;
constexpr int kWaitStepMs = 10;
constexpr int kInitDurationMs = 500;
constexpr std::size_t kMinHostBuffer = 1024;
constexpr int kShortBufferText = 167; // number of the short-period message
// The timer only ends a run whose host stopped delivering: twice the run's time and this.
constexpr int kHostWatchdogMarginMs = 500;

} // namespace

// Stops a host that is still running, since its block callback holds `this`.
CallbackPathRun::~CallbackPathRun() {
    if (m_host != nullptr && m_host->isActive()) {
        m_host->setActive(false);
    }
}

std::uint32_t CallbackPathRun::recordedFrames(bool) const {
    return m_frames;
}

std::int16_t CallbackPathRun::sample(std::size_t frame, int input) const {
    const auto channel = static_cast<std::size_t>(input);
    if (channel >= m_in.size() || frame >= m_in[channel].size()) {
        return 0;
    }
    // Rounds to the nearest digit, then clamps. For example, 0.5 becomes 16383.5, which rounds to
    // 16384 (ties to even). An overdriven 1.2 becomes 39320 and is clamped to 32767.
    const float digits =
        std::clamp(std::nearbyint(m_in[channel][frame] * kDigitsPerFullScale), -32768.0f, 32767.0f);
    return static_cast<std::int16_t>(digits);
}

double CallbackPathRun::digits(std::size_t frame, int input) const {
    const auto channel = static_cast<std::size_t>(input);
    if (channel >= m_in.size() || frame >= m_in[channel].size()) {
        return 0.0;
    }
    // Like `sample` but not rounded, so fractions of a digit are kept.
    return std::clamp(static_cast<double>(m_in[channel][frame]) * kDigitsPerFullScale, -32768.0,
                      32767.0);
}

CallbackRunLength CallbackPathRun::lengthOf(std::uint32_t ms) const {
    CallbackRunLength length;
    length.stopTimeMs =
        static_cast<int>(ASIOSetStopTimer_ms(ms, m_host->bufferFrames(), m_host->sampleRate()));
    // The run's end in the host's own clock: the blocks that hold the stop time.
    const double blockMs =
        m_host->sampleRate() > 0.0
            ? static_cast<double>(m_host->bufferFrames()) * 1000.0 / m_host->sampleRate()
            : 0.0;
    // The 1e-9 keeps an exact multiple from gaining a block. With 1024 frames at 48 kHz a block
    // lasts 21.333 ms, so 500 ms needs 24 blocks and 64 ms needs 3. A rate of 0 gives 0 blocks,
    // and then only the timer ends the run.
    length.stopAfterBlocks =
        blockMs > 0.0 ? static_cast<std::int64_t>(std::ceil(length.stopTimeMs / blockMs - 1e-9))
                      : 0;
    return length;
}

void CallbackPathRun::setDuration(std::uint32_t ms) {
    // Other paths keep ms x 10000, that is 100-ns units. On the callback host the field is
    // overwritten with the stop time in ms, which `runOnce` passes to `callbackSignalFrames`.
    m_shared.duration = static_cast<std::int64_t>(ms) * 10000;
    if (m_shared.generator.devicePath != DevicePath::CallbackHost || m_host == nullptr) {
        return;
    }
    const CallbackRunLength length = lengthOf(ms);
    m_stopTimeMs = length.stopTimeMs;
    m_shared.duration = m_stopTimeMs;
    m_stopAfterBlocks = length.stopAfterBlocks;
}

void CallbackPathRun::queueRun(const SignalRequest& request, std::uint32_t ms) {
    // Does nothing outside a series or without a host.
    if (m_host != nullptr && m_series.isOn()) {
        m_series.queue(request, lengthOf(ms));
    }
}

void CallbackPathRun::initStart() {
    if (m_host == nullptr) {
        return;
    }
    // A stop timer left over from an earlier run must not fire during this one.
    m_stopArmed = false;
    m_blockFrames = m_host->bufferFrames();
    const auto rate = static_cast<std::uint32_t>(m_host->sampleRate());
    m_shared.recordRate = rate;
    setDuration(kInitDurationMs);
    m_shared.generator.SetSampleRatePlay(rate, kInitDurationMs);
    // For example, 1024-frame blocks give 512000 frames per channel.
    const std::size_t frames = static_cast<std::size_t>(m_blockFrames) * kBlocks;
    m_outputChannels = m_host->outputChannels();
    m_inputChannels = m_host->inputChannels();
    m_out.assign(m_outputChannels, std::vector<float>(frames, 0.0f));
    m_in.assign(m_inputChannels, std::vector<float>(frames, 0.0f));
    if (m_warnShortBuffer && m_blockFrames < kMinHostBuffer) {
        const std::string english =
            "JACK period too short. Set the JACK period to 1024..2048 frames (jackd -p 1024; "
            "with PipeWire PIPEWIRE_QUANTUM=1024/48000) and start the server again. Current "
            "period= ";
        m_shared.program.message(core::MsgDlgType::Error,
                                 m_shared.program.text(english, kShortBufferText) +
                                     std::to_string(m_blockFrames));
        // Warned once; `armShortBufferWarning` allows the warning again.
        m_warnShortBuffer = false;
    }
    // `prepare` ends any running series before taking the new geometry.
    m_series.prepare({static_cast<std::size_t>(m_blockFrames), m_host->sampleRate(), kLagBlocks,
                      kBlocks, frames, kMaxNoiseFrames});
    // The whole array counts as possibly non-zero, so the first series run clears everything after
    // its own frames.
    m_recordedExtent = frames;
    m_host->setBlockCallback(
        [this](const float* const* in, float* const* out, std::size_t n) { onBlock(in, out, n); });
}

// The interval and the time are stored before the flag, so a main thread that sees the flag set
// reads the new due time.
void CallbackPathRun::armStopTimer(int intervalMs) {
    m_stopIntervalMs = intervalMs;
    m_stopArmedAt = nowNanoseconds();
    m_stopArmed = true;
}

// The host's thread: copies one block each way, counts blocks, arms the stop timer. No
// allocation, no locks.
void CallbackPathRun::onBlock(const float* const* inputs, float* const* outputs,
                              std::size_t frames) {
    const std::size_t outputsCount = m_outputChannels;
    const std::size_t inputsCount = m_inputChannels;
    // A pair index selects channels 2 x pair and 2 x pair + 1, clamped so both exist. With 8
    // outputs, pair 5 gives min(10, 6) = 6, that is, channels 6 and 7.
    const std::size_t o = std::min<std::size_t>(2 * static_cast<std::size_t>(m_outputPair),
                                                outputsCount >= 2 ? outputsCount - 2 : 0);
    const std::size_t i = std::min<std::size_t>(2 * static_cast<std::size_t>(m_inputPair),
                                                inputsCount >= 2 ? inputsCount - 2 : 0);
    if (m_series.ownsBlocks()) {
        for (std::size_t c = 0; c < outputsCount; ++c) {
            std::fill(outputs[c], outputs[c] + frames, 0.0f);
        }
        if (outputsCount >= 2 && inputsCount >= 2) {
            m_series.onBlock({inputs[i], inputs[i + 1]}, {outputs[o], outputs[o + 1]}, frames);
        }
        return;
    }
    const std::int64_t outBlock = m_outBlock.load();
    // Both counters at zero mark the first callback of a run. That callback arms the watchdog for
    // twice the stop time plus 500 ms, for example 1500 ms for a 500-ms run.
    if (outBlock == 0 && m_inBlock.load() == 0) {
        m_dataReady = false;
        m_inBlock = 0;
        armStopTimer(2 * m_stopTimeMs + kHostWatchdogMarginMs);
    }
    const std::int64_t inBlock = m_inBlock.load();
    // Copying stops at 500 blocks. Outputs are silent after the signal, and unselected channels
    // are always silent.
    const bool playing = outBlock < kBlocks && m_out.size() >= 2;
    const bool recording = inBlock < kBlocks && m_in.size() >= 2;
    for (std::size_t c = 0; c < outputsCount; ++c) {
        std::fill(outputs[c], outputs[c] + frames, 0.0f);
    }
    for (std::size_t k = 0; k < frames; ++k) {
        const std::size_t at = static_cast<std::size_t>(outBlock) * frames + k;
        if (playing && outputsCount >= 2 && at < m_out[0].size()) {
            outputs[o][k] = m_out[0][at];
            outputs[o + 1][k] = m_out[1][at];
        }
        const std::size_t into = static_cast<std::size_t>(inBlock) * frames + k;
        if (recording && inputsCount >= 2 && into < m_in[0].size()) {
            m_in[0][into] = inputs[i][k];
            m_in[1][into] = inputs[i + 1][k];
        }
    }
    m_outBlock = outBlock + 1;
    if (outBlock + 1 > kLagBlocks) {
        // During the first four callbacks input block 0 is written and then overwritten, so it
        // keeps the input heard during the fifth (output block 4). This is the four-block lag.
        m_inBlock = inBlock + 1;
    }
    const std::int64_t stopAfter = m_stopAfterBlocks.load();
    if (outBlock + 1 > kBlocks || (stopAfter > 0 && outBlock + 1 >= stopAfter)) {
        // An interval of 0 makes the next wait step fire the timer. Re-arming on later callbacks
        // changes nothing, because the timer is due at once.
        armStopTimer(0); // the blocks of the run are in, whatever the wall clock says
    }
}

void CallbackPathRun::stopTimerEvent() {
    m_stopArmed = false;
    m_host->setActive(false);
    const std::int64_t blocks = std::min<std::int64_t>(m_inBlock.load(), kBlocks);
    // Frames come from whole recorded blocks: for example, 20 blocks of 1024 give 20480.
    m_frames = static_cast<std::uint32_t>(m_blockFrames * static_cast<std::uint64_t>(blocks));
    m_outBlock = 0;
    m_inBlock = 0;
    m_shared.program.debug(">>>> Timer.  waverecord.recframecount=" + std::to_string(m_frames) +
                           " ASIO Buffer size " + std::to_string(m_blockFrames));
    // This is set last, so a main thread that sees it also sees `m_frames` and the reset counters.
    m_dataReady = true; // the end message
}

std::int64_t CallbackPathRun::stopDueAt() const {
    return m_stopArmedAt.load() + static_cast<std::int64_t>(m_stopIntervalMs.load()) * 1'000'000;
}

// The sleep is shortened to the time left until the timer is due: 3 ms left gives a 3-ms step, and
// an overdue timer gives 0.
std::int64_t CallbackPathRun::nextWaitStepNs() const {
    constexpr std::int64_t step = std::int64_t{kWaitStepMs} * 1'000'000;
    if (!m_stopArmed) {
        return step;
    }
    // The step that holds the stop time ends there: a run ends when its stop time is up, not
    // up to a whole step later (half a step per run on average, 3 % of a stepped-sine sweep).
    return std::clamp<std::int64_t>(stopDueAt() - nowNanoseconds(), 0, step);
}

bool CallbackPathRun::waitForData() {
    bool arrived = false;
    // At least 3 s, and as long as the host's watchdog gives a run: a long run on a host that
    // delivers slower than real time (a loaded machine, a sanitizer) is not cut short.
    const int limit =
        std::max(kWaitTries, (2 * m_stopTimeMs + kHostWatchdogMarginMs) / kWaitStepMs + kWaitTries);
    for (int tries = 0; tries < limit; ++tries) {
        m_shared.program.processEvents();
        std::this_thread::sleep_for(std::chrono::nanoseconds(nextWaitStepNs()));
        if (m_stopArmed && nowNanoseconds() >= stopDueAt()) {
            stopTimerEvent();
        }
        if (m_dataReady) {
            // Data that comes on the very last try still counts as late.
            arrived = tries < limit - 1;
            break;
        }
        if (!m_host->runProblem().empty()) {
            break; // the host went away or changed under the run: no end to wait for
        }
        if (m_shared.noiseStopRequested()) {
            break;
        }
    }
    // Both flags are cleared, so nothing from this wait leaks into the next run.
    m_stopArmed = false;
    m_dataReady = false;
    return arrived;
}

void CallbackPathRun::changeSampleRate(std::uint32_t rate) {
    m_shared.program.setBusyCursor(true);
    m_shared.program.mixersAll(false, false);
    if (m_host != nullptr) {
        m_host->setSampleRate(rate);
    }
    m_shared.recordRate = rate;
    setDuration(kInitDurationMs);
    m_shared.generator.SetSampleRatePlay(rate, kInitDurationMs);
    // Two pauses of 50 ms while events are processed, then `initStart` sizes the arrays again for
    // the host's block size at the new rate.
    for (int pause = 0; pause < 2; ++pause) {
        m_shared.program.processEvents();
        m_shared.program.sleepMs(50);
    }
    initStart();
    m_shared.program.setBusyCursor(false);
    m_shared.program.mixersAll(true, true);
}

void CallbackPathRun::reportHostProblem() {
    if (const std::string problem = m_host->runProblem(); !problem.empty()) {
        m_shared.runFailed(problem);
    }
}

RunResult CallbackPathRun::run(const SignalRequest& request) {
    // A stall of the driver (an xrun) leaves a hole in the recording or repeats a block: the
    // run is played again; a run that no try gets through gives no recording.
    for (int attempt = 1;; ++attempt) {
        std::size_t xruns = 0;
        RunResult result;
        if (m_series.isOn()) {
            result = runInSeries(request, xruns);
        } else {
            result = runOnce(request);
            xruns = m_host != nullptr ? m_host->xruns() : 0;
        }
        // A failed run is returned at once; only a run that succeeded with xruns is played again.
        if (!result.ok || xruns == 0) {
            return result;
        }
        const std::string what = "the audio driver stalled (" + std::to_string(xruns) + " xrun" +
                                 (xruns == 1 ? "" : "s") + ") during the recording";
        m_shared.program.log("Play/record: " + what + ", try " + std::to_string(attempt) + " of " +
                             std::to_string(kRecordingTries));
        // On the third stalled try the run fails, and no recording is returned.
        if (attempt >= kRecordingTries) {
            m_shared.runFailed("No complete recording: " + what + " on each of " +
                               std::to_string(kRecordingTries) + " tries.");
            return RunResult{false, m_shared.lastRunProblem, m_shared.recordRate, 0};
        }
    }
}

RunResult CallbackPathRun::runInSeries(const SignalRequest& request, std::size_t& stalls) {
    if (m_host == nullptr || m_in.size() < 2) {
        return RunResult{false, m_shared.lastRunProblem, m_shared.recordRate, 0};
    }
    // The length comes from the last `setDuration`.
    const CallbackRunLength length{m_stopTimeMs, m_stopAfterBlocks.load()};
    std::uint32_t frames = 0;
    const CallbackSeries::Outcome outcome = m_series.run(request, length, m_in, frames);
    // Nothing of an earlier, longer recording stays behind this one's.
    for (std::size_t c = 0; c < 2; ++c) {
        // This clears the tail that an earlier, longer recording left behind. For example, after
        // 40960 frames a run of 20480 zeroes frames 20480 to 40960. A longer run gives an empty
        // range.
        std::fill(m_in[c].begin() + frames,
                  m_in[c].begin() +
                      static_cast<std::ptrdiff_t>(std::max<std::size_t>(frames, m_recordedExtent)),
                  0.0f);
    }
    m_recordedExtent = frames;
    m_frames = frames;
    stalls = outcome.stalls;
    return outcome.result;
}

RunResult CallbackPathRun::runOnce(const SignalRequest& request) {
    const auto fail = [&] {
        return RunResult{false, m_shared.lastRunProblem, m_shared.recordRate, 0};
    };
    if (m_host == nullptr || m_out.size() < 2 || m_in.size() < 2) {
        return fail();
    }
    const std::size_t capacity = m_out[0].size();
    const std::uint64_t frames = callbackSignalFrames(request, m_shared.recordRate,
                                                      m_shared.duration, capacity, kMaxNoiseFrames);
    m_shared.program.debug("<<< ASIO hnsdurationO " + std::to_string(frames));
    m_shared.program.debug("<<< ASIO Länge ASIO Out Buffer " + std::to_string(capacity));

    // Both arrays are cleared, so the signal written next and the recording start from silence.
    for (auto* buffers : {&m_out, &m_in}) {
        for (auto& channel : *buffers) {
            std::fill(channel.begin(), channel.end(), 0.0f);
        }
    }
    // The arrays were cleared in full, so the next series run must clear everything after its
    // frames.
    m_recordedExtent = capacity;
    m_shared.generator.setPlayBuffers({{}, m_out[0], m_out[1]});
    m_shared.generate(request, static_cast<std::uint32_t>(frames * 4), {});

    // The counters are reset before activation because `onBlock` treats both at zero as the start
    // of a run and arms the watchdog there.
    m_outBlock = 0;
    m_inBlock = 0;
    m_dataReady = false;
    m_host->clearRunProblem();
    // A host that does not start reports its problem, and the run fails.
    if (!m_host->setActive(true)) {
        reportHostProblem();
        return fail();
    }
    waitForData();
    // A host still running means the wait ran out, or the user stopped it. The frames recorded so
    // far are counted.
    if (m_host->isActive()) {
        stopTimerEvent(); // the wait ran out or was stopped: keep what was recorded so far
        m_dataReady = false;
    }
    // A stop by the user gives no result, even when data was recorded.
    if (m_shared.noiseStopRequested()) {
        return fail();
    }
    m_shared.program.processEvents();
    // A host that went away mid-run leaves a recording with a hole: no result.
    if (!m_host->runProblem().empty()) {
        m_host->setActive(false);
        reportHostProblem();
        return fail();
    }
    return RunResult{true, {}, m_shared.recordRate, m_frames};
}

} // namespace z5::audio
