// The hand-over channel: a Unix-domain stream socket. The sending end is
// plain POSIX (a second start needs no event loop and no display); the
// listening end accepts and reads its peers on the running instance's GUI
// thread, watching the sockets through QSocketNotifier. It accepts by itself
// rather than through QLocalServer, which closes its socket for good when
// one accept fails (for instance when the process has no descriptor left).
//
// One message on the wire, little-endian: "CMI1", the message number
// (32 bits), wParam (64 bits), the text length in UTF-16 units (32 bits,
// at most MaxTextLength) and the units. The answer: "CMI1" and the result
// (64 bits). An instance that keeps the message to act on it later (it is
// still starting, or its handler kept it) first sends "CMIH" and a note
// (64 bits) that says why, and answers once it has acted on it.
#include "instancechannel.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <random>
#include <thread>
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
const char kHeldMagic[4] = {'C', 'M', 'I', 'H'};
constexpr size_t kHeaderSize = 4 + 4 + 8 + 4;
constexpr size_t kAnswerSize = 4 + 8;
// Peers served at once; further connections wait in the system's queue
// until one of them ends, so a flood of idle connections cannot use up the
// process's descriptors.
constexpr int kMaxPeers = 8;
// A peer that has not sent its whole message after this is dropped.
constexpr int kIdleTimeoutMs = 4000;
// ... and already after this while other connections wait for its place. A
// sender writes its message right after connecting; one that was only slow
// to do so is told by the closed connection and tries again.
constexpr int kIdleWhileOthersWaitMs = 200;
// How often the idle peers are looked at.
constexpr int kSweepMs = 50;
// Connections the system queues until they are accepted (the system caps it
// at its own limit); a sender that finds the queue full tries again.
constexpr int kListenBacklog = 512;
// When not even a refused connection can be accepted, accepting is tried
// again after this.
constexpr int kAcceptRetryMs = 100;
// A sender whose connection was turned away waits this long at first before
// it tries again, twice as long each further time, up to the most.
constexpr int kRetryFirstMs = 5;
constexpr int kRetryMostMs = 100;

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

// A deadline that never comes: the wait lasts as long as the connection.
constexpr std::chrono::steady_clock::time_point kNoDeadline = std::chrono::steady_clock::time_point::max();

int remainingMs(std::chrono::steady_clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(std::min<int64_t>(left.count(), INT_MAX)) : 0;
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

enum class IoResult { Done, Closed, TimedOut };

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

// Moves size bytes with step (a send or a recv on fd from the offset it is
// given), waiting for fd to be ready for events while it would block.
// Closed: the other end closed the connection (or it failed) first.
template <typename TStep>
IoResult transferAll(int fd, size_t size, short events, std::chrono::steady_clock::time_point deadline, TStep step)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = step(done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n == 0)
            return IoResult::Closed;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return IoResult::Closed;
        if (!waitReady(fd, events, deadline))
            return IoResult::TimedOut;
    }
    return IoResult::Done;
}

IoResult writeAll(int fd, const unsigned char *data, size_t size, std::chrono::steady_clock::time_point deadline)
{
    return transferAll(fd, size, POLLOUT, deadline,
                       [&](size_t done) { return send(fd, data + done, size - done, MSG_NOSIGNAL); });
}

IoResult readAll(int fd, unsigned char *data, size_t size, std::chrono::steady_clock::time_point deadline)
{
    return transferAll(fd, size, POLLIN, deadline, [&](size_t done) { return recv(fd, data + done, size - done, 0); });
}

