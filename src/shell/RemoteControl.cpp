/*
 * Connects the remote server to the program: queries are answered from the session, window and
 * chart through the RemoteState methods here, and action lines are carried out on the window, run
 * controls and chart. listenAs is the one place the server is bound; start takes the port and
 * prefers a command-line override, applyAccess drops that override. Each handled line runs inside
 * a RemoteLineScope on the instrument's remote flag. Network clients pass admits, and file
 * commands pass fileAllowed, before anything is done.
 */
#include "shell/RemoteControl.h"

#include "charts/ChannelCommands.h"
#include "core/CurveStore.h"
#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/NumberFormat.h"
#include "procedures/MeasurementFiles.h"
#include "remote/FileConfinement.h"
#include "remote/OwnAddresses.h"
#include "shell/ChartStation.h"
#include "shell/MainWindow.h"
#include "shell/ProgramSettings.h"
#include "shell/RunControls.h"

#include <QDir>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

namespace z5::shell {

namespace {

// Close waits this long on the event loop before asking the window for a quiet close.
constexpr int kCloseDelayMs = 50;
// How long the look at a taken port waits for each step, ms.
constexpr int kProbeMs = 300;
// Fmin and Fmax texts from a client are cut to this many characters.
constexpr std::size_t kMaxDisplayText = 10;

// Remote actions say nothing in boxes: a client is not there to answer them.
struct SilentDialogs : charts::ChartDialogs {
    // Every question is answered yes and errors and information are dropped, so a remote smoothing
    // never waits for a user.
    bool confirm(const std::string&) override { return true; }
    void error(const std::string&) override {}
    void information(const std::string&) override {}
};

// The remote flag set while one line is handled, and given back as it was: a query served while
// a remote measurement runs (the run pumps events) must not take the run's flag away, or the
// run would ask a question no one answers.
class RemoteLineScope {
public:
    // Keeps the value found on entry, so overlapping lines each restore what they found.
    explicit RemoteLineScope(core::RemoteFlag& flag) : m_flag(flag), m_before(flag.online) {
        m_flag.online = true;
    }
    ~RemoteLineScope() { m_flag.online = m_before; }
    // Not copyable: a copy would restore the flag a second time.
    RemoteLineScope(const RemoteLineScope&) = delete;
    RemoteLineScope& operator=(const RemoteLineScope&) = delete;

private:
    core::RemoteFlag& m_flag;
    bool m_before;
};

// A client's path as the log and the information line may show it: its control characters
// dropped, other characters (UTF-8 too) kept.
std::string withoutControls(const std::string& text) {
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes below 0x20 and the byte 0x7F are dropped; bytes from 0x80 up stay, so UTF-8
        // sequences are kept whole. Example: "a\tb" becomes "ab".
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
        }
    }
    return shown;
}

} // namespace

// Reads every "--remote" with the value after it; a later one replaces an earlier one. The first
// value it does not take ends the scan with the error set and no access.
ParsedRemoteOption parseRemoteOption(const std::vector<std::string>& arguments) {
    ParsedRemoteOption parsed;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] != "--remote") {
            continue;
        }
        // A "--remote" as the last argument gets an empty value, which falls through to the error.
        const std::string value = i + 1 < arguments.size() ? arguments[i + 1] : std::string();
        if (value == "off") {
            parsed.access = RemoteAccess{0, {}};
        } else if (value == "local") {
            parsed.access = RemoteAccess{1, {}};
        } else if (value.rfind("network", 0) == 0 && (value.size() == 7 || value[7] == '=')) {
            parsed.access = RemoteAccess{2, value.size() > 8 ? value.substr(8) : std::string()};
        } else {
            parsed.error = "--remote takes off, local or network[=ADDRESS], not \"" + value + "\"";
            parsed.access.reset();
            return parsed;
        }
        // Skips the value so it is not read as an argument of its own.
        ++i;
    }
    return parsed;
}

