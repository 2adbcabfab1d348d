#include "audio/PlayRecordEngine.h"

#include "audio/InterfaceSelection.h"
#include "audio/StreamFormats.h"
#include "audio/device/SteadyClock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

namespace z5::audio {

namespace {

using device::StreamFormat;
using device::StreamResult;

constexpr int kWarning = 0;
constexpr int kError = 1;
constexpr float kDigitsPerFullScale = 32767.0f;
constexpr double kWdmCut = 0.92; // analyses use the first 92 % of a stream recording
constexpr int kWaitTries = 300;
constexpr int kWaitStepMs = 10;
constexpr int kInitDurationMs = 500;
constexpr std::size_t kMinHostBuffer = 1024;
constexpr int kShortBufferText = 167; // number of the short-buffer message
constexpr std::int64_t kLateStreamMs = 3000;
// A callback run ends when the host has delivered the blocks its duration needs; this timer
// only ends one whose host stopped delivering (twice the run's time and this margin).
constexpr int kHostWatchdogMarginMs = 500;

std::string hex8(int value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
    return text;
}

// The device's mix format turned into the PCM format of this run, or nothing (with the message
// to show, if any) when the device does not mix in float.
struct Negotiated {
    bool ok = false;
    std::string message;
    StreamFormat format;
};

Negotiated negotiate(StreamFormat mix, std::uint32_t rate, int resolution, bool capture) {
    Negotiated result;
    const bool extensiblePcm = mix.tag == device::kFormatExtensible && !mix.subFormatFloat;
    if (!pcmFormatFromMix(mix, static_cast<int>(rate), resolution == 24 ? 24 : 16)) {
        if (capture && extensiblePcm) {
            result.message = "Audio interface do not support IEEE Float mode.";
        }
        return result; // other formats end the run without a message
    }
    result.ok = true;
    result.format = mix;
    return result;
}

std::string startError(StreamResult result) {
    switch (result) {
    case StreamResult::NotInitialized:
        return "Client start: not init";
    case StreamResult::NotStopped:
        return "Client start: not stopped";
    case StreamResult::EventHandleNotSet:
        return "Client start: eventhandle not set";
    case StreamResult::DeviceInvalidated:
        return "Client start: Dev invalid";
    default:
        return {};
    }
}

} // namespace

PlayRecordEngine::PlayRecordEngine(SignalGenerator& generator, device::ExclusiveDevices* exclusive,
                                   device::CallbackHost* host, EngineHooks hooks)
    : m_generator(generator), m_exclusive(exclusive), m_host(host), m_hooks(std::move(hooks)) {}

PlayRecordEngine::~PlayRecordEngine() {
    if (m_host != nullptr && m_host->isActive()) {
        m_host->setActive(false);
    }
}

void PlayRecordEngine::message(int kind, const std::string& text) const {
    if (m_hooks.message) {
        m_hooks.message(kind, text);
    }
}

void PlayRecordEngine::debug(const std::string& text) const {
    if (m_hooks.debug) {
        m_hooks.debug(text);
    }
}

std::uint32_t PlayRecordEngine::isStreamPath() const {
    return m_generator.devicePath == DevicePath::Streams ? 1 : 0;
}

std::size_t PlayRecordEngine::recordFrameSize() const {
    return m_generator.devicePath == DevicePath::CallbackHost ? 4 : frameSize();
}

std::size_t PlayRecordEngine::frameSize() const {
    return m_generator.by24bitWASAPI <= 16 ? 4 : 6;
}

void PlayRecordEngine::SetSampleRateRec(std::uint32_t rate, std::uint32_t duration_ms) {
    RecRate = rate;
    hnsDurationInternal = static_cast<std::int64_t>(duration_ms) * 10000;
    if (m_generator.devicePath == DevicePath::CallbackHost && m_host != nullptr) {
        m_stopTimeMs = static_cast<int>(
            ASIOSetStopTimer_ms(duration_ms, m_host->bufferFrames(), m_host->sampleRate()));
        hnsDurationInternal = m_stopTimeMs;
        // The run's end in the host's own clock: the blocks that hold the stop time.
        const double blockMs =
            m_host->sampleRate() > 0.0
                ? static_cast<double>(m_host->bufferFrames()) * 1000.0 / m_host->sampleRate()
                : 0.0;
        m_stopAfterBlocks =
            blockMs > 0.0 ? static_cast<std::int64_t>(std::ceil(m_stopTimeMs / blockMs - 1e-9)) : 0;
    }
}

void PlayRecordEngine::SetDurationRecPlay(std::uint32_t ms) {
    SetSampleRateRec(RecRate, ms);
    m_generator.SetSampleRatePlay(RecRate, ms);
}

std::uint32_t PlayRecordEngine::SetDauer_msToFrequencyRecPlay(std::uint32_t fmin,
                                                              const std::string& asioDriverName) {
    const std::uint32_t ms =
        audio::SetDauer_msToFrequencyRecPlay(fmin, RecRate, m_generator.devicePath, asioDriverName);
    SetDurationRecPlay(ms);
    return ms;
}

std::int64_t PlayRecordEngine::GetRec_Dauerms_toFFTN(std::uint32_t n) const {
    if (RecRate == 0) {
        return 0;
    }
    const auto ms = static_cast<float>(1000.0 * n / RecRate);
    return static_cast<std::int64_t>(ms * 1.1);
}

std::uint32_t PlayRecordEngine::GetRealFrameSizeRec(bool cut) const {
    if (m_generator.devicePath == DevicePath::Streams && cut) {
        return static_cast<std::uint32_t>(std::nearbyint(RecFrameCount * kWdmCut));
    }
    return RecFrameCount;
}

double PlayRecordEngine::GetRecDigits(std::uint32_t pos, bool left) const {
    if (m_generator.devicePath == DevicePath::CallbackHost) {
        const std::size_t channel = left ? 0 : 1;
        const std::size_t index = pos / 4;
        if (channel >= ASIOinbuffapp.size() || index >= ASIOinbuffapp[channel].size()) {
            return 0.0;
        }
        return std::clamp(static_cast<double>(ASIOinbuffapp[channel][index]) * kDigitsPerFullScale,
                          -32768.0, 32767.0);
    }
    const std::size_t size = frameSize();
    if (size == 4) {
        return GetRecData(pos, left);
    }
    if (pos >= static_cast<std::size_t>(GetRealFrameSizeRec(true)) * size) {
        return 0.0;
    }
    const std::size_t low = pos + (left ? 0 : 3);
    if (low + 2 >= wh.size()) {
        return 0.0;
    }
    // Three bytes, little endian, sign in the top one.
    const std::int32_t raw = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(wh[low]) << 8 | static_cast<std::uint32_t>(wh[low + 1]) << 16 |
        static_cast<std::uint32_t>(wh[low + 2]) << 24);
    return static_cast<double>(raw >> 8) / 256.0;
}

