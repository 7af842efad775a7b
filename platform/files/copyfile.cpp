// Copy through copy_file_range where the kernel offers it (no trip through
// user space, and the file system may share or offload the blocks), falling
// back to read/write with one buffer; both in fixed chunks so that progress
// and the cancel flag are looked at regularly.
#include "copyfile.h"

#include "../win/syserror.h"
#include "writeall.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>

namespace {

// Read/write buffer, and the first and smallest in-kernel chunk. In-kernel
// chunks grow while they take little time (fast disks, fewer calls) and
// shrink when they take long (slow cards: progress and cancel stay timely).
constexpr size_t kChunk = size_t(1) << 20;
constexpr size_t kMaxChunk = size_t(64) << 20;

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

// Copies the bytes; returns 0 or an errno value (ECANCELED when cancelled).
int copyData(int in, int out, bool regularPair, uint64_t total, const std::atomic<uint32_t> *cancel,
             const TCopyProgress &progress)
{
    uint64_t done = 0;
    bool useRange = regularPair;
    size_t chunk = kChunk;
    while (useRange) {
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
            if (done == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                              errno == EBADF || errno == EPERM)) {
                useRange = false;  // not offered here: copy through a buffer
                break;
            }
            return errno;
        }
        if (n == 0)
            return 0;
        done += uint64_t(n);
        if (progress)
            progress(done, total);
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
            return errno;
        }
        if (n == 0)
            return 0;
        int err = 0;
        if (!WriteAll(out, buffer.get(), size_t(n), &err))
            return err;
        done += uint64_t(n);
        if (progress)
            progress(done, total);
    }
}

} // namespace

uint32_t CopyFileWithProgress(const std::string &Source, const std::string &Destination, bool FailIfExists,
                              const std::atomic<uint32_t> *Cancel, const TCopyProgress &Progress)
{
    if (Source.empty() || Destination.empty())
        return ERROR_INVALID_PARAMETER;
    Fd in(::open(Source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        return openError(errno, Source);
    struct stat src;
    if (::fstat(in.get(), &src) != 0)
        return ErrorCodeFromErrno(errno);
    if (S_ISDIR(src.st_mode))
        return ERROR_ACCESS_DENIED;
    if (cancelled(Cancel))
        return ERROR_REQUEST_ABORTED;  // nothing created yet

    // Opened without truncation: the same-file test must come first, or a
    // copy of a file onto itself would empty it.
    // A new file first (the usual case, one call); an existing one is
    // opened as it is when it may be replaced.
    const mode_t mode = mode_t(src.st_mode & 0777);
    bool existed = false;
    Fd out(::open(Destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (out.get() < 0 && errno == EEXIST && !FailIfExists) {
        existed = true;
        out.reset(::open(Destination.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, mode));
    }
    if (out.get() < 0)
        return openError(errno, Destination);
    struct stat dst;
    if (::fstat(out.get(), &dst) != 0)
        return ErrorCodeFromErrno(errno);
    if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino)
        return ERROR_SHARING_VIOLATION;

    const bool regular = S_ISREG(dst.st_mode);
    // Only a regular file that this copy made or emptied is ours to remove.
    auto removePartial = [&] {
        if (!regular)
            return;
        struct stat now;
        if (::stat(Destination.c_str(), &now) == 0 && now.st_dev == dst.st_dev && now.st_ino == dst.st_ino)
            ::unlink(Destination.c_str());
    };
    if (regular && existed && ::ftruncate(out.get(), 0) != 0) {
        int err = errno;
        return ErrorCodeFromErrno(err);
    }
    if (S_ISREG(src.st_mode) && uint64_t(src.st_size) > 4 * kChunk)
        ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    int err = copyData(in.get(), out.get(), regular && S_ISREG(src.st_mode), uint64_t(src.st_size), Cancel, Progress);
    if (::close(out.release()) != 0 && err == 0)
        err = errno;
    if (err != 0) {
        removePartial();
        return ErrorCodeFromErrno(err);
    }
    return ERROR_SUCCESS;
}

uint32_t ForceDirectories(const std::string &Path)
{
    if (Path.empty())
        return ERROR_PATH_NOT_FOUND;
    std::string path = Path;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS;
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
                return err == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorCodeFromErrno(err);
            }
        }
        if (slash == std::string::npos)
            return ERROR_SUCCESS;
    }
}
