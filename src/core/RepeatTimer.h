#pragma once

#include <functional>

namespace z5::core {

// A single-shot timer on the main thread's event loop (the step buttons' repeat). The window
// gives a Qt timer; logic that needs none takes `NoTimer`.
class RepeatTimer {
public:
    virtual ~RepeatTimer() = default;
    // Calls `onTimeout` once, `intervalMs` from now; a running timer starts again.
    virtual void start(int intervalMs, std::function<void()> onTimeout) = 0;
    virtual void stop() = 0;
    // Whether a start is pending.
    virtual bool isActive() const = 0;
};

} // namespace z5::core
