#include "safefile.h"

#include "../win/syserror.h"
#include "copyfile.h"
#include "hostpath.h"
#include "targetroot.h"
#include "tempname.h"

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

// The temporary name of this process's Counter-th save of Base in Folder:
// ".Base.tmp-PID-N", of a long Base only its start (tempname.h), so that the
// name fits the file system whenever Base does.
std::string TemporaryName(const std::string &Base, pid_t Pid, unsigned Counter)
{
    std::string name(1, '.');
    name += TemporaryNameStart(Base);
    name += ".tmp-";
    name += std::to_string(Pid);
    name += '-';
    name += std::to_string(Counter);
    return name;
}

// The part before the process id of a temporary name of Base, whose start
// it carries (Start, TemporaryNameStart of Base, or Base itself).
std::string TemporaryPrefix(const std::string &Start)
{
    std::string prefix(1, '.');
    prefix += Start;
    prefix += ".tmp-";
    return prefix;
}

// The process id in a temporary name of Base (".Base.tmp-PID-N", both
// decimal, as TemporaryName makes it, or with the whole of a long Base as
// earlier runs made it), or 0 when Name is not one.
pid_t TemporaryOwner(const std::string &Base, const std::string &Name)
{
    std::string prefix = TemporaryPrefix(TemporaryNameStart(Base));
    if (Name.compare(0, prefix.size(), prefix) != 0)
        prefix = TemporaryPrefix(Base);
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

// Removes the temporary files that saves of Base in the open Folder left
// when their process died before it could remove them. A temporary file of
// a process that still runs (an unrelated one may have taken over a dead
// one's id) is left alone; so are those of this process, whose writers
// remove their own.
void RemoveStaleTemporaries(int Folder, const std::string &Base)
{
    const int fd = ::openat(Folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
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

} // namespace

void TSafeFileWriter::SetStreamFilter(TStreamFilter Filter)
{
    std::lock_guard<std::mutex> lock(g_filterMutex);
    g_filter = std::move(Filter);
}

TSafeFileWriter::TSafeFileWriter(const WideString &FileName) : m_target(hostpath::ToHost(FileName)) {}

TSafeFileWriter::TSafeFileWriter(THostPath, const std::string &HostFileName) : m_target(HostFileName) {}

TSafeFileWriter::TSafeFileWriter(std::shared_ptr<const TTargetRoot> Root, const std::string &RelativeName)
    : m_target(RelativeName), m_root(std::move(Root))
{
}

TSafeFileWriter::TSafeFileWriter(THeldFolder, int FolderFd, const std::string &Name, mode_t NewFileMode)
    : m_target(Name), m_heldFolder(FolderFd), m_newFileMode(NewFileMode)
{
}

TSafeFileWriter::~TSafeFileWriter()
{
    Discard();
    CloseFolder();
}

bool TSafeFileWriter::OpenFolder()
{
    CloseFolder();
    const size_t slash = m_target.rfind('/');
    m_name = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
    if (m_target.empty() || (m_root && m_root->Check() != ERROR_SUCCESS))
        return Fail(ENOENT);
    if (m_name.empty() || m_name == "." || m_name == "..")
        return Fail(EISDIR);
    if (m_heldFolder >= 0) {
        if (slash != std::string::npos)
            return Fail(EINVAL);
        // A folder of its own, which also takes the flush of the rename.
        m_folder = ::openat(m_heldFolder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        return m_folder >= 0 || Fail(errno);
    }
    if (!m_root) {
        // The folder is followed as the person named it.
        m_folder = ::open(FolderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        return m_folder >= 0 || Fail(errno);
    }
    uint32_t code = ERROR_SUCCESS;
    const std::string folder = slash == std::string::npos ? std::string() : m_target.substr(0, slash);
    const int beneath = OpenFolderBeneath(m_root->GetFd(), folder, code);
    if (beneath < 0)
        return Fail(code == ERROR_ACCESS_DENIED ? EACCES : code == ERROR_PATH_NOT_FOUND ? ENOENT : EIO);
    m_folder = ::openat(beneath, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int err = errno;
    ::close(beneath);
    return m_folder >= 0 || Fail(err);
}

void TSafeFileWriter::CloseFolder()
{
    if (m_folder >= 0)
        ::close(m_folder);
    m_folder = -1;
}

bool TSafeFileWriter::Open()
{
    if (m_stream || !OpenFolder())
        return false;
    // A symbolic link at the path is replaced by the new file, never written
    // through: the file it names stays as it is.
    struct stat st;
    const bool present = ::fstatat(m_folder, m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    const bool exists = present && !S_ISLNK(st.st_mode);
    // The owner-write bit is the read-only attribute, whoever runs us, of
    // the files a person names.
    if (exists && !S_ISREG(st.st_mode))
        return Fail(EISDIR);
    if (exists && !(st.st_mode & S_IWUSR) && m_heldFolder < 0)
        return Fail(EACCES);

    static std::atomic<unsigned> counter{0};
    RemoveStaleTemporaries(m_folder, m_name);
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        std::string candidate = TemporaryName(m_name, ::getpid(), counter++);
        fd = ::openat(m_folder, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      m_newFileMode);
        if (fd >= 0)
            m_temp = candidate;
        else if (errno != EEXIST)
            return Fail(errno);
    }
    if (fd < 0)
        return Fail(EEXIST);
    if (exists)
        ::fchmod(fd, st.st_mode & 07777);
    // The temporary file as the host names it, for messages.
    const std::string path = m_root ? hostpath::Join(m_root->GetPath(), m_target) : m_target;
    m_file = std::make_unique<TFileStream>(TFileStream::THandle{fd},
                                           hostpath::FromHost(hostpath::Join(FolderOf(path), m_temp)));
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
    // The file as it is once all is written; taking its name keeps it so.
    struct stat written;
    const bool stamped = ok && ::fstat(m_file->GetHandle(), &written) == 0;
    errno = 0;
    if (!m_file->Close() && ok) {
        ok = false;
        Fail(errno);
    }
    // Below a root the file takes its name only while the root still is the
    // folder the write began in.
    if (ok && m_root && m_root->Check() != ERROR_SUCCESS) {
        ok = false;
        Fail(ENOENT);
    }
    if (ok && ::renameat(m_folder, m_temp.c_str(), m_folder, m_name.c_str()) != 0) {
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
    if (stamped) {
        m_committed = hostpath::FileStampOf(written);
        m_isCommitted = true;
    }
    // The rename itself reaches the disk with the folder.
    ::fsync(m_folder);
    return true;
}

bool TSafeFileWriter::GetCommittedStamp(hostpath::TFileStamp &Stamp) const
{
    if (!m_isCommitted)
        return false;
    Stamp = m_committed;
    return true;
}

void TSafeFileWriter::Discard()
{
    m_filtered.reset();
    m_file.reset();
    m_stream = nullptr;
    if (!m_temp.empty()) {
        if (m_folder >= 0)
            ::unlinkat(m_folder, m_temp.c_str(), 0);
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