// One attempt of a send: Done with the answer in Answer, Closed when the
// connection was turned away or closed without an answer, TimedOut at the
// deadline. An instance that says it keeps the message (Held is then set,
// and WhileHeld called with its note the first time) is waited for without
// a deadline, for as long as it keeps the connection.
IoResult sendOnce(int fd, const std::vector<unsigned char> &Message, unsigned char (&Answer)[kAnswerSize],
                  std::chrono::steady_clock::time_point deadline, bool &Held,
                  const std::function<void(LRESULT)> &WhileHeld)
{
    IoResult r = writeAll(fd, Message.data(), Message.size(), deadline);
    if (r != IoResult::Done)
        return r;
    r = readAll(fd, Answer, kAnswerSize, deadline);
    bool told = false;
    while (r == IoResult::Done && std::memcmp(Answer, kHeldMagic, 4) == 0) {
        Held = true;
        if (!told && WhileHeld)
            WhileHeld(static_cast<LRESULT>(getLE(Answer + 4, 8)));
        told = true;
        r = readAll(fd, Answer, kAnswerSize, kNoDeadline);
    }
    if (r == IoResult::Done && std::memcmp(Answer, kMagic, 4) != 0)
        return IoResult::Closed;
    return r;
}

// Sends the answer to a peer whose message was taken (Magic kMagic), or the
// notice that it is kept (kHeldMagic). These are the only things written to
// the connection and far smaller than its buffer, so they never have to
// wait; a peer that has gone gets nothing.
void answerPeer(int fd, LRESULT Result, const char (&Magic)[4] = kMagic)
{
    std::vector<unsigned char> answer(Magic, Magic + 4);
    putLE(answer, uint64_t(Result), 8);
    ssize_t n;
    do
        n = send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
}