std::int16_t PlayRecordEngine::GetRecData(std::uint32_t pos, bool left) const {
    if (m_generator.devicePath == DevicePath::CallbackHost) {
        const std::size_t channel = left ? 0 : 1;
        const std::size_t index = pos / 4;
        if (channel >= ASIOinbuffapp.size() || index >= ASIOinbuffapp[channel].size()) {
            return 0;
        }
        const float digits =
            std::clamp(std::nearbyint(ASIOinbuffapp[channel][index] * kDigitsPerFullScale),
                       -32768.0f, 32767.0f);
        return static_cast<std::int16_t>(digits);
    }
    const std::size_t size = frameSize();
    if (pos >= static_cast<std::size_t>(GetRealFrameSizeRec(true)) * size) {
        return 0;
    }
    std::size_t low = pos;
    if (size == 4) {
        low += left ? 0 : 2;
    } else {
        low += left ? 1 : 4; // the upper two bytes of a 24-bit sample
    }
    if (low + 1 >= wh.size()) {
        return 0;
    }
    return static_cast<std::int16_t>(wh[low] | (wh[low + 1] << 8));
}

void PlayRecordEngine::generate(int kind, int variant, std::int16_t levelA, std::int16_t levelB,
                                std::uint32_t freq, std::uint32_t fade, std::uint32_t lengthBytes) {
    SignalGenerator& g = m_generator;
    if (kind == 0) {
        g.WaveOut(static_cast<std::uint8_t>(variant), static_cast<float>(freq), levelB, levelA,
                  g.devicePath == DevicePath::Streams ? 1 : 0, lengthBytes);
        return;
    }
    const auto ampA = static_cast<std::uint32_t>(std::max<int>(levelA, 0));
    const auto ampB = static_cast<std::uint32_t>(std::max<int>(levelB, 0));
    switch (variant) {
    case 0:
        g.noise_memory(ampB, ampA, RecRate, lengthBytes, static_cast<int>(fade));
        break;
    case 1:
        g.noise_memory2(static_cast<std::uint16_t>(freq), ampB,
                        std::span<std::byte>(reinterpret_cast<std::byte*>(who.data()), who.size()),
                        lengthBytes);
        break;
    default:
        g.noise_memory_init(1, RecRate);
        g.noise_memory(ampB, ampA, 0, lengthBytes, static_cast<int>(fade));
        break;
    }
}

