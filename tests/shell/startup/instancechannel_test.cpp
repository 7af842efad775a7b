// The hand-over channel between two starts of the program: delivery of the
// message and its text, the limits, the folder's safety and the refusal of
// peers that are not the same user.
#include "platform/instance/instancechannel.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"
#include "tests/support/whileserving.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <poll.h>
#include <set>
#include <thread>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace instancechannel;

namespace {

// Each test gets a runtime folder of its own, so a program the user runs
// meanwhile is never reached.
class InstanceChannel : public ::testing::Test {
protected:
    TempDir m_runtime;
    ScopedEnv m_env {"XDG_RUNTIME_DIR", m_runtime.path()};
};

// A socket at the channel's path: bound to it (a listener of the test's
// own) or connected to it (a peer). Its reads give up after 5 s, so a
// server that never closes a refused connection fails the test instead of
// hanging it. -1 when the bind or the connection fails.
int ChannelSocket(const std::string &Path, bool Bind)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    const timeval limit {5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, Path.c_str());
    const auto *a = reinterpret_cast<const sockaddr *>(&addr);
    if ((Bind ? bind(fd, a, sizeof addr) : connect(fd, a, sizeof addr)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

struct Received {
    UINT msg;
    WPARAM wParam;
    bool hadText;
    WideString text;
};

// A handler that takes every message and keeps its text in Got.
TInstanceServer::THandler KeepTexts(std::vector<WideString> &Got)
{
    return [&Got](UINT, WPARAM) {
        WideString t;
        ReadHandOverText(t);
        Got.push_back(t);
        return true;
    };
}

// Count connections to the channel at Path that send nothing (fewer where
// one cannot be made).
std::vector<int> IdleConnections(const std::string &Path, int Count)
{
    std::vector<int> idle;
    for (int i = 0; i < Count; ++i) {
        const int fd = ChannelSocket(Path, false);
        if (fd >= 0)
            idle.push_back(fd);
    }
    return idle;
}

// Count senders at once, the i-th handing "/p<i>" over, while this thread
// serves the running instance; their results, in the senders' order.
std::vector<TSendResult> SendAtOnce(int Count)
{
    return WhileServing([Count] {
        std::vector<std::future<TSendResult>> sends;
        for (int i = 0; i < Count; ++i)
            sends.push_back(std::async(std::launch::async, [i] {
                return SendToRunningInstance(1026, 1, WideString(u"/p") + WideString(std::to_string(i)), 4000);
            }));
        std::vector<TSendResult> r;
        for (auto &f : sends)
            r.push_back(f.get());
        return r;
    });
}

// Serves this thread's event loop until Done holds (true) or 20 s passed.
template <typename F>
bool ServeUntil(F Done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Serves this thread's event loop for Ms milliseconds.
void ServeFor(int Ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace

TEST_F(InstanceChannel, DeliversMessageAndTextToTheRunningInstance)
{
    std::vector<Received> got;
    TInstanceServer server([&](UINT msg, WPARAM w) {
        Received r {msg, w, false, {}};
        r.hadText = ReadHandOverText(r.text);
        got.push_back(r);
        return true;
    });
    ASSERT_TRUE(server.Listen());
    EXPECT_TRUE(FindRunningInstance());

    const WideString path(u"/home/anna/Projekte/Führung Ü.calyra");
    LRESULT result = -1;
    EXPECT_EQ(WhileServing([&] { return SendToRunningInstance(1026, 1, path, 4000, &result); }),
              TSendResult::Answered);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(WhileServing([&] { return SendToRunningInstance(1026, 0, WideString(), 4000); }),
              TSendResult::Answered);

    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].msg, 1026u);
    EXPECT_EQ(got[0].wParam, 1u);
    EXPECT_TRUE(got[0].hadText);
    EXPECT_EQ(got[0].text, path);
    EXPECT_EQ(got[1].wParam, 0u);
    EXPECT_TRUE(got[1].text.IsEmpty());
    // Outside a handler the sender's text is gone.
    WideString none;
    EXPECT_FALSE(ReadHandOverText(none));
    EXPECT_EQ(server.RefusedCount(), 0);
}

TEST_F(InstanceChannel, TextOfTheMaximumLengthPassesAndALongerOneIsNotSent)
{
    std::vector<WideString> texts;
    TInstanceServer server(KeepTexts(texts));
    ASSERT_TRUE(server.Listen());
    const WideString longest(u'x', MaxTextLength);
    EXPECT_EQ(WhileServing([&] { return SendToRunningInstance(1026, 1, longest, 4000); }), TSendResult::Answered);
    EXPECT_EQ(SendToRunningInstance(1026, 1, WideString(u'x', MaxTextLength + 1), 4000), TSendResult::TooLong);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], longest);
}

TEST_F(InstanceChannel, WithoutARunningInstanceNothingIsFound)
{
    EXPECT_FALSE(FindRunningInstance());
    EXPECT_EQ(SendToRunningInstance(1026, 0, WideString(), 500), TSendResult::NoInstance);
}

TEST_F(InstanceChannel, OnlyOneInstanceListensAndAStaleSocketIsReplaced)
{
    {
        TInstanceServer first([](UINT, WPARAM) { return true; });
        ASSERT_TRUE(first.Listen());
        TInstanceServer second([](UINT, WPARAM) { return true; });
        std::string why;
        EXPECT_FALSE(second.Listen(&why));
        EXPECT_NE(why.find("another instance"), std::string::npos) << why;
        EXPECT_TRUE(first.IsListening());
    }
    // A socket file whose listener has gone (a crashed instance).
    std::string path = ChannelPath();
    const int fd = ChannelSocket(path, true);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_FALSE(FindRunningInstance());
    TInstanceServer third([](UINT, WPARAM) { return true; });
    EXPECT_TRUE(third.Listen());
    EXPECT_TRUE(FindRunningInstance());
}

TEST_F(InstanceChannel, AHungInstanceGetsNoMoreThanTheTimeOut)
{
    // A listener that never answers: the kernel still accepts the connection.
    std::string path = ChannelPath();
    const int fd = ChannelSocket(path, true);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(listen(fd, 4), 0);
    EXPECT_TRUE(FindRunningInstance());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SendToRunningInstance(1026, 1, WideString(u"/a.calyra"), 200), TSendResult::NoAnswer);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
    close(fd);
}

