#pragma once

#include "core/RunDriver.h"

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace z5::core {

// `stRemoteModeRequest`: the mode words and "MEASURE" that remote-control connection threads
// leave for the main thread, which carries them out when nothing else runs. Unlike a single
// text that the next request overwrites, every request is kept, in arrival order, until the
// main thread takes it, and each one is taken exactly once. It also keeps how the last
// measurement a client started ended, for the query "ERROR?".
class RemoteRequests {
public:
    static constexpr const char* kMeasure = "MEASURE";

    // Any thread. An empty text is no request and is ignored. A "MEASURE" makes the remote
    // outcome pending until its run has ended.
    void post(std::string request);
    // Main thread: the oldest pending request, removed from the queue; nothing when none waits.
    std::optional<std::string> take();
    // Any thread: how many requests wait (a snapshot).
    std::size_t pendingCount() const;

    // Main thread: the run of a remote "MEASURE" has ended as `result` says.
    void measurementEnded(const SeriesResult& result);
    // Any thread: how the last remote measurement ended; Pending while one waits or runs,
    // Measured with no text before the first.
    SeriesResult remoteOutcome() const;

private:
    mutable std::mutex m_mutex;
    std::deque<std::string> m_pending;                   // guarded by m_mutex
    SeriesResult m_outcome{SeriesOutcome::Measured, {}}; // guarded by m_mutex
    int m_measuresWaiting = 0; // posted "MEASURE" requests whose run has not ended; m_mutex
};

} // namespace z5::core
