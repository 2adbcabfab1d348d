/*
 * Sends each play-and-record request to one of two runners, the stream runner or the callback
 * runner, chosen by the generator's devicePath at the moment of the call. Both runners are built
 * on m_shared, which holds the record rate, the last signal played and the last run problem. Reads
 * of the recording go through activePath, so they follow the path active when they are made. The
 * convenience methods (WavePlayRec, GetWDMLatenzInMs) turn integer arguments into a SignalRequest
 * and call run.
 */
#include "audio/PlayRecordEngine.h"

#include "audio/InterfaceSelection.h"

#include <algorithm>
#include <cmath>

namespace z5::audio {

PlayRecordEngine::PlayRecordEngine(SignalGenerator& generator, device::ExclusiveDevices* exclusive,
                                   device::CallbackHost* host, EngineHost& engineHost)
    : m_shared(generator, engineHost), m_streams(m_shared, exclusive), m_callback(m_shared, host) {}

const DevicePathRun& PlayRecordEngine::activePath() const {
    // Any path other than CallbackHost falls back to the stream runner.
    if (m_shared.generator.devicePath == DevicePath::CallbackHost) {
        return m_callback;
    }
    return m_streams;
}

std::uint32_t PlayRecordEngine::isStreamPath() const {
    return m_shared.generator.devicePath == DevicePath::Streams ? 1 : 0;
}

std::size_t PlayRecordEngine::recordFrameSize() const {
    // The callback path always uses 4 bytes per frame; the stream runner reports its own size (4,
    // or 6 for 24-bit streams).
    return isStreamPath() != 0 ? m_streams.frameSize() : 4;
}

void PlayRecordEngine::SetSampleRateRec(std::uint32_t rate, std::uint32_t duration_ms) {
    // The rate is stored for both paths, but only the callback runner receives the duration here.
    m_shared.recordRate = rate;
    m_callback.setDuration(duration_ms);
}

void PlayRecordEngine::SetDurationRecPlay(std::uint32_t ms) {
    SetSampleRateRec(m_shared.recordRate, ms);
    // The current rate is kept, and the generator gets the same rate and duration for playback.
    m_shared.generator.SetSampleRatePlay(m_shared.recordRate, ms);
}

std::uint32_t PlayRecordEngine::SetDauer_msToFrequencyRecPlay(std::uint32_t fmin,
                                                              const std::string& asioDriverName) {
    const std::uint32_t ms = stepDurationMs(fmin, asioDriverName);
    SetDurationRecPlay(ms);
    return ms;
}

std::uint32_t PlayRecordEngine::stepDurationMs(std::uint32_t fmin,
                                               const std::string& asioDriverName) const {
    return audio::SetDauer_msToFrequencyRecPlay(fmin, m_shared.recordRate,
                                                m_shared.generator.devicePath, asioDriverName);
}

void PlayRecordEngine::queueRun(const SignalRequest& request, std::uint32_t ms) {
    // On the stream path the request is dropped; run later plays it as a single run.
    if (m_shared.generator.devicePath == DevicePath::CallbackHost) {
        m_callback.queueRun(request, ms);
    }
}

std::int64_t PlayRecordEngine::GetRec_Dauerms_toFFTN(std::uint32_t n) const {
    // Avoids dividing by zero before any rate has been set.
    if (m_shared.recordRate == 0) {
        return 0;
    }
    // Example: n = 48000 at 48000 Hz gives 1000 ms, times 1.1 is 1100 ms; the final cast truncates
    // any fraction.
    const auto ms = static_cast<float>(1000.0 * n / m_shared.recordRate);
    return static_cast<std::int64_t>(ms * 1.1);
}

std::uint32_t PlayRecordEngine::GetRealFrameSizeRec(bool cut) const {
    return activePath().recordedFrames(cut);
}

std::int16_t PlayRecordEngine::recordedSample(std::size_t frame, int input) const {
    return activePath().sample(frame, input);
}

double PlayRecordEngine::recordedDigits(std::size_t frame, int input) const {
    return activePath().digits(frame, input);
}

std::int16_t PlayRecordEngine::GetRecData(std::uint32_t pos, bool left) const {
    // Converts a byte position to a frame index, e.g. pos 12 with 6-byte frames is frame 2; left
    // is input 0.
    return recordedSample(pos / recordFrameSize(), left ? 0 : 1);
}

double PlayRecordEngine::GetRecDigits(std::uint32_t pos, bool left) const {
    return recordedDigits(pos / recordFrameSize(), left ? 0 : 1);
}

void PlayRecordEngine::useRecording(std::span<const std::int16_t> input1,
                                    std::span<const std::int16_t> input2) {
    m_streams.useRecording(input1, input2);
}

RunResult PlayRecordEngine::run(const SignalRequest& request) {
    // Set before dispatch, so lastSignal describes this run even when it fails.
    m_shared.lastSignal = PlayedSignal{static_cast<int>(request.kind), request.variant,
                                       request.levelA, request.levelB, request.freq};
    m_shared.lastRunProblem.clear();
    if (m_shared.generator.devicePath == DevicePath::CallbackHost) {
        return m_callback.run(request);
    }
    return m_streams.run(request);
}

SignalRequest PlayRecordEngine::signalRequest(int kind, int variant, std::int16_t levelA,
                                              std::int16_t levelB, std::uint32_t freq,
                                              std::uint32_t fade, std::uint32_t latency) {
    SignalRequest request;
    request.kind = kind == 0 ? SignalRequest::Kind::Tone : SignalRequest::Kind::Noise;
    request.variant = variant;
    request.levelA = levelA;
    request.levelB = levelB;
    request.freq = freq;
    request.fade = fade;
    request.latencyMs = latency;
    return request;
}

int PlayRecordEngine::WavePlayRec(int kind, int variant, std::int16_t levelA, std::int16_t levelB,
                                  std::uint32_t freq, std::uint32_t fade, std::uint32_t latency,
                                  std::uint32_t wdm) {
    const SignalRequest request = signalRequest(kind, variant, levelA, levelB, freq, fade, latency);
    // The path is the one the caller names, whatever the generator says.
    const DevicePath named = wdm != 0 ? DevicePath::Streams : DevicePath::CallbackHost;
    const DevicePath before = m_shared.generator.devicePath;
    // The path is switched only for this run and then restored, so the generator's own choice
    // holds for later calls.
    m_shared.generator.devicePath = named;
    const RunResult result = run(request);
    m_shared.generator.devicePath = before;
    return result.ok ? 0 : -1;
}

int PlayRecordEngine::GetWDMLatenzInMs(std::int16_t level, std::uint32_t ms) {
    constexpr int kThreshold = 3000; // digits: the square wave has arrived
    constexpr int kRuns = 2;
    constexpr int kPauseMs = 250;
    // Unlike WavePlayRec, this leaves the engine on the stream path.
    m_shared.generator.devicePath = DevicePath::Streams;
    SetSampleRateRec(m_shared.recordRate, ms);
    m_shared.generator.SetSampleRatePlay(m_shared.recordRate, ms);
    const std::uint32_t rate = m_shared.recordRate;
    int latency = 0;
    for (int run = 0; run < kRuns; ++run) {
        // Kind 0 is a tone and variant 1 its wave type; ms is passed as the frequency, with no
        // fade or latency, on the stream path.
        WavePlayRec(0, 1, level, level, ms, 0, 0, 1);
        // The scan covers the whole run, e.g. 500 ms at 48000 Hz is 24000 frames.
        const auto limit = static_cast<std::uint32_t>(std::nearbyint(ms / 1000.0 * rate));
        std::uint32_t frames = 0;
        // When no sample crosses the threshold, frames ends at limit and the latency equals the
        // run duration.
        while (frames < limit) {
            if (recordedSample(frames, 0) > kThreshold || recordedSample(frames, 1) > kThreshold) {
                break;
            }
            ++frames;
        }
        // Each run overwrites the value, so only the last run's counts. Example: 2400 frames at
        // 48000 Hz gives 50 ms.
        latency =
            rate == 0
                ? 0
                : static_cast<int>(std::nearbyint(static_cast<double>(frames) / rate * 1000.0));
        m_shared.program.sleepMs(kPauseMs);
    }
    return latency;
}

} // namespace z5::audio
