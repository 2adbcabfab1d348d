/*
 * Opens ALSA playback and capture PCMs and runs them as exclusive whole-buffer streams. A
 * requested 16- or 24-bit stereo integer format is matched to a hardware layout at the card's own
 * rate. A worker thread then feeds a preloaded signal into the playback ring and drains the
 * capture ring into a buffer that holds the whole recording. openSide pairs each capture open with
 * the next render open through a weak pending Run, so both stream objects share one Run and each
 * keeps a reference to its own Side. The order of calls is: open, initialize each side,
 * writeBuffer on the render stream, then start. The worker publishes its progress through the
 * atomic `captured` counter and its failure text through `finished`, both with release ordering,
 * and the streams read them with acquire.
 */
#include "audio/device/alsa/AlsaStreams.h"

#include "audio/device/alsa/AlsaFrames.h"

#include <algorithm>
#include <alsa/asoundlib.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <optional>
#include <poll.h>
#include <thread>

namespace z5::audio::device::alsa {

namespace {

// The rates a mix format is reported at, most common first.
constexpr unsigned kPreferredRates[] = {48000, 44100, 96000, 192000, 176400};
// A card that moves no frame for this long has stopped.
constexpr auto kStallLimit = std::chrono::seconds(2);
// The longest the worker sleeps in poll when no side moved a frame, so stop requests and the stall
// check are seen at least this often.
constexpr int kPollMs = 50;
// The recording starts at most this long before the playback on unlinked devices, s.
constexpr double kMaxStartSkew = 0.1;

// Maps each engine device sample layout to the little-endian ALSA format; any value not listed
// gives SND_PCM_FORMAT_UNKNOWN, which every format test refuses.
snd_pcm_format_t alsaFormat(DeviceSample sample) {
    switch (sample) {
    case DeviceSample::S16:
        return SND_PCM_FORMAT_S16_LE;
    case DeviceSample::S24Packed:
        return SND_PCM_FORMAT_S24_3LE;
    case DeviceSample::S24In32:
        return SND_PCM_FORMAT_S24_LE;
    case DeviceSample::S32:
        return SND_PCM_FORMAT_S32_LE;
    case DeviceSample::Float32:
        return SND_PCM_FORMAT_FLOAT_LE;
    }
    return SND_PCM_FORMAT_UNKNOWN;
}

// Owns one hardware parameter block; `params` stays null if the allocation fails, which fullSpace
// checks before using it.
struct HwParams {
    snd_pcm_hw_params_t* params = nullptr;
    HwParams() { snd_pcm_hw_params_malloc(&params); }
    ~HwParams() { snd_pcm_hw_params_free(params); }
    HwParams(const HwParams&) = delete;
    HwParams& operator=(const HwParams&) = delete;
};

// The full configuration space of `pcm`, narrowed to interleaved access at the card's own
// rates (ALSA must not resample a measurement).
bool fullSpace(snd_pcm_t* pcm, HwParams& hw) {
    // snd_pcm_hw_params_any must come first because it resets the space; the two narrowings after
    // it then hold for every later test and set on `hw`.
    return hw.params != nullptr && snd_pcm_hw_params_any(pcm, hw.params) >= 0 &&
           snd_pcm_hw_params_set_rate_resample(pcm, hw.params, 0) >= 0 &&
           snd_pcm_hw_params_set_access(pcm, hw.params, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0;
}

// Two channels where the card offers them, else its smallest count above two.
std::optional<unsigned> channelsFor(snd_pcm_t* pcm, HwParams& hw) {
    // The test functions return 0 when the value is still allowed in the narrowed space.
    if (snd_pcm_hw_params_test_channels(pcm, hw.params, 2) == 0) {
        return 2u;
    }
    unsigned minimum = 0;
    unsigned maximum = 0;
    if (snd_pcm_hw_params_get_channels_min(hw.params, &minimum) < 0 ||
        snd_pcm_hw_params_get_channels_max(hw.params, &maximum) < 0 || maximum < 2) {
        return std::nullopt;
    }
    // Starts at three because two was just refused; for example, min 1 and max 8 tries 3 through
    // 8, and min 4 starts at 4.
    for (unsigned c = std::max(minimum, 3u); c <= maximum; ++c) {
        if (snd_pcm_hw_params_test_channels(pcm, hw.params, c) == 0) {
            return c;
        }
    }
    return std::nullopt;
}

// What the card needs to play or record `format`: the device layout and channel count, or
// nothing when it cannot without conversion of rate or resolution.
std::optional<FrameLayout> layoutFor(snd_pcm_t* pcm, const StreamFormat& format) {
    // Only integer samples qualify: the plain PCM tag, or the extensible tag without the float
    // subformat. The engine side is always stereo, while the device channel count may differ.
    const bool pcmFormat =
        format.tag == kFormatPcm || (format.tag == kFormatExtensible && !format.subFormatFloat);
    const int bits = format.bitsPerSample;
    if (!pcmFormat || (bits != 16 && bits != 24) || format.channels != 2) {
        return std::nullopt;
    }
    HwParams hw;
    if (!fullSpace(pcm, hw) ||
        snd_pcm_hw_params_test_rate(pcm, hw.params, format.sampleRate, 0) != 0) {
        return std::nullopt;
    }
    const std::optional<unsigned> channels = channelsFor(pcm, hw);
    if (!channels) {
        return std::nullopt;
    }
    // The first device layout from layoutsFor(bits) that the card accepts wins, so that list's
    // order sets the preference.
    for (const DeviceSample sample : layoutsFor(bits)) {
        if (snd_pcm_hw_params_test_format(pcm, hw.params, alsaFormat(sample)) == 0) {
            return FrameLayout{bits, sample, *channels};
        }
    }
    return std::nullopt;
}

// These three codes are reported as the device disappearing; all other codes get alsa-lib's own
// text.
std::string describeError(const std::string& device, int error) {
    switch (error) {
    case -ENODEV:
    case -EBADFD:
    case -ESTRPIPE:
        return "Audio device \"" + device + "\" went away during the measurement.";
    default:
        return "Audio device \"" + device + "\": " + snd_strerror(error);
    }
}

// Maps a start or prefill error to the engine's result codes; every code other than these two
// becomes Failed.
StreamResult startResult(int error) {
    switch (error) {
    case -ENODEV:
        return StreamResult::DeviceInvalidated;
    case -EBADFD:
        return StreamResult::NotInitialized;
    default:
        return StreamResult::Failed;
    }
}

double seconds(const snd_htimestamp_t& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Returns 0.0 when the status cannot be read; Run::start then clamps the resulting skew into
// 0..kMaxStartSkew.
double triggerTime(snd_pcm_t* pcm) {
    snd_pcm_status_t* status = nullptr;
    snd_pcm_status_alloca(&status);
    if (snd_pcm_status(pcm, status) < 0) {
        return 0.0;
    }
    snd_htimestamp_t t{};
    snd_pcm_status_get_trigger_htstamp(status, &t);
    return seconds(t);
}

} // namespace

// One side of a run: an open PCM and the whole signal or recording in the engine's layout.
struct Side {
    // Owned by this Side once openSide sets it, and closed by the destructor.
    snd_pcm_t* pcm = nullptr;
    std::string name; // as the lists show it, for messages
    FrameLayout layout;
    unsigned rate = 0;
    // The period and ring the card actually granted, read back after the hardware parameters are
    // committed.
    snd_pcm_uframes_t period = 0;
    snd_pcm_uframes_t ring = 0;
    // Frame count of the whole signal or recording, derived from the stream duration in
    // initialize.
    std::uint32_t frames = 0;      // of the whole buffer
    std::vector<std::byte> data;   // engine layout: the signal, or the recording
    // Staging area for each writei or readi, one ring long, which caps every transfer at `ring`
    // frames.
    std::vector<std::byte> device; // one ring of device frames
    bool initialized = false;
    bool running = false;

    ~Side() {
        if (pcm != nullptr) {
            snd_pcm_close(pcm);
        }
    }

    StreamResult initialize(const StreamFormat& format, std::int64_t duration100ns,
                            const AlsaOptions& options) {
        // A side that was never opened gives NotInitialized, and a second initialize on the same
        // side gives Failed.
        if (pcm == nullptr || initialized) {
            return pcm == nullptr ? StreamResult::NotInitialized : StreamResult::Failed;
        }
        const std::optional<FrameLayout> chosen = layoutFor(pcm, format);
        if (!chosen || duration100ns <= 0) {
            return StreamResult::Unsupported;
        }
        layout = *chosen;
        rate = format.sampleRate;
        HwParams hw;
        // The "near" setters below may change these requested values; for example, 1024 × 8 asks
        // for an 8192-frame ring.
        snd_pcm_uframes_t wantedPeriod = options.periodFrames;
        snd_pcm_uframes_t wantedRing =
            static_cast<snd_pcm_uframes_t>(options.periodFrames) * options.bufferPeriods;
        if (!fullSpace(pcm, hw) ||
            snd_pcm_hw_params_set_format(pcm, hw.params, alsaFormat(layout.device)) < 0 ||
            snd_pcm_hw_params_set_channels(pcm, hw.params,
                                           static_cast<unsigned>(layout.deviceChannels)) < 0 ||
            snd_pcm_hw_params_set_rate(pcm, hw.params, rate, 0) < 0 ||
            snd_pcm_hw_params_set_period_size_near(pcm, hw.params, &wantedPeriod, nullptr) < 0 ||
            snd_pcm_hw_params_set_buffer_size_near(pcm, hw.params, &wantedRing) < 0 ||
            snd_pcm_hw_params(pcm, hw.params) < 0) {
            return StreamResult::Failed;
        }
        snd_pcm_hw_params_get_period_size(hw.params, &period, nullptr);
        snd_pcm_hw_params_get_buffer_size(hw.params, &ring);

        // Started explicitly, never by the first write.
        snd_pcm_sw_params_t* sw = nullptr;
        snd_pcm_sw_params_alloca(&sw);
        snd_pcm_uframes_t boundary = 0;
        // Setting the start threshold to the boundary keeps writes from ever starting the PCM, so
        // Run::start controls the start. avail_min of one period makes poll wake once a period can
        // move.
        if (snd_pcm_sw_params_current(pcm, sw) < 0 ||
            snd_pcm_sw_params_get_boundary(sw, &boundary) < 0 ||
            snd_pcm_sw_params_set_start_threshold(pcm, sw, boundary) < 0 ||
            snd_pcm_sw_params_set_avail_min(pcm, sw, period) < 0 ||
            snd_pcm_sw_params(pcm, sw) < 0 || snd_pcm_prepare(pcm) < 0) {
            return StreamResult::Failed;
        }
        // Duration in 100 ns units times the rate; for example, 25,000,000 (2.5 s) at 48000 Hz
        // gives 120000 frames.
        frames = static_cast<std::uint32_t>(
            std::llround(static_cast<double>(duration100ns) / 1e7 * rate));
        // Zero-filled, so a signal shorter than the buffer plays out as trailing silence.
        data.assign(static_cast<std::size_t>(frames) * layout.engineFrameBytes(), std::byte{0});
        device.assign(static_cast<std::size_t>(ring) * layout.deviceFrameBytes(), std::byte{0});
        initialized = true;
        return StreamResult::Ok;
    }
};

// The render and capture side of one run and the worker that moves their frames.
struct AlsaDevices::Run {
    AlsaOptions options;
    Side render;
    Side capture;

    std::thread worker;
    // Set by the main thread in stop() and polled by the worker loop.
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> finished{false};
    // The worker stores it with release after converting frames, so a reader that loads it with
    // acquire sees that many frames filled in capture.data.
    std::atomic<std::uint64_t> captured{0}; // recording frames ready in capture.data
    std::string problem;                    // written by the worker before `finished`
    // Counts silence written after the signal as well, which done() relies on.
    std::uint64_t played = 0;               // worker only: frames handed to the ring
    std::uint64_t skip = 0;                 // worker only: recorded frames before playback
    bool linked = false;                    // started as one by the kernel

    // Joins the worker before the Sides are destroyed, because members are destroyed only after
    // this body runs.
    ~Run() { stop(); }

    bool started() const { return render.running || capture.running; }

    // Starts every initialized side at once.
    StreamResult start() {
        // Called by either stream, so the second call on a run that is already going is refused
        // here.
        if (started()) {
            return StreamResult::NotStopped;
        }
        const bool play = render.initialized;
        const bool record = capture.initialized;
        if (!play && !record) {
            return StreamResult::NotInitialized;
        }
        // Linking is tried only when both sides are initialized; after a successful link, starting
        // the render PCM starts the capture too.
        linked = play && record && snd_pcm_link(capture.pcm, render.pcm) == 0;
        if (play) {
            // Fills the whole ring before starting, so playback begins with a full ring of signal
            // or silence instead of underrunning at once.
            const int written = writePlayback(render.ring);
            if (written < 0) {
                return startResult(written);
            }
        }
        // An unlinked capture is started first so the recording never misses the playback's start;
        // `skip` trims what it recorded too early.
        if (record && !linked) {
            if (const int error = snd_pcm_start(capture.pcm); error < 0) {
                return startResult(error);
            }
        }
        if (play) {
            if (const int error = snd_pcm_start(render.pcm); error < 0) {
                // Drops the capture already started, so a failed render start leaves neither PCM
                // running.
                if (record && !linked) {
                    snd_pcm_drop(capture.pcm);
                }
                return startResult(error);
            }
        }
        // Converts the gap between the trigger timestamps into frames to discard; for example, a
        // 0.02 s gap at 48000 Hz gives skip = 960. A negative gap gives 0, and the skip never
        // exceeds 0.1 s.
        if (play && record && !linked) {
            const double skew = triggerTime(render.pcm) - triggerTime(capture.pcm);
            skip = static_cast<std::uint64_t>(
                std::llround(std::clamp(skew, 0.0, kMaxStartSkew) * capture.rate));
        }
        // `running` is set only after every step succeeded, and stop() drops only the sides marked
        // running.
        render.running = play;
        capture.running = record;
        // The worker uses `this`, which stays valid because ~Run joins it.
        worker = std::thread([this] { work(); });
        return StreamResult::Ok;
    }

    void stop() {
        // Set before the join so the worker loop exits at its next check.
        stopRequested = true;
        if (worker.joinable()) {
            worker.join();
        }
        for (Side* side : {&render, &capture}) {
            if (side->running) {
                snd_pcm_drop(side->pcm);
                side->running = false;
            }
        }
        // Undoes the link from start, so the PCMs do not stay linked after the run.
        if (linked) {
            snd_pcm_unlink(capture.pcm);
            linked = false;
        }
    }

    // Why the worker ended before the recording was complete; empty while it runs or when it
    // completed.
    std::string recordingProblem() const {
        // The acquire load pairs with the worker's release store of `finished`, so `problem` is
        // completely written when it is returned.
        return finished.load(std::memory_order_acquire) ? problem : std::string();
    }

    // Hands up to `room` frames to the playback ring: the signal, then silence. Frames
    // written, or a negative error.
    int writePlayback(snd_pcm_uframes_t room) {
        // Capped at one ring because `device` holds no more than that.
        const std::size_t count = std::min<std::size_t>(room, render.ring);
        if (count == 0) {
            return 0;
        }
        // Takes what is left of the signal and pads the rest with silence; for example, with
        // frames 48000, played 47500 and count 1024, 500 frames come from the signal and 524 are
        // zeros.
        const std::size_t fromSignal =
            played < render.frames ? std::min<std::size_t>(count, render.frames - played) : 0;
        engineToDevice(render.layout,
                       render.data.data() + played * render.layout.engineFrameBytes(),
                       render.device.data(), fromSignal);
        std::fill(render.device.begin() +
                      static_cast<std::ptrdiff_t>(fromSignal * render.layout.deviceFrameBytes()),
                  render.device.begin() +
                      static_cast<std::ptrdiff_t>(count * render.layout.deviceFrameBytes()),
                  std::byte{0});
        // The PCM is nonblocking, so -EAGAIN means no room yet and counts as zero frames.
        const snd_pcm_sframes_t written = snd_pcm_writei(render.pcm, render.device.data(), count);
        if (written == -EAGAIN) {
            return 0;
        }
        if (written < 0) {
            return static_cast<int>(written);
        }
        // After a partial write only `played` advances, so the next call rebuilds the unwritten
        // frames from the signal.
        played += static_cast<std::uint64_t>(written);
        return static_cast<int>(written);
    }

    // Takes what the capture ring holds into the recording. Frames read, or a negative error.
    int readCapture(snd_pcm_uframes_t available) {
        // Capped at one ring, the size of the staging buffer.
        const std::size_t count = std::min<std::size_t>(available, capture.ring);
        if (count == 0) {
            return 0;
        }
        const snd_pcm_sframes_t read = snd_pcm_readi(capture.pcm, capture.device.data(), count);
        if (read == -EAGAIN) {
            return 0;
        }
        if (read < 0) {
            return static_cast<int>(read);
        }
        // Drops the frames recorded before playback started; for example, with skip 960 and 1024
        // read, 960 are dropped and 64 are kept.
        std::size_t first = 0;
        if (skip > 0) {
            first = static_cast<std::size_t>(std::min<std::uint64_t>(skip, read));
            skip -= first;
        }
        const std::uint64_t have = captured.load(std::memory_order_relaxed);
        // Never writes past the recording buffer; frames beyond `frames` are read from the ring
        // and discarded.
        const std::size_t keep =
            std::min<std::size_t>(static_cast<std::size_t>(read) - first, capture.frames - have);
        deviceToEngine(capture.layout,
                       capture.device.data() + first * capture.layout.deviceFrameBytes(),
                       capture.data.data() + have * capture.layout.engineFrameBytes(), keep);
        captured.store(have + keep, std::memory_order_release);
        // Returns every frame read, including dropped ones, so the worker still counts them as
        // progress.
        return static_cast<int>(read);
    }

    // While capture runs, a complete recording ends the run. Playback alone ends after the signal
    // plus one ring of silence; for example, 48000 + 8192 = 56192 frames played.
    bool done() const {
        if (capture.running) {
            return captured.load(std::memory_order_relaxed) >= capture.frames;
        }
        // Playback alone: the signal and one ring of silence after it (the signal played out).
        return played >= render.frames + render.ring;
    }

    // -EPIPE is an xrun: underrun on the render side, overrun on the capture side.
    void fail(const Side& side, int error) {
        if (error == -EPIPE) {
            problem = &side == &render ? "Audio device \"" + side.name +
                                             "\": the playback ran empty (the system was too "
                                             "busy). Measure again."
                                       : "Audio device \"" + side.name +
                                             "\": the recording overran (the system was too "
                                             "busy). Measure again.";
        } else {
            problem = describeError(side.name, error);
        }
    }

    // The worker: keeps the playback ring filled and empties the capture ring until the
    // recording is complete, the main thread stops the run or the card fails.
    void work() {
        // Gathers the poll descriptors of each running PCM into one array so a single poll waits
        // on both.
        std::vector<pollfd> fds;
        for (Side* side : {&render, &capture}) {
            if (side->running) {
                const int count = snd_pcm_poll_descriptors_count(side->pcm);
                if (count > 0) {
                    const std::size_t at = fds.size();
                    fds.resize(at + static_cast<std::size_t>(count));
                    snd_pcm_poll_descriptors(side->pcm, fds.data() + at,
                                             static_cast<unsigned>(count));
                }
            }
        }
        auto lastProgress = std::chrono::steady_clock::now();
        while (!stopRequested.load(std::memory_order_relaxed) && !done()) {
            bool progress = false;
            if (render.running) {
                // A negative available count, such as -EPIPE after an xrun, is passed through as
                // the error.
                const snd_pcm_sframes_t room = snd_pcm_avail_update(render.pcm);
                const int written = room < 0 ? static_cast<int>(room)
                                             : writePlayback(static_cast<snd_pcm_uframes_t>(room));
                if (written < 0) {
                    fail(render, written);
                    break;
                }
                progress = progress || written > 0;
            }
            if (capture.running) {
                const snd_pcm_sframes_t ready = snd_pcm_avail_update(capture.pcm);
                const int read = ready < 0 ? static_cast<int>(ready)
                                           : readCapture(static_cast<snd_pcm_uframes_t>(ready));
                if (read < 0) {
                    fail(capture, read);
                    break;
                }
                progress = progress || read > 0;
            }
            // A run in which neither side moves a frame for longer than kStallLimit ends with a
            // problem message naming the capture device when it runs, else the render device.
            const auto now = std::chrono::steady_clock::now();
            if (progress) {
                lastProgress = now;
            } else if (now - lastProgress > kStallLimit) {
                problem = "Audio device \"" + (capture.running ? capture.name : render.name) +
                          "\" stopped moving data.";
                break;
            }
            // Sleeps only when nothing moved; with no descriptors, poll just waits kPollMs.
            if (!progress) {
                ::poll(fds.data(), fds.size(), kPollMs);
            }
        }
        // Set on every way out of the loop: stop request, completion, error or stall.
        finished.store(true, std::memory_order_release);
    }
};

namespace {

using Run = AlsaDevices::Run;

// Reports stereo 32-bit float with the extensible tag. The rate is the first rate in
// kPreferredRates that the card accepts, else the card's maximum rate, else 48000 when the PCM is
// null or its space cannot be read.
StreamFormat mixFormatOf(snd_pcm_t* pcm) {
    StreamFormat format;
    format.tag = kFormatExtensible;
    format.channels = 2;
    format.bitsPerSample = 32;
    format.validBits = 32;
    format.blockAlign = 8;
    format.extensionSize = 22;
    format.subFormatFloat = true;
    format.sampleRate = kPreferredRates[0];
    HwParams hw;
    if (pcm != nullptr && fullSpace(pcm, hw)) {
        unsigned maximum = 0;
        if (snd_pcm_hw_params_get_rate_max(hw.params, &maximum, nullptr) >= 0) {
            format.sampleRate = maximum;
        }
        for (const unsigned rate : kPreferredRates) {
            if (snd_pcm_hw_params_test_rate(pcm, hw.params, rate, 0) == 0) {
                format.sampleRate = rate;
                break;
            }
        }
    }
    // For example, 48000 × 8 gives 384000 bytes per second.
    format.bytesPerSecond = format.sampleRate * format.blockAlign;
    return format;
}

// What the render and capture stream share, over their side of the run.
template <typename Interface> class AlsaStream : public Interface {
public:
    // The shared Run keeps the referenced Side alive for as long as this stream exists.
    AlsaStream(std::shared_ptr<Run> run, Side& side) : m_run(std::move(run)), m_side(side) {}

    StreamFormat mixFormat() override { return mixFormatOf(m_side.pcm); }
    bool isFormatSupportedExclusive(const StreamFormat& format) override {
        // Refused once the side is initialized, because a side cannot be initialized twice.
        return !m_side.initialized && layoutFor(m_side.pcm, format).has_value();
    }
    StreamResult initialize(const StreamFormat& format, std::int64_t duration100ns) override {
        return m_side.initialize(format, duration100ns, m_run->options);
    }
    // Zero until initialize succeeds.
    std::uint32_t bufferFrames() override { return m_side.frames; }
    // Stops the whole run, so stopping either stream also stops the other side.
    StreamResult stop() override {
        m_run->stop();
        return StreamResult::Ok;
    }
    std::string runProblem() const override { return m_run->recordingProblem(); }

protected:
    std::shared_ptr<Run> m_run;
    Side& m_side;
};

class AlsaRenderStream final : public AlsaStream<RenderStream> {
public:
    using AlsaStream::AlsaStream;

    // The ring's length in 100 ns units; for example, 8192 frames at 48000 Hz gives about 1706667.
    std::int64_t streamLatency100ns() override {
        return m_side.rate > 0 ? std::llround(static_cast<double>(m_side.ring) / m_side.rate * 1e7)
                               : 0;
    }
    // Allowed only between initialize and start. Input longer than the buffer is cut off, and a
    // shorter input leaves the rest of the buffer as it was.
    StreamResult writeBuffer(std::span<const std::byte> frames) override {
        if (!m_side.initialized) {
            return StreamResult::NotInitialized;
        }
        if (m_run->started()) {
            return StreamResult::NotStopped;
        }
        const std::size_t bytes = std::min(frames.size(), m_side.data.size());
        std::copy_n(frames.begin(), bytes, m_side.data.begin());
        return StreamResult::Ok;
    }
    StreamResult start() override { return m_run->start(); }
};

class AlsaCaptureStream final : public AlsaStream<CaptureStream> {
public:
    using AlsaStream::AlsaStream;

    // One period in 100 ns units; for example, 1024 frames at 48000 Hz gives about 213333.
    std::int64_t streamLatency100ns() override {
        return m_side.rate > 0
                   ? std::llround(static_cast<double>(m_side.period) / m_side.rate * 1e7)
                   : 0;
    }
    // Started with the render stream of the run; alone when there is none.
    StreamResult start() override {
        // Already started together with the render side, so this call succeeds without starting
        // anything.
        if (m_side.running) {
            return StreamResult::Ok;
        }
        return m_run->start();
    }
    // The frames published by the worker since the last released packet.
    std::uint32_t nextPacketFrames() override {
        if (!m_side.running) {
            return 0;
        }
        return static_cast<std::uint32_t>(m_run->captured.load(std::memory_order_acquire) -
                                          m_delivered);
    }
    // Hands out every frame ready since the last release as one span into the recording buffer,
    // without copying. devicePosition counts frames from the aligned start, and the call returns
    // Failed when nothing new is ready.
    StreamResult readPacket(CapturePacket& packet) override {
        if (!m_side.running) {
            return StreamResult::NotInitialized;
        }
        const std::uint64_t ready = m_run->captured.load(std::memory_order_acquire);
        if (ready == m_delivered) {
            return StreamResult::Failed;
        }
        const std::size_t frameBytes = m_side.layout.engineFrameBytes();
        packet.data = std::span<const std::byte>(m_side.data.data() + m_delivered * frameBytes,
                                                 (ready - m_delivered) * frameBytes);
        packet.frames = static_cast<std::uint32_t>(ready - m_delivered);
        packet.devicePosition = m_delivered;
        m_pending = ready;
        return StreamResult::Ok;
    }
    // The max keeps a repeated release from moving the position backwards.
    void releasePacket() override { m_delivered = std::max(m_delivered, m_pending); }

private:
    std::uint64_t m_delivered = 0;
    std::uint64_t m_pending = 0;
};

std::vector<Endpoint> asEndpoints(const std::vector<AlsaEndpoint>& list) {
    std::vector<Endpoint> endpoints;
    endpoints.reserve(list.size());
    for (const AlsaEndpoint& e : list) {
        endpoints.push_back({e.pcm, e.name});
    }
    return endpoints;
}

} // namespace

namespace {

// alsa-lib prints its own diagnostics on stderr; every failure reaches the user through this
// back end's messages instead.
void quietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

} // namespace

// Installs the handler for the whole process, because alsa-lib has a single error handler.
AlsaDevices::AlsaDevices(AlsaOptions options) : m_options(std::move(options)) {
    snd_lib_error_set_handler(quietAlsaErrors);
}

AlsaDevices::~AlsaDevices() = default;

// Clears the flag so that endpoints() enumerates the cards again.
std::vector<Endpoint> AlsaDevices::activeEndpoints(DataFlow flow) {
    const auto at = static_cast<std::size_t>(flow == DataFlow::Render ? 0 : 1);
    m_listed[at] = false;
    return asEndpoints(endpoints(flow));
}

// Enumerates only on first use or after activeEndpoints; later calls return the cached list.
const std::vector<AlsaEndpoint>& AlsaDevices::endpoints(DataFlow flow) const {
    const auto at = static_cast<std::size_t>(flow == DataFlow::Render ? 0 : 1);
    if (!m_listed[at]) {
        m_lists[at] = listAlsaEndpoints(flow, m_options.extraDevices);
        m_listed[at] = true;
    }
    return m_lists[at];
}

std::string AlsaDevices::cardOf(DataFlow flow, std::size_t index) const {
    const std::vector<AlsaEndpoint>& list = endpoints(flow);
    return index < list.size() ? list[index].card : std::string();
}

// Returns a Run with the opened PCM in the side for `flow`, or nullptr with m_openError set.
std::shared_ptr<AlsaDevices::Run> AlsaDevices::openSide(DataFlow flow, std::size_t index) {
    m_openError.clear();
    const std::vector<AlsaEndpoint>& list = endpoints(flow);
    const char* what = flow == DataFlow::Render ? "playback" : "recording";
    if (index >= list.size()) {
        m_openError = std::string("No ") + what + " device number " + std::to_string(index + 1) +
                      " (" + std::to_string(list.size()) + " found). Choose another device.";
        return nullptr;
    }
    snd_pcm_t* pcm = nullptr;
    // Nonblocking, so the worker's writes and reads return -EAGAIN instead of waiting.
    const int error =
        snd_pcm_open(&pcm, list[index].pcm.c_str(),
                     flow == DataFlow::Render ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE,
                     SND_PCM_NONBLOCK);
    if (error < 0) {
        m_openError = std::string("The ") + what + " device \"" + list[index].name +
                      "\" cannot be opened: " + snd_strerror(error) + ".";
        if (error == -EBUSY) {
            m_openError += " Close all programs that use it (a sound server holds the card: "
                           "measure through JACK or PipeWire's JACK instead).";
        }
        return nullptr;
    }
    std::shared_ptr<Run> run;
    // A render open joins the Run of the last capture opened if that Run still exists, has no
    // render PCM and has not started; otherwise it gets a Run of its own. The pending link is
    // cleared in either case.
    if (flow == DataFlow::Render) {
        run = m_pendingRun.lock();
        m_pendingRun.reset();
        if (run == nullptr || run->render.pcm != nullptr || run->started()) {
            run = std::make_shared<Run>();
        }
    } else {
        // Each capture open starts a new Run and becomes the one the next render open joins.
        run = std::make_shared<Run>();
        m_pendingRun = run;
    }
    // Options are copied at every open, so changes to m_options apply from the next open onwards.
    run->options = m_options;
    Side& side = flow == DataFlow::Render ? run->render : run->capture;
    side.pcm = pcm;
    side.name = list[index].name;
    return run;
}

std::unique_ptr<RenderStream> AlsaDevices::openRender(std::size_t index) {
    std::shared_ptr<Run> run = openSide(DataFlow::Render, index);
    if (run == nullptr) {
        return nullptr;
    }
    Side& side = run->render;
    return std::make_unique<AlsaRenderStream>(std::move(run), side);
}

std::unique_ptr<CaptureStream> AlsaDevices::openCapture(std::size_t index) {
    std::shared_ptr<Run> run = openSide(DataFlow::Capture, index);
    if (run == nullptr) {
        return nullptr;
    }
    Side& side = run->capture;
    return std::make_unique<AlsaCaptureStream>(std::move(run), side);
}

} // namespace z5::audio::device::alsa