RemoteControl::RemoteControl(core::Instrument& instrument, MainWindow& window,
                             RunControls& controls, ChartStation& chart, core::LogSink& log)
    : m_instrument(instrument), m_window(window), m_controls(controls), m_chart(chart), m_log(log),
      m_server(std::make_unique<remote::RemoteServer>(remote::RemoteServer::Handlers{
          [this](const remote::RemoteLine& line) { return reply(line); },
          [this](const remote::RemoteLine& line) { act(line); }})) {
    m_server->setAdmission([this](const QHostAddress& peer) { return admits(peer); });
}

RemoteControl::~RemoteControl() = default;

void RemoteControl::overrideAccess(int level, const std::string& address) {
    m_override = RemoteAccess{level, address};
}

void RemoteControl::start(quint16 port) {
    m_port = port;
    const core::tinidata& ini = m_instrument.inidata;
    // A command-line access wins over the settings until applyAccess is called.
    listenAs(m_override.value_or(RemoteAccess{ini.iRemoteAccessActiv, ini.stRemoteAccessIP}));
}

void RemoteControl::applyAccess(int level, const std::string& address) {
    // The setup's choice ends the command-line access for the rest of the session.
    m_override.reset();
    listenAs(RemoteAccess{level, address});
}

void RemoteControl::listenAs(const RemoteAccess& access) {
    // Reset first, so an address with no prefix length leaves the default in place.
    m_ownNetwork = {};
    m_ownNetwork.address = access.address;
    if (const std::optional<int> prefix = remote::prefixLengthOf(access.address)) {
        m_ownNetwork.prefixLength = *prefix;
    }
    // After each listen, a refused address is logged once again.
    m_refusedPeers.clear();
    const quint16 port = m_port;
    if (!m_server->listen(access.level, access.address, port)) {
        // Only a port taken elsewhere is reported in the log and the information line; every other
        // failure shows an error box.
        if (m_server->portWasInUse()) {
            // Another program (often a second copy of this one) has the port: say so, no box
            // over the start, and go on without remote access.
            const std::string text = "Remote access off: port " + std::to_string(port) +
                                     " is in use by " + portHolder(port) +
                                     ". This program goes on without remote access.";
            m_log.InsertLogEntry(core::MsgDlgType::Warning, "Remote: " + text);
            m_window.showInfoLine(text, core::InfoColour::Yellow);
        } else {
            m_window.message(core::MsgDlgType::Error, "Error set remote access IP",
                             core::kButtonOk);
        }
    }
    // Runs after success and failure alike, so the status shows the server stopped whenever listen
    // failed.
    m_controls.modeSelection().setRemoteServerRunning(m_server->isListening());
    m_controls.modeSelection().ShowAudioInterfaceSettings();
}

// Blocks the main thread for up to kProbeMs at each of connecting, writing and waiting for a
// reply. A failed step, or a reply without the program's marker, gives "another program".
std::string RemoteControl::portHolder(quint16 port) const {
    // A copy of this program answers its version query with its name.
    QTcpSocket probe;
    probe.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    if (probe.waitForConnected(kProbeMs)) {
        probe.write("VER?\n");
        probe.waitForBytesWritten(kProbeMs);
        if (probe.waitForReadyRead(kProbeMs) && probe.readAll().contains(";z5Analyzer;")) {
            return "another z5Analyzer";
        }
    }
    return "another program";
}

bool RemoteControl::admits(const QHostAddress& peer) {
    bool ipv4 = false;
    const quint32 address = peer.toIPv4Address(&ipv4); // also of an IPv4-mapped IPv6 peer
    // Dotted IPv4 text lets the allow-list treat a mapped peer like an IPv4 one; other peers keep
    // their IPv6 text.
    const std::string text =
        ipv4 ? QHostAddress(address).toString().toStdString() : peer.toString().toStdString();
    if (remote::peerAllowed(text, m_ownNetwork, m_instrument.inidata.stRemoteAllowedPeers)) {
        return true;
    }
    // insert reports only a new address, so a peer that keeps retrying is logged a single time
    // until the next listen.
    if (m_refusedPeers.insert(text).second) {
        m_log.InsertLogEntry(core::MsgDlgType::Warning,
                             "Remote: connection from " + text +
                                 " refused, the address is not allowed at level Network");
    }
    return false;
}

