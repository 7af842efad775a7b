// A flood of the running instance's channel: another program of the user
// opens many connections and sends nothing, also while the running instance
// has no descriptor left to accept them with. The channel stays open, the
// flood's connections beyond a few are closed soon, and a later start still
// hands its path over and ends. Many starts that arrive together, also
// behind a flood of held connections, each hand their own path over, and
// the running instance opens every one of them; a start whose running
// instance does not answer says so and fails.
#include "platform/instance/instancechannel.h"
#include "services/mainmessages.h"
#include "shell/startup/winmain.h"
#include "tests/shell/startup/startedprogram.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Connections of the flood: fewer than any listener's backlog, far more
// than a running instance needs to keep open at once.
constexpr int kFlood = 40;
// At most this many of them may stay open while the flood lasts.
constexpr int kMayStayOpen = 10;

int OpenDescriptors(pid_t Pid)
{
    DIR *dir = opendir(("/proc/" + std::to_string(Pid) + "/fd").c_str());
    if (!dir)
        return -1;
    int n = 0;
    while (dirent *e = readdir(dir))
        n += e->d_name[0] != '.';
    closedir(dir);
    return n;
}

// A connection to the channel that sends nothing; -1 when it cannot be made.
int IdleConnection(const std::string &Path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, Path.c_str());
    if (connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// True when the other end has closed the connection.
bool ClosedByPeer(int Fd)
{
    char c;
    return recv(Fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

int CountClosed(const std::vector<int> &Fds)
{
    int n = 0;
    for (int fd : Fds)
        n += ClosedByPeer(fd);
    return n;
}

// Connections held open, in the order they were opened, and what the
// running instance did with them: it serves a few at a time in the order
// they came and lets the others wait in the system's queue, so it closes
// them in that order too (an idle one once others wait for its place). A
// connection closed while one opened before it is still open was turned
// away without being served. Look counts; it decides nothing by time.
class HeldConnections {
public:
    HeldConnections(const std::string &Path, int Count)
    {
        for (int i = 0; i < Count; ++i) {
            const int fd = IdleConnection(Path);
            if (fd >= 0)
                m_fds.push_back(fd);
        }
    }
    ~HeldConnections()
    {
        for (int fd : m_fds)
            close(fd);
    }
    size_t Size() const { return m_fds.size(); }
    // Looks at every connection once: the number closed so far. Read from
    // the last opened to the first, so that a closing seen for one is seen
    // for each opened before it.
    int Look()
    {
        int closed = 0;
        size_t later = 0;
        for (size_t i = m_fds.size(); i-- > 0;) {
            if (ClosedByPeer(m_fds[i])) {
                if (closed++ == 0)
                    later = i;
            } else if (closed > 0 && m_turnedAway.empty()) {
                m_turnedAway = "connection " + std::to_string(later) + " was closed while connection " +
                               std::to_string(i) + ", opened before it, was still open";
            }
        }
        return closed;
    }
    // "" while every connection was closed only after those opened before it.
    const std::string &TurnedAway() const { return m_turnedAway; }

private:
    std::vector<int> m_fds;
    std::string m_turnedAway;
};

size_t Occurrences(const std::string &Text, const std::string &Part)
{
    size_t n = 0;
    for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1))
        ++n;
    return n;
}

// Holds started children before they run the program, and lets them all go
// at the same moment.
class StartingGate {
public:
    StartingGate()
    {
        if (pipe2(m_fds, O_CLOEXEC) != 0)
            m_fds[0] = m_fds[1] = -1;
    }
    ~StartingGate()
    {
        Open();
        if (m_fds[0] >= 0)
            close(m_fds[0]);
    }
    // The child's setup: it waits until the gate opens (every copy of the
    // pipe's writing end is closed).
    ChildProcess::TSetup Wait() const
    {
        const int readEnd = m_fds[0], writeEnd = m_fds[1];
        return [readEnd, writeEnd] {
            close(writeEnd);
            char c;
            while (read(readEnd, &c, 1) < 0 && errno == EINTR) {
            }
            return 0;
        };
    }
    void Open()
    {
        if (m_fds[1] >= 0)
            close(m_fds[1]);
        m_fds[1] = -1;
    }

private:
    int m_fds[2] = {-1, -1};
};

// A running instance whose handing over is known to work: it has opened a
// first path handed to it.
class RunningInstance {
public:
    explicit RunningInstance(ProgramEnvironment &Env)
        : m_env(Env), m_program(Env.Work().path(), {}, Env.Work().file("running.err"))
    {
    }
    bool Started()
    {
        const std::string ready = m_env.Work().write("ready.calyra", "not a project");
        return waitFor([] { return instancechannel::FindRunningInstance(); }) &&
               instancechannel::SendToRunningInstance(WM_INSTANCE_OPEN_FILE, 1, WideString::FromUtf8(ready),
                                                      kFirstHandOverMs) == instancechannel::TSendResult::Answered &&
               waitFor([&] { return Occurrences(m_env.Messages(), " '" + ready + "'.") == 1; });
    }
    Program &Process() { return m_program; }
    std::string Output() const { return m_program.Output(); }

private:
    ProgramEnvironment &m_env;
    Program m_program;
};

// Count starts, each with a project file of its own, released together.
class StartsTogether {
public:
    StartsTogether(ProgramEnvironment &Env, int Count, const std::string &Name)
    {
        for (int i = 0; i < Count; ++i)
            m_paths.push_back(Env.Work().write(Name + "-" + std::to_string(i) + ".calyra", "not a project"));
        for (int i = 0; i < Count; ++i) {
            const std::vector<std::string> args {m_paths[size_t(i)]};
            const std::string err = Env.Work().file(Name + "-" + std::to_string(i) + ".err");
            m_starts.push_back(std::make_unique<Program>(Env.Work().path(), args, err, m_gate.Wait()));
        }
        m_gate.Open();
    }
    // Each start has ended within LimitMs of this call (all of them
    // together), told that the running instance tried its project and could
    // not open it (none holds a project, so that the log names each).
    void ExpectAllHandedOver(int LimitMs)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(LimitMs);
        for (size_t i = 0; i < m_starts.size(); ++i) {
            const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     until - std::chrono::steady_clock::now())
                                     .count());
            Program &start = *m_starts[i];
            if (!start.WaitFor(left > 0 ? left : 0)) {
                ADD_FAILURE() << "start " << i << " still runs\n" << start.Output();
                continue;
            }
            EXPECT_TRUE(ToldNotOpened(start)) << "start " << i << " status " << start.Status() << "\n"
                                              << start.Output();
        }
    }
    // The paths that the message log does not name exactly once.
    std::vector<std::string> NotOpenedOnce(const std::string &Log) const
    {
        std::vector<std::string> missing;
        for (const std::string &path : m_paths)
            if (Occurrences(Log, " '" + path + "'.") != 1)
                missing.push_back(path);
        return missing;
    }
    std::string Missing(const std::string &Log) const
    {
        std::string text;
        for (const std::string &path : NotOpenedOnce(Log))
            text += path + "\n";
        return text;
    }

