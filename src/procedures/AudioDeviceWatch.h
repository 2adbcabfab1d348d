#pragma once

#include "procedures/AudioInterfaceChoice.h"

#include <cstdint>
#include <functional>
#include <string>

namespace z5::audio::device {
class AudioDevices;
}
namespace z5::core {
class Instrument;
class LogSink;
class UiPort;
} // namespace z5::core

namespace z5::procedures {

// Keeps the real device the settings name in use. While it is not there (a JACK server that
// is not running or shut down, a sound card unplugged or busy) nothing measures
// (`fehler.no_soundkarte`, with the reason in `fehler.soundkarteReason`) and the device is
// looked for again; once it is back, it is taken into use and the Start button works again.
// The status refresh calls check() on every tick; it looks at most once a second. Main thread.
class AudioDeviceWatch {
public:
    static constexpr std::int64_t kIntervalMs = 1000;
    // Milliseconds of a steady clock.
    using Clock = std::function<std::int64_t()>;

    struct Ports {
        core::Instrument& instrument;
        core::UiPort& ui;
        core::LogSink& log;
        audio::device::AudioDevices& devices;
        // Called after the device was lost or taken back, with the new choice (its caption for
        // the status bar; a sample rate other than 0 that the session now runs at).
        std::function<void(const AudioInterfaceChoice&)> changed;
    };

    // `start`: the choice the program started with; `clock`: none, the steady clock.
    AudioDeviceWatch(Ports ports, AudioInterfaceChoice start, Clock clock = {});

    void check();
    // The settings changed (the setup dialog): `choice` is in use from now on, announced as
    // a change.
    void restart(const AudioInterfaceChoice& choice);
    // The device in use, or the one waited for.
    const AudioInterfaceChoice& choice() const { return m_choice; }

    // Marks the session for `choice`: nothing measures while it names a problem.
    static void markSession(core::Instrument& instrument, const AudioInterfaceChoice& choice);

private:
    void lookForLostDevice();
    void lookForDeviceBack();
    bool onCallbackHost() const;
    void announce();

    Ports m_ports;
    AudioInterfaceChoice m_choice;
    Clock m_clock;
    std::int64_t m_lastLook = 0;
    bool m_looked = false;
};

} // namespace z5::procedures
