// A child test whose small file system the system will not let it mount
// again (read-only, noexec) is skipped with the system's reason, and so is
// the test that started it, as where no file system can be mounted at all:
// a user who may not do it sees a skip, not a failure. A mount refused for
// the test's own flags (a remount that drops a flag the kernel locked) is a
// failure, not a skip.
#include "tests/support/tempdir.h"
#include "tests/support/tmpfschild.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

bool writeProcFile(const char *Path, const std::string &Text)
{
    const int fd = ::open(Path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, Text.data(), Text.size()) == ssize_t(Text.size());
    return ::close(fd) == 0 && written;
}

// Enters a user namespace and a mount namespace below the present ones,
// mapping the user onto itself.
bool userNamespaceBelow(const std::string &UidMap, const std::string &GidMap)
{
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return false;
    writeProcFile("/proc/self/setgroups", "deny");
    return writeProcFile("/proc/self/uid_map", UidMap) && writeProcFile("/proc/self/gid_map", GidMap) &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// The child gets its tmpfs on Disk as a TmpfsChildTest's child does, then
// goes on into a user namespace of its own below that: the tmpfs belongs to
// the namespace above, which alone may change it, so every later mount of
// it again is refused (EPERM), whoever runs the test.
class FenceChildTest : public MountChildTest {
public:
    FenceChildTest(const std::string &Name, const TEnvironment &Env, const std::string &OutputFile,
                   const std::string &Disk)
        : MountChildTest(Name, Env, OutputFile, setup(Disk))
    {
    }

private:
    static TSetup setup(const std::string &Disk)
    {
        const std::string uids = std::to_string(::geteuid()) + " " + std::to_string(::geteuid()) + " 1";
        const std::string gids = std::to_string(::getegid()) + " " + std::to_string(::getegid()) + " 1";
        return [=]() -> int {
            if (::unshare(CLONE_NEWNS) != 0 && !userNamespaceBelow(uids, gids))
                return kNoNamespace;
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("calyra-test-card", Disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=65536,mode=0755") != 0 ||
                !userNamespaceBelow(uids, gids))
                return kNoNamespace;
            return 0;
        };
    }
};

// The child gets a tmpfs on Disk with nosuid, nodev and noexec, made in a
// mount namespace of its own (inside a user namespace where a plain one is
// not allowed), then goes on into a user namespace below that: the copy of
// the mount there has these flags locked, which no mount there may drop.
// The child keeps the right to mount in its namespace over the start of the
// test program, so the mount itself may be made again there.
class LockedFlagsChildTest : public MountChildTest {
public:
    LockedFlagsChildTest(const std::string &Name, const TEnvironment &Env, const std::string &OutputFile,
                         const std::string &Disk)
        : MountChildTest(Name, Env, OutputFile, setup(Disk))
    {
    }

private:
    static TSetup setup(const std::string &Disk)
    {
        const std::string uids = std::to_string(::geteuid()) + " " + std::to_string(::geteuid()) + " 1";
        const std::string gids = std::to_string(::getegid()) + " " + std::to_string(::getegid()) + " 1";
        return [=]() -> int {
            if (::unshare(CLONE_NEWNS) != 0 && !userNamespaceBelow(uids, gids))
                return kNoNamespace;
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("calyra-test-card", Disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                        "size=65536,mode=0755") != 0 ||
                !userNamespaceBelow(uids, gids) || !KeepMountRightOverExec())
                return kNoNamespace;
            return 0;
        };
    }
};

} // namespace

// Run in a child process by the test after the next.
TEST(MountChild, DISABLED_MountsItsDiskReadOnly)
{
    const char *disk = std::getenv("CALYRA_CHILD_DISK");
    const char *flags = std::getenv("CALYRA_CHILD_FLAGS");
    ASSERT_TRUE(disk && flags);
    if (!MountInChild(nullptr, disk, MS_REMOUNT | MS_BIND | MS_RDONLY | std::stoul(flags), "making " + std::string(disk) + " read-only"))
        return;
    EXPECT_TRUE(::access(disk, W_OK) != 0 && errno == EROFS) << std::strerror(errno);
}

// Run in a child process by the next test.
TEST(MountChild, DISABLED_MountsItsDiskAgain)
{
    const char *disk = std::getenv("CALYRA_CHILD_DISK");
    const char *flags = std::getenv("CALYRA_CHILD_FLAGS");
    ASSERT_TRUE(disk && flags);
    if (!RemountInChild(disk, std::stoul(flags)))
        return;
    ADD_FAILURE() << "a user namespace changed the mount of a file system that belongs to the one above it";
}

TEST(MountChild, AMountTheSystemRefusesSkipsWithItsReason)
{
    const struct {
        const char *how;
        unsigned long flags;
    } cases[] = {{"read-only", MS_RDONLY}, {"noexec", MS_NOEXEC}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        TempDir dir;
        const std::string disk = dir.file("disk");
        std::filesystem::create_directories(disk);
        FenceChildTest child("MountChild.DISABLED_MountsItsDiskAgain",
                             {{"CALYRA_CHILD_DISK", disk}, {"CALYRA_CHILD_FLAGS", std::to_string(c.flags)}},
                             dir.file("child.out"), disk);
        if (child.ExpectPassed(60000)) {
            ADD_FAILURE() << "the child ran to its end\n" << child.Output();
            continue;
        }
        if (child.NoNamespace())
            GTEST_SKIP() << child.WhyNotRun();
        EXPECT_EQ(child.WhyNotRun(), "this system lets no user namespace make this mount (mounting " + disk +
                                         " again: " + std::strerror(EPERM) + ")")
            << child.Output();
    }
}

// A remount that drops the locked flags is refused (EPERM) for its own flags:
// the child's test fails, saying so, where the same remount keeping them
// works.
TEST(MountChild, AMountRefusedForItsOwnFlagsFails)
{
    const struct {
        const char *how;
        unsigned long flags;
        bool works;
    } cases[] = {
        {"keeping nosuid, nodev and noexec", MS_NOSUID | MS_NODEV | MS_NOEXEC, true},
        {"dropping nosuid, nodev and noexec", 0, false},
        {"dropping noexec", MS_NOSUID | MS_NODEV, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        TempDir dir;
        const std::string disk = dir.file("disk");
        std::filesystem::create_directories(disk);
        LockedFlagsChildTest child("MountChild.DISABLED_MountsItsDiskReadOnly",
                                   {{"CALYRA_CHILD_DISK", disk}, {"CALYRA_CHILD_FLAGS", std::to_string(c.flags)}},
                                   dir.file("child.out"), disk);
        ASSERT_TRUE(child.WaitFor(60000)) << child.Output();
        if (child.NoNamespace())
            GTEST_SKIP() << child.WhyNotRun();
        const std::string output = child.Output();
        EXPECT_EQ(output.find("[  SKIPPED ]"), std::string::npos) << output;
        if (c.works) {
            EXPECT_TRUE(child.Succeeded()) << output;
            EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
            continue;
        }
        EXPECT_FALSE(child.Succeeded()) << output;
        EXPECT_NE(output.find("making " + disk + " read-only: " + std::strerror(EPERM)), std::string::npos) << output;
        EXPECT_NE(output.find("[  FAILED  ] MountChild.DISABLED_MountsItsDiskReadOnly"), std::string::npos) << output;
    }
}
