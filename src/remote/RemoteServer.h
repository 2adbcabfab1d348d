#pragma once

#include "remote/RemoteProtocol.h"

#include <QHostAddress>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace z5::remote {

// The remote-control server: listens on 127.0.0.1 (level "PC only") and also on one own
// address (level "Network"), reads one line per connection, answers a query while the
// connection is open and hands an action over once it is closed. It lives on the main thread
// and works from its event loop, so the handlers run there too and read the program's state
// between the steps of a measurement, never while one writes it. A connection that sends no
// complete line within kReadTimeoutMs, or a longer line than kMaxLineBytes, is closed without
// a reply; at most kMaxConnections are served at once, the others wait in the listen queue.
// Connections to the own address pass an admission check first (see setAdmission); those to
// 127.0.0.1 come from this computer and are always served.
class RemoteServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kReadTimeoutMs = 5000;
    static constexpr int kMaxConnections = 16;

    struct Handlers {
        // The reply line of a query (without its line end); empty for an action.
        std::function<std::optional<std::string>(const RemoteLine&)> reply;
        // An action, after its connection was closed.
        std::function<void(const RemoteLine&)> act;
    };

    // Whether a client at `peer` is served on the own address's binding. A refused client's
    // connection is closed at once, unread and without a reply.
    using Admission = std::function<bool(const QHostAddress& peer)>;

    explicit RemoteServer(Handlers handlers, QObject* parent = nullptr);
    ~RemoteServer() override;

    // Stops, then listens as `level` says (0 off, 1 127.0.0.1, 2 also `address`, unless that is
    // 127.0.0.1 again) on `port` (0: any free port, for tests). False when a binding failed;
    // the others listen.
    bool listen(int level, const std::string& address, quint16 port = kRemotePort);
    // Why the last listen() failed for a binding: the port was in use by another program.
    bool portWasInUse() const { return m_portInUse; }
    void stop();
    bool isListening() const;
    // The port of the first binding (the chosen one when 0 was asked for).
    quint16 port() const;
    std::size_t openConnections() const { return m_open; }
    // How long a connection may take to send its line (tests shorten it).
    void setReadTimeoutMs(int ms) { m_readTimeoutMs = ms; }
    // Every client is served while none is set.
    void setAdmission(Admission admission) { m_admission = std::move(admission); }

private:
    void acceptWaiting();
    bool admitted(const QTcpServer& binding, const QTcpSocket& socket) const;
    void serve(QTcpSocket* socket);
    void lineArrived(QTcpSocket* socket, const QByteArray& line);
    void finished();

    Handlers m_handlers;
    Admission m_admission;
    std::vector<std::unique_ptr<QTcpServer>> m_servers;
    bool m_portInUse = false;
    std::size_t m_open = 0;
    int m_readTimeoutMs = kReadTimeoutMs;
};

} // namespace z5::remote
