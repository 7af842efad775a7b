// Qt Network behind the HTTP component. One access manager per request,
// driven by a local event loop until the reply has finished.
#include "nmhttp.h"

#include "platform/files/writeall.h"

#include <QByteArray>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QTimer>
#include <QUrl>

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr qint64 kReadAheadBytes = 1 << 20;

[[noreturn]] void fail(THTTPFailure kind, int status, const std::string &what, int systemError = 0)
{
    throw ENMHTTPError(kind, status, WideString::FromUtf8(what), systemError);
}

// How far an HTTPS request got with its secure connection.
struct SecureState {
    bool secure = false;              // an https address
    int port = 443;                   // ... and its port
    bool encrypted = false;           // the handshake succeeded
    bool certificateRefused = false;  // the peer's certificate was found wanting
};

// How a reply that Qt ended with an error failed, when no bound of ours
// stopped it; Sent tells that the request had reached the server.
THTTPFailure failureOf(QNetworkReply::NetworkError error, int status, bool sent, const SecureState &tls)
{
    switch (error) {
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        return hfTimeout;
    case QNetworkReply::SslHandshakeFailedError:
        // A certificate that was looked at and refused, else a server that
        // answered the handshake with no TLS (or none Qt speaks).
        return tls.certificateRefused ? hfSecurity : hfHandshake;
    case QNetworkReply::InsecureRedirectError:
        return hfSecurity;
    case QNetworkReply::RemoteHostClosedError:
        // Hung up in the middle of the handshake: the server was reached.
        if (tls.secure && !tls.encrypted && !sent)
            return hfHandshake;
        [[fallthrough]];
    default:
        if (status != 0 && (status < 200 || status > 299))
            return hfStatus;
        // An answer had begun: its body was cut.
        if (status != 0)
            return hfCut;
        // The server had the request and closed without an answer that Qt
        // could read as HTTP (Qt hangs up itself on one it cannot).
        if (sent && (error == QNetworkReply::RemoteHostClosedError || error == QNetworkReply::ProtocolFailure))
            return hfNotHttp;
        return hfConnect;
    }
}

// A connected TCP socket of this process: its descriptor and its inode,
// which tells it from a later socket under the same descriptor.
struct Connection {
    int fd;
    ino_t inode;
    int peerPort;
};

std::vector<Connection> tcpConnections()
{
    std::vector<Connection> found;
    DIR *fds = ::opendir("/proc/self/fd");
    if (!fds)
        return found;
    while (dirent *e = ::readdir(fds)) {
        char *end = nullptr;
        const long fd = std::strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0' || fd == ::dirfd(fds))
            continue;
        struct stat st;
        int domain = 0, type = 0;
        socklen_t size = sizeof domain;
        if (::fstat(int(fd), &st) != 0 || !S_ISSOCK(st.st_mode) ||
            ::getsockopt(int(fd), SOL_SOCKET, SO_DOMAIN, &domain, &size) != 0 ||
            (domain != AF_INET && domain != AF_INET6))
            continue;
        size = sizeof type;
        sockaddr_storage peer;
        socklen_t peerSize = sizeof peer;
        if (::getsockopt(int(fd), SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM ||
            ::getpeername(int(fd), reinterpret_cast<sockaddr *>(&peer), &peerSize) != 0)
            continue;
        const int port = peer.ss_family == AF_INET6 ? ntohs(reinterpret_cast<const sockaddr_in6 &>(peer).sin6_port)
                                                    : ntohs(reinterpret_cast<const sockaddr_in &>(peer).sin_port);
        found.push_back({int(fd), st.st_ino, port});
    }
    ::closedir(fds);
    return found;
}

// The connections of this process opened since Before was taken.
std::vector<Connection> connectionsSince(const std::vector<Connection> &Before)
{
    std::vector<Connection> opened;
    for (const Connection &c : tcpConnections()) {
        bool old = false;
        for (const Connection &b : Before)
            old = old || (b.fd == c.fd && b.inode == c.inode);
        if (!old)
            opened.push_back(c);
    }
    return opened;
}

// Hangs up the connections opened since Before was taken. Qt's network
// thread does not take a stop while a server sends an answer's head without
// end (it reads on, byte by byte, and the access manager waits for it in
// vain): the hang-up ends its reading.
void hangUpSince(const std::vector<Connection> &Before)
{
    for (const Connection &c : connectionsSince(Before)) {
        struct stat st;
        if (::fstat(c.fd, &st) == 0 && st.st_ino == c.inode)
            ::shutdown(c.fd, SHUT_RDWR);
    }
}

} // namespace

TNMHTTP::TNMHTTP(TComponent *AOwner) : TComponent(AOwner) {}