int PlayRecordEngine::WavePlayRec(int kind, int variant, std::int16_t levelA, std::int16_t levelB,
                                  std::uint32_t freq, std::uint32_t fade, std::uint32_t latency,
                                  std::uint32_t wdm) {
    m_lastSignal = PlayedSignal{kind, variant, levelA, levelB, freq};
    m_lastRunProblem.clear();
    if (wdm == 0) {
        // A stall of the driver (an xrun) leaves a hole in the recording or repeats a block:
        // the run is played again; a run that no try gets through gives no recording.
        for (int attempt = 1;; ++attempt) {
            const int result = runCallbackHost(kind, variant, levelA, levelB, freq, fade);
            const std::size_t xruns = m_host != nullptr ? m_host->xruns() : 0;
            if (result != 0 || xruns == 0) {
                return result;
            }
            const std::string what = "the audio driver stalled (" + std::to_string(xruns) +
                                     " xrun" + (xruns == 1 ? "" : "s") + ") during the recording";
            if (m_hooks.log) {
                m_hooks.log("Play/record: " + what + ", try " + std::to_string(attempt) + " of " +
                            std::to_string(kRecordingTries));
            }
            if (attempt >= kRecordingTries) {
                runFailed("No complete recording: " + what + " on each of " +
                          std::to_string(kRecordingTries) + " tries.");
                return -1;
            }
        }
    }
    return runStreams(kind, variant, levelA, levelB, freq, fade, latency);
}

