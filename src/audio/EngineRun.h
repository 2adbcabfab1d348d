#pragma once

#include "audio/SignalGenerator.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace z5::audio {

// What the engine needs from the program while it runs: messages, diagnostics, event pumping
// and sleeping on the main thread, and the mixer's wave line.
struct EngineHooks {
    // A message box; kind as message-box kinds (0 warning, 1 error, 2 information).
    std::function<void(int kind, const std::string& text)> message;
    // The text of a numbered message in the user's language; none: the English text.
    std::function<std::string(const std::string& english, int number)> text;
    std::function<void(const std::string& text)> debug;
    std::function<void()> processEvents;
    std::function<void(int ms)> sleepMs;
    std::function<void()> waveOutOn;
    std::function<void(bool busy)> busyCursor;
    // All mixers of the playback devices: playback and recording lines on or off.
    std::function<void(bool play, bool record)> mixersAll;
    // True when the user asked to stop: a noise run ends at its next look (a few hundred ms)
    // and returns -1 without a message.
    std::function<bool()> stopRequested;
    // A line for the program's log (a run that is played again, and why).
    std::function<void(const std::string& text)> log;
};

// What one run plays.
struct SignalRequest {
    enum class Kind { Tone, Noise };
    Kind kind = Kind::Tone;
    // Tone: the generator's wave type (0 sine). Noise: 0 pink memory, 1 low-pass noise at
    // `freq`, 2 white memory.
    int variant = 0;
    std::int16_t levelA = 0;     // digits, output 2
    std::int16_t levelB = 0;     // digits, output 1
    std::uint32_t freq = 0;      // Hz
    std::uint32_t fade = 0;      // noise fade in and out, samples
    std::uint32_t latencyMs = 0; // stream path: what the recording drops at its start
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
    int kind = -1; // 0 tone, 1 noise, -1 none yet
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
    EngineShared(SignalGenerator& generator, EngineHooks hooks)
        : generator(generator), hooks(std::move(hooks)) {}

    void message(int kind, const std::string& text) const;
    void debug(const std::string& text) const;
    void processEvents() const;
    void sleepMs(int ms) const;
    void log(const std::string& text) const;
    // An error message that also ends the run without a recording.
    void runFailed(const std::string& text);
    // A noise run the user asked to stop (see EngineHooks::stopRequested).
    bool noiseStopRequested() const;
    // Fills the generator's play buffers with the request's signal, `lengthBytes` of frames
    // long; `bytes` is the stream path's byte buffer (the low-pass noise writes there).
    void generate(const SignalRequest& request, std::uint32_t lengthBytes,
                  std::span<std::byte> bytes);

    SignalGenerator& generator;
    EngineHooks hooks;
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
