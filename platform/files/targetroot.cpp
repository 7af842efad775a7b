/*
 * Opens and checks the folder a transfer writes into, and reduces host paths to their part below
 * it. Open keeps the folder's descriptor together with the device and inode seen at opening. Check
 * compares a fresh stat of the path with those two, and Holds walks another root's parent folders
 * upwards looking for them. Flush syncs the file system of the kept descriptor, not of whatever
 * the path names now. PathComponents and RelativeToRoot only work on the text of paths, so links
 * in them are not resolved.
 */
#include "targetroot.h"

#include "../win/syserror.h"
#include "copyfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>


// Splits at each "/" up to and including the end, so leading, repeated and trailing slashes give
// empty parts that are skipped. For example "a/../b/." gives {"b"}, while "../a" gives false
// because ".." finds Parts empty.
bool PathComponents(const std::string &Path, std::vector<std::string> &Parts)
{
    Parts.clear();
    size_t pos = 0;
    while (pos <= Path.size()) {
        size_t slash = Path.find('/', pos);
        if (slash == std::string::npos)
            slash = Path.size();
        std::string part = Path.substr(pos, slash - pos);
        pos = slash + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (Parts.empty())
                return false;
            Parts.pop_back();
            continue;
        }
        Parts.push_back(std::move(part));
    }
    return true;
}

bool RelativeToRoot(const std::string &Root, const std::string &Path, std::string &Relative)
{
    std::vector<std::string> root, path;
    // Both paths must be absolute or both relative, since PathComponents drops the leading "/".
    // Every component of Root must then match the start of Path: Root "/r" and Path "/r/../r/a"
    // give {"r"} and {"r","a"}, so the result is "a".
    if (Root.empty() || Path.empty() || (Root[0] == '/') != (Path[0] == '/') || !PathComponents(Root, root) ||
        !PathComponents(Path, path) || path.size() < root.size())
        return false;
    for (size_t i = 0; i < root.size(); ++i)
        if (root[i] != path[i])
            return false;
    std::string relative;
    for (size_t i = root.size(); i < path.size(); ++i)
        relative += (relative.empty() ? "" : "/") + path[i];
    Relative = relative;
    return true;
}

std::shared_ptr<TTargetRoot> TTargetRoot::Open(const std::string &Path, uint32_t &Error)
{
    // An empty path fails as ENOENT without a system call. ENOENT and ENOTDIR map to
    // ERROR_PATH_NOT_FOUND and ERROR_DIRECTORY; other errors pass through ErrorCodeFromErrno.
    const int fd = Path.empty() ? -1 : ::open(Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        const int err = Path.empty() ? ENOENT : errno;
        Error = err == ENOENT ? ERROR_PATH_NOT_FOUND : err == ENOTDIR ? ERROR_DIRECTORY : ErrorCodeFromErrno(err);
        return nullptr;
    }
    // The device and inode of the open descriptor are the identity that Check and Holds later
    // compare against.
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        Error = ErrorCodeFromErrno(errno);
        ::close(fd);
        return nullptr;
    }
    Error = ERROR_SUCCESS;
    // The constructor is private, so std::make_shared cannot reach it and the shared_ptr takes the
    // new object directly.
    return std::shared_ptr<TTargetRoot>(new TTargetRoot(fd, Path, st.st_dev, st.st_ino));
}

TTargetRoot::TTargetRoot(int Fd, const std::string &Path, dev_t Device, ino_t Inode)
    : m_fd(Fd), m_path(Path), m_device(Device), m_inode(Inode)
{
}

TTargetRoot::~TTargetRoot()
{
    ::close(m_fd);
}

uint32_t TTargetRoot::Check() const
{
    struct stat st;
    // stat follows links, as Open did, so a link to the folder still passes. Any stat failure,
    // such as a removed or unmounted folder, counts the same as a different folder.
    if (::stat(m_path.c_str(), &st) != 0 || st.st_dev != m_device || st.st_ino != m_inode)
        return ERROR_PATH_NOT_FOUND;
    return ERROR_SUCCESS;
}

bool TTargetRoot::Holds(const TTargetRoot &Folder) const
{
    // The root spans its whole file system when its parent lies on another device (a mount point)
    // or is the folder itself (the top of the tree); then any folder on m_device counts as held.
    struct stat above;
    const bool wholeFileSystem =
        ::fstatat(m_fd, "..", &above, 0) == 0 && (above.st_dev != m_device || above.st_ino == m_inode);
    // The walk goes by descriptors rather than path text, so links, ".." and slashes in Folder's
    // path play no part.
    int current = ::openat(Folder.m_fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    // Bounded: a folder tree deeper than this is no folder anybody chose.
    for (int depth = 0; current >= 0 && depth < 4096; ++depth) {
        struct stat here, up;
        if (::fstat(current, &here) != 0)
            break;
        if (here.st_dev == m_device && (here.st_ino == m_inode || wholeFileSystem)) {
            ::close(current);
            return true;
        }
        const int parent = ::openat(current, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(current);
        current = -1;
        if (parent < 0)
            break;
        // The top of the tree is its own parent.
        if (::fstat(parent, &up) != 0 || (up.st_dev == here.st_dev && up.st_ino == here.st_ino)) {
            ::close(parent);
            break;
        }
        // current is either an open descriptor or -1, so the close after the loop releases what a
        // failed fstat or the depth limit left open.
        current = parent;
    }
    if (current >= 0)
        ::close(current);
    return false;
}

uint32_t TTargetRoot::Flush() const
{
    // A nonzero result from RunMediumHook is returned as an error code and the folder is not
    // synced.
    if (const int err = RunMediumHook(nullptr))
        return ErrorCodeFromErrno(err);
    // The folder opened, not whatever its path names now.
    return ::syncfs(m_fd) == 0 ? ERROR_SUCCESS : ErrorCodeFromErrno(errno);
}