void RemoteControl::stop() {
    m_server->stop();
    m_controls.modeSelection().setRemoteServerRunning(false);
}

std::optional<std::string> RemoteControl::reply(const remote::RemoteLine& line) {
    const RemoteLineScope scope(m_instrument.ddeback);
    // Numbers in replies use the user's decimal separator.
    return remote::queryReply(line, *this, core::userDecimalSeparator());
}

void RemoteControl::act(const remote::RemoteLine& line) {
    using remote::RemoteAction;
    core::Instrument& in = m_instrument;
    // A measurement sets the flag again for its run.
    const RemoteLineScope scope(in.ddeback);
    switch (remote::actionOf(line)) {
    case RemoteAction::None:
        break;
    case RemoteAction::ModeWord:
        // The mode word is left for the status refresh, which carries it out on a later tick.
        m_controls.remoteRequests().post(line.word());
        break;
    case RemoteAction::Measure:
        // One measurement at a time: a MEASURE during a run starts nothing (BUSY? says why).
        if (in.messenbusy || m_controls.runDriver().isStarting()) {
            m_log.InsertLogEntry(core::MsgDlgType::Warning,
                                 "Remote: MEASURE ignored, a measurement runs");
        } else {
            m_controls.remoteRequests().post(line.word());
        }
        break;
    case RemoteAction::Smooth: {
        SilentDialogs silent;
        charts::XyChart& chart = m_chart.chart();
        // smoothing gives the channels it changed; each is copied back with dato_from_xy before a
        // single repaint.
        for (const int k : charts::smoothing(chart, silent, chart.xykanal,
                                             remote::smoothingArgument(line), false)) {
            m_chart.transfer().dato_from_xy(k);
        }
        m_chart.window().repaintChart();
        break;
    }
    case RemoteAction::Preset:
        // Only the memory keys 1 to 6 are clicked; a missing or other number does nothing.
        if (const auto key = line.number(1); key && *key >= 1 && *key <= 6) {
            m_controls.frequencyMemories().click(static_cast<int>(*key));
        }
        break;
    case RemoteAction::Test:
        m_window.showInfoLine("Remote access ok", core::InfoColour::Black);
        break;
    case RemoteAction::FileSave:
        // The path is built and checked before saving; a refused path is reported by fileAllowed
        // and nothing is written.
        if (const std::string path = filePath(line.field(1)); fileAllowed(line.word(), path)) {
            m_controls.measurementFiles().datei_speichern(path);
        }
        break;
    case RemoteAction::FileOpen:
        if (const std::string path = filePath(line.field(1)); fileAllowed(line.word(), path)) {
            m_controls.measurementFiles().datei_lesen(path, true);
            m_window.raise();
        }
        break;
    case RemoteAction::Channel: {
        // A missing number means channel 1; an invalid one makes channel 1 current but presses no
        // key. Example: 0 gives lspindex 1 and no click.
        const long channel = line.number(1).value_or(1);
        in.mode.lspindex = static_cast<std::uint8_t>(
            core::isValidChannel(static_cast<int>(channel)) ? channel : 1);
        if (core::isValidChannel(static_cast<int>(channel))) {
            m_controls.runDriver().k1Click(static_cast<int>(channel));
            m_window.pressChannelKey(static_cast<int>(channel));
        }
        break;
    }
    case RemoteAction::XyMode:
        // Only "A" (amplitude view) and "I" (impedance view) change the view; any other field is
        // ignored.
        if (line.field(1) == "A" || line.field(1) == "I") {
            m_chart.transfer().showView(line.field(1) == "A" ? core::kSlotAmplitude
                                                             : core::kSlotImpedance);
        }
        break;
    case RemoteAction::XyShowData:
        showData(line);
        break;
    case RemoteAction::Fmin:
        // The client's word as shownWord gives it, cut to kMaxDisplayText characters.
        m_window.setFminText(remote::shownWord(line.field(1)).substr(0, kMaxDisplayText));
        break;
    case RemoteAction::Fmax:
        m_window.setFmaxText(remote::shownWord(line.field(1)).substr(0, kMaxDisplayText));
        break;
    case RemoteAction::Close:
        // With the window as context, the delayed call is dropped if the window is gone first.
        QTimer::singleShot(kCloseDelayMs, &m_window, [this] { m_window.requestQuietClose(); });
        break;
    case RemoteAction::Unknown: {
        // In the information line, not in a box: a client cannot freeze the window this way.
        const std::string text = "Unknown network command: " + remote::shownWord(line.word());
        m_window.showInfoLine(text, core::InfoColour::Red);
        m_log.InsertLogEntry(core::MsgDlgType::Warning, "Remote: " + text);
        break;
    }
    }
}

