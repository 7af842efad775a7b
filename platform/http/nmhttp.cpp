// Qt Network behind the HTTP component. One access manager per request,
// driven by a local event loop until the reply has finished.
#include "nmhttp.h"

#include "platform/files/writeall.h"

#include <QByteArray>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

[[noreturn]] void fail(const std::string &what) { throw Exception(WideString::FromUtf8(what)); }

} // namespace

TNMHTTP::TNMHTTP(TComponent *AOwner) : TComponent(AOwner) {}

TNMHTTP::~TNMHTTP() = default;

void TNMHTTP::Get(const AnsiString &URL) { Request(URL, false); }

void TNMHTTP::Head(const AnsiString &URL) { Request(URL, true); }

void TNMHTTP::Request(const AnsiString &URL, bool head)
{
    const QUrl url = QUrl(QString::fromStdString(URL.str()), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https"))
        fail("Not an HTTP address: " + URL.str());

    const bool toFile = InputFileMode && !head;
    const std::string fileName = Body.str();
    int fd = -1;
    if (toFile) {
        fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            fail("Cannot create " + fileName + ": " + std::strerror(errno));
    }
    BytesRecvd = 0;
    BytesTotal = -1;
    Header = AnsiString();
    if (!head && !toFile)
        Body = AnsiString();

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(TimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The body as the server stores it, so that its length is the one a
    // HEAD request announces.
    request.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply *reply = head ? manager.head(request) : manager.get(request);

    std::string memory;
    int64_t got = 0;
    bool writeFailed = false;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::readyRead, [&] {
        const QByteArray chunk = reply->readAll();
        got += chunk.size();
        if (toFile) {
            if (!writeFailed && !WriteAll(fd, chunk.constData(), size_t(chunk.size()))) {
                writeFailed = true;
                reply->abort();
                return;
            }
        } else {
            memory.append(chunk.constData(), size_t(chunk.size()));
        }
        // Per packet: Qt's own progress signal is thinned out to a few a second.
        bool known = false;
        const qlonglong total = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        BytesRecvd = got;
        BytesTotal = known ? total : -1;
        if (OnPacketRecvd)
            OnPacketRecvd(this);
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();

    // What is left after the last readyRead.
    const QByteArray rest = reply->readAll();
    got += rest.size();
    if (toFile) {
        if (!writeFailed && !WriteAll(fd, rest.constData(), size_t(rest.size())))
            writeFailed = true;
        if (::close(fd) != 0)
            writeFailed = true;
    } else {
        memory.append(rest.constData(), size_t(rest.size()));
    }
    if (!rest.isEmpty() && !writeFailed) {
        BytesRecvd = got;
        if (OnPacketRecvd)
            OnPacketRecvd(this);
    }

    std::string error;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (writeFailed)
        error = "Cannot write " + fileName;
    else if (reply->error() != QNetworkReply::NoError)
        error = reply->errorString().toStdString();
    else if (status < 200 || status > 299)
        error = "HTTP status " + std::to_string(status);

    std::string header;
    for (const auto &pair : reply->rawHeaderPairs()) {
        if (!header.empty())
            header += "\r\n";
        header += pair.first.toStdString() + ": " + pair.second.toStdString();
    }
    Header = AnsiString(header);

    if (error.empty() && !head) {
        bool known = false;
        const qlonglong announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && got != announced)
            error = "Received " + std::to_string(got) + " of " + std::to_string(announced) + " bytes";
    }

    if (!error.empty()) {
        if (toFile)
            ::unlink(fileName.c_str());
        fail(error + " (" + URL.str() + ")");
    }
    if (!head && !toFile)
        Body = AnsiString(memory);
}
