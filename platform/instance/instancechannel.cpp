// The hand-over channel: a Unix-domain stream socket. The sending end is
// plain POSIX (a second start needs no event loop and no display); the
// listening end accepts on the running instance's GUI thread and reads each
// peer through a QLocalSocket. It accepts by itself rather than through
// QLocalServer, which closes its socket for good when one accept fails (for
// instance when the process has no descriptor left).
//
// One message on the wire, little-endian: "CMI1", the message number
// (32 bits), wParam (64 bits), the text length in UTF-16 units (32 bits,
// at most MaxTextLength) and the units. The answer: "CMI1" and the result
// (64 bits).
#include "instancechannel.h"

#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>
#include <QVariant>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace instancechannel {

namespace {

const char kMagic[4] = {'C', 'M', 'I', '1'};
constexpr size_t kHeaderSize = 4 + 4 + 8 + 4;
constexpr size_t kAnswerSize = 4 + 8;
// A peer that connects and sends nothing complete is dropped after this.
constexpr int kServerReadTimeoutMs = 4000;
// Peers served at once; a connection beyond them is closed at once, so a
// flood of idle connections cannot use up the process's descriptors.
constexpr int kMaxPeers = 8;
// Connections the system queues until they are accepted.
constexpr int kListenBacklog = 50;
// When not even a refused connection can be accepted, accepting is tried
// again after this.
constexpr int kAcceptRetryMs = 100;

void putLE(std::vector<unsigned char> &out, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

uint64_t getLE(const unsigned char *p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// The user id of the process at the other end of a connected Unix socket;
// false when it cannot be told.
bool peerUid(int fd, uid_t &uid)
{
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    uid = cred.uid;
    return true;
}

bool samePeerUser(int fd)
{
    uid_t uid;
    return peerUid(fd, uid) && uid == geteuid();
}

int remainingMs(std::chrono::steady_clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

enum class ConnectResult { Connected, Nobody, Busy };

// Connects to the channel without blocking on a full backlog and checks
// that the listener runs as this user.
ConnectResult connectChannel(const std::string &path, int &fdOut)
{
    fdOut = -1;
    sockaddr_un addr {};
    if (path.empty() || path.size() >= sizeof addr.sun_path)
        return ConnectResult::Nobody;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return ConnectResult::Nobody;
    if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        int err = errno;
        close(fd);
        // A listener whose backlog is full is there, but hangs.
        return err == EAGAIN ? ConnectResult::Busy : ConnectResult::Nobody;
    }
    if (!samePeerUser(fd)) {
        close(fd);
        return ConnectResult::Nobody;
    }
    fdOut = fd;
    return ConnectResult::Connected;
}

// Waits until fd is ready for events or the deadline passes. True when the
// caller may try again: the fd is ready, or a signal interrupted the wait
// (the deadline still holds); false at the deadline or on a failed wait.
bool waitReady(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    const int ms = remainingMs(deadline);
    if (ms == 0)
        return false;
    pollfd p {fd, events, 0};
    const int r = poll(&p, 1, ms);
    return r > 0 || (r < 0 && errno == EINTR);
}

bool writeAll(int fd, const unsigned char *data, size_t size, std::chrono::steady_clock::time_point deadline)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = send(fd, data + done, size - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitReady(fd, POLLOUT, deadline))
            continue;
        return false;
    }
    return true;
}

bool readAll(int fd, unsigned char *data, size_t size, std::chrono::steady_clock::time_point deadline)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = recv(fd, data + done, size - done, 0);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n == 0)
            return false;
        if (errno == EINTR)
            continue;
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && waitReady(fd, POLLIN, deadline))
            continue;
        return false;
    }
    return true;
}

// Texts of the hand-overs whose handlers run now, innermost last (a handler
// may run a nested event loop in which another hand-over arrives).
std::vector<WideString> s_handOverTexts;

} // namespace