// True while the sender at fd still waits: it has not closed its end. A
// sender that gave up closed it; one that sent more than one message is no
// sender of this channel.
bool senderWaits(int fd)
{
    char c;
    ssize_t n;
    do
        n = recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

// The hand-overs whose handlers run now, innermost last (a handler may run
// a nested event loop in which another hand-over arrives): the text that
// came, the server and its connection, and whether the handler kept it.
struct Delivery {
    WideString text;
    TInstanceServer::Impl *server;
    uint64_t peer;
    bool kept;
};
std::vector<Delivery> s_deliveries;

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

TSendResult SendToRunningInstance(UINT Msg, WPARAM wParam, const WideString &Text, unsigned TimeoutMs, LRESULT *Result,
                                  const std::function<void(LRESULT)> &WhileHeld)
{
    if (Text.Length() > MaxTextLength)
        return TSendResult::TooLong;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    const std::string path = ChannelPath();

    std::vector<unsigned char> message(kMagic, kMagic + 4);
    putLE(message, Msg, 4);
    putLE(message, uint64_t(wParam), 8);
    putLE(message, uint32_t(Text.Length()), 4);
    for (char16_t c : Text.str())
        putLE(message, c, 2);

    // Senders turned away together come back spread out, not together again.
    std::minstd_rand jitter(unsigned(getpid()) ^
                            unsigned(std::chrono::steady_clock::now().time_since_epoch().count()));
    int pauseMs = kRetryFirstMs;
    for (;;) {
        int fd;
        const ConnectResult r = connectChannel(path, fd);
        if (r == ConnectResult::Nobody)
            return TSendResult::NoInstance;
        if (r == ConnectResult::Connected) {
            unsigned char answer[kAnswerSize];
            bool held = false;
            const IoResult io = sendOnce(fd, message, answer, deadline, held, WhileHeld);
            close(fd);
            // Kept, then let go without an answer (the instance has gone, or
            // its window does not take it): the tries again get their time
            // afresh.
            if (held)
                deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
            if (io == IoResult::Done) {
                if (Result)
                    *Result = static_cast<LRESULT>(getLE(answer + 4, 8));
                return TSendResult::Answered;
            }
            if (io == IoResult::TimedOut)
                return TSendResult::NoAnswer;
        }
        // Turned away (the instance's queue is full, or it closed the
        // connection without taking the message): again, within the time.
        const int left = remainingMs(deadline);
        if (left == 0)
            return TSendResult::NoAnswer;
        const int pause = std::min(left, pauseMs + int(jitter() % unsigned(pauseMs)));
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        pauseMs = std::min(pauseMs * 2, kRetryMostMs);
    }
}

bool ReadHandOverText(WideString &Text)
{
    if (s_deliveries.empty())
        return false;
    Text = s_deliveries.back().text;
    return true;
}

TKeptHandOver::~TKeptHandOver()
{
    GiveBack();
}

TKeptHandOver::TKeptHandOver(TKeptHandOver &&Other) noexcept : m_fd(Other.m_fd)
{
    Other.m_fd = -1;
}

TKeptHandOver &TKeptHandOver::operator=(TKeptHandOver &&Other) noexcept
{
    if (this != &Other) {
        GiveBack();
        m_fd = Other.m_fd;
        Other.m_fd = -1;
    }
    return *this;
}

bool TKeptHandOver::SenderWaits() const
{
    return m_fd >= 0 && senderWaits(m_fd);
}

void TKeptHandOver::Answer(LRESULT Result)
{
    if (m_fd < 0)
        return;
    answerPeer(m_fd, Result);
    close(m_fd);
    m_fd = -1;
}

void TKeptHandOver::GiveBack()
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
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
    bool held = false;
    struct Call {
        UINT msg;
        WPARAM wParam;
        WideString text;
    };
    // Calls for the handler, in the order they came; Peer is the connection
    // that waits for the answer. None is handed on while held.
    struct Ready {
        uint64_t peer;
        Call call;
    };
    std::deque<Ready> ready;
    // A connection being served: its message so far, then, once whole,
    // waiting for its turn with the handler.
    struct Peer {
        int fd = -1;
        std::unique_ptr<QSocketNotifier> notifier;
        std::vector<unsigned char> bytes;
        std::chrono::steady_clock::time_point since;
        bool whole = false;
        // The sender has been told that its message is kept.
        bool told = false;
        ~Peer()
        {
            notifier.reset();
            if (fd >= 0)
                close(fd);
        }
    };
    std::map<uint64_t, std::unique_ptr<Peer>> peers;
    uint64_t nextPeer = 1;
    // The listening socket and the path it is bound to; -1 and empty while
    // not listening.
    int listenFd = -1;
    std::string path;
    // Kept open for one purpose: when the process has no descriptor left,
    // it is closed for a moment, so that a waiting connection can be
    // accepted and closed instead of waiting in the queue.
    int spareFd = -1;
    // Context of the timers and of the delivered calls.
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    std::unique_ptr<QSocketNotifier> notifier;
    // Accepting stops while all places are taken by connections whose
    // message is not whole yet, and for a moment after a failure of the
    // system. Connections whose message is whole (kept while held) take no
    // place: each is a sender waiting for the instance.
    bool full() const
    {
        return std::count_if(peers.begin(), peers.end(), [](const auto &p) { return !p.second->whole; }) >= kMaxPeers;
    }
    bool retrying = false;
    QTimer *sweep = nullptr;

    ~Impl();
    // The listening socket is watched while accepting may go on; while it
    // is, a connection waiting in the system's queue is taken from there.
    void updateAccepting();
    void accept();
    // Accepts one waiting connection and closes it at once.
    bool refuseOneWithSpare();
    void take(int fd);
    void readable(uint64_t id);
    void whole(uint64_t id);
    void drop(uint64_t id);
    void dropIdle();
    // Hands the ready calls to the handler, one after the other, unless held.
    void pump();
    void deliver(uint64_t id, const Call &call);
};

TInstanceServer::Impl::~Impl()
{
    notifier.reset();
    // Peers still waiting see their connection closed without an answer.
    peers.clear();
    if (listenFd >= 0) {
        close(listenFd);
        // Still the holder of the first place: nobody else bound this path.
        unlink(path.c_str());
    }
    if (spareFd >= 0)
        close(spareFd);
}

void TInstanceServer::Impl::updateAccepting()
{
    if (notifier)
        notifier->setEnabled(!full() && !retrying);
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
    while (listenFd >= 0 && !retrying && !full()) {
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
        retrying = true;
        updateAccepting();
        QTimer::singleShot(kAcceptRetryMs, owner.get(), [this] {
            retrying = false;
            updateAccepting();
        });
        return;
    }
}

