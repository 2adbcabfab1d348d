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

    explicit RemoteServer(Handlers handlers, QObject* parent = nullptr);
    ~RemoteServer() override;

    // Stops, then listens as `level` says (0 off, 1 127.0.0.1, 2 also `address`) on `port`
    // (0: any free port, for tests). False when a binding failed; the others listen.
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

private:
    void acceptWaiting();
    void serve(QTcpSocket* socket);
    void lineArrived(QTcpSocket* socket, const QByteArray& line);
    void finished();

    Handlers m_handlers;
    std::vector<std::unique_ptr<QTcpServer>> m_servers;
    bool m_portInUse = false;
    std::size_t m_open = 0;
    int m_readTimeoutMs = kReadTimeoutMs;
};

} // namespace z5::remote