std::string RemoteControl::filePath(const std::string& name) const {
    // A name starting with '/' is used as given; fileAllowed still decides about it.
    if (!name.empty() && name.front() == '/') {
        return name;
    }
    // The measurement folder is made when it is not there yet.
    QDir().mkpath(QString::fromStdString(m_instrument.Pfad[1]));
    // Example: "run1" with the folder "/data" gives "/data/run1".
    return m_instrument.Pfad[1] + "/" + name;
}

bool RemoteControl::fileAllowed(const std::string& command, const std::string& path) {
    const core::Instrument& in = m_instrument;
    if (remote::remoteFileAllowed(path, in.Pfad[1], in.inidata.boRemoteFileAnywhere)) {
        return true;
    }
    // Control characters from the client's path are dropped before the text reaches the log and
    // the information line.
    const std::string text = command + " refused: " + withoutControls(path) +
                             " is no file inside the measurement folder " + in.Pfad[1];
    m_log.InsertLogEntry(core::MsgDlgType::Warning, "Remote: " + text);
    m_window.showInfoLine(text, core::InfoColour::Red);
    return false;
}

void RemoteControl::showData(const remote::RemoteLine& line) {
    // Numbers out of range fall back to 1: the view must be 1 to 6 and the channel valid. Example:
    // view 9, channel 3 shows view 1 with only channel 3 visible.
    const long slot = line.number(1).value_or(1);
    const int view = slot >= 1 && slot <= 6 ? static_cast<int>(slot) : 1;
    const long shown = line.number(2).value_or(1);
    const int channel = core::isValidChannel(static_cast<int>(shown)) ? static_cast<int>(shown) : 1;
    m_chart.transfer().zeige_xy_data(view);
    m_instrument.mode.shortmodeindex = static_cast<std::uint8_t>(view);
    // Exactly one channel stays visible; every other one is hidden.
    for (int k = 1; k <= core::kChannelCount; ++k) {
        m_chart.chart().Data[k].DATAVISIBLE = k == channel;
    }
    m_chart.window().repaintChart();
}

std::array<float, 12> RemoteControl::thieleSmall() const {
    const core::THSTyp& t = m_instrument.thsdata;
    return {t.Vas, t.Qts, t.Qes, t.Qms, t.fms, t.Nref, t.BL, t.Cms, t.Mms, t.SPL, t.SD, t.Re};
}

bool RemoteControl::busy() const {
    // A "MEASURE" counts from its acceptance: the status timer starts it up to 750 ms later,
    // and a client polling BUSY? must not read "idle" before its run began.
    return m_instrument.messenbusy || m_window.isModalDialogOpen() ||
           m_controls.remoteRequests().remoteOutcome().outcome == core::SeriesOutcome::Pending;
}

std::string RemoteControl::version() const {
    return ProgramSettings::programVersion().toStdString();
}

