#include "safefile.h"

#include "hostpath.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex g_filterMutex;
TSafeFileWriter::TStreamFilter g_filter;

std::string FolderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The temporary name of this process's Counter-th save of Base in Folder.
std::string TemporaryName(const std::string &Base, pid_t Pid, unsigned Counter)
{
    return "." + Base + ".tmp-" + std::to_string(Pid) + "-" + std::to_string(Counter);
}

// The process id in a temporary name of Base (".Base.tmp-PID-N", both
// decimal), or 0 when Name is not one.
pid_t TemporaryOwner(const std::string &Base, const std::string &Name)
{
    const std::string prefix = "." + Base + ".tmp-";
    if (Name.size() <= prefix.size() || Name.compare(0, prefix.size(), prefix) != 0)
        return 0;
    const size_t dash = Name.find('-', prefix.size());
    if (dash == std::string::npos || dash == prefix.size() || dash + 1 == Name.size() || dash - prefix.size() > 9)
        return 0;
    for (size_t i = prefix.size(); i < Name.size(); ++i)
        if (i != dash && (Name[i] < '0' || Name[i] > '9'))
            return 0;
    return pid_t(std::stol(Name.substr(prefix.size(), dash - prefix.size())));
}

// Removes the temporary files that saves of Base in Folder left when their
// process died before it could remove them. A temporary file of a process
// that still runs (an unrelated one may have taken over a dead one's id) is
// left alone; so are those of this process, whose writers remove their own.
void RemoveStaleTemporaries(const std::string &Folder, const std::string &Base)
{
    DIR *dir = ::opendir(Folder.c_str());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        const pid_t owner = TemporaryOwner(Base, entry->d_name);
        if (owner <= 0 || owner == ::getpid())
            continue;
        if (::kill(owner, 0) == 0 || errno != ESRCH)
            continue;
        struct stat st;
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

bool SyncFolder(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

void TSafeFileWriter::SetStreamFilter(TStreamFilter Filter)
{
    std::lock_guard<std::mutex> lock(g_filterMutex);
    g_filter = std::move(Filter);
}

TSafeFileWriter::TSafeFileWriter(const WideString &FileName) : m_target(hostpath::ToHost(FileName)) {}

TSafeFileWriter::TSafeFileWriter(THostPath, const std::string &HostFileName) : m_target(HostFileName) {}

TSafeFileWriter::~TSafeFileWriter()
{
    Discard();
}

bool TSafeFileWriter::Open()
{
    if (m_stream)
        return false;
    if (m_target.empty())
        return Fail(ENOENT);
    // A symbolic link at the path is replaced by the new file, never written
    // through: the file it names stays as it is.
    struct stat st;
    const bool present = ::lstat(m_target.c_str(), &st) == 0;
    const bool exists = present && !S_ISLNK(st.st_mode);
    // The owner-write bit is the read-only attribute, whoever runs us.
    if (exists && !S_ISREG(st.st_mode))
        return Fail(EISDIR);
    if (exists && !(st.st_mode & S_IWUSR))
        return Fail(EACCES);

    static std::atomic<unsigned> counter{0};
    const std::string folder = FolderOf(m_target);
    const std::string base = m_target.substr(m_target.rfind('/') == std::string::npos ? 0 : m_target.rfind('/') + 1);
    RemoveStaleTemporaries(folder, base);
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        std::string candidate = hostpath::Join(folder, TemporaryName(base, ::getpid(), counter++));
        fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            m_temp = candidate;
        else if (errno != EEXIST)
            return Fail(errno);
    }
    if (fd < 0)
        return Fail(EEXIST);
    if (exists)
        ::fchmod(fd, st.st_mode & 07777);
    m_file = std::make_unique<TFileStream>(TFileStream::THandle{fd}, hostpath::FromHost(m_temp));
    m_stream = m_file.get();
    TStreamFilter filter;
    {
        std::lock_guard<std::mutex> lock(g_filterMutex);
        filter = g_filter;
    }
    if (filter) {
        m_filtered = filter(m_file.get());
        if (m_filtered)
            m_stream = m_filtered.get();
    }
    return true;
}

bool TSafeFileWriter::Commit()
{
    if (!m_stream)
        return m_error ? false : Fail(EBADF);
    errno = 0;
    bool ok = m_stream->FlushToDisk();
    if (!ok)
        Fail(errno);
    errno = 0;
    if (!m_file->Close() && ok) {
        ok = false;
        Fail(errno);
    }
    if (ok && ::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        ok = false;
        Fail(errno);
    }
    if (!ok) {
        Discard();
        return false;
    }
    m_temp.clear();
    m_filtered.reset();
    m_file.reset();
    m_stream = nullptr;
    // The rename itself reaches the disk with the folder.
    SyncFolder(FolderOf(m_target));
    return true;
}

void TSafeFileWriter::Discard()
{
    m_filtered.reset();
    m_file.reset();
    m_stream = nullptr;
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
}

bool TSafeFileWriter::WriteAll(const void *Buffer, int64_t Count)
{
    if (!m_stream)
        return m_error ? false : Fail(EBADF);
    errno = 0;
    if (m_stream->Write(Buffer, Count) == Count)
        return true;
    return Fail(errno);
}

bool TSafeFileWriter::Fail(int Error)
{
    if (m_error == 0)
        m_error = Error ? Error : EIO;
    return false;
}

WideString TSafeFileWriter::GetErrorText() const
{
    if (m_error == 0)
        return WideString();
    char buffer[256];
    // The GNU form may return a static text instead of filling the buffer.
    const char *text = ::strerror_r(m_error, buffer, sizeof buffer);
    return WideString::FromUtf8(text ? text : "");
}
