#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace z5::core {

// `stRemoteModeRequest`: the mode words and "MEASURE" that remote-control connection threads
// leave for the main thread, which carries them out when nothing else runs. Unlike a single
// text that the next request overwrites, every request is kept, in arrival order, until the
// main thread takes it, and each one is taken exactly once.
class RemoteRequests {
public:
    // Any thread. An empty text is no request and is ignored.
    void post(std::string request);
    // Main thread: the oldest pending request, removed from the queue; nothing when none waits.
    std::optional<std::string> take();
    // Any thread: how many requests wait (a snapshot).
    std::size_t pendingCount() const;

private:
    mutable std::mutex m_mutex;
    std::deque<std::string> m_pending; // guarded by m_mutex
};

} // namespace z5::core
