#include "tmpfschild.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The child's steps before it starts the test: every text is made here,
// before the fork.
ChildProcess::TSetup mountTmpfs(const std::string &MountPoint, uint64_t SizeBytes)
{
    const std::string uidMap = std::to_string(::geteuid()) + " " + std::to_string(::geteuid()) + " 1";
    const std::string gidMap = std::to_string(::getegid()) + " " + std::to_string(::getegid()) + " 1";
    const std::string options = "size=" + std::to_string(SizeBytes) + ",mode=0755";
    return [=]() -> int {
        if (::unshare(CLONE_NEWNS) != 0) {
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                return TmpfsChildTest::kNoNamespace;
            writeProcFile("/proc/self/setgroups", "deny");
            if (!writeProcFile("/proc/self/uid_map", uidMap) || !writeProcFile("/proc/self/gid_map", gidMap))
                return TmpfsChildTest::kNoNamespace;
        }
        // Mounts made from here on stay in this namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("calyra-test-card", MountPoint.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            return TmpfsChildTest::kNoNamespace;
        return 0;
    };
}

} // namespace

TmpfsChildTest::TmpfsChildTest(const std::string &Name, const TEnvironment &Env, const std::string &OutputFile,
                               const std::string &MountPoint, uint64_t SizeBytes)
    : ChildTest(Name, Env, OutputFile, mountTmpfs(MountPoint, SizeBytes))
{
}

bool TmpfsChildTest::NoNamespace() const
{
    return Status() != -1 && WIFEXITED(Status()) && WEXITSTATUS(Status()) == kNoNamespace;
}
