#pragma once

#include "audio/EngineRun.h"
#include "audio/device/CallbackHost.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace z5::audio {

// How long one run on the callback host lasts.
struct CallbackRunLength {
    int stopTimeMs = 0;               // the run's time, the recording lag included
    std::int64_t stopAfterBlocks = 0; // host blocks from its first one to its recording's end

    bool operator==(const CallbackRunLength&) const = default;
};

// Frames of the signal a run plays: 5/6 of the run's time at `rate` for a tone, 10/11 for
// noise (at most `maxNoiseFrames`), the whole run for computed samples, at most `capacity`.
std::uint64_t callbackSignalFrames(const SignalRequest& request, std::uint32_t rate,
                                   std::int64_t stopTimeMs, std::size_t capacity,
                                   std::uint32_t maxNoiseFrames);

// Runs that follow each other on a callback host that keeps running from one to the next (the
// points of a stepped sweep). Each run plays its signal from a block of its own and records, as
// a single run does, from `lag` blocks after that block for the blocks its time holds. A run
// queued ahead starts at the first block after the signal before it, while that one's recording
// is still being taken; that recording then ends one block after the next signal starts, the
// first block whose inputs the next signal can reach. What it leaves out is what follows the
// end of its signal.
//
// The host's thread only copies blocks into and out of preallocated arrays and hands runs over
// through atomics; everything else runs on the main thread.
class CallbackSeries {
public:
    // What a finished run reports besides its result: the stalls of the driver (xruns, or blocks
    // that came late all at once) that crossed it.
    struct Outcome {
        RunResult result;
        std::size_t stalls = 0;
    };

    CallbackSeries(EngineShared& shared, device::CallbackHost* host)
        : m_shared(shared), m_host(host) {}
    ~CallbackSeries();
    CallbackSeries(const CallbackSeries&) = delete;
    CallbackSeries& operator=(const CallbackSeries&) = delete;

    // The host's blocks and what the runs may hold.
    struct Geometry {
        std::size_t blockFrames = 0;
        double rate = 0.0;        // the host's, Hz
        int lagBlocks = 0;        // by which a recording lags its signal
        int maxBlocks = 0;        // a recording ends after at most this and the lag
        std::size_t capacity = 0; // frames of the longest signal
        std::uint32_t maxNoiseFrames = 0;
    };
    // Ends a series that is running and takes the host's blocks as they are now.
    void prepare(const Geometry& geometry);
    void begin();
    // Stops the host and forgets the runs queued.
    void end();
    bool isOn() const { return m_on; }
    // True while the host's blocks belong to the series (host thread).
    bool ownsBlocks() const { return m_ownsBlocks.load(std::memory_order_acquire); }

    // Queues a run after those queued before it; a run() for the same signal and length takes
    // its recording.
    void queue(const SignalRequest& request, CallbackRunLength length);
    // Plays `request` (or takes the queued run of it) and copies its recording into the first
    // two of `recording`, returning the frames in `frames`. A run not queued goes before the
    // queued runs the host has not started yet.
    Outcome run(const SignalRequest& request, CallbackRunLength length,
                std::vector<std::vector<float>>& recording, std::uint32_t& frames);

    // Host thread: one block of the two selected inputs and outputs (the outputs come zeroed).
    void onBlock(const std::array<const float*, 2>& inputs, const std::array<float*, 2>& outputs,
                 std::size_t frames);

private:
    static constexpr int kSlots = 2;
    enum State : int { kFree, kPending, kHeld, kDone };

    // The arrays and the times of one run.
    struct Slot {
        // Main thread, fixed from queueing until the host is done:
        std::array<std::vector<float>, 2> out;
        std::array<std::vector<float>, 2> in;
        std::int64_t outBlocks = 0;
        std::int64_t stopBlocks = 0; // from the first block to the end of the uncut recording
        std::atomic<std::uint64_t> order{0}; // play order among the pending slots
        // Host thread while it holds the slot, main thread once it is done:
        std::int64_t start = 0;
        std::int64_t recordEnd = 0;
        std::int64_t startNs = 0;
        std::int64_t endNs = 0;
        std::atomic<int> state{kFree};
        // Main thread:
        bool used = false;         // an entry's, or being dropped
        bool dropWhenDone = false; // no one takes it: freed once the host is done
        bool stamped = false;      // xruns read after it was done
        std::size_t xrunsAtQueue = 0;
        std::size_t xrunsAtDone = 0;
    };

    // A queued run, in play order; `slot` -1 while it waits for one.
    struct Entry {
        SignalRequest request;
        CallbackRunLength length;
        int slot = -1;
        std::uint64_t id = 0;
    };

    bool sameRun(const Entry& e, const SignalRequest& request, CallbackRunLength length) const;
    std::size_t indexOf(std::uint64_t id) const;
    std::size_t withdrawUnstarted();
    void collect();
    void dropEntry(const Entry& e);
    void releaseSlot(int slot);
    bool pump(std::uint64_t roomFor);
    bool publish(Entry& e, int slot);
    bool startHost();
    void stopHost();
    bool hostHoldsAny() const;
    void forgetAll();
    Outcome fail(bool report);
    Outcome stalledHost();
    Outcome take(std::size_t index, std::vector<std::vector<float>>& recording,
                 std::uint32_t& frames);
    // Host thread.
    void adoptNext(std::int64_t block);

    EngineShared& m_shared;
    device::CallbackHost* m_host;
    Geometry m_geometry;
    bool m_on = false;
    bool m_started = false; // the series switched the host on
    std::array<Slot, kSlots> m_slots;
    std::deque<Entry> m_queue;
    std::uint64_t m_nextOrder = 1;
    std::uint64_t m_nextId = 1;

    std::atomic<bool> m_ownsBlocks{false};
    // Host thread (reset on the main thread while the host is off):
    std::int64_t m_block = 0;
    int m_lastAdopted = -1;
    std::array<bool, kSlots> m_held{};
    // Written by the host's thread, read on the main thread:
    std::atomic<std::int64_t> m_blocks{0};
    std::atomic<bool> m_fault{false}; // a block of another size came
};

} // namespace z5::audio
