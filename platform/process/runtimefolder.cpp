/*
 * Makes sure $XDG_RUNTIME_DIR names a private folder: a usable current value is kept, else the
 * per-uid folder under the temporary folder is made or repaired, else a fresh mkdtemp folder is
 * made, and the first that passes IsUsable is exported.
 */
#include "runtimefolder.h"

#include "../win/environment.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace runtimefolder {

bool IsUsable(const std::string &Path)
{
    if (Path.empty() || Path[0] != '/')
        return false;
    struct stat st {};
    if (::lstat(Path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // The mode must be exactly 0700: 0750 or 1700 fails.
    return st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
}

namespace {

std::string tempFolder()
{
    std::string folder = HostTemporaryFolder();
    if (folder[0] != '/')
        folder = "/tmp";
    // Trailing slashes go, so "/tmp//" gives "/tmp"; a bare "/" yields empty, and no folder is
    // made at the root.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder == "/" ? std::string() : folder;
}

// The folder of our own under Base; empty when it cannot be made usable.
std::string ownFolder(const std::string &Base)
{
    const std::string folder = Base + "/calyra-runtime-" + std::to_string(::geteuid());
    // EEXIST lets a folder from an earlier start be reused; lstat below rejects a link or file
    // under that name.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return {};
    // Ours, but with other rights (an old umask, a hand-made folder).
    if ((st.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
        return {};
    return IsUsable(folder) ? folder : std::string();
}

std::string freshFolder(const std::string &Base)
{
    std::string pattern = Base + "/calyra-runtime-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp replaces the six X with a unique suffix and makes the folder with mode 0700.
    if (!::mkdtemp(buffer.data()))
        return {};
    const std::string folder(buffer.data());
    return IsUsable(folder) ? folder : std::string();
}

} // namespace

std::string EnsureRuntimeFolder()
{
    const char *current = std::getenv("XDG_RUNTIME_DIR");
    if (current && IsUsable(current))
        return current;
    const std::string base = tempFolder();
    if (base.empty())
        return {};
    std::string folder = ownFolder(base);
    if (folder.empty())
        folder = freshFolder(base);
    if (!folder.empty())
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    return folder;
}

} // namespace runtimefolder
