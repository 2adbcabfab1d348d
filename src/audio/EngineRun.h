#pragma once

#include "audio/SignalGenerator.h"
#include "core/DialogTypes.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace z5::audio {

// What the engine needs from the program while it runs: messages, numbered texts in the
// user's language, event pumping and waiting on the main thread, the busy cursor, the mixers,
// the user's stop, the log. Every operation does nothing (and a text stays English) unless the
// program says otherwise. Main thread only.
class EngineHost {
public:
    virtual ~EngineHost() = default;

    // A message about the run: a box, or a log line where no one can answer one.
    virtual void message(core::MsgDlgType /*kind*/, const std::string& /*text*/) {}
    virtual std::string text(const std::string& english, int /*number*/) const { return english; }
    virtual void debug(const std::string& /*text*/) {}
    virtual void processEvents() {}
    virtual void sleepMs(int /*ms*/) {}
    virtual void setBusyCursor(bool /*busy*/) {}
    // The mixer's wave line on, as a run starts playing.
    virtual void waveOutOn() {}
    // All mixers of the playback devices: playback and recording lines on or off.
    virtual void mixersAll(bool /*play*/, bool /*record*/) {}
    // True when the user asked to stop: a noise run ends at its next look (a few hundred ms)
    // and gives no recording, without a message.
    virtual bool stopRequested() const { return false; }
    // A line for the program's log (a run that is played again, and why).
    virtual void log(const std::string& /*text*/) {}
};

// What one run plays.
struct SignalRequest {
    // Samples: a waveform computed beforehand (a sweep, a sequence), the same on both outputs.
    enum class Kind { Tone, Noise, Samples };
    Kind kind = Kind::Tone;
    // Tone: the generator's wave type (0 sine). Noise: 0 pink memory, 1 low-pass noise at
    // `freq`, 2 white memory.
    int variant = 0;
    std::int16_t levelA = 0;     // digits, output 2
    std::int16_t levelB = 0;     // digits, output 1
    std::uint32_t freq = 0;      // Hz
    std::uint32_t fade = 0;      // noise fade in and out, samples
    std::uint32_t latencyMs = 0; // stream path: what the recording drops at its start
    // Samples: the waveform in digits (+-32767 full scale), silence after its end.
    std::shared_ptr<const std::vector<float>> samples;

    bool operator==(const SignalRequest&) const = default;
};

// How a run ended. The recording itself stays with the engine until the next run.
struct RunResult {
    bool ok = false;
    // Why there is no recording (the device went away, it stalled on every try, ...); empty
    // when there is one or the reason is unknown.
    std::string problem;
    std::uint32_t rate = 0;   // Hz
    std::uint32_t frames = 0; // recorded
};

// The signal of the last run, as it was asked for.
struct PlayedSignal {
    int kind = -1; // 0 tone, 1 noise, 2 samples, -1 none yet
    int variant = 0;
    std::int16_t levelA = 0; // digits
    std::int16_t levelB = 0;
    std::uint32_t freq = 0; // Hz

    // A sine that was audible on at least one output: its frequency is known to the analysis.
    bool isSine() const { return kind == 0 && variant == 0 && freq > 0 && (levelA | levelB) != 0; }
};

// What the engine's two device paths share: the generator, the program's hooks, the rate and
// duration of the next run, and the report of the last one. Main thread only.
class EngineShared {
public:
    EngineShared(SignalGenerator& generator, EngineHost& program)
        : generator(generator), program(program) {}

    // An error message that also ends the run without a recording.
    void runFailed(const std::string& text);
    // A noise or sample run the user asked to stop (see EngineHost::stopRequested): tones are
    // short, these last seconds.
    bool noiseStopRequested() const;
    // Fills the generator's play buffers with the request's signal, `lengthBytes` of frames
    // long; `bytes` is the stream path's byte buffer (the low-pass noise writes there).
    void generate(const SignalRequest& request, std::uint32_t lengthBytes,
                  std::span<std::byte> bytes);

    SignalGenerator& generator;
    EngineHost& program;
    std::uint32_t recordRate = 44100; // Hz
    // The run's duration: 100 ns units on the stream path, ms (lag included) on the callback
    // path.
    std::int64_t duration = 0;
    PlayedSignal lastSignal;
    std::string lastRunProblem;
};

// One way of playing and recording, with the recording of its last run.
class DevicePathRun {
public:
    virtual ~DevicePathRun() = default;

    virtual RunResult run(const SignalRequest& request) = 0;
    // Recorded frames; with `cut` only those the analyses use.
    virtual std::uint32_t recordedFrames(bool cut) const = 0;
    // Input `input` (0 or 1) at `frame`: in whole digits, and at the converter's full
    // resolution (clipped to the 16-bit digit range); 0 outside the recording.
    virtual std::int16_t sample(std::size_t frame, int input) const = 0;
    virtual double digits(std::size_t frame, int input) const = 0;
};

} // namespace z5::audio
