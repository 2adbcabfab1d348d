#pragma once

#include "remote/PeerAdmission.h"
#include "remote/RemoteProtocol.h"
#include "remote/RemoteServer.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace z5::core {
class Instrument;
class LogSink;
} // namespace z5::core

namespace z5::shell {

class ChartStation;
class MainWindow;
class RunControls;

// Remote access chosen on the command line: `--remote off|local|network[=ADDR]`.
struct RemoteAccess {
    int level = 0; // 0 off, 1 this computer only, 2 also the network address
    std::string address;
};
struct ParsedRemoteOption {
    std::optional<RemoteAccess> access; // empty: not given
    std::string error;                  // not empty: a value the option does not take
};
ParsedRemoteOption parseRemoteOption(const std::vector<std::string>& arguments);

// The remote access of the program: an access level and address (the settings', or the
// command line's for this session), the server, the replies read from the session and the
// chart, and the actions carried out on the window and its run controls. Everything runs on
// the main thread. The session, the window, its controls, the chart and the log are borrowed
// and outlive it.
//
// Two limits keep a client from doing more than measuring: at level "Network" only the
// clients the allow-list names (`stRemoteAllowedPeers`; when it names none, those in the
// chosen address's subnet) are served, others are closed unanswered and logged once; and
// FILESAVE / FILEOPEN stay inside the measurement folder unless `boRemoteFileAnywhere`.
class RemoteControl : public remote::RemoteState {
public:
    RemoteControl(core::Instrument& instrument, MainWindow& window, RunControls& controls,
                  ChartStation& chart, core::LogSink& log);
    ~RemoteControl() override;

    // This session listens as `level` (0 off, 1 PC only, 2 network) and `address` say
    // instead of the settings (`--remote`).
    void overrideAccess(int level, const std::string& address);
    // Listens as the access says on `port`; a binding that fails shows "Error set remote
    // access IP". The status bar shows the level.
    void start(quint16 port = remote::kRemotePort);
    // Listens anew as `level` and `address` say, on the port start() took, at once: the
    // setup's choice. It replaces a command-line access for the rest of the session.
    void applyAccess(int level, const std::string& address);
    void stop();
    remote::RemoteServer& server() { return *m_server; }

    // RemoteState
    std::array<float, 12> thieleSmall() const override;
    bool busy() const override;
    std::string version() const override;
    std::string modeIndex() const override;
    std::string fminText() const override;
    std::string fmaxText() const override;
    int channel() const override;
    bool responseKeyLit() const override;
    bool impedanceKeyLit() const override;
    std::array<std::pair<float, float>, 7> presets() const override;
    ChartDetails chartDetails() const override;
    RunOutcome lastRemoteRun() const override;
    std::span<const float> channelX(int channel) const override;
    std::span<const float> channelY(int channel) const override;

private:
    void listenAs(const RemoteAccess& access);
    // A client on the network binding; a refused address is logged the first time.
    bool admits(const QHostAddress& peer);
    std::optional<std::string> reply(const remote::RemoteLine& line);
    void act(const remote::RemoteLine& line);
    // A relative name lies in the measurement folder.
    std::string filePath(const std::string& name) const;
    // Whether a file command may use `path`; says why not in the log and the information line.
    bool fileAllowed(const std::string& command, const std::string& path);
    // Who holds `port` on this machine: "another z5Analyzer" when it answers as one.
    std::string portHolder(quint16 port) const;
    void showData(const remote::RemoteLine& line);
    bool slotHoldsData(int slot) const;

    core::Instrument& m_instrument;
    MainWindow& m_window;
    RunControls& m_controls;
    ChartStation& m_chart;
    core::LogSink& m_log;
    std::unique_ptr<remote::RemoteServer> m_server;
    std::optional<RemoteAccess> m_override; // `--remote`, for this session
    quint16 m_port = remote::kRemotePort;
    remote::OwnNetwork m_ownNetwork;      // where the network binding listens
    std::set<std::string> m_refusedPeers; // logged since the last listen
};

} // namespace z5::shell
