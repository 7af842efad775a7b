#include "tmpfschild.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <utility>

namespace {

// Writes Text into a file of /proc with plain system calls.
bool writeProcFile(const char *Path, const std::string &Text)
{
    const int fd = ::open(Path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, Text.data(), Text.size()) == ssize_t(Text.size());
    return ::close(fd) == 0 && written;
}

// Enters a mount namespace of the child's own (inside a user namespace that
// maps the child's user onto itself where a plain one is not allowed) whose
// mounts the rest of the system does not see. UidMap and GidMap are made
// before the fork.
bool privateMounts(const std::string &UidMap, const std::string &GidMap)
{
    if (::unshare(CLONE_NEWNS) != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        writeProcFile("/proc/self/setgroups", "deny");
        if (!writeProcFile("/proc/self/uid_map", UidMap) || !writeProcFile("/proc/self/gid_map", GidMap))
            return false;
    }
    // Mounts made from here on stay in this namespace.
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

std::string uidMap()
{
    return std::to_string(::geteuid()) + " " + std::to_string(::geteuid()) + " 1";
}

std::string gidMap()
{
    return std::to_string(::getegid()) + " " + std::to_string(::getegid()) + " 1";
}

// The child's steps before it starts the test: every text is made here,
// before the fork.
ChildProcess::TSetup mountTmpfs(const std::string &MountPoint, uint64_t SizeBytes)
{
    const std::string uids = uidMap();
    const std::string gids = gidMap();
    const std::string options = "size=" + std::to_string(SizeBytes) + ",mode=0755";
    return [=]() -> int {
        if (!privateMounts(uids, gids) ||
            ::mount("calyra-test-card", MountPoint.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            return MountChildTest::kNoNamespace;
        return 0;
    };
}

ChildProcess::TSetup mountReadOnly(const std::string &Folder)
{
    const std::string uids = uidMap();
    const std::string gids = gidMap();
    return [=]() -> int {
        // A bind mount takes "read-only" only when it is mounted again; inside
        // a user namespace that mount must keep the flags it was given.
        struct statvfs st {};
        if (!privateMounts(uids, gids) || ::mount(Folder.c_str(), Folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::statvfs(Folder.c_str(), &st) != 0)
            return MountChildTest::kNoNamespace;
        unsigned long kept = 0;
        for (const auto &[has, flag] : {std::pair{ST_NOSUID, MS_NOSUID}, std::pair{ST_NODEV, MS_NODEV},
                                        std::pair{ST_NOEXEC, MS_NOEXEC}, std::pair{ST_NOATIME, MS_NOATIME},
                                        std::pair{ST_NODIRATIME, MS_NODIRATIME}, std::pair{ST_RELATIME, MS_RELATIME}})
            if (st.f_flag & has)
                kept |= flag;
        if (::mount(nullptr, Folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | kept, nullptr) != 0)
            return MountChildTest::kNoNamespace;
        return 0;
    };
}

} // namespace

MountChildTest::MountChildTest(const std::string &Name, const TEnvironment &Env, const std::string &OutputFile,
                               const TSetup &Setup)
    : ChildTest(Name, Env, OutputFile, Setup), m_name(Name)
{
}

bool MountChildTest::NoNamespace() const
{
    return Status() != -1 && WIFEXITED(Status()) && WEXITSTATUS(Status()) == kNoNamespace;
}

bool MountChildTest::ExpectPassed(int LimitMs)
{
    if (!WaitFor(LimitMs)) {
        Kill();
        ADD_FAILURE() << m_name << " did not end in time\n" << Output();
        return true;
    }
    if (NoNamespace())
        return false;
    EXPECT_TRUE(Succeeded()) << Output();
    EXPECT_NE(Output().find("[  PASSED  ] 1 test."), std::string::npos) << Output();
    return true;
}

TmpfsChildTest::TmpfsChildTest(const std::string &Name, const TEnvironment &Env, const std::string &OutputFile,
                               const std::string &MountPoint, uint64_t SizeBytes)
    : MountChildTest(Name, Env, OutputFile, mountTmpfs(MountPoint, SizeBytes))
{
}

ReadOnlyFolderChildTest::ReadOnlyFolderChildTest(const std::string &Name, const TEnvironment &Env,
                                                 const std::string &OutputFile, const std::string &Folder)
    : MountChildTest(Name, Env, OutputFile, mountReadOnly(Folder))
{
}

::testing::AssertionResult IsTmpfsOfSize(const std::string &Folder, uint64_t SizeBytes)
{
    struct statfs st {};
    if (::statfs(Folder.c_str(), &st) != 0)
        return ::testing::AssertionFailure() << Folder << " cannot be looked at";
    if (uint64_t(st.f_type) != uint64_t(TMPFS_MAGIC))
        return ::testing::AssertionFailure() << Folder << " is no tmpfs";
    const uint64_t size = uint64_t(st.f_blocks) * uint64_t(st.f_bsize);
    if (size != SizeBytes)
        return ::testing::AssertionFailure() << Folder << " holds " << size << " bytes";
    return ::testing::AssertionSuccess();
}

void FillDisk(const std::string &Folder, uint64_t SizeBytes, uint64_t Free)
{
    const std::string filler = Folder + "/other program's file";
    {
        std::ofstream f(filler, std::ios::binary);
        const std::string block(4096, 'x');
        for (uint64_t n = 0; n <= SizeBytes && f; n += block.size())
            f.write(block.data(), std::streamsize(block.size()));
    }
    const uint64_t size = std::filesystem::file_size(filler);
    std::filesystem::resize_file(filler, size - std::min(size, Free));
}