int PlayRecordEngine::runStreams(int kind, int variant, std::int16_t levelA, std::int16_t levelB,
                                 std::uint32_t freq, std::uint32_t fade, std::uint32_t latency) {
    if (m_exclusive == nullptr) {
        return -1;
    }
    const int resolution = m_generator.by24bitWASAPI;
    // The latency dropped from the recording, in whole frames: a byte count rounded from
    // milliseconds would start the recording inside a frame and swap or scramble the inputs.
    const auto latencyFrames =
        static_cast<std::int64_t>(std::nearbyint(latency / 1000.0 * RecRate));
    const std::int64_t duration = static_cast<std::int64_t>(latency) * 10000 + hnsDurationInternal;

    // Capture side first.
    auto capture = m_exclusive->openCapture(RecDeviceIndex);
    if (!capture) {
        if (const std::string why = m_exclusive->openError(); !why.empty()) {
            runFailed(why);
        }
        return -1;
    }
    const Negotiated recFormat = negotiate(capture->mixFormat(), RecRate, resolution, true);
    if (!recFormat.ok) {
        if (!recFormat.message.empty()) {
            runFailed(recFormat.message);
        }
        return -1;
    }
    if (!capture->isFormatSupportedExclusive(recFormat.format)) {
        message(kWarning, "Rec. format/sample rate not supported. Use another samplerate.");
        return -1;
    }
    if (const StreamResult init = capture->initialize(recFormat.format, duration);
        init != StreamResult::Ok) {
        runFailed("Rec Init Error:Close all apps with audio access. Disable MS-Windows "
                  "system sounds (Sounds/sound scheme/no sound).  Error message code: " +
                  hex8(static_cast<int>(init)));
        return -1;
    }
    const std::uint32_t recBuffer = capture->bufferFrames();
    RecFrameCount = static_cast<std::uint32_t>(
        std::nearbyint(static_cast<double>(hnsDurationInternal) / 1e7 * RecRate));
    capture->streamLatency100ns();
    const std::size_t blockAlign = recFormat.format.blockAlign;
    const std::int64_t latencyBytes = latencyFrames * static_cast<std::int64_t>(blockAlign);
    wh.assign(blockAlign * recBuffer * 2, 0);

    // Render side.
    auto render = m_exclusive->openRender(PlayDeviceIndex);
    if (!render) {
        const std::string why = m_exclusive->openError();
        runFailed(why.empty() ? "Error: Render client nil!" : why);
        return -1;
    }
    Negotiated playFormat = negotiate(render->mixFormat(), m_generator.PlayRate, resolution, false);
    if (!playFormat.ok) {
        return -1;
    }
    if (resolution == 24) {
        // The render stream takes the capture's 24-bit layout.
        const std::uint32_t playRate = playFormat.format.sampleRate;
        playFormat.format = recFormat.format;
        playFormat.format.sampleRate = playRate;
        playFormat.format.blockAlign =
            static_cast<std::uint16_t>(recFormat.format.channels * 24 / 8);
        playFormat.format.bytesPerSecond = playFormat.format.blockAlign * playRate;
    }
    if (!render->isFormatSupportedExclusive(playFormat.format)) {
        message(kWarning, "Error: Play format is not supported. Try an other sample rate, like "
                          "44100Hz");
        return -1;
    }
    if (render->initialize(playFormat.format, duration) != StreamResult::Ok) {
        runFailed("Out Init Error");
        return -1;
    }
    const std::uint32_t playBuffer = render->bufferFrames();
    if (playBuffer == 0) {
        message(kError, "989 GetBufferSize error");
    }
    render->streamLatency100ns();

    const std::size_t playAlign = playFormat.format.blockAlign;
    const std::size_t length =
        kind == 0 ? playAlign * playBuffer
                  : static_cast<std::size_t>(std::nearbyint(static_cast<double>(duration) / 1e7 *
                                                            playFormat.format.sampleRate *
                                                            static_cast<double>(playAlign)));
    who.assign(length, 0);
    debug("<<< WDM hnsdurationO 100ns " + std::to_string(duration));
    debug("<<< WDM Frames " + std::to_string(length / std::max<std::size_t>(playAlign, 1)));

    m_generator.setPlayBuffers(
        {std::span<std::byte>(reinterpret_cast<std::byte*>(who.data()), who.size()), {}, {}});
    generate(kind, variant, levelA, levelB, freq, fade, static_cast<std::uint32_t>(length));

    if (render->writeBuffer(std::span<const std::byte>(
            reinterpret_cast<const std::byte*>(who.data()),
            std::min<std::size_t>(who.size(), playAlign * playBuffer))) != StreamResult::Ok) {
        runFailed("WaveOut: GetBuffer Error");
        return -1;
    }
    who.clear();
    who.shrink_to_fit();

    if (const StreamResult started = render->start(); started != StreamResult::Ok) {
        if (const std::string text = startError(started); !text.empty()) {
            message(kError, text);
        }
        runFailed("WaveOut Start Error");
        return -1;
    }
    if (m_hooks.waveOutOn) {
        m_hooks.waveOutOn();
    }

    if (capture->start() != StreamResult::Ok) {
        render->stop();
        return -1;
    }
    const int pollMs =
        static_cast<int>(std::nearbyint(static_cast<double>(duration) / 10000 * 0.2));
    // Ten polls of a fifth of the duration each, as long as the card keeps up; a card whose
    // data comes later than that (a ring of periods, a sound server's start) is given until
    // twice the duration plus kLateStreamMs, unless it reports that it failed.
    const std::int64_t lateLimit =
        nowNanoseconds() + duration * 2 * 100 + kLateStreamMs * 1000000; // ns
    bool done = false;
    for (int pass = 0; !done; ++pass) {
        if (pass >= 10 &&
            (!capture->runProblem().empty() || nowNanoseconds() > lateLimit || pollMs <= 0)) {
            break;
        }
        if (m_hooks.sleepMs) {
            m_hooks.sleepMs(pollMs);
        }
        if (noiseStopRequested()) {
            capture->stop();
            render->stop();
            return -1;
        }
        while (capture->nextPacketFrames() != 0) {
            device::CapturePacket packet;
            if (capture->readPacket(packet) != StreamResult::Ok) {
                capture->stop();
                render->stop();
                reportStreamProblem(*capture);
                return -1;
            }
            done = done || packet.devicePosition + packet.frames >= RecFrameCount;
            debug("  Rec framesavail " + std::to_string(packet.frames) + " Frame " +
                  std::to_string(packet.devicePosition));
            const std::size_t bytes = std::min(packet.data.size(), blockAlign * packet.frames);
            for (std::size_t k = 0; k < bytes; ++k) {
                // The first latencyBytes bytes are dropped, so `wh` starts one latency
                // after playback started.
                const std::int64_t target =
                    static_cast<std::int64_t>(packet.devicePosition * blockAlign + k) -
                    latencyBytes;
                if (target >= 0 && target < static_cast<std::int64_t>(kMaxRecordBytes) &&
                    target < static_cast<std::int64_t>(wh.size())) {
                    wh[static_cast<std::size_t>(target)] =
                        std::to_integer<std::uint8_t>(packet.data[k]);
                }
            }
            capture->releasePacket();
        }
    }
    capture->stop();
    if (!done && RecFrameCount > 0) {
        // A card that stopped, overran or never delivered: the recording is not the signal's.
        render->stop();
        const std::string problem = capture->runProblem();
        runFailed(problem.empty() ? "The recording is incomplete: the audio device did not "
                                    "deliver the signal in time."
                                  : problem);
        return -1;
    }
    if (m_hooks.processEvents) {
        m_hooks.processEvents();
    }
    if (m_hooks.sleepMs) {
        m_hooks.sleepMs(10);
    }
    render->stop();
    if (m_hooks.sleepMs) {
        m_hooks.sleepMs(10);
    }
    if (m_hooks.processEvents) {
        m_hooks.processEvents();
    }
    return 0;
}

