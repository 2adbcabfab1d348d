/*
 * Every member locks m_mutex, so connection threads can post and query while the main thread takes
 * requests and reports results.
 */
#include "core/RemoteRequests.h"

#include <algorithm>
#include <utility>

namespace z5::core {

void RemoteRequests::post(std::string request) {
    if (request.empty()) {
        return;
    }
    const std::lock_guard lock(m_mutex);
    // Counting at post time makes remoteOutcome Pending as soon as the request arrives, not only
    // once its run starts.
    if (request == kMeasure) {
        ++m_measuresWaiting;
    }
    m_pending.push_back(std::move(request));
}

std::optional<std::string> RemoteRequests::take() {
    const std::lock_guard lock(m_mutex);
    if (m_pending.empty()) {
        return std::nullopt;
    }
    std::string request = std::move(m_pending.front());
    m_pending.pop_front();
    return request;
}

std::size_t RemoteRequests::pendingCount() const {
    const std::lock_guard lock(m_mutex);
    return m_pending.size();
}

void RemoteRequests::measurementEnded(const SeriesResult& result) {
    const std::lock_guard lock(m_mutex);
    m_outcome = result;
    // The clamp at 0 keeps a run that ends with no posted MEASURE from driving the count negative
    // and hiding a later pending one.
    m_measuresWaiting = std::max(m_measuresWaiting - 1, 0);
}

SeriesResult RemoteRequests::remoteOutcome() const {
    const std::lock_guard lock(m_mutex);
    if (m_measuresWaiting > 0) {
        return {SeriesOutcome::Pending, {}};
    }
    return m_outcome;
}

} // namespace z5::core
