#include "tmpfschild.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <linux/magic.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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
// mounts the rest of the system does not see. The test program the child
// starts may mount there too (the right to is kept where the system lets
// it; see RemountInChild where not). UidMap and GidMap are made before the
// fork.
bool privateMounts(const std::string &UidMap, const std::string &GidMap)
{
    if (::unshare(CLONE_NEWNS) != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        writeProcFile("/proc/self/setgroups", "deny");
        if (!writeProcFile("/proc/self/uid_map", UidMap) || !writeProcFile("/proc/self/gid_map", GidMap))
            return false;
        KeepMountRightOverExec();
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

// The flags of the mount that shows Folder, as mount() takes them: a mount
// made again inside a user namespace must keep those that the namespace got
// locked with it. Plain system calls only (run in a forked child too).
bool mountFlags(const std::string &Folder, unsigned long &Flags)
{
    struct statvfs st {};
    if (::statvfs(Folder.c_str(), &st) != 0)
        return false;
    Flags = 0;
    for (const auto &[has, flag] : {std::pair{ST_RDONLY, MS_RDONLY}, std::pair{ST_NOSUID, MS_NOSUID},
                                    std::pair{ST_NODEV, MS_NODEV}, std::pair{ST_NOEXEC, MS_NOEXEC},
                                    std::pair{ST_NOATIME, MS_NOATIME}, std::pair{ST_NODIRATIME, MS_NODIRATIME},
                                    std::pair{ST_RELATIME, MS_RELATIME}})
        if (st.f_flag & has)
            Flags |= flag;
    return true;
}

// Enters a user namespace that maps one account (the child's own, or
// AccountIfRoot when run by root) onto itself.
ChildProcess::TSetup ownUserNamespace(uid_t AccountIfRoot)
{
    const bool root = ::geteuid() == 0;
    const uid_t uid = root ? AccountIfRoot : ::geteuid();
    const gid_t gid = root ? gid_t(AccountIfRoot) : ::getegid();
    const std::string uids = std::to_string(uid) + " " + std::to_string(uid) + " 1";
    const std::string gids = std::to_string(gid) + " " + std::to_string(gid) + " 1";
    return [=]() -> int {
        if (root && (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
                     ::setresuid(uid, uid, uid) != 0))
            return MountChildTest::kNoNamespace;
        // A process that changed its user may not write its own maps
        // unless it is made dumpable again.
        ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
        if (::unshare(CLONE_NEWUSER) != 0)
            return MountChildTest::kNoNamespace;
        writeProcFile("/proc/self/setgroups", "deny");
        if (!writeProcFile("/proc/self/uid_map", uids) || !writeProcFile("/proc/self/gid_map", gids))
            return MountChildTest::kNoNamespace;
        return 0;
    };
}

ChildProcess::TSetup mountReadOnly(const std::string &Folder)
{
    const std::string uids = uidMap();
    const std::string gids = gidMap();
    return [=]() -> int {
        // A bind mount takes "read-only" only when it is mounted again.
        unsigned long kept = 0;
        if (!privateMounts(uids, gids) || ::mount(Folder.c_str(), Folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            !mountFlags(Folder, kept))
            return MountChildTest::kNoNamespace;
        if (::mount(nullptr, Folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | kept, nullptr) != 0)
            return MountChildTest::kNoNamespace;
        return 0;
    };
}

// True in a user namespace of the child's own (its users are not the
// system's whole range).
bool inUserNamespace()
{
    std::ifstream map("/proc/self/uid_map");
    unsigned long inside = 0, outside = 0, count = 0;
    return map >> inside >> outside >> count && !(inside == 0 && outside == 0 && count == 4294967295UL);
}

// Whether the system refuses this process, in its user namespace, the
// mounts of a call with Flags as such: the same kind of call for Target
// that keeps the flags its mount has, locked ones too, and changes nothing
// (a remount as the call makes it; for a new mount, a remount of Target's
// own mount) is refused as well.
bool mountsRefused(const std::string &Target, unsigned long Flags)
{
    unsigned long kept = 0;
    if (!mountFlags(Target, kept))
        return false;
    const unsigned long how = (Flags & MS_REMOUNT) ? Flags & (MS_REMOUNT | MS_BIND) : MS_REMOUNT | MS_BIND;
    return ::mount(nullptr, Target.c_str(), nullptr, how | kept, nullptr) != 0 && errno == EPERM;
}

} // namespace

MountChildTest::MountChildTest(const std::string &Name, const TEnvironment &Env, const std::string &OutputFile,
                               const TSetup &Setup, const char *Cannot)
    : ChildTest(Name, Env, OutputFile, Setup), m_name(Name), m_cannot(Cannot)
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
    const std::string output = Output();
    if (Succeeded() && output.find("[  SKIPPED ] 1 test,") != std::string::npos &&
        output.find("[  FAILED  ]") == std::string::npos)
        return false;
    EXPECT_TRUE(Succeeded()) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
    return true;
}

std::string MountChildTest::WhyNotRun() const
{
    if (NoNamespace())
        return m_cannot;
    // GoogleTest writes a skip as "<file>:<line>: Skipped", the message,
    // then the test's end ("[  SKIPPED ] <name>").
    const std::string output = Output();
    const std::string mark = ": Skipped\n";
    const size_t at = output.find(mark);
    if (at == std::string::npos)
        return m_name + " skipped";
    const size_t from = at + mark.size();
    const size_t end = output.find("\n[  SKIPPED ] " + m_name, from);
    return output.substr(from, end == std::string::npos ? std::string::npos : end - from);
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

UserNamespaceChildTest::UserNamespaceChildTest(const std::string &Name, const TEnvironment &Env,
                                               const std::string &OutputFile, uid_t AccountIfRoot)
    : MountChildTest(Name, Env, OutputFile, ownUserNamespace(AccountIfRoot), kCannotEnter)
{
}

bool KeepMountRightOverExec()
{
    __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (const int right : {CAP_SYS_ADMIN, CAP_SYS_CHROOT})
        data[CAP_TO_INDEX(right)].inheritable |= CAP_TO_MASK(right);
    return ::syscall(SYS_capset, &header, data) == 0 &&
           ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, CAP_SYS_ADMIN, 0, 0) == 0 &&
           ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, CAP_SYS_CHROOT, 0, 0) == 0;
}