std::string ChannelFolder(std::string *Error)
{
    auto fail = [&](const std::string &why) {
        if (Error)
            *Error = why;
        return std::string();
    };
    std::string folder;
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (runtime && runtime[0] == '/' && stat(runtime, &st) == 0 && S_ISDIR(st.st_mode))
        folder = std::string(runtime) + "/calyra-manager";
    else
        folder = "/tmp/calyra-manager-" + std::to_string(geteuid());

    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return fail("cannot create " + folder + ": " + std::strerror(errno));
    if (lstat(folder.c_str(), &st) != 0)
        return fail("cannot examine " + folder + ": " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode))
        return fail(folder + " is not a directory");
    if (st.st_uid != geteuid())
        return fail(folder + " belongs to another user");
    if ((st.st_mode & 077) != 0) {
        if (chmod(folder.c_str(), 0700) != 0 || lstat(folder.c_str(), &st) != 0 || (st.st_mode & 077) != 0)
            return fail(folder + " is open to other users");
    }
    return folder;
}

std::string ChannelPath()
{
    std::string folder = ChannelFolder();
    return folder.empty() ? std::string() : folder + "/instance";
}

bool FindRunningInstance()
{
    int fd;
    ConnectResult r = connectChannel(ChannelPath(), fd);
    if (fd >= 0)
        close(fd);
    return r != ConnectResult::Nobody;
}

TSendResult SendToRunningInstance(UINT Msg, WPARAM wParam, const WideString &Text, unsigned TimeoutMs, LRESULT *Result)
{
    if (Text.Length() > MaxTextLength)
        return TSendResult::TooLong;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    int fd;
    ConnectResult r = connectChannel(ChannelPath(), fd);
    if (r == ConnectResult::Nobody)
        return TSendResult::NoInstance;
    if (r == ConnectResult::Busy)
        return TSendResult::NoAnswer;

    std::vector<unsigned char> message(kMagic, kMagic + 4);
    putLE(message, Msg, 4);
    putLE(message, uint64_t(wParam), 8);
    putLE(message, uint32_t(Text.Length()), 4);
    for (char16_t c : Text.str())
        putLE(message, c, 2);

    unsigned char answer[kAnswerSize];
    bool ok = writeAll(fd, message.data(), message.size(), deadline) && readAll(fd, answer, kAnswerSize, deadline) &&
              std::memcmp(answer, kMagic, 4) == 0;
    close(fd);
    if (!ok)
        return TSendResult::NoAnswer;
    if (Result)
        *Result = static_cast<LRESULT>(getLE(answer + 4, 8));
    return TSendResult::Answered;
}

bool ReadHandOverText(WideString &Text)
{
    if (s_handOverTexts.empty())
        return false;
    Text = s_handOverTexts.back();
    return true;
}

TInstanceLock::~TInstanceLock()
{
    Release();
}

TInstanceLock::TInstanceLock(TInstanceLock &&Other) noexcept : m_fd(Other.m_fd)
{
    Other.m_fd = -1;
}

TInstanceLock &TInstanceLock::operator=(TInstanceLock &&Other) noexcept
{
    if (this != &Other) {
        Release();
        m_fd = Other.m_fd;
        Other.m_fd = -1;
    }
    return *this;
}

void TInstanceLock::Release()
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
}

TClaimResult TInstanceLock::Claim(std::string *Error)
{
    auto fail = [&](const std::string &why) {
        if (Error)
            *Error = why;
        return TClaimResult::Failed;
    };
    if (m_fd >= 0)
        return TClaimResult::First;
    std::string folderError;
    const std::string folder = ChannelFolder(&folderError);
    if (folder.empty())
        return fail(folderError);
    const std::string path = folder + "/instance.lock";
    // Close-on-exec: a program this one starts must not keep the place.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return fail("cannot open " + path + ": " + std::strerror(errno));
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return fail(path + " is not a regular file");
    }
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EINTR)
            continue;
        close(fd);
        if (err == EWOULDBLOCK)
            return TClaimResult::Taken;
        return fail("cannot lock " + path + ": " + std::strerror(err));
    }
    m_fd = fd;
    return TClaimResult::First;
}

