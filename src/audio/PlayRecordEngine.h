#pragma once

#include "audio/SignalGenerator.h"
#include "audio/device/CallbackHost.h"
#include "audio/device/ExclusiveStreams.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

// The signal of the last run, as WavePlayRec was asked for it.
struct PlayedSignal {
    int kind = -1; // 0 tone, 1 noise, -1 none yet
    int variant = 0;
    std::int16_t levelA = 0; // digits
    std::int16_t levelB = 0;
    std::uint32_t freq = 0; // Hz

    // A sine that was audible on at least one output: its frequency is known to the analysis.
    bool isSine() const { return kind == 0 && variant == 0 && freq > 0 && (levelA | levelB) != 0; }
};

// Plays one generated test signal and records both inputs at the same time, on either device
// path: exclusive whole-buffer streams ("WDM") or a callback host ("ASIO"). Runs on the main
// thread; on the callback path the host's thread only copies blocks into preallocated arrays
// and hands the end over through atomics.
class PlayRecordEngine {
public:
    static constexpr int kAsioVorlauf = 4;                  // blocks the recording lags the output
    static constexpr int kAsioBlocks = 500;                 // blocks the callback arrays hold
    static constexpr std::size_t kMaxRecordBytes = 2800001; // bound of the capture copy
    static constexpr std::uint32_t kMaxNoiseFrames = 576000;

    PlayRecordEngine(SignalGenerator& generator, device::ExclusiveDevices* exclusive,
                     device::CallbackHost* host, EngineHooks hooks);
    ~PlayRecordEngine();
    PlayRecordEngine(const PlayRecordEngine&) = delete;
    PlayRecordEngine& operator=(const PlayRecordEngine&) = delete;

    // Plays and records once. kind 0: tone (variant = wave type, channel 1 at levelB, channel
    // 2 at levelA); kind 1: noise (variant 0 pink memory, 1 low-pass noise at freq Hz, 2 white
    // memory). latency in ms; wdm non-zero for the stream path. 0 when a run completed, -1
    // otherwise.
    int WavePlayRec(int kind, int variant, std::int16_t levelA, std::int16_t levelB,
                    std::uint32_t freq, std::uint32_t fade, std::uint32_t latency,
                    std::uint32_t wdm);

    // What the last run played.
    const PlayedSignal& lastSignal() const { return m_lastSignal; }
    // Why the last run gave no recording (the device went away, it stalled on every try, ...);
    // empty when it gave one or the reason is unknown.
    const std::string& lastRunProblem() const { return m_lastRunProblem; }
    // Tries of one callback-host run whose recording a stall of the driver (an xrun) crossed.
    static constexpr int kRecordingTries = 3;
    // The generator the runs play from (what its last noise was made of).
    const SignalGenerator& generator() const { return m_generator; }

    // The recorded sample at byte position pos of the frame layout (pos = frame x frame size).
    std::int16_t GetRecData(std::uint32_t pos, bool left) const;
    // The same sample at the converter's full resolution, in digits (1/256 digit steps for
    // 24-bit streams, the host's float on the callback path); not rounded, clipped to the
    // 16-bit digit range.
    double GetRecDigits(std::uint32_t pos, bool left) const;
    // 1 while the stream path is active, 0 on the callback path (the `wdm` of WavePlayRec).
    std::uint32_t isStreamPath() const;
    // Bytes per frame of the positions GetRecData takes: 4, or 6 for 24-bit streams.
    std::size_t recordFrameSize() const;
    // Recorded frames; on the stream path with `cut` the first 92 %.
    std::uint32_t GetRealFrameSizeRec(bool cut) const;
    // Recording duration in ms that holds n samples with a 10 % margin.
    std::int64_t GetRec_Dauerms_toFFTN(std::uint32_t n) const;
    // Recording rate and duration; on the callback path the stop time includes the lag.
    void SetSampleRateRec(std::uint32_t rate, std::uint32_t duration_ms);
    // Recording and play duration of the next runs, ms, at the recording rate.
    void SetDurationRecPlay(std::uint32_t ms);
    // Sets the recording and play durations of one measurement step whose lowest frequency is
    // fmin Hz (at the recording rate) and returns them, ms.
    std::uint32_t SetDauer_msToFrequencyRecPlay(std::uint32_t fmin,
                                                const std::string& asioDriverName);

