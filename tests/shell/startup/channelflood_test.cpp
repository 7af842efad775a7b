// A flood of the running instance's channel: another program of the user
// opens many connections and sends nothing, also while the running instance
// has no descriptor left to accept them with. The channel stays open, the
// flood's connections beyond a few are closed at once, and a later start
// still hands its path over and ends.
#include "platform/instance/instancechannel.h"
#include "services/mainmessages.h"
#include "tests/shell/startup/startedprogram.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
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

size_t Occurrences(const std::string &Text, const std::string &Part)
{
    size_t n = 0;
    for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1))
        ++n;
    return n;
}

} // namespace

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
        ASSERT_EQ(instancechannel::SendToRunningInstance(WM_INSTANCE_OPEN_FILE, 1, WideString::FromUtf8(tour), 4000),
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
        EXPECT_TRUE(WIFEXITED(second.Status()) && WEXITSTATUS(second.Status()) == 0) << second.Output();
        EXPECT_TRUE(waitFor([&] { return Occurrences(env.Messages(), opened) == 2; }))
            << env.Messages() << first.Output();
        EXPECT_TRUE(first.Running()) << first.Output();
        kill(first.Pid(), SIGTERM);
        EXPECT_TRUE(first.WaitFor(20000)) << first.Output();
    }
}
