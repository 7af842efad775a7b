// A small HTTP/1.1 server on 127.0.0.1 for the update tests. It runs on the
// test's own thread: the component's blocking requests handle its events.
#pragma once

#include <QObject>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QTcpServer;
class QTcpSocket;

struct TestRoute {
    int status = 200;
    std::string body;
    // Sent instead of the body's true length when set (HEAD answers only,
    // unless truncate is set).
    std::string headLength;
    bool headSendsLength = true;
    // Announce the full length but close after this many bytes.
    size_t truncateAt = std::string::npos;
};

class TestServer : public QObject {
public:
    // tlsCert/tlsKey (PEM files): serve HTTPS with that certificate.
    explicit TestServer(const std::string &tlsCert = {}, const std::string &tlsKey = {});
    ~TestServer() override;
    std::string url(const std::string &path) const;
    std::map<std::string, TestRoute> routes;
    std::vector<std::string> requests;  // "GET /path"

private:
    void serve(QTcpSocket *socket);
    std::unique_ptr<QTcpServer> m_server;
    bool m_tls = false;
};