bool PlayRecordEngine::noiseStopRequested() const {
    return m_lastSignal.kind == 1 && m_hooks.stopRequested && m_hooks.stopRequested();
}

void PlayRecordEngine::runFailed(const std::string& text) {
    m_lastRunProblem = text;
    message(kError, text);
}

void PlayRecordEngine::reportStreamProblem(const device::CaptureStream& capture) {
    if (const std::string problem = capture.runProblem(); !problem.empty()) {
        runFailed(problem);
    }
}

void PlayRecordEngine::reportHostProblem() {
    const std::string problem = m_host->runProblem();
    if (!problem.empty()) {
        runFailed(problem);
    }
}

void PlayRecordEngine::ASIOInitStart() {
    if (m_host == nullptr) {
        return;
    }
    m_stopArmed = false;
    ASIOBuffersize = m_host->bufferFrames();
    const auto rate = static_cast<std::uint32_t>(m_host->sampleRate());
    SetSampleRateRec(rate, kInitDurationMs);
    m_generator.SetSampleRatePlay(rate, kInitDurationMs);
    const std::size_t frames = static_cast<std::size_t>(ASIOBuffersize) * kAsioBlocks;
    m_outputChannels = m_host->outputChannels();
    m_inputChannels = m_host->inputChannels();
    ASIOoutbuffapp.assign(m_outputChannels, std::vector<float>(frames, 0.0f));
    ASIOinbuffapp.assign(m_inputChannels, std::vector<float>(frames, 0.0f));
    if (m_warnShortBuffer && ASIOBuffersize < kMinHostBuffer) {
        const std::string english =
            "JACK period too short. Set the JACK period to 1024..2048 frames (jackd -p 1024; "
            "with PipeWire PIPEWIRE_QUANTUM=1024/48000) and start the server again. Current "
            "period= ";
        message(kError, (m_hooks.text ? m_hooks.text(english, kShortBufferText) : english) +
                            std::to_string(ASIOBuffersize));
        m_warnShortBuffer = false;
    }
    m_host->setBlockCallback(
        [this](const float* const* in, float* const* out, std::size_t n) { onBlock(in, out, n); });
}

void PlayRecordEngine::armStopTimer(int intervalMs) {
    m_stopIntervalMs = intervalMs;
    m_stopArmedAt = nowNanoseconds();
    m_stopArmed = true;
}