struct TInstanceServer::Impl {
    THandler handler;
    TInstanceLock lock;
    int refused = 0;
    int peers = 0;
    bool held = false;
    struct Call {
        UINT msg;
        WPARAM wParam;
        WideString text;
    };
    std::vector<Call> waiting;
    // The listening socket and the path it is bound to; -1 and empty while
    // not listening.
    int listenFd = -1;
    std::string path;
    // Kept open for one purpose: when the process has no descriptor left,
    // it is closed for a moment, so that a waiting connection can be
    // accepted and closed instead of waiting in the queue.
    int spareFd = -1;
    // Parent of the peers' sockets and context of the delivered calls.
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    std::unique_ptr<QSocketNotifier> notifier;

    ~Impl();
    void accept();
    // Accepts one waiting connection and closes it at once.
    bool refuseOneWithSpare();
    void take(int fd);
    void receive(QLocalSocket *socket);
    void deliver(Call call);
};

TInstanceServer::Impl::~Impl()
{
    notifier.reset();
    if (listenFd >= 0) {
        close(listenFd);
        // Still the holder of the first place: nobody else bound this path.
        unlink(path.c_str());
    }
    if (spareFd >= 0)
        close(spareFd);
}

bool TInstanceServer::Impl::refuseOneWithSpare()
{
    if (spareFd < 0)
        return false;
    close(spareFd);
    const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0)
        close(fd);
    spareFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    return fd >= 0;
}

void TInstanceServer::Impl::accept()
{
    // Whatever fails here, the socket keeps listening.
    while (listenFd >= 0) {
        const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            take(fd);
            continue;
        }
        const int err = errno;
        if (err == EAGAIN || err == EWOULDBLOCK)
            return;
        if (err == EINTR || err == ECONNABORTED)
            continue;
        if ((err == EMFILE || err == ENFILE) && refuseOneWithSpare())
            continue;
        // Nothing to accept the waiting connection with (or a failure of
        // the system): try again a little later instead of spinning.
        notifier->setEnabled(false);
        QTimer::singleShot(kAcceptRetryMs, owner.get(), [this] {
            if (!notifier)
                return;
            notifier->setEnabled(true);
            accept();
        });
        return;
    }
}

void TInstanceServer::Impl::take(int fd)
{
    if (peers >= kMaxPeers) {
        close(fd);
        return;
    }
    if (!samePeerUser(fd)) {
        ++refused;
        close(fd);
        return;
    }
    auto *socket = new QLocalSocket(owner.get());
    if (!socket->setSocketDescriptor(fd)) {
        close(fd);
        delete socket;
        return;
    }
    ++peers;
    QObject::connect(socket, &QObject::destroyed, owner.get(), [this] { --peers; });
    // Drop a peer that does not finish its message in time.
    auto *timer = new QTimer(socket);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    timer->start(kServerReadTimeoutMs);
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { receive(socket); });
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (socket->bytesAvailable() > 0)
        receive(socket);
}

void TInstanceServer::Impl::receive(QLocalSocket *socket)
{
    if (socket->property("calyraDone").toBool())
        return;
    if (socket->bytesAvailable() < qint64(kHeaderSize))
        return;
    QByteArray head = socket->peek(kHeaderSize);
    auto *h = reinterpret_cast<const unsigned char *>(head.constData());
    uint64_t length = getLE(h + 16, 4);
    if (std::memcmp(h, kMagic, 4) != 0 || length > uint64_t(MaxTextLength)) {
        ++refused;
        socket->setProperty("calyraDone", true);
        socket->abort();
        socket->deleteLater();
        return;
    }
    qint64 total = qint64(kHeaderSize + 2 * length);
    if (socket->bytesAvailable() < total)
        return;
    QByteArray bytes = socket->read(total);
    socket->setProperty("calyraDone", true);
    auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    UINT msg = static_cast<UINT>(getLE(p + 4, 4));
    WPARAM wParam = static_cast<WPARAM>(getLE(p + 8, 8));
    std::u16string text;
    text.reserve(size_t(length));
    for (uint64_t i = 0; i < length; ++i)
        text.push_back(static_cast<char16_t>(getLE(p + kHeaderSize + 2 * i, 2)));

    // Answer first: the sender may end at once, and the handler may ask the
    // user something before it returns.
    std::vector<unsigned char> answer(kMagic, kMagic + 4);
    putLE(answer, 0, 8);
    socket->write(reinterpret_cast<const char *>(answer.data()), qint64(answer.size()));
    socket->flush();
    socket->disconnectFromServer();

    if (held)
        waiting.push_back({msg, wParam, WideString(std::move(text))});
    else
        deliver({msg, wParam, WideString(std::move(text))});
}

