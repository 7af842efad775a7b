// Copy through copy_file_range where the kernel offers it (no trip through
// user space, and the file system may share or offload the blocks), falling
// back to read/write with one buffer; both in fixed chunks so that progress
// and the cancel flag are looked at regularly.
//
// Files under faults: the source is opened without waiting (a pipe or a
// device would block the open) and copied only when it is a regular file;
// the copy goes into a temporary file beside its destination, so that the
// final name only ever holds a whole file; below a root folder every folder
// is reached relative to that folder and through no link.
#include "copyfile.h"

#include "../win/syserror.h"
#include "hostpath.h"
#include "targetroot.h"
#include "tempname.h"
#include "writeall.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

const char kPartialCopyPrefix[] = ".calyra-part-";

namespace {

// Read/write buffer, and the first and smallest in-kernel chunk. In-kernel
// chunks grow while they take little time (fast disks, fewer calls) and
// shrink when they take long (slow cards: progress and cancel stay timely).
// The largest chunk is small enough that a cancel waits at most a second or
// two on a slow card.
constexpr size_t kChunk = size_t(1) << 20;
constexpr size_t kMaxChunk = size_t(16) << 20;
// Blocks a copy may take beyond its data: its folder entry and the file
// system's own records of it.
constexpr uint64_t kRoomMargin = 8;

std::mutex g_hookMutex;
TMediumHook g_hook;
std::atomic<bool> g_hookSet{false};
TFreeSpaceHook g_freeSpaceHook;

bool cancelled(const std::atomic<uint32_t> *cancel) { return cancel && cancel->load(std::memory_order_relaxed) != 0; }

std::string parentOf(const std::string &path)
{
    size_t end = path.size();
    while (end > 1 && path[end - 1] == '/')
        --end;
    size_t slash = path.rfind('/', end - 1);
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool folderExists(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The error code of a failure where ENOENT can only mean a missing folder:
// one on the way to a folder, or the folder a file is made in.
uint32_t folderError(int err) { return err == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorCodeFromErrno(err); }

// ENOENT means a missing file or a missing folder on the way to it.
uint32_t openError(int err, const std::string &path)
{
    if (err == ENOENT && !folderExists(parentOf(path)))
        return ERROR_PATH_NOT_FOUND;
    return ErrorCodeFromErrno(err);
}

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    int release()
    {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// Why an entry of a folder cannot be entered as a folder: a link is refused,
// anything else is no folder (a file where a folder belongs).
uint32_t notAFolder(int parent, const std::string &name, bool last)
{
    struct stat st;
    if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return ERROR_PATH_NOT_FOUND;
    if (S_ISLNK(st.st_mode))
        return ERROR_ACCESS_DENIED;
    return last ? ERROR_ALREADY_EXISTS : ERROR_PATH_NOT_FOUND;
}

// Opens (and with Create makes) each folder of Parts below Root in turn,
// entering none through a link. The folder reached, or -1 with Code set.
int walkBeneath(int root, const std::vector<std::string> &parts, size_t count, bool create, uint32_t &code)
{
    Fd current(::openat(root, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (current.get() < 0) {
        code = folderError(errno);
        return -1;
    }
    for (size_t i = 0; i < count; ++i) {
        const std::string &name = parts[i];
        if (create && ::mkdirat(current.get(), name.c_str(), 0777) != 0 && errno != EEXIST) {
            code = folderError(errno);
            return -1;
        }
        const int next = ::openat(current.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            const int err = errno;
            if (err == ENOTDIR || err == ELOOP)
                code = notAFolder(current.get(), name, i + 1 == count);
            else
                code = folderError(err);
            return -1;
        }
        current.reset(next);
    }
    code = ERROR_SUCCESS;
    return current.release();
}

// Opens a folder below Root, through no link and never above it: in one
// call where the kernel has openat2, else one folder at a time.
int openBeneath(int root, const std::vector<std::string> &parts, size_t count, uint32_t &code)
{
    std::string path;
    for (size_t i = 0; i < count; ++i)
        path += (i ? "/" : "") + parts[i];
    struct open_how how {};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    const long fd = ::syscall(SYS_openat2, root, path.empty() ? "." : path.c_str(), &how, sizeof how);
    if (fd >= 0) {
        code = ERROR_SUCCESS;
        return int(fd);
    }
    if (errno == ENOSYS || errno == EPERM || errno == E2BIG)
        return walkBeneath(root, parts, count, false, code);
    if (errno == ELOOP || errno == EXDEV || errno == ENOTDIR) {
        // A link or a file on the way: the walk tells which.
        const int walked = walkBeneath(root, parts, count, false, code);
        if (walked >= 0)
            ::close(walked);
        if (code == ERROR_SUCCESS)
            code = ERROR_ACCESS_DENIED;
        else if (code == ERROR_ALREADY_EXISTS)
            code = ERROR_PATH_NOT_FOUND;
        return -1;
    }
    code = folderError(errno);
    return -1;
}

// Opens Source, relative to the folder Root, for reading when it is a
// regular file reached through no link; never waits (see OpenRegularFile).
// The descriptor, or -1 with Code set.
int openSourceBeneath(int root, const std::string &source, struct stat &status, uint32_t &code)
{
    std::vector<std::string> parts;
    if (!PathComponents(source, parts) || parts.empty()) {
        code = ERROR_ACCESS_DENIED;
        return -1;
    }
    Fd folder(openBeneath(root, parts, parts.size() - 1, code));
    if (folder.get() < 0)
        return -1;
    Fd in(::openat(folder.get(), parts.back().c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (in.get() < 0) {
        code = errno == ELOOP ? ERROR_ACCESS_DENIED : ErrorCodeFromErrno(errno);
        return -1;
    }
    if (::fstat(in.get(), &status) != 0) {
        code = ErrorCodeFromErrno(errno);
        return -1;
    }
    if (!S_ISREG(status.st_mode)) {
        code = ERROR_ACCESS_DENIED;
        return -1;
    }
    code = ERROR_SUCCESS;
    return in.release();
}

// Where a copy goes: a folder and the name in it. Below a root the folder is
// held open; otherwise names are spelt from the working folder (no open
// needed, which counts for many small files).
struct TDestination {
    Fd Folder;
    int At = AT_FDCWD;
    std::string Prefix;  // the folder's path and "/", when not held open
    std::string Name;
    std::string Path(const std::string &Entry) const { return Prefix + Entry; }
};

uint32_t resolveDestination(const std::string &destination, int root, TDestination &where)
{
    if (root >= 0) {
        std::vector<std::string> parts;
        if (!PathComponents(destination, parts) || parts.empty())
            return ERROR_ACCESS_DENIED;
        where.Name = parts.back();
        uint32_t code = ERROR_SUCCESS;
        where.Folder.reset(openBeneath(root, parts, parts.size() - 1, code));
        where.At = where.Folder.get();
        return code;
    }
    if (destination.back() == '/')
        return ERROR_PATH_NOT_FOUND;
    const size_t slash = destination.rfind('/');
    where.Name = slash == std::string::npos ? destination : destination.substr(slash + 1);
    where.Prefix = slash == std::string::npos ? std::string() : destination.substr(0, slash + 1);
    return ERROR_SUCCESS;
}

// A fresh temporary name for a copy that will be called Name: the prefix, a
// random part, and the start of Name (tempname.h).
std::string temporaryName(const std::string &name)
{
    thread_local std::mt19937_64 random(std::random_device {}() ^ uint64_t(::getpid()) ^
                                        uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string out = kPartialCopyPrefix;
    uint64_t r = random();
    for (int i = 0; i < 8; ++i, r /= 36)
        out += digits[r % 36];
    return out + "-" + TemporaryNameStart(name);
}

// The bytes still free for the program where a copy goes, and the file
// system's block size; false when they cannot be told.
bool freeSpace(const TDestination &where, uint64_t &bytes, uint64_t &block)
{
    TFreeSpaceHook hook;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = g_freeSpaceHook;
    }
    if (hook) {
        bytes = hook();
        block = 4096;
        return true;
    }
    struct statvfs st;
    const int got = where.Folder.get() >= 0
                        ? ::fstatvfs(where.Folder.get(), &st)
                        : ::statvfs(where.Prefix.empty() ? "." : where.Prefix.c_str(), &st);
    if (got != 0 || st.f_frsize == 0)
        return false;
    bytes = uint64_t(st.f_bavail) * uint64_t(st.f_frsize);
    block = uint64_t(st.f_frsize);
    return true;
}

// Whether the file old must go before a copy of size bytes replaces it: the
// copy does not fit beside it, but does in its place. (Where it fits in
// neither, the old file stays and the copy fails on its own; a file with
// other names frees nothing.)
bool mustMakeRoom(const TDestination &where, const struct stat &old, uint64_t size)
{
    uint64_t free = 0, block = 0;
    if (old.st_nlink != 1 || !freeSpace(where, free, block))
        return false;
    const uint64_t data = (size + block - 1) / block * block;
    return free < data + kRoomMargin * block && free + uint64_t(old.st_blocks) * 512 >= data;
}

// Removes the temporary files that interrupted copies left in Folder.
void removePartialCopies(int folder)
{
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    const size_t prefix = sizeof kPartialCopyPrefix - 1;
    std::vector<std::string> stale;
    while (const dirent *e = ::readdir(dir))
        if (std::char_traits<char>::compare(e->d_name, kPartialCopyPrefix, prefix) == 0)
            stale.emplace_back(e->d_name);
    for (const std::string &name : stale) {
        struct stat st;
        if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(::dirfd(dir), name.c_str(), 0);
    }
    ::closedir(dir);
}

// Copies the bytes; returns 0 or an errno value (ECANCELED when
// cancelled). SourceFailed is set when reading the source failed, also when
// it ended before Total, the size it had when opened (ENODATA then: another
// program cut it short).
int copyData(int in, int out, uint64_t total, const std::atomic<uint32_t> *cancel, const TCopyProgress &progress,
             bool &sourceFailed)
{
    uint64_t done = 0;
    size_t chunk = kChunk;
    for (;;) {
        if (cancelled(cancel))
            return ECANCELED;
        const auto started = std::chrono::steady_clock::now();
        ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, chunk, 0);
        const auto took = std::chrono::steady_clock::now() - started;
        if (took < std::chrono::milliseconds(50) && size_t(n) == chunk)
            chunk = std::min(chunk * 2, kMaxChunk);
        else if (took > std::chrono::milliseconds(200))
            chunk = std::max(chunk / 2, kChunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Not offered here, or a failure: read and write from here on,
            // which also tells whether the source or the target fails.
            break;
        }
        if (n == 0)
            break;  // the end, or a file system that copies no more this way: reading tells
        done += uint64_t(n);
        if (progress)
            progress(done, total);
        if (const int err = RunMediumHook(cancel))
            return err;
        if (done == total)
            return 0;  // the size it had when opened: no call just to meet the end
    }
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    for (;;) {
        if (cancelled(cancel))
            return ECANCELED;
        ssize_t n = ::read(in, buffer.get(), kChunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            sourceFailed = true;
            return errno;
        }
        if (n == 0) {
            sourceFailed = done < total;
            return sourceFailed ? ENODATA : 0;
        }
        int err = 0;
        if (!WriteAll(out, buffer.get(), size_t(n), &err))
            return err;
        done += uint64_t(n);
        if (progress)
            progress(done, total);
        if (const int hooked = RunMediumHook(cancel))
            return hooked;
    }
}

// Gives Temporary the name Name in Folder; with NoReplace only when no entry
// holds that name yet.
int renameInto(int folder, const std::string &temporary, const std::string &name, bool noReplace)
{
    if (!noReplace)
        return ::renameat(folder, temporary.c_str(), folder, name.c_str()) == 0 ? 0 : errno;
    if (::renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without that kind of rename: look first.
    struct stat st;
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(folder, temporary.c_str(), folder, name.c_str()) == 0 ? 0 : errno;
}

} // namespace

void SetMediumHook(TMediumHook Hook)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_hookSet = bool(Hook);
    g_hook = std::move(Hook);
}

int RunMediumHook(const std::atomic<uint32_t> *Cancel)
{
    if (!g_hookSet.load(std::memory_order_acquire))
        return 0;
    TMediumHook hook;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = g_hook;
    }
    return hook ? hook(Cancel) : 0;
}

void SetFreeSpaceHook(TFreeSpaceHook Hook)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_freeSpaceHook = std::move(Hook);
}

uint32_t CopyFileWithProgress(const std::string &Source, const std::string &Destination, bool FailIfExists,
                              const std::atomic<uint32_t> *Cancel, const TCopyProgress &Progress, bool *SourceFailed,
                              int RootFd, int SourceRootFd, TReplaceRule Replace)
{
    bool sourceFailed = false;
    auto result = [&](uint32_t code) {
        if (SourceFailed)
            *SourceFailed = code != ERROR_SUCCESS && sourceFailed;
        return code;
    };
    if (Source.empty() || Destination.empty())
        return result(ERROR_INVALID_PARAMETER);

    // What the source is decides before anything is read.
    sourceFailed = true;
    struct stat src;
    int openErr = 0;
    uint32_t openCode = ERROR_SUCCESS;
    Fd in(SourceRootFd >= 0 ? openSourceBeneath(SourceRootFd, Source, src, openCode)
                            : hostpath::OpenRegularFile(Source, src, &openErr));
    if (in.get() < 0)
        return result(SourceRootFd >= 0 ? openCode : openError(openErr, Source));
    sourceFailed = false;
    if (cancelled(Cancel))
        return result(ERROR_REQUEST_ABORTED);  // nothing created yet

    TDestination where;
    if (const uint32_t code = resolveDestination(Destination, RootFd, where))
        return result(code);
    const std::string name = where.Path(where.Name);
    // What holds the name now: only a regular file is ever replaced, and
    // never the source itself.
    struct stat dst;
    const bool existed = ::fstatat(where.At, name.c_str(), &dst, AT_SYMLINK_NOFOLLOW) == 0;
    if (!existed && errno != ENOENT)
        return result(ErrorCodeFromErrno(errno));
    if (existed) {
        if (FailIfExists)
            return result(ERROR_FILE_EXISTS);
        if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino)
            return result(ERROR_SHARING_VIOLATION);
        if (!S_ISREG(dst.st_mode))
            return result(ERROR_ACCESS_DENIED);
        // The copy is written beside the file it replaces; where the target
        // has no room for both and the caller allows it, the old file goes
        // first, so that replacing it needs no more room than writing over
        // it would.
        if (Replace == TReplaceRule::MakeRoom && mustMakeRoom(where, dst, uint64_t(src.st_size)))
            ::unlinkat(where.At, name.c_str(), 0);
    }

    std::string temporary;
    Fd out;
    for (int attempt = 0; attempt < 100 && out.get() < 0; ++attempt) {
        temporary = where.Path(temporaryName(where.Name));
        out.reset(::openat(where.At, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           mode_t(src.st_mode & 0777)));
        if (out.get() < 0 && errno != EEXIST)
            return result(folderError(errno));
    }
    if (out.get() < 0)
        return result(ERROR_FILE_EXISTS);
    if (existed)
        ::fchmod(out.get(), dst.st_mode & 07777);
    if (uint64_t(src.st_size) > 4 * kChunk)
        ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    int err = copyData(in.get(), out.get(), uint64_t(src.st_size), Cancel, Progress, sourceFailed);
    if (::close(out.release()) != 0 && err == 0)
        err = errno;
    if (err == 0 && cancelled(Cancel))
        err = ECANCELED;
    if (err == 0)
        err = renameInto(where.At, temporary, name, FailIfExists);
    if (err != 0) {
        ::unlinkat(where.At, temporary.c_str(), 0);
        if (err == EISDIR || err == ENOTEMPTY)
            return result(ERROR_ACCESS_DENIED);
        return result(ErrorCodeFromErrno(err));
    }
    return result(ERROR_SUCCESS);
}

void RemovePartialCopies(const std::string &Folder)
{
    Fd folder(::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        removePartialCopies(folder.get());
}

int OpenFileBeneath(int RootFd, const std::string &Path, uint32_t &Code)
{
    struct stat st;
    return openSourceBeneath(RootFd, Path, st, Code);
}

int OpenFolderBeneath(int RootFd, const std::string &Path, uint32_t &Code)
{
    std::vector<std::string> parts;
    if (!PathComponents(Path, parts)) {
        Code = ERROR_ACCESS_DENIED;
        return -1;
    }
    return openBeneath(RootFd, parts, parts.size(), Code);
}

uint32_t ForceDirectories(const std::string &Path, int RootFd)
{
    if (RootFd >= 0) {
        std::vector<std::string> parts;
        if (!PathComponents(Path, parts))
            return ERROR_ACCESS_DENIED;
        uint32_t code = ERROR_SUCCESS;
        Fd folder(walkBeneath(RootFd, parts, parts.size(), true, code));
        if (folder.get() >= 0)
            removePartialCopies(folder.get());
        return code;
    }

    if (Path.empty())
        return ERROR_PATH_NOT_FOUND;
    std::string path = Path;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat st;
    auto done = [&] {
        RemovePartialCopies(path);
        return ERROR_SUCCESS;
    };
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? done() : ERROR_ALREADY_EXISTS;
    // Walk down from the first component, making each missing folder.
    size_t pos = 0;
    for (;;) {
        size_t slash = path.find('/', pos);
        std::string part = slash == std::string::npos ? path : path.substr(0, slash);
        pos = slash == std::string::npos ? path.size() : slash + 1;
        if (!part.empty() && part.back() != '/' && ::mkdir(part.c_str(), 0777) != 0) {
            const int err = errno;
            if (err == EEXIST) {
                if (::stat(part.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                    return slash == std::string::npos ? ERROR_ALREADY_EXISTS : ERROR_PATH_NOT_FOUND;
            } else {
                return folderError(err);
            }
        }
        if (slash == std::string::npos)
            return done();
    }
}
