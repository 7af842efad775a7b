// A small HTTP/1.1 server on 127.0.0.1 for the update tests. It runs on the
// test's own thread: the component's blocking requests handle its events.
// Besides plain answers it gives the odd ones a server may give: answers cut
// short, without a length, another length than announced, endless, sent a
// piece at a time, or none at all.
#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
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
    // A GET's Content-Length in place of the body's true length: a number,
    // or "-" for none.
    std::string getLength;
    // The body is sent again and again, without end: until the client hangs
    // up, or (so that a client that never does cannot hang a test) after
    // kEndlessCapBytes or two minutes.
    bool endless = false;
    // The body leaves in pieces of pieceBytes, one every pieceMs (0: each
    // as soon as the previous one has left).
    size_t pieceBytes = 64 * 1024;
    int pieceMs = 0;
    // The request is taken and never answered.
    bool silent = false;
    // The request is taken and answered with these bytes in place of an
    // HTTP answer (none: the server hangs up at once); then the server
    // closes the connection.
    bool notHttp = false;
    std::string raw;
    // Sent as the answer's Location (with a status of 301 to 308: a
    // redirection to that address).
    std::string location;
};

// One answer as the server saw it go.
struct TestAnswer {
    std::string request;  // "GET /path"
    size_t sent = 0;      // body bytes written
    bool finished = false;  // the server sent all it meant to and closed
    bool hungUp = false;    // the client closed first
};

class TestServer : public QObject {
public:
    static constexpr size_t kEndlessCapBytes = 64 * 1024 * 1024;

    // tlsCert/tlsKey (PEM files): serve HTTPS with that certificate.
    explicit TestServer(const std::string &tlsCert = {}, const std::string &tlsKey = {});
    ~TestServer() override;
    std::string url(const std::string &path) const;
    std::map<std::string, TestRoute> routes;
    std::vector<std::string> requests;  // "GET /path"
    std::vector<std::shared_ptr<TestAnswer>> answers;
    // Called with "GET /path" as each request arrives, before it is answered.
    std::function<void(const std::string &Request)> onRequest;
    // The last answer to Request ("GET /path"); null when none.
    std::shared_ptr<TestAnswer> last(const std::string &Request) const;

private:
    void serve(QTcpSocket *socket);
    std::unique_ptr<QTcpServer> m_server;
    bool m_tls = false;
};

// A TCP server on 127.0.0.1, on the test's own thread, that takes every
// connection and then hangs up at once or keeps it without a word: it
// speaks neither HTTP nor TLS.
class MuteServer : public QObject {
public:
    explicit MuteServer(bool HangUp);
    ~MuteServer() override;
    // Scheme "://127.0.0.1:port" + path.
    std::string url(const std::string &Scheme, const std::string &path) const;
    int taken = 0;  // connections taken so far

private:
    std::unique_ptr<QTcpServer> m_server;
    std::vector<QTcpSocket *> m_held;
    bool m_hangUp;
};

// A server on its own thread, so that it sends while the test's thread is
// busy: every request is answered with Length bytes, announced, and a GET's
// body leaves as fast as the client takes it, until the client hangs up.
// With EndlessHead, every answer is a head that never ends instead: header
// lines as fast as the client takes them.
class FloodServer {
public:
    explicit FloodServer(uint64_t Length, bool EndlessHead = false);
    ~FloodServer();
    std::string url(const std::string &path) const;
    // Body bytes the kernel has taken from the server so far.
    std::atomic<uint64_t> sent{0};
    // Times the client took nothing for a second, however much it was sent.
    std::atomic<int> stalls{0};
    // The client hung up on an answer.
    std::atomic<bool> hungUp{false};

private:
    void run();
    uint64_t m_length;
    bool m_endlessHead;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