// The host's thread: copies one block each way, counts blocks, arms the stop timer. No
// allocation, no locks.
void PlayRecordEngine::onBlock(const float* const* inputs, float* const* outputs,
                               std::size_t frames) {
    const std::int64_t outBlock = AsioOutBlock.load();
    if (outBlock == 0 && AsioInBlock.load() == 0) {
        AsioDatenBereit = false;
        AsioInBlock = 0;
        armStopTimer(2 * m_stopTimeMs + kHostWatchdogMarginMs);
    }
    const std::size_t outputsCount = m_outputChannels;
    const std::size_t inputsCount = m_inputChannels;
    const std::size_t o = std::min<std::size_t>(2 * static_cast<std::size_t>(iASIOutId),
                                                outputsCount >= 2 ? outputsCount - 2 : 0);
    const std::size_t i = std::min<std::size_t>(2 * static_cast<std::size_t>(iASIOInId),
                                                inputsCount >= 2 ? inputsCount - 2 : 0);
    const std::int64_t inBlock = AsioInBlock.load();
    const bool playing = outBlock < kAsioBlocks && ASIOoutbuffapp.size() >= 2;
    const bool recording = inBlock < kAsioBlocks && ASIOinbuffapp.size() >= 2;
    for (std::size_t c = 0; c < outputsCount; ++c) {
        std::fill(outputs[c], outputs[c] + frames, 0.0f);
    }
    for (std::size_t k = 0; k < frames; ++k) {
        const std::size_t at = static_cast<std::size_t>(outBlock) * frames + k;
        if (playing && outputsCount >= 2 && at < ASIOoutbuffapp[0].size()) {
            outputs[o][k] = ASIOoutbuffapp[0][at];
            outputs[o + 1][k] = ASIOoutbuffapp[1][at];
        }
        const std::size_t into = static_cast<std::size_t>(inBlock) * frames + k;
        if (recording && inputsCount >= 2 && into < ASIOinbuffapp[0].size()) {
            ASIOinbuffapp[0][into] = inputs[i][k];
            ASIOinbuffapp[1][into] = inputs[i + 1][k];
        }
    }
    AsioOutBlock = outBlock + 1;
    if (outBlock + 1 > kAsioVorlauf) {
        AsioInBlock = inBlock + 1;
    }
    const std::int64_t stopAfter = m_stopAfterBlocks.load();
    if (outBlock + 1 > kAsioBlocks || (stopAfter > 0 && outBlock + 1 >= stopAfter)) {
        armStopTimer(0); // the blocks of the run are in, whatever the wall clock says
    }
}

void PlayRecordEngine::stopTimerEvent() {
    m_stopArmed = false;
    m_host->setActive(false);
    const std::int64_t blocks = std::min<std::int64_t>(AsioInBlock.load(), kAsioBlocks);
    RecFrameCount = static_cast<std::uint32_t>(ASIOBuffersize * static_cast<std::uint64_t>(blocks));
    AsioOutBlock = 0;
    AsioInBlock = 0;
    debug(">>>> Timer.  waverecord.recframecount=" + std::to_string(RecFrameCount) +
          " ASIO Buffer size " + std::to_string(ASIOBuffersize));
    AsioDatenBereit = true; // the end message
}

std::int64_t PlayRecordEngine::stopDueAt() const {
    return m_stopArmedAt.load() + static_cast<std::int64_t>(m_stopIntervalMs.load()) * 1'000'000;
}

std::int64_t PlayRecordEngine::nextWaitStepNs() const {
    constexpr std::int64_t step = std::int64_t{kWaitStepMs} * 1'000'000;
    if (!m_stopArmed) {
        return step;
    }
    // The step that holds the stop time ends there: a run ends when its stop time is up, not
    // up to a whole step later (half a step per run on average, 3 % of a stepped-sine sweep).
    return std::clamp<std::int64_t>(stopDueAt() - nowNanoseconds(), 0, step);
}

bool PlayRecordEngine::ASIOWaitForData() {
    bool arrived = false;
    for (int tries = 0; tries < kWaitTries; ++tries) {
        if (m_hooks.processEvents) {
            m_hooks.processEvents();
        }
        std::this_thread::sleep_for(std::chrono::nanoseconds(nextWaitStepNs()));
        if (m_stopArmed && nowNanoseconds() >= stopDueAt()) {
            stopTimerEvent();
        }
        if (AsioDatenBereit) {
            arrived = tries < kWaitTries - 1;
            break;
        }
        if (noiseStopRequested()) {
            break;
        }
    }
    m_stopArmed = false;
    AsioDatenBereit = false;
    return arrived;
}

