#include "testserver.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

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

void TestServer::serve(QTcpSocket *socket)
{
    auto buffer = std::make_shared<std::string>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        const QByteArray data = socket->readAll();
        buffer->append(data.constData(), size_t(data.size()));
        if (buffer->find("\r\n\r\n") == std::string::npos)
            return;
        const std::string line = buffer->substr(0, buffer->find("\r\n"));
        const size_t sp1 = line.find(' '), sp2 = line.find(' ', sp1 + 1);
        const std::string method = line.substr(0, sp1);
        const std::string path = line.substr(sp1 + 1, sp2 - sp1 - 1);
        requests.push_back(method + " " + path);

        TestRoute route;
        auto it = routes.find(path);
        if (it != routes.end())
            route = it->second;
        else
            route.status = 404, route.body = "not here";
        const bool head = method == "HEAD";
        std::string answer = "HTTP/1.1 " + std::to_string(route.status) + (route.status == 200 ? " OK" : " Error") + "\r\n";
        answer += "Content-Type: application/octet-stream\r\nConnection: close\r\n";
        if (head && !route.headSendsLength) {
        } else if (head && !route.headLength.empty()) {
            answer += "Content-Length: " + route.headLength + "\r\n";
        } else {
            answer += "Content-Length: " + std::to_string(route.body.size()) + "\r\n";
        }
        answer += "\r\n";
        socket->write(answer.data(), qint64(answer.size()));
        // The body in pieces, each after the previous one has left, so that
        // the client sees it arrive packet by packet.
        auto rest = std::make_shared<std::string>(head ? std::string() : route.body.substr(0, route.truncateAt));
        auto next = [socket, rest] {
            if (socket->bytesToWrite() > 0)
                return;
            if (rest->empty()) {
                socket->disconnectFromHost();
                return;
            }
            const size_t n = std::min<size_t>(rest->size(), 64 * 1024);
            socket->write(rest->data(), qint64(n));
            rest->erase(0, n);
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, next);
        next();
    });
}
