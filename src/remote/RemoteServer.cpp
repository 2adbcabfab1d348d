/*
 * Runs the TCP side of the remote protocol on Qt's event loop. listen binds loopback and, at the
 * network level, the own address; acceptWaiting admits or drops each new socket; serve collects
 * one line under a timeout; lineArrived writes the reply, closes, then calls the act handler.
 * m_open counts served sockets across all bindings, and finished frees a slot and resumes
 * accepting.
 */
#include "remote/RemoteServer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace z5::remote {

RemoteServer::RemoteServer(Handlers handlers, QObject* parent)
    : QObject(parent), m_handlers(std::move(handlers)) {}

RemoteServer::~RemoteServer() {
    stop();
}

bool RemoteServer::listen(int level, const std::string& address, quint16 port) {
    // Old bindings are always dropped first; level 0 or below leaves the server off and counts as
    // success.
    stop();
    m_portInUse = false;
    if (level <= 0) {
        return true;
    }
    const QHostAddress loopback(QHostAddress::LocalHost);
    std::vector<QHostAddress> addresses{loopback};
    if (level >= 2 && !address.empty()) {
        // A computer without a network offers 127.0.0.1 as its own address: bound already.
        if (const QHostAddress own(QString::fromStdString(address)); own != loopback) {
            addresses.push_back(own);
        }
    }
    bool allBound = true;
    for (const QHostAddress& host : addresses) {
        auto server = std::make_unique<QTcpServer>();
        server->setMaxPendingConnections(kMaxConnections);
        // A chosen port for the second binding too when the first took any free one.
        const quint16 wanted = m_servers.empty() ? port : m_servers.front()->serverPort();
        if (host.isNull() || !server->listen(host, wanted)) {
            m_portInUse =
                m_portInUse || server->serverError() == QAbstractSocket::AddressInUseError;
            allBound = false;
            continue;
        }
        connect(server.get(), &QTcpServer::newConnection, this, &RemoteServer::acceptWaiting);
        m_servers.push_back(std::move(server));
    }
    // False when any binding failed, though those that succeeded keep listening; m_portInUse
    // records whether a failure was a taken port.
    return allBound;
}

void RemoteServer::stop() {
    for (const auto& server : m_servers) {
        server->close();
    }
    m_servers.clear();
}

bool RemoteServer::isListening() const {
    return !m_servers.empty();
}

quint16 RemoteServer::port() const {
    return m_servers.empty() ? 0 : m_servers.front()->serverPort();
}

void RemoteServer::acceptWaiting() {
    for (const auto& server : m_servers) {
        while (m_open < kMaxConnections && server->hasPendingConnections()) {
            QTcpSocket* socket = server->nextPendingConnection();
            if (admitted(*server, *socket)) {
                serve(socket);
            } else {
                socket->abort();
                socket->deleteLater();
            }
        }
        // Full: the rest waits in the listen queue until a connection ends.
        if (m_open >= kMaxConnections) {
            server->pauseAccepting();
        }
    }
}

bool RemoteServer::admitted(const QTcpServer& binding, const QTcpSocket& socket) const {
    // Connections on the loopback binding are always served, as is every connection when no
    // admission check is set.
    if (!m_admission || binding.serverAddress() == QHostAddress(QHostAddress::LocalHost)) {
        return true;
    }
    return m_admission(socket.peerAddress());
}

void RemoteServer::serve(QTcpSocket* socket) {
    ++m_open;
    // Owned by the socket; when it fires, the connection aborts without a reply.
    auto* timeout = new QTimer(socket);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, socket, &QTcpSocket::abort);
    timeout->start(m_readTimeoutMs);
    auto buffer = std::make_shared<QByteArray>();
    // Set once a line was handled or refused; later bytes are read and thrown away.
    auto done = std::make_shared<bool>(false);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer, done] {
        if (*done) {
            socket->readAll();
            return;
        }
        // Reads at most kMaxLineBytes + 1 bytes in all: a newline at index 65536 still ends a
        // line, while 65537 bytes without one abort.
        buffer->append(socket->read(static_cast<qint64>(kMaxLineBytes) + 1 - buffer->size()));
        const qsizetype end = buffer->indexOf('\n');
        if (end >= 0 && end <= static_cast<qsizetype>(kMaxLineBytes)) {
            *done = true;
            lineArrived(socket, buffer->left(end));
        } else if (buffer->size() > static_cast<qsizetype>(kMaxLineBytes)) {
            *done = true;
            socket->abort(); // no reply to an endless line
        }
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        socket->deleteLater();
        finished();
    });
    // A socket that is already gone is released at once, since m_open was counted above.
    if (socket->state() != QAbstractSocket::ConnectedState) {
        socket->deleteLater();
        finished();
        return;
    }
    if (socket->bytesAvailable() > 0) {
        // Bytes that arrived before readyRead was connected are handled now instead of waiting for
        // more data.
        emit socket->readyRead();
    }
}

void RemoteServer::lineArrived(QTcpSocket* socket, const QByteArray& bytes) {
    const RemoteLine line = parseRemoteLine(std::string_view(bytes.constData(), bytes.size()));
    if (m_handlers.reply) {
        if (const std::optional<std::string> reply = m_handlers.reply(line)) {
            socket->write(reply->data(), static_cast<qint64>(reply->size()));
            socket->write("\r\n", 2);
        }
    }
    // act runs only after the reply is queued and the close is requested.
    socket->disconnectFromHost(); // after the reply has gone out
    if (m_handlers.act) {
        m_handlers.act(line);
    }
}

void RemoteServer::finished() {
    if (m_open > 0) {
        --m_open;
    }
    // Every binding accepts again, and waiting connections are taken at once, up to the cap.
    for (const auto& server : m_servers) {
        server->resumeAccepting();
    }
    acceptWaiting();
}

} // namespace z5::remote