void PlayRecordEngine::ASIOChangeSampleRate(std::uint32_t rate) {
    if (m_hooks.busyCursor) {
        m_hooks.busyCursor(true);
    }
    if (m_hooks.mixersAll) {
        m_hooks.mixersAll(false, false);
    }
    if (m_host != nullptr) {
        m_host->setSampleRate(rate);
    }
    SetSampleRateRec(rate, kInitDurationMs);
    m_generator.SetSampleRatePlay(rate, kInitDurationMs);
    for (int pause = 0; pause < 2; ++pause) {
        if (m_hooks.processEvents) {
            m_hooks.processEvents();
        }
        if (m_hooks.sleepMs) {
            m_hooks.sleepMs(50);
        }
    }
    ASIOInitStart();
    if (m_hooks.busyCursor) {
        m_hooks.busyCursor(false);
    }
    if (m_hooks.mixersAll) {
        m_hooks.mixersAll(true, true);
    }
}

int PlayRecordEngine::GetWDMLatenzInMs(std::int16_t level, std::uint32_t ms) {
    constexpr int kThreshold = 3000; // digits: the square wave has arrived
    constexpr int kRuns = 2;
    constexpr int kPauseMs = 250;
    m_generator.devicePath = DevicePath::Streams;
    SetSampleRateRec(RecRate, ms);
    m_generator.SetSampleRatePlay(RecRate, ms);
    int latency = 0;
    for (int run = 0; run < kRuns; ++run) {
        WavePlayRec(0, 1, level, level, ms, 0, 0, 1);
        const auto limit = static_cast<std::uint32_t>(std::nearbyint(ms / 1000.0 * RecRate));
        const std::size_t size = frameSize();
        std::uint32_t frames = 0;
        while (frames < limit) {
            const auto pos = static_cast<std::uint32_t>(frames * size);
            if (GetRecData(pos, true) > kThreshold || GetRecData(pos, false) > kThreshold) {
                break;
            }
            ++frames;
        }
        latency =
            RecRate == 0
                ? 0
                : static_cast<int>(std::nearbyint(static_cast<double>(frames) / RecRate * 1000.0));
        if (m_hooks.sleepMs) {
            m_hooks.sleepMs(kPauseMs);
        }
    }
    return latency;
}

int PlayRecordEngine::runCallbackHost(int kind, int variant, std::int16_t levelA,
                                      std::int16_t levelB, std::uint32_t freq, std::uint32_t fade) {
    if (m_host == nullptr || ASIOoutbuffapp.size() < 2 || ASIOinbuffapp.size() < 2) {
        return -1;
    }
    const std::size_t capacity = ASIOoutbuffapp[0].size();
    std::uint64_t frames =
        static_cast<std::uint64_t>(RecRate) *
        static_cast<std::uint64_t>(std::max<std::int64_t>(hnsDurationInternal, 0)) /
        (kind == 1 ? 1100 : 1200);
    if (kind == 1) {
        frames = std::min<std::uint64_t>(frames, kMaxNoiseFrames);
    }
    // A signal longer than the arrays is cut at their end.
    frames = std::min<std::uint64_t>(frames, capacity);
    debug("<<< ASIO hnsdurationO " + std::to_string(frames));
    debug("<<< ASIO Länge ASIO Out Buffer " + std::to_string(capacity));

    for (auto* buffers : {&ASIOoutbuffapp, &ASIOinbuffapp}) {
        for (auto& channel : *buffers) {
            std::fill(channel.begin(), channel.end(), 0.0f);
        }
    }
    m_generator.setPlayBuffers({{}, ASIOoutbuffapp[0], ASIOoutbuffapp[1]});
    generate(kind, variant, levelA, levelB, freq, fade, static_cast<std::uint32_t>(frames * 4));

    AsioOutBlock = 0;
    AsioInBlock = 0;
    AsioDatenBereit = false;
    m_host->clearRunProblem();
    if (!m_host->setActive(true)) {
        reportHostProblem();
        return -1;
    }
    ASIOWaitForData();
    if (m_host->isActive()) {
        stopTimerEvent(); // the wait ran out or was stopped: keep what was recorded so far
        AsioDatenBereit = false;
    }
    if (noiseStopRequested()) {
        return -1;
    }
    if (m_hooks.processEvents) {
        m_hooks.processEvents();
    }
    // A host that went away mid-run leaves a recording with a hole: no result.
    if (!m_host->runProblem().empty()) {
        m_host->setActive(false);
        reportHostProblem();
        return -1;
    }
    return 0;
}

} // namespace z5::audio