void TInstanceServer::Impl::take(int fd)
{
    if (!samePeerUser(fd)) {
        ++refused;
        close(fd);
        return;
    }
    const uint64_t id = nextPeer++;
    auto peer = std::make_unique<Peer>();
    peer->fd = fd;
    peer->since = std::chrono::steady_clock::now();
    peer->notifier = std::make_unique<QSocketNotifier>(qintptr(fd), QSocketNotifier::Read);
    QObject::connect(peer->notifier.get(), &QSocketNotifier::activated, owner.get(), [this, id] { readable(id); });
    peers.emplace(id, std::move(peer));
    updateAccepting();
    if (!sweep->isActive())
        sweep->start();
    // A sender writes at once: its message is usually there already.
    readable(id);
}

void TInstanceServer::Impl::readable(uint64_t id)
{
    auto it = peers.find(id);
    if (it == peers.end())
        return;
    Peer &peer = *it->second;
    if (peer.whole) {
        // Nothing more may come: the sender gave up, or breaks the rules.
        if (!senderWaits(peer.fd))
            drop(id);
        return;
    }
    for (;;) {
        // Never more than the message: what follows it is not read.
        size_t need = kHeaderSize;
        if (peer.bytes.size() >= kHeaderSize)
            need += 2 * size_t(getLE(peer.bytes.data() + 16, 4));
        if (peer.bytes.size() == need) {
            whole(id);
            return;
        }
        unsigned char buffer[kHeaderSize + 2 * MaxTextLength];
        const ssize_t n = recv(peer.fd, buffer, need - peer.bytes.size(), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n <= 0) {
            // Closed before its message was whole.
            drop(id);
            return;
        }
        const bool hadHeader = peer.bytes.size() >= kHeaderSize;
        peer.bytes.insert(peer.bytes.end(), buffer, buffer + n);
        if (!hadHeader && peer.bytes.size() >= kHeaderSize &&
            (std::memcmp(peer.bytes.data(), kMagic, 4) != 0 ||
             getLE(peer.bytes.data() + 16, 4) > uint64_t(MaxTextLength))) {
            ++refused;
            drop(id);
            return;
        }
    }
}

void TInstanceServer::Impl::whole(uint64_t id)
{
    Peer &peer = *peers.at(id);
    peer.whole = true;
    const unsigned char *p = peer.bytes.data();
    const uint64_t length = getLE(p + 16, 4);
    std::u16string text;
    text.reserve(size_t(length));
    for (uint64_t i = 0; i < length; ++i)
        text.push_back(static_cast<char16_t>(getLE(p + kHeaderSize + 2 * i, 2)));
    Call call {static_cast<UINT>(getLE(p + 4, 4)), static_cast<WPARAM>(getLE(p + 8, 8)), WideString(std::move(text))};
    peer.bytes.clear();
    // Its place goes to the next connection waiting.
    updateAccepting();
    if (held) {
        // The instance keeps it until its window is there, and answers only
        // then: should the window never come, the sender, still waiting,
        // sees the connection close and tries again (it may then start in
        // this instance's place).
        answerPeer(peer.fd, KeptWhileStarting, kHeldMagic);
        peer.told = true;
        ready.push_back({id, std::move(call)});
        return;
    }
    // Handed on at once, so that a crowd of senders is answered in one go
    // while the instance is free, and not one at a time between the
    // instance's other work.
    ready.push_back({id, std::move(call)});
    pump();
}

void TInstanceServer::Impl::drop(uint64_t id)
{
    peers.erase(id);
    // A connection waiting in the queue now gets the free place.
    updateAccepting();
}