TEST_F(InstanceChannel, AConnectionClosedWithoutAnAnswerIsTriedAgainUntilOneComes)
{
    // A listener that closes connections without answering, all of them or
    // only the first few, as an instance does that cannot serve them yet.
    struct Case {
        const char *what;
        int closedFirst;
        TSendResult expected;
    } cases[] = {
        {"the first three closed", 3, TSendResult::Answered},
        {"every one closed", 1000000, TSendResult::NoAnswer},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = ChannelPath();
        unlink(path.c_str());
        const int listener = ChannelSocket(path, true);
        ASSERT_GE(listener, 0);
        ASSERT_EQ(listen(listener, 16), 0);
        std::atomic<bool> stop {false};
        std::atomic<int> connections {0};
        std::string received;
        std::thread server([&] {
            while (!stop) {
                pollfd p {listener, POLLIN, 0};
                if (poll(&p, 1, 20) <= 0)
                    continue;
                const int fd = accept(listener, nullptr, nullptr);
                if (fd < 0)
                    continue;
                if (connections++ < c.closedFirst) {
                    close(fd);
                    continue;
                }
                // Header and the text of "/a" (2 units), then the answer.
                unsigned char message[20 + 4];
                size_t got = 0;
                while (got < sizeof message) {
                    const ssize_t n = read(fd, message + got, sizeof message - got);
                    if (n <= 0)
                        break;
                    got += size_t(n);
                }
                received.assign(reinterpret_cast<const char *>(message), got);
                const unsigned char answer[12] = {'C', 'M', 'I', '1', 7, 0, 0, 0, 0, 0, 0, 0};
                EXPECT_EQ(write(fd, answer, sizeof answer), ssize_t(sizeof answer));
                close(fd);
            }
        });
        const auto start = std::chrono::steady_clock::now();
        LRESULT result = -1;
        EXPECT_EQ(SendToRunningInstance(1026, 1, WideString(u"/a"), 1000, &result), c.expected);
        const auto took = std::chrono::steady_clock::now() - start;
        stop = true;
        server.join();
        close(listener);
        if (c.expected == TSendResult::Answered) {
            EXPECT_EQ(result, 7);
            EXPECT_EQ(connections.load(), c.closedFirst + 1);
            EXPECT_EQ(received.size(), 24u);
        } else {
            // It kept trying for its whole time, not longer.
            EXPECT_GT(connections.load(), 3);
            EXPECT_GE(took, std::chrono::milliseconds(900));
            EXPECT_LT(took, std::chrono::milliseconds(3000));
        }
    }
}

