/*
 * Manages a temporary test folder. It is made with mkdtemp, files are written below it, whole
 * files are read back, and the folder is removed only by the process that created it.
 */
#include "tempdir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

TempDir::TempDir()
{
    const char *base = std::getenv("TMPDIR");
    // TMPDIR is used only when it is set and non-empty. mkdtemp fills in the XXXXXX in place, so
    // it needs the string's writable buffer.
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/calyra-test-XXXXXX";
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
    // The owner's pid lets a forked child's destructor leave the folder alone.
    m_owner = getpid();
}

TempDir::~TempDir()
{
    if (getpid() != m_owner)
        return;
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing.
    std::filesystem::remove_all(m_path, ec);
}

std::string TempDir::file(const std::string &name) const { return m_path + "/" + name; }

std::string TempDir::write(const std::string &name, const std::string &bytes) const
{
    std::string p = file(name);
    // Missing parent folders are made first, so a name like "data/mime/globs2" works in a fresh
    // folder.
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return p;
}

std::string TempDir::read(const std::string &path)
{
    // One read into the string as far as it can go: tests read files of
    // many megabytes, often.
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened reads as an empty string.
    if (fd < 0)
        return bytes;
    struct stat st {};
    // Space is reserved only for regular files, since a FIFO reports no useful size.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        bytes.reserve(size_t(st.st_size));
    char chunk[1 << 16];
    for (;;) {
        // EINTR retries the read; end of file or any other error stops it, keeping what was read
        // so far.
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0)
            bytes.append(chunk, size_t(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(fd);
    return bytes;
}
