#pragma once

#include "audio/CallbackSeries.h"
#include "audio/EngineRun.h"
#include "audio/device/CallbackHost.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace z5::audio {

// Plays and records through a callback host ("ASIO": JACK, the bench's host): the signal is
// written into per-channel float arrays of 500 host blocks beforehand; the host's thread only
// copies one block each way per callback and counts blocks; the recording lags the output by
// four blocks. A run ends when the host has delivered the blocks its duration needs; a timer
// ends one whose host stopped. Float samples, +-1.0 = 32767 digits. Main thread, apart from
// the block callback. In a series (a stepped sweep) the host keeps running from run to run and
// a run queued ahead plays while the one before it is still being recorded (CallbackSeries).
class CallbackPathRun final : public DevicePathRun {
public:
    static constexpr int kLagBlocks = 4; // blocks the recording lags the output
    static constexpr int kBlocks = 500;  // blocks the arrays hold
    static constexpr std::uint32_t kMaxNoiseFrames = 576000;
    // Tries of one run whose recording a stall of the driver (an xrun) crossed.
    static constexpr int kRecordingTries = 3;

    CallbackPathRun(EngineShared& shared, device::CallbackHost* host)
        : m_shared(shared), m_host(host) {}
    ~CallbackPathRun() override;

    // Plays again a run whose recording an xrun crossed, up to kRecordingTries times.
    RunResult run(const SignalRequest& request) override;
    std::uint32_t recordedFrames(bool cut) const override;
    std::int16_t sample(std::size_t frame, int input) const override;
    double digits(std::size_t frame, int input) const override;

    // Sets the run's duration (ms) and the stop time that covers the lag.
    void setDuration(std::uint32_t ms);
    // The runs from here to endSeries follow each other on a host that keeps running.
    void beginSeries() { m_series.begin(); }
    void endSeries() { m_series.end(); }
    // In a series: queues a run of `request` lasting `ms` (as setDuration takes it) to play as
    // soon as the runs before it have; the run() asking for it takes its recording.
    void queueRun(const SignalRequest& request, std::uint32_t ms);
    // Prepares the host before a series: block callback, arrays of 500 blocks per channel,
    // 500 ms durations, the one-time short-period warning (text of 167).
    void initStart();
    void armShortBufferWarning() { m_warnShortBuffer = true; }
    // Waits for the end of a run (up to 300 x 10 ms, longer for a run whose watchdog allows
    // more); true when it ended in time.
    bool waitForData();
    // Sets the host to `rate` Hz and prepares it again, mixers off meanwhile.
    void changeSampleRate(std::uint32_t rate);
    // The host's channel pairs the runs play on and record from.
    void selectChannelPairs(int inputPair, int outputPair) {
        m_inputPair = inputPair;
        m_outputPair = outputPair;
    }
    int inputPair() const { return m_inputPair; }
    int outputPair() const { return m_outputPair; }
    // Output channels the arrays are prepared for, and frames per array.
    std::size_t preparedOutputs() const { return m_out.size(); }
    std::size_t arrayFrames() const { return m_in.empty() ? 0 : m_in[0].size(); }

private:
    // The stop time and blocks of a run of `ms`.
    CallbackRunLength lengthOf(std::uint32_t ms) const;
    RunResult runOnce(const SignalRequest& request);
    RunResult runInSeries(const SignalRequest& request, std::size_t& stalls);
    void onBlock(const float* const* inputs, float* const* outputs, std::size_t frames);
    void stopTimerEvent();
    void reportHostProblem();
    void armStopTimer(int intervalMs);
    // Steady-clock time (ns) at which the armed stop timer fires.
    std::int64_t stopDueAt() const;
    // How long the next step of the end-of-run wait sleeps, ns.
    std::int64_t nextWaitStepNs() const;

    EngineShared& m_shared;
    device::CallbackHost* m_host;
    bool m_warnShortBuffer = true;
    int m_inputPair = 0;
    int m_outputPair = 0;
    std::uint64_t m_blockFrames = 0;       // frames per host block
    std::vector<std::vector<float>> m_out; // per output channel
    std::vector<std::vector<float>> m_in;  // per input channel
    std::uint32_t m_frames = 0;            // recorded
    std::atomic<std::int64_t> m_outBlock{0};
    std::atomic<std::int64_t> m_inBlock{0};
    std::atomic<bool> m_dataReady{false};
    // The stop timer: armed from the host's thread, fired on the main thread while waiting.
    std::atomic<bool> m_stopArmed{false};
    std::atomic<std::int64_t> m_stopArmedAt{0}; // steady clock, ns
    std::atomic<int> m_stopIntervalMs{0};
    int m_stopTimeMs = 0; // the run's time, lag included
    // Blocks after which a run ends (0: only the timer ends it); set on the main thread
    // before the run, read by the host's.
    std::atomic<std::int64_t> m_stopAfterBlocks{0};
    std::size_t m_outputChannels = 0; // of the host, read by its thread
    std::size_t m_inputChannels = 0;
    std::size_t m_recordedExtent = 0; // frames of m_in a series run may have left non-zero
    CallbackSeries m_series{m_shared, m_host};
};

} // namespace z5::audio