TEST_F(InstanceChannel, TheAnswerComesOnlyOnceTheHandlerHasTakenTheMessage)
{
    // The handler takes the message, or declines it (the receiving window
    // is not there): only a taken one is answered.
    for (bool takes : {true, false}) {
        SCOPED_TRACE(takes ? "taken" : "declined");
        std::atomic<int> handled {0};
        TInstanceServer server([&](UINT, WPARAM) {
            ++handled;
            return takes;
        });
        ASSERT_TRUE(server.Listen());
        int handledAtAnswer = -1;
        const TSendResult r = WhileServing([&] {
            const TSendResult sent = SendToRunningInstance(1026, 1, WideString(u"/a.calyra"), 800);
            handledAtAnswer = handled;
            return sent;
        });
        if (takes) {
            EXPECT_EQ(r, TSendResult::Answered);
            EXPECT_EQ(handledAtAnswer, 1);
        } else {
            // Tried again and again within its time, never answered.
            EXPECT_EQ(r, TSendResult::NoAnswer);
            EXPECT_GE(handledAtAnswer, 2);
        }
    }
}

TEST_F(InstanceChannel, ASenderThatGaveUpIsNotActedOn)
{
    std::vector<WideString> got;
    TInstanceServer server(KeepTexts(got));
    ASSERT_TRUE(server.Listen());
    // The instance serves nothing while the sender waits (its thread is
    // busy), so the sender gives up.
    auto late = std::async(std::launch::async,
                           [] { return SendToRunningInstance(1026, 1, WideString(u"/given-up.calyra"), 300); });
    EXPECT_EQ(late.get(), TSendResult::NoAnswer);
    // Back to serving: the abandoned message is not handed on, the next is.
    EXPECT_EQ(WhileServing([] { return SendToRunningInstance(1026, 1, WideString(u"/next.calyra"), 4000); }),
              TSendResult::Answered);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], WideString(u"/next.calyra"));
}

TEST_F(InstanceChannel, ConnectionsThatSendNothingKeepNoSenderOut)
{
    std::vector<WideString> got;
    TInstanceServer server(KeepTexts(got));
    ASSERT_TRUE(server.Listen());
    const std::vector<int> idle = IdleConnections(ChannelPath(), 30);
    ASSERT_EQ(idle.size(), 30u);
    // Senders behind them, all at once, are each answered well within their
    // time.
    constexpr int kSenders = 20;
    const std::vector<TSendResult> results = SendAtOnce(kSenders);
    for (int i = 0; i < kSenders; ++i)
        EXPECT_EQ(results[size_t(i)], TSendResult::Answered) << i;
    EXPECT_EQ(got.size(), size_t(kSenders));
    for (int fd : idle)
        close(fd);
}

