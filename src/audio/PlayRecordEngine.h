#pragma once

#include "audio/CallbackPathRun.h"
#include "audio/DevicePath.h"
#include "audio/EngineRun.h"
#include "audio/SignalGenerator.h"
#include "audio/StreamPathRun.h"
#include "audio/device/CallbackHost.h"
#include "audio/device/ExclusiveStreams.h"

#include <cstdint>
#include <span>
#include <string>

namespace z5::audio {

// Plays one generated test signal and records both inputs at the same time, on either device
// path: exclusive whole-buffer streams ("WDM") or a callback host ("ASIO"); the generator's
// `devicePath` chooses. Runs on the main thread; on the callback path the host's thread only
// copies blocks into preallocated arrays and hands the end over through atomics.
class PlayRecordEngine {
public:
    static constexpr int kAsioVorlauf = CallbackPathRun::kLagBlocks;
    static constexpr int kAsioBlocks = CallbackPathRun::kBlocks;
    static constexpr std::size_t kMaxRecordBytes = StreamPathRun::kMaxRecordBytes;
    static constexpr std::uint32_t kMaxNoiseFrames = CallbackPathRun::kMaxNoiseFrames;
    static constexpr int kRecordingTries = CallbackPathRun::kRecordingTries;

    PlayRecordEngine(SignalGenerator& generator, device::ExclusiveDevices* exclusive,
                     device::CallbackHost* host, EngineHost& engineHost);
    PlayRecordEngine(const PlayRecordEngine&) = delete;
    PlayRecordEngine& operator=(const PlayRecordEngine&) = delete;

    // Plays and records once on the path the generator names.
    RunResult run(const SignalRequest& request);
    // What WavePlayRec plays for its integers (see there).
    static SignalRequest signalRequest(int kind, int variant, std::int16_t levelA,
                                       std::int16_t levelB, std::uint32_t freq, std::uint32_t fade,
                                       std::uint32_t latency);
    // The same with the operation's integers: kind 0 tone (variant = wave type, channel 1 at
    // levelB, channel 2 at levelA), kind 1 noise (variant 0 pink memory, 1 low-pass noise at
    // freq Hz, 2 white memory); latency in ms; wdm non-zero for the stream path. 0 when a run
    // completed, -1 otherwise.
    int WavePlayRec(int kind, int variant, std::int16_t levelA, std::int16_t levelB,
                    std::uint32_t freq, std::uint32_t fade, std::uint32_t latency,
                    std::uint32_t wdm);

    // What the last run played.
    const PlayedSignal& lastSignal() const { return m_shared.lastSignal; }
    // Why the last run gave no recording; empty when it gave one or the reason is unknown.
    const std::string& lastRunProblem() const { return m_shared.lastRunProblem; }
    // The generator the runs play from (what its last noise was made of).
    const SignalGenerator& generator() const { return m_shared.generator; }

    // The last recording, input 0 or 1 at `frame`: in whole digits, and at the converter's
    // full resolution (1/256 digit steps for 24-bit streams, the host's float on the callback
    // path), not rounded, clipped to the 16-bit digit range. 0 outside the recording.
    std::int16_t recordedSample(std::size_t frame, int input) const;
    double recordedDigits(std::size_t frame, int input) const;
    // The same at byte position pos of the frame layout (pos = frame x recordFrameSize()).
    std::int16_t GetRecData(std::uint32_t pos, bool left) const;
    double GetRecDigits(std::uint32_t pos, bool left) const;
    // 1 while the stream path is active, 0 on the callback path (the `wdm` of WavePlayRec).
    std::uint32_t isStreamPath() const;
    // Bytes per frame of the positions GetRecData takes: 4, or 6 for 24-bit streams.
    std::size_t recordFrameSize() const;
    // Recorded frames; on the stream path with `cut` the first 92 %.
    std::uint32_t GetRealFrameSizeRec(bool cut) const;
    // A 16-bit recording made elsewhere (a file, a test), analysed as the last stream run's.
    void useRecording(std::span<const std::int16_t> input1, std::span<const std::int16_t> input2);

    // The recording rate, Hz.
    std::uint32_t recordRate() const { return m_shared.recordRate; }
    // The next run's duration: 100 ns units on the stream path, ms with the lag on the
    // callback path.
    std::int64_t runDuration() const { return m_shared.duration; }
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
    // The same durations, only computed.
    std::uint32_t stepDurationMs(std::uint32_t fmin, const std::string& asioDriverName) const;

    // Runs that follow each other closely (the points of a stepped sweep), from beginSeries to
    // endSeries. On the callback path the host keeps running between them, each run's signal
    // follows the one before it, and a run queued ahead plays while the one before it is still
    // being recorded; its recording is one a single run of it would make, apart from what
    // follows the end of its signal. Elsewhere they are single runs.
    void beginSeries() { m_callback.beginSeries(); }
    void endSeries() { m_callback.endSeries(); }
    // In a series on the callback path: a run of `request` lasting `ms` (as SetDurationRecPlay
    // takes it), played as soon as those queued before it have; the run asking for the same
    // signal and duration takes its recording. A run asked for that was not queued plays before
    // the queued ones that have not started. Does nothing elsewhere.
    void queueRun(const SignalRequest& request, std::uint32_t ms);

    // The stream path's devices, by their index in the device lists.
    void selectStreamDevices(std::uint32_t capture, std::uint32_t render) {
        m_streams.selectDevices(capture, render);
    }
    std::uint32_t captureDevice() const { return m_streams.captureDevice(); }
    std::uint32_t renderDevice() const { return m_streams.renderDevice(); }
    // The callback host's channel pairs.
    void selectChannelPairs(int inputPair, int outputPair) {
        m_callback.selectChannelPairs(inputPair, outputPair);
    }
    int inputChannelPair() const { return m_callback.inputPair(); }
    int outputChannelPair() const { return m_callback.outputPair(); }
    // Output channels and frames the callback arrays are prepared for.
    std::size_t preparedHostOutputs() const { return m_callback.preparedOutputs(); }
    std::size_t hostArrayFrames() const { return m_callback.arrayFrames(); }

    // Prepares the callback host before a series: block callback, arrays of 500 blocks per
    // channel, 500 ms durations, the one-time short-buffer warning (text of 167).
    void ASIOInitStart() { m_callback.initStart(); }
    void armShortBufferWarning() { m_callback.armShortBufferWarning(); }
    // Waits for the end of a callback run (up to 300 x 10 ms, longer for a run whose watchdog
    // allows more); true when it ended in time.
    bool ASIOWaitForData() { return m_callback.waitForData(); }
    // Sets the callback host to `rate` Hz and prepares it again, mixers off meanwhile.
    void ASIOChangeSampleRate(std::uint32_t rate) { m_callback.changeSampleRate(rate); }

    // Round-trip latency of the stream path in ms: a square wave of `ms` Hz at `level` digits
    // is played and recorded twice for `ms` milliseconds; the time until an input exceeds
    // 3000 digits, of the second run. Leaves the engine on the stream path.
    int GetWDMLatenzInMs(std::int16_t level, std::uint32_t ms);

private:
    const DevicePathRun& activePath() const;

    EngineShared m_shared;
    StreamPathRun m_streams;
    CallbackPathRun m_callback;
};

} // namespace z5::audio