TNMHTTP::~TNMHTTP() = default;

void TNMHTTP::Get(const AnsiString &URL) { Request(URL, false); }

void TNMHTTP::Head(const AnsiString &URL) { Request(URL, true); }

void TNMHTTP::Abort()
{
    if (m_abortRunning)
        m_abortRunning();
}

void TNMHTTP::Request(const AnsiString &URL, bool head)
{
    StatusCode = 0;
    const QUrl url = QUrl(QString::fromStdString(URL.str()), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https"))
        fail(hfAddress, 0, "Not an HTTP address: " + URL.str());

    const bool toFile = InputFileMode && !head;
    const std::string fileName = Body.str();
    int fd = -1;
    if (toFile) {
        fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            const int error = errno;
            fail(hfWrite, 0, "Cannot create " + fileName + ": " + std::strerror(error), error);
        }
    }
    BytesRecvd = 0;
    BytesTotal = -1;
    Header = AnsiString();
    if (!head && !toFile)
        Body = AnsiString();

    const std::vector<Connection> connectionsBefore = tcpConnections();
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // The time-out is ours (below): when it strikes, whether an HTTPS
    // server took the connection is still there to see.
    request.setTransferTimeout(0);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The body as the server stores it, so that its length is the one a
    // HEAD request announces.
    request.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply *reply = head ? manager.head(request) : manager.get(request);
    // Qt's network thread reads no further ahead of what this thread has
    // taken: a server faster than the window (a fast network, a busy
    // window) fills neither the memory nor the event queue, and a stop
    // is served at once.
    reply->setReadBufferSize(kReadAheadBytes);

    // A bound broken, or Abort: the first reason is kept and the reply
    // stops at once.
    bool stopped = false;
    THTTPFailure stopKind = hfCancelled;
    std::string stopWhy;
    int stopErrno = 0;
    auto stop = [&](THTTPFailure kind, const std::string &why, int systemError = 0) {
        if (stopped)
            return;
        stopped = true;
        stopKind = kind;
        stopWhy = why;
        stopErrno = systemError;
        // From the event loop's next turn: Qt may be inside the reply's own
        // signal here.
        QMetaObject::invokeMethod(reply, [reply] { reply->abort(); }, Qt::QueuedConnection);
    };
    auto status = [reply] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); };
    auto announced = [reply](bool &known) {
        return reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    };
    // The answer's head, once it is there: an error status or an announced
    // length out of bounds ends the request before any of its body is read.
    bool headChecked = false;
    auto checkHead = [&] {
        const int code = status();
        if (headChecked || stopped || code == 0 || (code >= 300 && code <= 399))
            return;  // nothing yet, or a redirection being followed
        headChecked = true;
        if (code < 200 || code > 299) {
            stop(hfStatus, "HTTP status " + std::to_string(code));
            return;
        }
        if (head)
            return;
        bool known = false;
        const qlonglong length = announced(known);
        if (LengthRequired && !known)
            stop(hfNoLength, "The answer announces no length");
        else if (known && ExpectedLength >= 0 && length != ExpectedLength)
            stop(hfLengthMismatch, "The answer announces " + std::to_string(length) + " bytes, not " +
                                       std::to_string(ExpectedLength));
        else if (known && MaxBodyBytes >= 0 && length > MaxBodyBytes)
            stop(hfTooLong, "The answer announces " + std::to_string(length) + " bytes, more than " +
                                std::to_string(MaxBodyBytes));
    };

    std::string memory;
    int64_t got = 0;
    // Takes a piece of the body; false when it broke a bound or could not
    // be written (the request then stops).
    auto take = [&](const QByteArray &chunk) {
        if (chunk.isEmpty() || stopped)
            return false;
        if (MaxBodyBytes >= 0 && got + chunk.size() > MaxBodyBytes) {
            stop(hfTooLong, "The answer is longer than " + std::to_string(MaxBodyBytes) + " bytes");
            return false;
        }
        got += chunk.size();
        if (toFile) {
            if (!WriteAll(fd, chunk.constData(), size_t(chunk.size()))) {
                const int error = errno;
                stop(hfWrite, "Cannot write " + fileName + ": " + std::strerror(error), error);
                return false;
            }
        } else {
            memory.append(chunk.constData(), size_t(chunk.size()));
        }
        bool known = false;
        const qlonglong total = announced(known);
        BytesRecvd = got;
        BytesTotal = known ? total : -1;
        return true;
    };
    QEventLoop loop;
    bool sent = false;
    SecureState tls;
    // A time-out in the handshake of an HTTPS server that took the
    // connection is no silence of the server's HTTP.
    auto timedOut = [&](const std::string &why) {
        bool connected = false;
        for (const Connection &c : connectionsSince(connectionsBefore))
            connected = connected || c.peerPort == tls.port;
        if (tls.secure && !tls.encrypted && !sent && connected)
            stop(hfHandshake, "No secure connection: the server took the connection and did not answer the TLS handshake");
        else
            stop(hfTimeout, why);
    };
    // No traffic for TimeoutMs: every sign of it starts the wait again.
    QTimer idle;
    idle.setSingleShot(true);
    QObject::connect(&idle, &QTimer::timeout, [&] {
        timedOut("No traffic for " + std::to_string(TimeoutMs) + " ms");
    });
    auto traffic = [&] {
        if (TimeoutMs > 0 && !stopped)
            idle.start(TimeoutMs);
    };
    tls.secure = scheme == "https";
    tls.port = url.port(443);
    QObject::connect(reply, &QNetworkReply::encrypted, [&] {
        tls.encrypted = true;
        traffic();
    });
    QObject::connect(reply, &QNetworkReply::sslErrors, [&](const QList<QSslError> &) { tls.certificateRefused = true; });
    QObject::connect(reply, &QNetworkReply::requestSent, [&] {
        sent = true;
        traffic();
    });
    bool redirected = false;
    QObject::connect(reply, &QNetworkReply::redirected, [&](const QUrl &To) {
        // A new request, on a connection of its own.
        redirected = true;
        tls = SecureState{};
        tls.secure = To.scheme().toLower() == "https";
        tls.port = To.port(443);
        sent = false;
        traffic();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, traffic);
    QObject::connect(reply, &QNetworkReply::uploadProgress, traffic);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, [&] {
        traffic();
        checkHead();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, [&] {
        traffic();
        checkHead();
        if (stopped)
            return;
        // Per packet: Qt's own progress signal is thinned out to a few a second.
        if (take(reply->readAll()) && OnPacketRecvd)
            OnPacketRecvd(this);
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] {
        timedOut("No whole answer within " + std::to_string(DeadlineMs) + " ms");
    });
    if (DeadlineMs > 0)
        deadline.start(DeadlineMs);
    traffic();
    {
        // Abort reaches this request while it runs, and nothing after it.
        m_abortRunning = [&] { stop(hfCancelled, "Stopped"); };
        struct Forget {
            std::function<void()> &abort;
            ~Forget() { abort = nullptr; }
        } forget{m_abortRunning};
        if (!reply->isFinished())
            loop.exec();
    }
    deadline.stop();
    idle.stop();
    if (stopped)
        hangUpSince(connectionsBefore);

    // What is left after the last readyRead.
    checkHead();
    if (!stopped && take(reply->readAll()) && OnPacketRecvd)
        OnPacketRecvd(this);
    if (toFile && ::close(fd) != 0 && !stopped) {
        const int error = errno;
        stop(hfWrite, "Cannot write " + fileName + ": " + std::strerror(error), error);
    }

    // After a redirection the status stays the redirection's own until the
    // new address answers: one that gave no answer (it refused the
    // connection, say) leaves no status of its own, and the server of the
    // new address was not reached. Too many redirections are the answers'
    // own fault.
    int code = status();
    if (redirected && code >= 300 && code <= 399 && reply->error() != QNetworkReply::NoError &&
        reply->error() != QNetworkReply::TooManyRedirectsError)
        code = 0;
    StatusCode = code;
    std::string header;
    for (const auto &pair : reply->rawHeaderPairs()) {
        if (!header.empty())
            header += "\r\n";
        header += pair.first.toStdString() + ": " + pair.second.toStdString();
    }
    Header = AnsiString(header);

    THTTPFailure kind = hfConnect;
    std::string error;
    int systemError = 0;
    if (stopped) {
        kind = stopKind;
        error = stopWhy;
        systemError = stopErrno;
    } else if (reply->error() != QNetworkReply::NoError) {
        kind = failureOf(reply->error(), code, sent, tls);
        error = kind == hfStatus ? "HTTP status " + std::to_string(code) : reply->errorString().toStdString();
    } else if (code < 200 || code > 299) {
        kind = hfStatus;
        error = "HTTP status " + std::to_string(code);
    } else if (!head) {
        bool known = false;
        const qlonglong length = announced(known);
        if (known && got != length) {
            kind = hfCut;
            error = "Received " + std::to_string(got) + " of " + std::to_string(length) + " bytes";
        }
    }

    if (!error.empty()) {
        if (toFile)
            ::unlink(fileName.c_str());
        fail(kind, code, error + " (" + URL.str() + ")", systemError);
    }
    if (!head && !toFile)
        Body = AnsiString(memory);
}
