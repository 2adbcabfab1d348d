#pragma once

#include <functional>

namespace z5::core {

class Instrument;
class RunDriver;
class RemoteRequests;
class StatusView;

// The main window's status refresh (`timersystemTimer`): every tick brings the enabled states,
// the title, the key colours and captions and the information line in line with the session,
// and carries out one pending remote request on the main thread. Holds no widget and no
// timer: the window calls tick() every kIntervalMs, stopping its timer before and re-arming
// it after, also when tick() throws. Everything it is given is borrowed and outlives it. Main
// thread only.
class StatusTimer {
public:
    static constexpr int kIntervalMs = 750;

    StatusTimer(Instrument& instrument, const RunDriver& driver, RemoteRequests& requests,
                StatusView& view);

    // One refresh. A remote request runs only while no measurement is starting or running and
    // no modal dialog is open; otherwise it stays queued for a later tick. A call from inside
    // a tick (a run pumps events) returns at once. An exception of the view leaves this
    // function; a request it was executing counts as done.
    void tick();
    // Called on every tick while no measurement is starting or runs and no modal dialog is
    // open: looks whether the audio device went away or came back (the check keeps its own
    // pace).
    void setDeviceCheck(std::function<void()> check) { m_deviceCheck = std::move(check); }

private:
    // A measurement is being prepared or runs (the run driver pumps events meanwhile).
    bool runInProgress() const;
    void refreshSignalCheck();
    void runRemoteRequest();
    void refreshTitle();
    void refreshPresetKeys();
    void refreshDataKeys();
    void reportAudioInterface();

    Instrument& m_instrument;
    const RunDriver& m_driver;
    RemoteRequests& m_requests;
    StatusView& m_view;
    bool m_ticking = false;
    std::function<void()> m_deviceCheck;
};

} // namespace z5::core
