#pragma once

#include "core/RepeatTimer.h"

#include <QTimer>
#include <functional>
#include <utility>

namespace z5::shell {

// The repeat timer on Qt's event loop.
class QtRepeatTimer final : public core::RepeatTimer {
public:
    QtRepeatTimer() {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // The handler may start the timer again with another handler: call a copy.
            const std::function<void()> handler = m_onTimeout;
            if (handler) {
                handler();
            }
        });
    }
    void start(int intervalMs, std::function<void()> onTimeout) override {
        m_onTimeout = std::move(onTimeout);
        m_timer.start(intervalMs);
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_onTimeout;
};

} // namespace z5::shell