std::string RemoteControl::modeIndex() const {
    const int mode = m_instrument.currentMode();
    // Two digits for 0 to 9: 7 gives "07", 12 gives "12".
    return (mode < 10 ? "0" : "") + std::to_string(mode);
}

std::string RemoteControl::fminText() const {
    return m_window.fminText();
}

std::string RemoteControl::fmaxText() const {
    return m_window.fmaxText();
}

int RemoteControl::channel() const {
    return m_instrument.mode.lspindex;
}

bool RemoteControl::slotHoldsData(int slot) const {
    // True as soon as one channel has data in the slot; both key states ask this for their own
    // slot.
    for (int k = 1; k <= core::kChannelCount; ++k) {
        if (!m_instrument.messdata(k, slot)->isEmpty()) {
            return true;
        }
    }
    return false;
}

bool RemoteControl::responseKeyLit() const {
    return slotHoldsData(core::kSlotAmplitude);
}

bool RemoteControl::impedanceKeyLit() const {
    return slotHoldsData(core::kSlotImpedance);
}

std::array<std::pair<float, float>, 7> RemoteControl::presets() const {
    // Value-initialised, so index 0 stays (0, 0); keys 1 to 6 hold each memory's lower and upper
    // frequency.
    std::array<std::pair<float, float>, 7> keys{};
    for (std::size_t k = 1; k <= 6; ++k) {
        keys[k] = {static_cast<float>(m_instrument.fx[k].lower),
                   static_cast<float>(m_instrument.fx[k].upper)};
    }
    return keys;
}

remote::RemoteState::ChartDetails RemoteControl::chartDetails() const {
    const charts::XyChart& c = m_chart.chart();
    ChartDetails d;
    d.xMin = c.xAchse.MIN;
    d.xMax = c.xAchse.MAX;
    d.xLog = c.xAchse.LOGMODE;
    d.xCaption = c.xAchse.INFO;
    d.y1Min = c.YAchse[1].MIN;
    d.y1Max = c.YAchse[1].MAX;
    d.y2Min = c.YAchse[2].MIN;
    d.y2Max = c.YAchse[2].MAX;
    d.y2Off = c.YAchse[2].ACHSEOFF;
    // Channels 1 to 6 are filled; index 0 keeps its default.
    for (std::size_t k = 1; k <= 6; ++k) {
        d.texts[k] = c.shownChannelText(static_cast<int>(k));
        d.units[k] = c.Data[k].dataeinheit;
        d.modes[k] = c.Data[k].DATAMODE;
    }
    return d;
}

remote::RemoteState::RunOutcome RemoteControl::lastRemoteRun() const {
    const core::SeriesResult result = m_controls.remoteRequests().remoteOutcome();
    // While a run is pending, the outcome code is sent with text 146 instead of the result's text.
    if (result.outcome == core::SeriesOutcome::Pending) {
        return {static_cast<int>(result.outcome), m_instrument.texts.text(146)}; // "ongoing"
    }
    return {static_cast<int>(result.outcome), result.text};
}

std::span<const float> RemoteControl::channelX(int channel) const {
    // An invalid channel gives an empty span.
    if (!core::isValidChannel(channel)) {
        return {};
    }
    const charts::tdata& data = m_chart.chart().Data[static_cast<std::size_t>(channel)];
    // The point count is capped at kChartPoints, so the span never reaches past the chart's
    // points.
    return {data.DATAx.data(), std::min(data.DATAxCount, charts::kChartPoints)};
}

std::span<const float> RemoteControl::channelY(int channel) const {
    if (!core::isValidChannel(channel)) {
        return {};
    }
    const charts::tdata& data = m_chart.chart().Data[static_cast<std::size_t>(channel)];
    // Y takes its length from the x count too, so both spans of a channel have one length.
    return {data.DATAy.data(), std::min(data.DATAxCount, charts::kChartPoints)};
}

} // namespace z5::shell