bool MountInChild(const char *Source, const std::string &Target, unsigned long Flags, const std::string &What)
{
    if (::mount(Source, Target.c_str(), nullptr, Flags, nullptr) == 0)
        return true;
    const int error = errno;
    const std::string reason = What + ": " + std::strerror(error);
    if (error == EPERM && inUserNamespace() && mountsRefused(Target, Flags))
        [&] { GTEST_SKIP() << "this system lets no user namespace make this mount (" << reason << ")"; }();
    else
        ADD_FAILURE() << reason;
    return false;
}

bool RemountInChild(const std::string &Folder, unsigned long Flags)
{
    unsigned long kept = 0;
    if (!mountFlags(Folder, kept)) {
        ADD_FAILURE() << Folder << ": " << std::strerror(errno);
        return false;
    }
    return MountInChild(nullptr, Folder, MS_REMOUNT | kept | Flags, "mounting " + Folder + " again");
}

bool BindInChild(const std::string &Source, const std::string &Target)
{
    return MountInChild(Source.c_str(), Target, MS_BIND, "showing " + Source + " at " + Target);
}

bool RootAtInChild(const std::string &Folder)
{
    if (::chroot(Folder.c_str()) != 0 || ::chdir("/") != 0) {
        ADD_FAILURE() << "making " << Folder << " the root folder: " << std::strerror(errno);
        return false;
    }
    return true;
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
