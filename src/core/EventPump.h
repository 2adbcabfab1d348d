#pragma once

namespace z5::core {

// Lets the window's events run while the measurement logic works on the main thread: a
// repaint, a key, a released Start button. Main thread only.
class EventPump {
public:
    virtual ~EventPump() = default;

    virtual void processEvents() = 0;
    // Waits `ms` milliseconds while processing events.
    virtual void delay(int ms) = 0;
};

} // namespace z5::core
