#pragma once

#include "core/RepeatTimer.h"

#include <functional>
#include <utility>

namespace z5::test {

// A repeat timer that never fires by itself: a test fires it (or calls the handler's target).
class ManualTimer final : public core::RepeatTimer {
public:
    void start(int intervalMs, std::function<void()> onTimeout) override {
        lastIntervalMs = intervalMs;
        m_onTimeout = std::move(onTimeout);
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    // Runs the pending handler as the timer would.
    void fire() {
        if (m_active) {
            m_active = false;
            const std::function<void()> handler = m_onTimeout;
            handler();
        }
    }

    int lastIntervalMs = 0;

private:
    std::function<void()> m_onTimeout;
    bool m_active = false;
};

} // namespace z5::test
