#include "core/RemoteRequests.h"

#include <utility>

namespace z5::core {

void RemoteRequests::post(std::string request) {
    if (request.empty()) {
        return;
    }
    const std::lock_guard lock(m_mutex);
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

} // namespace z5::core
