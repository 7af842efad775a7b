/*
 * Three loopback servers for the update tests. TestServer takes connections on the test's Qt event
 * loop and reads one request head per connection. It records the request in requests and answers,
 * then replies from routes. The body is paced through a timer and bytesWritten, so each piece
 * leaves only after the previous one. MuteServer takes connections and then aborts them or holds
 * them without reading. FloodServer uses POSIX sockets on a thread of its own, serves one client
 * at a time, and is stopped through an atomic flag plus a shutdown that wakes its accept.
 */
#include "testserver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

// With a certificate path the listener is a QSslServer using the default configuration plus the
// PEM certificate and an RSA PEM key read from the two files; otherwise it is plain TCP, and m_tls
// stays false so url gives http.
TestServer::TestServer(const std::string &tlsCert, const std::string &tlsKey)
{
    if (!tlsCert.empty()) {
        auto *ssl = new QSslServer;
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        QFile cert(QString::fromStdString(tlsCert)), key(QString::fromStdString(tlsKey));
        cert.open(QIODevice::ReadOnly);
        key.open(QIODevice::ReadOnly);
        config.setLocalCertificate(QSslCertificate(&cert, QSsl::Pem));
        config.setPrivateKey(QSslKey(&key, QSsl::Rsa, QSsl::Pem));
        ssl->setSslConfiguration(config);
        m_server.reset(ssl);
        m_tls = true;
    } else {
        m_server = std::make_unique<QTcpServer>();
    }
    m_server->listen(QHostAddress::LocalHost, 0);
    // One signal can stand for several queued sockets, so the loop drains them all.
    QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *s = m_server->nextPendingConnection())
            serve(s);
    });
}

TestServer::~TestServer() = default;

std::string TestServer::url(const std::string &path) const
{
    return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_server->serverPort()) + path;
}

MuteServer::MuteServer(bool HangUp) : m_server(std::make_unique<QTcpServer>()), m_hangUp(HangUp)
{
    m_server->listen(QHostAddress::LocalHost, 0);
    // Each connection counts in taken; with m_hangUp it is aborted at once, otherwise it is kept
    // in m_held with nothing read or written, so its client waits until the server is destroyed.
    QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *s = m_server->nextPendingConnection()) {
            ++taken;
            if (m_hangUp) {
                s->abort();
                s->deleteLater();
            } else {
                m_held.push_back(s);
            }
        }
    });
}

// Held clients see their connection drop here; the sockets are children of m_server and are freed
// with it.
MuteServer::~MuteServer()
{
    for (QTcpSocket *s : m_held)
        s->abort();
}

std::string MuteServer::url(const std::string &Scheme, const std::string &path) const
{
    return Scheme + "://127.0.0.1:" + std::to_string(m_server->serverPort()) + path;
}

std::shared_ptr<TestAnswer> TestServer::last(const std::string &Request) const
{
    // Searches from the newest entry backward, so with two "GET /a" requests the second one's
    // answer is returned.
    for (auto it = answers.rbegin(); it != answers.rend(); ++it)
        if ((*it)->request == Request)
            return *it;
    return nullptr;
}