void TInstanceServer::Impl::deliver(Call call)
{
    // The handler runs from the event loop, not inside the socket's signal:
    // it may open a modal loop, during which the socket goes away.
    QTimer::singleShot(0, owner.get(), [this, call = std::move(call)] {
        s_handOverTexts.push_back(call.text);
        struct Pop {
            ~Pop() { s_handOverTexts.pop_back(); }
        } pop;
        if (handler)
            handler(call.msg, call.wParam);
    });
}

TInstanceServer::TInstanceServer(THandler Handler, TInstanceLock Lock) : d(std::make_unique<Impl>())
{
    d->handler = std::move(Handler);
    d->lock = std::move(Lock);
}

TInstanceServer::~TInstanceServer() = default;

bool TInstanceServer::Listen(std::string *Error)
{
    auto fail = [&](const std::string &why) {
        if (Error)
            *Error = why;
        return false;
    };
    if (IsListening())
        return true;
    std::string folderError;
    std::string folder = ChannelFolder(&folderError);
    if (folder.empty())
        return fail(folderError);
    std::string path = folder + "/instance";
    if (path.size() >= sizeof(sockaddr_un::sun_path))
        return fail("the channel path " + path + " is too long");
    // Only the holder of the first place binds the socket.
    std::string lockError;
    switch (d->lock.Claim(&lockError)) {
    case TClaimResult::First:
        break;
    case TClaimResult::Taken:
        return fail("another instance is the first one of this user");
    case TClaimResult::Failed:
        return fail(lockError);
    }

    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        int fd;
        ConnectResult r = connectChannel(path, fd);
        if (fd >= 0)
            close(fd);
        if (r != ConnectResult::Nobody)
            return fail("another instance already listens on " + path);
        // Left behind by an instance that has ended (our own folder, so
        // nobody else put it there).
        if (unlink(path.c_str()) != 0)
            return fail("cannot remove the stale channel " + path + ": " + std::strerror(errno));
    }

    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return fail("cannot make the channel " + path + ": " + std::strerror(errno));
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        const int err = errno;
        close(fd);
        return fail("cannot listen on " + path + ": " + std::strerror(err));
    }
    // For this user only (the folder is private as well).
    if (chmod(path.c_str(), 0600) != 0 || listen(fd, kListenBacklog) != 0) {
        const int err = errno;
        close(fd);
        unlink(path.c_str());
        return fail("cannot listen on " + path + ": " + std::strerror(err));
    }
    d->listenFd = fd;
    d->path = path;
    d->spareFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    d->notifier = std::make_unique<QSocketNotifier>(qintptr(fd), QSocketNotifier::Read);
    QObject::connect(d->notifier.get(), &QSocketNotifier::activated, d->owner.get(), [this] { d->accept(); });
    return true;
}

bool TInstanceServer::IsListening() const
{
    return d->listenFd >= 0;
}

void TInstanceServer::SetHeld(bool Held)
{
    d->held = Held;
    if (Held)
        return;
    std::vector<Impl::Call> calls;
    calls.swap(d->waiting);
    for (Impl::Call &call : calls)
        d->deliver(std::move(call));
}

int TInstanceServer::RefusedCount() const
{
    return d->refused;
}

} // namespace instancechannel