void TInstanceServer::Impl::dropIdle()
{
    const auto now = std::chrono::steady_clock::now();
    // Others wait for a place when the listening socket has a connection
    // that is not accepted.
    pollfd p {listenFd, POLLIN, 0};
    const bool othersWait = full() && listenFd >= 0 && poll(&p, 1, 0) > 0;
    std::vector<uint64_t> idle;
    bool anyReading = false;
    for (const auto &[id, peer] : peers) {
        if (peer->whole)
            continue;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - peer->since).count();
        if (ms >= kIdleTimeoutMs || (othersWait && ms >= kIdleWhileOthersWaitMs))
            idle.push_back(id);
        else
            anyReading = true;
    }
    for (uint64_t id : idle)
        drop(id);
    if (!anyReading)
        sweep->stop();
}

void TInstanceServer::Impl::pump()
{
    // A handler may run a modal loop in which more calls come: they are
    // handed on from there, each once, still in order.
    while (!ready.empty() && !held) {
        Ready next = std::move(ready.front());
        ready.pop_front();
        deliver(next.peer, next.call);
    }
}

void TInstanceServer::Impl::deliver(uint64_t id, const Call &call)
{
    {
        auto it = peers.find(id);
        if (it == peers.end())
            return;
        // A sender that has given up waiting was told its message was not
        // taken: it is not acted on behind its back.
        if (!senderWaits(it->second->fd)) {
            drop(id);
            return;
        }
    }
    bool taken = false;
    bool kept = false;
    {
        s_deliveries.push_back({call.text, this, id, false});
        struct Pop {
            bool &kept;
            ~Pop()
            {
                kept = s_deliveries.back().kept;
                s_deliveries.pop_back();
            }
        } pop{kept};
        taken = handler && handler(call.msg, call.wParam);
    }
    // Looked up again: the handler's own loop may have seen the peer go.
    auto it = peers.find(id);
    if (it == peers.end())
        return;
    // A kept message is answered by whoever kept its connection.
    if (taken && !kept)
        answerPeer(it->second->fd, 0);
    drop(id);
}

TKeptHandOver KeepHandOver(LRESULT Note)
{
    if (s_deliveries.empty() || s_deliveries.back().kept)
        return TKeptHandOver();
    Delivery &delivery = s_deliveries.back();
    auto it = delivery.server->peers.find(delivery.peer);
    if (it == delivery.server->peers.end())
        return TKeptHandOver();
    TInstanceServer::Impl::Peer &peer = *it->second;
    if (!peer.told)
        answerPeer(peer.fd, Note, kHeldMagic);
    peer.told = true;
    // The connection is the kept object's from now on: the server neither
    // watches nor closes it.
    peer.notifier.reset();
    const int fd = peer.fd;
    peer.fd = -1;
    delivery.kept = true;
    return TKeptHandOver(fd);
}

TInstanceServer::TInstanceServer(THandler Handler, TInstanceLock Lock) : d(std::make_unique<Impl>())
{
    d->handler = std::move(Handler);
    d->lock = std::move(Lock);
    d->sweep = new QTimer(d->owner.get());
    d->sweep->setInterval(kSweepMs);
    QObject::connect(d->sweep, &QTimer::timeout, d->owner.get(), [this] { d->dropIdle(); });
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
    // What came meanwhile is handed on from the event loop, not from the
    // caller's midst.
    if (!Held)
        QTimer::singleShot(0, d->owner.get(), [this] { d->pump(); });
}

TInstanceLock TInstanceServer::Close()
{
    d->notifier.reset();
    d->sweep->stop();
    d->ready.clear();
    // Peers still waiting see their connection close without an answer.
    d->peers.clear();
    if (d->listenFd >= 0) {
        close(d->listenFd);
        // Still the holder of the first place: nobody else bound this path.
        unlink(d->path.c_str());
        d->listenFd = -1;
        d->path.clear();
    }
    if (d->spareFd >= 0)
        close(d->spareFd);
    d->spareFd = -1;
    return std::move(d->lock);
}

int TInstanceServer::RefusedCount() const
{
    return d->refused;
}

int TInstanceServer::KeptCount() const
{
    if (!d->held)
        return 0;
    return int(std::count_if(d->ready.begin(), d->ready.end(),
                             [this](const Impl::Ready &r) { return d->peers.count(r.peer) != 0; }));
}

} // namespace instancechannel