void TestServer::serve(QTcpSocket *socket)
{
    // Bytes gathered across readyRead calls live in this shared string, one per connection, held
    // by the lambda.
    auto buffer = std::make_shared<std::string>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        const QByteArray data = socket->readAll();
        // Once a full head has arrived, later bytes are read and dropped, so a second request on
        // the connection is never answered.
        if (buffer->find("\r\n\r\n") != std::string::npos)
            return;  // one request per connection
        buffer->append(data.constData(), size_t(data.size()));
        if (buffer->find("\r\n\r\n") == std::string::npos)
            return;
        // The request line is split at its first two spaces: "GET /a HTTP/1.1" gives sp1 3, sp2 6,
        // method "GET" and path "/a".
        const std::string line = buffer->substr(0, buffer->find("\r\n"));
        const size_t sp1 = line.find(' '), sp2 = line.find(' ', sp1 + 1);
        const std::string method = line.substr(0, sp1);
        const std::string path = line.substr(sp1 + 1, sp2 - sp1 - 1);
        requests.push_back(method + " " + path);
        auto answer = std::make_shared<TestAnswer>();
        answer->request = method + " " + path;
        answers.push_back(answer);
        // The callback runs before the route lookup, so it can still change routes for this very
        // request.
        if (onRequest)
            onRequest(answer->request);

        TestRoute route;
        // The path must match a key exactly, any query included; an unknown path gets 404 with
        // body "not here".
        auto it = routes.find(path);
        if (it != routes.end())
            route = it->second;
        else
            route.status = 404, route.body = "not here";
        // The client closing before the server is done.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [answer] {
            // The server sets finished before each close of its own, so hungUp marks only a client
            // that left first.
            if (!answer->finished)
                answer->hungUp = true;
        });
        if (route.silent)
            return;
        // The raw bytes, possibly none, go out in place of any status line, and the connection
        // then closes.
        if (route.notHttp) {
            socket->write(route.raw.data(), qint64(route.raw.size()));
            answer->finished = true;
            socket->disconnectFromHost();
            return;
        }
        const bool head = method == "HEAD";
        // Any status but 200 gets the reason "Error", redirections included.
        std::string header = "HTTP/1.1 " + std::to_string(route.status) + (route.status == 200 ? " OK" : " Error") + "\r\n";
        header += "Content-Type: application/octet-stream\r\nConnection: close\r\n";
        if (!route.location.empty())
            header += "Location: " + route.location + "\r\n";
        // Content-Length is omitted for a HEAD with headSendsLength false, and for any other
        // method when getLength is "-". Otherwise it is headLength for a HEAD or getLength for
        // other methods when set, else the true body size. truncateAt is ignored here, so a
        // 1000-byte body with truncateAt 400 announces 1000 and sends 400.
        if (head && !route.headSendsLength) {
        } else if (head && !route.headLength.empty()) {
            header += "Content-Length: " + route.headLength + "\r\n";
        } else if (!head && route.getLength == "-") {
        } else if (!head && !route.getLength.empty()) {
            header += "Content-Length: " + route.getLength + "\r\n";
        } else {
            header += "Content-Length: " + std::to_string(route.body.size()) + "\r\n";
        }
        header += "\r\n";
        socket->write(header.data(), qint64(header.size()));
        if (head || route.body.empty()) {
            answer->finished = true;
            socket->disconnectFromHost();
            return;
        }
        // The body in pieces, each after the previous one has left, so that
        // the client sees it arrive packet by packet.
        const std::string body = route.body.substr(0, route.truncateAt);
        // The offset, start time and timer are shared by every call of next for this answer; the
        // timer is a child of the socket and goes with it.
        auto offset = std::make_shared<size_t>(0);
        auto since = std::make_shared<QElapsedTimer>();
        since->start();
        auto *timer = new QTimer(socket);
        timer->setSingleShot(true);
        auto next = [socket, route, body, offset, answer, since, timer] {
            if (socket->state() != QAbstractSocket::ConnectedState || answer->hungUp || answer->finished)
                return;
            // While bytes are still queued or a pause runs, the next bytesWritten or the timeout
            // calls again, so at most one piece is in flight.
            if (socket->bytesToWrite() > 0 || timer->isActive())
                return;
            // An endless body ends after kEndlessCapBytes (64 MiB) of body or 120000 ms; a finite
            // one ends once offset reaches its end.
            const bool capped = answer->sent >= TestServer::kEndlessCapBytes || since->elapsed() > 120000;
            if ((!route.endless && *offset >= body.size()) || (route.endless && capped)) {
                answer->finished = true;
                socket->disconnectFromHost();
                return;
            }
            if (route.endless && *offset >= body.size())
                *offset = 0;
            // A 150 KiB body in 64 KiB pieces goes as 64, 64 and 22 KiB.
            const size_t n = std::min(body.size() - *offset, route.pieceBytes);
            socket->write(body.data() + *offset, qint64(n));
            *offset += n;
            answer->sent += n;
            // The bytesWritten for this piece finds the timer active and returns, leaving the next
            // piece to the timeout.
            if (route.pieceMs > 0)
                timer->start(route.pieceMs);
        };
        QObject::connect(timer, &QTimer::timeout, socket, next);
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, next);
        next();
    });
}

FloodServer::FloodServer(uint64_t Length, bool EndlessHead) : m_length(Length), m_endlessHead(EndlessHead)
{
    // A blocking loopback listener on a system-chosen port; if socket, bind, listen or getsockname
    // fails, m_port stays 0.
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), size) == 0 && ::listen(m_fd, 4) == 0 &&
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &size) == 0)
        m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
}

FloodServer::~FloodServer()
{
    // m_stop is set first so that the thread, once woken, leaves its loops.
    m_stop = true;
    ::shutdown(m_fd, SHUT_RDWR);  // ends a waiting accept
    // Joined before close, so the thread never uses a closed descriptor.
    m_thread.join();
    ::close(m_fd);
}

std::string FloodServer::url(const std::string &path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void FloodServer::run()
{
    const std::string piece(64 * 1024, 'z');
    while (!m_stop) {
        // Clients are served one after another; an accept error, including the one caused by the
        // destructor's shutdown, ends the thread.
        const int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        // A send waits on a client that takes nothing for a second at a
        // time, so that the destructor can end it.
        timeval limit{1, 0};
        ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        std::string request;
        char buffer[4096];
        // Reads until the blank line that ends the request head, or until the client closes or
        // fails; only the method is used.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, size_t(n));
        }
        // With EndlessHead the head stops after the Content-Length line with no blank line, so the
        // pad lines sent below extend it.
        const std::string header = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(m_length) +
                                   (m_endlessHead ? "\r\n" : "\r\nConnection: close\r\n\r\n");
        ::send(client, header.data(), header.size(), MSG_NOSIGNAL);
        const std::string line = "X-Pad: " + std::string(1000, 'p') + "\r\n";
        // For EndlessHead, left is unbounded and never counted down; a GET gets Length bytes and
        // any other method gets only the head. A 100000-byte GET goes out as 65536 then 34464
        // bytes.
        uint64_t left = m_endlessHead ? UINT64_MAX : request.compare(0, 4, "GET ") == 0 ? m_length : 0;
        while (left > 0 && !m_stop) {
            const std::string &what = m_endlessHead ? line : piece;
            // MSG_NOSIGNAL keeps a closed client from raising SIGPIPE.
            const ssize_t n = ::send(client, what.data(), size_t(std::min<uint64_t>(left, what.size())), MSG_NOSIGNAL);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                ++stalls;
                continue;  // the client takes nothing: wait for it again
            }
            // Any other failure, or nothing sent, means the client is gone.
            if (n <= 0) {
                hungUp = true;
                break;
            }
            // Counts every byte the kernel took after the head, pad lines included in EndlessHead
            // mode.
            sent += uint64_t(n);
            if (!m_endlessHead)
                left -= uint64_t(n);
        }
        ::close(client);
    }
}