private:
    std::vector<std::string> m_paths;
    StartingGate m_gate;
    std::vector<std::unique_ptr<Program>> m_starts;
};

} // namespace

// Every start reaches the running instance, which opens each path in turn
// (none of them holds a project, so each open names its file in the message
// log, once). While a hundred starts load the program at once, the running
// instance gets little of the processors: whether it takes each one within
// a start's usual 4 s depends on how busy the machine is, not on the
// program, so the starts wait as long as the test does (ProgramEnvironment;
// a start that gives up is told apart from one taken, see
// AStartWhoseRunningInstanceDoesNotAnswerSaysSoAndFails).
class StartsThatArriveTogether : public ::testing::TestWithParam<int> {};

TEST_P(StartsThatArriveTogether, EachHandsItsPathOverAndTheRunningInstanceOpensEveryOne)
{
    ProgramEnvironment env;
    RunningInstance running(env);
    ASSERT_TRUE(running.Started()) << env.Messages() << running.Output();

    StartsTogether starts(env, GetParam(), "tour");
    starts.ExpectAllHandedOver(300000);
    EXPECT_TRUE(waitFor([&] { return starts.NotOpenedOnce(env.Messages()).empty(); }, 120000))
        << "not opened once:\n"
        << starts.Missing(env.Messages()) << running.Output();
    EXPECT_TRUE(running.Process().Running()) << running.Output();
}

INSTANTIATE_TEST_SUITE_P(Crowds, StartsThatArriveTogether, ::testing::Values(40, 100));

TEST(ChannelFlood, StartsBehindHeldConnectionsStillHandTheirPathsOver)
{
    ProgramEnvironment env;
    RunningInstance running(env);
    ASSERT_TRUE(running.Started()) << env.Messages() << running.Output();

    // Another program of the user holds connections that never send
    // anything, for as long as the starts last: far more than the instance
    // serves at once.
    HeldConnections held(instancechannel::ChannelPath(), 30);
    ASSERT_EQ(held.Size(), 30u);

    StartsTogether starts(env, 10, "late");
    // Until every start has been served, no held connection is turned away
    // ahead of one that came before it: each waits its turn in the queue.
    EXPECT_TRUE(waitFor(
        [&] {
            held.Look();
            return starts.NotOpenedOnce(env.Messages()).empty();
        },
        30000))
        << "not opened once:\n"
        << starts.Missing(env.Messages()) << running.Output();
    starts.ExpectAllHandedOver(30000);
    // The starts came after every held connection, so every one of them
    // had its turn; none was closed out of its order.
    EXPECT_TRUE(waitFor([&] { return held.Look() == int(held.Size()); }, 30000)) << held.Look();
    EXPECT_EQ(held.TurnedAway(), "");
    EXPECT_TRUE(running.Process().Running()) << running.Output();
}