// Connections beyond the few served at once wait in the system's queue for
// their turn, in the order they came, instead of being turned away: the
// instance closes idle ones only once served (and then because others
// wait), so never one while a connection opened before it is still open.
// The connections' states are looked at, not timed.
TEST_F(InstanceChannel, ConnectionsBeyondThoseServedWaitTheirTurn)
{
    std::vector<WideString> got;
    TInstanceServer server(KeepTexts(got));
    ASSERT_TRUE(server.Listen());
    const std::vector<int> idle = IdleConnections(ChannelPath(), 30);
    ASSERT_EQ(idle.size(), 30u);
    std::string turnedAway;
    // Read from the last opened to the first, so that a closing seen for
    // one is seen for each opened before it.
    auto closedInOrder = [&] {
        int closed = 0;
        for (size_t i = idle.size(); i-- > 0;) {
            char c;
            if (recv(idle[i], &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0)
                ++closed;
            else if (closed > 0 && turnedAway.empty())
                turnedAway = "a connection opened after connection " + std::to_string(i) + " was closed first";
        }
        return closed;
    };
    // Two turns of served connections have gone: the queue was served.
    EXPECT_TRUE(ServeUntil([&] { return closedInOrder() >= 17 || !turnedAway.empty(); }));
    EXPECT_EQ(turnedAway, "");
    for (int fd : idle)
        close(fd);
}

TEST_F(InstanceChannel, ManySendersAtOnceAreEachAnsweredAndHandedOnOnce)
{
    std::vector<WideString> got;
    TInstanceServer server(KeepTexts(got));
    ASSERT_TRUE(server.Listen());
    constexpr int kSenders = 200;
    const std::vector<TSendResult> results = SendAtOnce(kSenders);
    std::multiset<std::string> texts;
    for (const WideString &t : got)
        texts.insert(t.ToUtf8());
    for (int i = 0; i < kSenders; ++i) {
        EXPECT_EQ(results[size_t(i)], TSendResult::Answered) << i;
        EXPECT_EQ(texts.count("/p" + std::to_string(i)), 1u) << i;
    }
}

TEST_F(InstanceChannel, ChannelFolderIsPrivateToTheUser)
{
    std::string folder = m_runtime.path() + "/calyra-manager";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    EXPECT_EQ(ChannelFolder(), folder);
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A file in the folder's place is refused, not used.
    rmdir(folder.c_str());
    m_runtime.write("calyra-manager", "x");
    std::string why;
    EXPECT_EQ(ChannelFolder(&why), "");
    EXPECT_NE(why.find("not a directory"), std::string::npos) << why;
    TInstanceServer server([](UINT, WPARAM) { return true; });
    EXPECT_FALSE(server.Listen());
}

TEST_F(InstanceChannel, FolderOfAnotherUserIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give the folder to another user";
    std::string folder = m_runtime.path() + "/calyra-manager";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    std::string why;
    EXPECT_EQ(ChannelFolder(&why), "");
    EXPECT_NE(why.find("another user"), std::string::npos) << why;
    EXPECT_FALSE(FindRunningInstance());
}

TEST_F(InstanceChannel, APeerOfAnotherUserCannotHandAPathOver)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a peer as another user";
    int calls = 0;
    TInstanceServer server([&](UINT, WPARAM) {
        ++calls;
        return true;
    });
    ASSERT_TRUE(server.Listen());
    // Open the way for the other user, so that only the peer check stands.
    std::string path = ChannelPath();
    chmod(m_runtime.path().c_str(), 0711);
    chmod((m_runtime.path() + "/calyra-manager").c_str(), 0711);
    chmod(path.c_str(), 0666);

    pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        const int fd = ChannelSocket(path, false);
        if (fd < 0)
            _exit(4);
        // A well-formed hand-over of "/x".
        const unsigned char msg[] = {'C', 'M', 'I', '1', 0x02, 0x04, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
                                     2, 0, 0, 0, '/', 0, 'x', 0};
        // The server may refuse the peer before the message is even sent:
        // then the send fails on the closed connection, which is the same
        // refusal.
        if (send(fd, msg, sizeof msg, MSG_NOSIGNAL) != ssize_t(sizeof msg))
            _exit(errno == EPIPE || errno == ECONNRESET ? 0 : 5);
        unsigned char answer[12];
        // The server closes the connection without an answer.
        ssize_t n = read(fd, answer, sizeof answer);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            _exit(7);  // still open after the limit
        _exit(n == 0 || n < 0 ? 0 : 6);
    }
    int status = 0;
    WhileServing([&] {
        waitpid(child, &status, 0);
        return 0;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(server.RefusedCount(), 1);
}

TEST_F(InstanceChannel, MalformedMessagesAreRefused)
{
    int calls = 0;
    TInstanceServer server([&](UINT, WPARAM) {
        ++calls;
        return true;
    });
    ASSERT_TRUE(server.Listen());
    std::string path = ChannelPath();
    auto sendRaw = [&](std::vector<unsigned char> bytes) {
        return WhileServing([&] {
            const int fd = ChannelSocket(path, false);
            if (fd < 0)
                return -1;
            if (write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
                return -1;
            unsigned char answer[12];
            ssize_t n = read(fd, answer, sizeof answer);
            const bool stillOpen = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
            close(fd);
            // A connection still open after the limit is no refusal.
            return stillOpen ? 1 : int(n);
        });
    };
    // Wrong magic; a length above the limit (1024 units).
    EXPECT_LE(sendRaw({'X', 'M', 'I', '1', 0x02, 0x04, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 0);
    EXPECT_LE(sendRaw({'C', 'M', 'I', '1', 0x02, 0x04, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0}), 0);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(server.RefusedCount(), 2);
}

TEST_F(InstanceChannel, OneLockHoldsTheFirstPlaceUntilItGoes)
{
    TInstanceLock first;
    EXPECT_EQ(first.Claim(), TClaimResult::First);
    EXPECT_EQ(first.Claim(), TClaimResult::First);
    {
        TInstanceLock second;
        EXPECT_EQ(second.Claim(), TClaimResult::Taken);
        EXPECT_FALSE(second.IsHeld());
        // A server without the place neither listens nor takes it.
        TInstanceServer server([](UINT, WPARAM) { return true; });
        std::string why;
        EXPECT_FALSE(server.Listen(&why));
        EXPECT_NE(why.find("another instance"), std::string::npos) << why;
        EXPECT_FALSE(FindRunningInstance());
    }
    // The holder's server listens with the place it was given.
    TInstanceServer server([](UINT, WPARAM) { return true; }, std::move(first));
    EXPECT_TRUE(server.Listen());
    EXPECT_TRUE(FindRunningInstance());
    TInstanceLock third;
    EXPECT_EQ(third.Claim(), TClaimResult::Taken);
}

TEST_F(InstanceChannel, TheFirstPlaceIsFreedWhenItsProcessEndsAndNotKeptByProgramsItStarted)
{
    // A process takes the place, starts a long-running program and ends.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = fork();
    if (holder == 0) {
        close(ready[0]);
        TInstanceLock lock;
        if (lock.Claim() != TClaimResult::First)
            _exit(2);
        // Its close-on-exec pipe tells when the started program runs.
        int execed[2];
        if (pipe2(execed, O_CLOEXEC) != 0)
            _exit(5);
        pid_t started = fork();
        if (started == 0) {
            execl("/bin/sleep", "sleep", "3", static_cast<char *>(nullptr));
            _exit(3);
        }
        close(execed[1]);
        char c;
        while (read(execed[0], &c, 1) > 0) {
        }
        // The started program's id goes to the test, which ends it.
        if (write(ready[1], &started, sizeof started) != ssize_t(sizeof started))
            _exit(4);
        _exit(0);
    }
    close(ready[1]);
    pid_t started = -1;
    ASSERT_EQ(read(ready[0], &started, sizeof started), ssize_t(sizeof started));
    close(ready[0]);
    int status = -1;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // The holder has gone; the program it started still runs.
    EXPECT_EQ(kill(started, 0), 0);
    TInstanceLock next;
    EXPECT_EQ(next.Claim(), TClaimResult::First);
    kill(started, SIGKILL);
}

// While the instance is held (its window is being made), each sender is
// told its message is kept and waits, unanswered, however long that takes;
// once the hold ends the messages reach the handler in the order they came
// and each sender is answered only then.
TEST_F(InstanceChannel, MessagesThatComeWhileHeldWaitAndFollowInOrder)
{
    std::vector<std::pair<WPARAM, WideString>> got;
    TInstanceServer server([&](UINT, WPARAM w) {
        WideString t;
        ReadHandOverText(t);
        got.push_back({w, t});
        return true;
    });
    server.SetHeld(true);
    ASSERT_TRUE(server.Listen());
    std::atomic<int> told {0};
    std::vector<std::future<TSendResult>> senders;
    for (WPARAM w : {1u, 2u, 3u}) {
        senders.push_back(std::async(std::launch::async, [w, &told] {
            return SendToRunningInstance(1026, w, WideString(u"/p") + WideString(std::to_string(w)), 1000, nullptr,
                                         [&told](LRESULT) { ++told; });
        }));
        // One after the other, so that they come in this order.
        ASSERT_TRUE(ServeUntil([&] { return told == int(w) && server.KeptCount() == int(w); }));
    }
    // Well past their time-out, they still wait, and nothing was handed on.
    ServeFor(1500);
    for (auto &s : senders)
        EXPECT_EQ(s.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    EXPECT_TRUE(got.empty());

    server.SetHeld(false);
    ASSERT_TRUE(ServeUntil([&] {
        return std::all_of(senders.begin(), senders.end(), [](auto &s) {
            return s.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        });
    }));
    for (auto &s : senders)
        EXPECT_EQ(s.get(), TSendResult::Answered);
    ASSERT_EQ(got.size(), 3u);
    for (WPARAM w : {1u, 2u, 3u}) {
        EXPECT_EQ(got[w - 1].first, w);
        EXPECT_EQ(got[w - 1].second, WideString(u"/p") + WideString(std::to_string(w)));
    }
    EXPECT_EQ(server.KeptCount(), 0);
}

// A server that goes while it holds messages (the window could not be
// made) answers none of them: their senders see the connection close, and,
// as nobody listens any more, say so instead of reporting them taken. A
// handler never saw them.
TEST_F(InstanceChannel, MessagesHeldByAServerThatGoesAreNotTaken)
{
    int handled = 0;
    auto server = std::make_unique<TInstanceServer>([&](UINT, WPARAM) {
        ++handled;
        return true;
    });
    server->SetHeld(true);
    ASSERT_TRUE(server->Listen());
    std::atomic<int> told {0};
    std::vector<std::future<TSendResult>> senders;
    // More than the connections served at once: kept messages take no place.
    for (int i = 0; i < 20; ++i)
        senders.push_back(std::async(std::launch::async, [i, &told] {
            return SendToRunningInstance(1026, 1, WideString(u"/p") + WideString(std::to_string(i)), 4000, nullptr,
                                         [&told](LRESULT) { ++told; });
        }));
    ASSERT_TRUE(ServeUntil([&] { return told == 20 && server->KeptCount() == 20; }));
    server.reset();
    for (auto &s : senders) {
        ASSERT_EQ(s.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        EXPECT_EQ(s.get(), TSendResult::NoInstance);
    }
    EXPECT_EQ(handled, 0);
}