    // Prepares the callback host before a series: block callback, arrays of 500 blocks per
    // channel, 500 ms durations, the one-time short-buffer warning (text of 167).
    void ASIOInitStart();
    void armShortBufferWarning() { m_warnShortBuffer = true; }
    // Waits for the end of a callback run (up to 300 x 10 ms); true when it ended in time.
    bool ASIOWaitForData();
    // Sets the callback host to `rate` Hz and prepares it again, mixers off meanwhile.
    void ASIOChangeSampleRate(std::uint32_t rate);

    // Round-trip latency of the stream path in ms: a square wave of `ms` Hz at `level` digits
    // is played and recorded twice for `ms` milliseconds; the time until an input exceeds
    // 3000 digits, of the second run. Leaves the engine on the stream path.
    int GetWDMLatenzInMs(std::int16_t level, std::uint32_t ms);

    // Engine state.
    std::uint32_t RecRate = 44100;        // Hz
    std::int64_t hnsDurationInternal = 0; // stream path: 100 ns; callback path: ms
    std::uint32_t RecFrameCount = 0;
    std::vector<std::uint8_t> wh;                   // stream recording, frames as the play buffer
    std::vector<std::uint8_t> who;                  // stream play data
    std::vector<std::vector<float>> ASIOoutbuffapp; // per output channel, +-1.0 = 32767
    std::vector<std::vector<float>> ASIOinbuffapp;  // per input channel
    std::uint32_t RecDeviceIndex = 0;
    std::uint32_t PlayDeviceIndex = 0;
    int iASIOInId = 0; // input channel pair of the callback host
    int iASIOutId = 0; // output channel pair
    std::atomic<std::int64_t> AsioOutBlock{0};
    std::atomic<std::int64_t> AsioInBlock{0};
    std::atomic<bool> AsioDatenBereit{false};
    std::uint64_t ASIOBuffersize = 0; // frames per host block

private:
    int runStreams(int kind, int variant, std::int16_t levelA, std::int16_t levelB,
                   std::uint32_t freq, std::uint32_t fade, std::uint32_t latency);
    int runCallbackHost(int kind, int variant, std::int16_t levelA, std::int16_t levelB,
                        std::uint32_t freq, std::uint32_t fade);
    void generate(int kind, int variant, std::int16_t levelA, std::int16_t levelB,
                  std::uint32_t freq, std::uint32_t fade, std::uint32_t lengthBytes);
    void onBlock(const float* const* inputs, float* const* outputs, std::size_t frames);
    void stopTimerEvent();
    // A noise run the user asked to stop (see EngineHooks::stopRequested).
    bool noiseStopRequested() const;
    void reportHostProblem();
    void reportStreamProblem(const device::CaptureStream& capture);
    // An error message that also ends the run without a recording.
    void runFailed(const std::string& text);
    void armStopTimer(int intervalMs);
    // Steady-clock time (ns) at which the armed stop timer fires.
    std::int64_t stopDueAt() const;
    // How long the next step of the end-of-run wait sleeps, ns.
    std::int64_t nextWaitStepNs() const;
    std::size_t frameSize() const;
    void message(int kind, const std::string& text) const;
    void debug(const std::string& text) const;

    SignalGenerator& m_generator;
    device::ExclusiveDevices* m_exclusive;
    device::CallbackHost* m_host;
    EngineHooks m_hooks;
    bool m_warnShortBuffer = true;
    PlayedSignal m_lastSignal;
    std::string m_lastRunProblem;
    // The stop timer: armed from the host's thread, fired on the main thread while waiting.
    std::atomic<bool> m_stopArmed{false};
    std::atomic<std::int64_t> m_stopArmedAt{0}; // steady clock, ns
    std::atomic<int> m_stopIntervalMs{0};
    int m_stopTimeMs = 0; // the run's time, lag included
    // Blocks after which a callback run ends (0: only the timer ends it); set on the main
    // thread before the run, read by the host's.
    std::atomic<std::int64_t> m_stopAfterBlocks{0};
    std::size_t m_outputChannels = 0; // of the host, read by its thread
    std::size_t m_inputChannels = 0;
};

} // namespace z5::audio