TEST(ChannelFlood, AStartWhoseRunningInstanceDoesNotAnswerSaysSoAndFails)
{
    ProgramEnvironment env;
    RunningInstance running(env);
    ASSERT_TRUE(running.Started()) << env.Messages() << running.Output();
    const pid_t pid = running.Process().Pid();

    // The running instance hangs: the system still queues connections to
    // its channel, but nothing answers them.
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    struct Resume {
        pid_t pid;
        ~Resume() { kill(pid, SIGCONT); }
    } resume {pid};
    const std::string lost = env.Work().write("hung.calyra", "not a project");
    const auto started = std::chrono::steady_clock::now();
    // The start's usual time, which this test judges.
    Program start(env.Work().path(), {lost}, env.Work().file("hung.err"), nullptr,
                  {{HandOverTimeoutVariable, "4000"}});
    ASSERT_TRUE(start.WaitFor(20000)) << "the start waits for a hung instance without end\n" << start.Output();
    const auto tookMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    EXPECT_TRUE(WIFEXITED(start.Status()) && WEXITSTATUS(start.Status()) != 0) << start.Status() << start.Output();
    // It names the file that was not handed over.
    EXPECT_NE(start.Output().find(lost), std::string::npos) << start.Output();
    EXPECT_LT(tookMs, 15000);

    // Awake again, the instance serves the next start; the path whose start
    // gave up is not opened behind its back.
    kill(pid, SIGCONT);
    StartsTogether later(env, 1, "after");
    later.ExpectAllHandedOver(20000);
    EXPECT_TRUE(waitFor([&] { return later.NotOpenedOnce(env.Messages()).empty(); }))
        << env.Messages() << running.Output();
    EXPECT_EQ(Occurrences(env.Messages(), " '" + lost + "'."), 0u) << env.Messages();
}

TEST(ChannelFlood, TheRunningInstanceKeepsItsChannelAndALaterStartStillHandsOver)
{
    struct Case {
        const char *what;
        // The running instance gets only a few descriptors more than it
        // holds, so that accepting the flood fails.
        bool fewDescriptors;
    } cases[] = {
        {"descriptors to spare", false},
        {"no descriptor left for the flood", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ProgramEnvironment env;
        const std::string tour = env.Work().write("tour.calyra", "not a project");
        const std::string opened = " '" + tour + "'.";
        Program first(env.Work().path(), {}, env.Work().file("first.err"));
        ASSERT_TRUE(waitFor([] { return instancechannel::FindRunningInstance(); })) << first.Output();
        // Once the path handed over is opened, the instance has started.
        ASSERT_EQ(instancechannel::SendToRunningInstance(WM_INSTANCE_OPEN_FILE, 1, WideString::FromUtf8(tour),
                                                         kFirstHandOverMs),
                  instancechannel::TSendResult::Answered);
        ASSERT_TRUE(waitFor([&] { return Occurrences(env.Messages(), opened) == 1; }))
            << env.Messages() << first.Output();

        rlimit original {};
        ASSERT_EQ(prlimit(first.Pid(), RLIMIT_NOFILE, nullptr, &original), 0);
        int limit = 0;
        if (c.fewDescriptors) {
            limit = OpenDescriptors(first.Pid()) + 3;
            ASSERT_GT(limit, 3);
            const rlimit low {rlim_t(limit), original.rlim_max};
            ASSERT_EQ(prlimit(first.Pid(), RLIMIT_NOFILE, &low, nullptr), 0);
        }

        const std::string path = instancechannel::ChannelPath();
        std::vector<int> flood;
        for (int i = 0; i < kFlood; ++i) {
            const int fd = IdleConnection(path);
            if (fd >= 0)
                flood.push_back(fd);
        }
        EXPECT_GE(int(flood.size()), kFlood - kMayStayOpen);
        if (c.fewDescriptors) {
            EXPECT_TRUE(waitFor([&] { return OpenDescriptors(first.Pid()) >= limit; }, 2000))
                << "the flood never used up the descriptors";
        }
        // Well before an idle peer's time-out: only a few connections stay.
        EXPECT_TRUE(waitFor([&] { return CountClosed(flood) >= int(flood.size()) - kMayStayOpen; }, 2000))
            << CountClosed(flood) << " of " << flood.size() << " connections closed";
        for (int fd : flood)
            close(fd);
        if (c.fewDescriptors) {
            ASSERT_EQ(prlimit(first.Pid(), RLIMIT_NOFILE, &original, nullptr), 0);
        }

        EXPECT_TRUE(waitFor([] { return instancechannel::FindRunningInstance(); }, 2000)) << first.Output();
        // A later start hands its path over and ends, sooner than a start
        // that waited for a channel that never opens again.
        Program second(env.Work().path(), {tour}, env.Work().file("second.err"));
        EXPECT_TRUE(second.WaitFor(8000)) << second.Output();
        EXPECT_TRUE(ToldNotOpened(second)) << second.Status() << second.Output();
        EXPECT_TRUE(waitFor([&] { return Occurrences(env.Messages(), opened) == 2; }))
            << env.Messages() << first.Output();
        EXPECT_TRUE(first.Running()) << first.Output();
        kill(first.Pid(), SIGTERM);
        EXPECT_TRUE(first.WaitFor(20000)) << first.Output();
    }
}
