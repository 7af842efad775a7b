/*
 * Implements the byte streams. TStream derives its size by seeking. TFileStream wraps a POSIX
 * descriptor that its constructor opens, or that it takes over, and that Close or the destructor
 * releases. TMemoryStream keeps its bytes in a std::string with its own position. File reads and
 * writes loop over partial transfers, and each file call answers 0 or -1 once the descriptor is
 * closed.
 */
#include "streams.h"

#include "../files/hostpath.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int64_t TStream::GetSize()
{
    // Saves the position, seeks to the end for the size and seeks back, so the position is left as
    // it was; -1 when the stream cannot report where it is.
    const int64_t here = Seek(0, soCurrent);
    if (here < 0)
        return -1;
    const int64_t end = Seek(0, soEnd);
    Seek(here, soBeginning);
    return end;
}

namespace {

WideString SystemText(int err)
{
    return WideString(std::string(std::strerror(err)));
}

} // namespace

TFileStream::TFileStream(const WideString &FileName, uint16_t Mode) : m_fileName(FileName)
{
    const std::string host = hostpath::ToHost(FileName);
    // fmCreate is tested whole before the access bits, since 0xFF00 & 0x3 is 0 and would otherwise
    // open the file read-only.
    if (Mode == fmCreate) {
        m_fd = host.empty() ? -1 : ::open(host.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (m_fd < 0)
            throw EFCreateError(WideString(u"Cannot create file \"") + FileName + u"\". " + SystemText(errno));
        return;
    }
    int flags = O_CLOEXEC;
    switch (Mode & 0x3) {
    case fmOpenWrite: flags |= O_WRONLY; break;
    case fmOpenReadWrite: flags |= O_RDWR; break;
    default: flags |= O_RDONLY; break;
    }
    m_fd = host.empty() ? -1 : ::open(host.c_str(), flags);
    if (m_fd < 0)
        throw EFOpenError(WideString(u"Cannot open file \"") + FileName + u"\". " + SystemText(errno));
    struct stat st;
    // A directory or device opens too, so fstat turns away anything that is not a regular file.
    // The descriptor is closed here because a constructor that throws never runs the destructor.
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        throw EFOpenError(WideString(u"Cannot open file \"") + FileName + u"\". Not a regular file");
    }
}

TFileStream::~TFileStream()
{
    Close();
}

int64_t TFileStream::Read(void *Buffer, int64_t Count)
{
    if (m_fd < 0 || Count <= 0)
        return 0;
    int64_t done = 0;
    auto *p = static_cast<char *>(Buffer);
    while (done < Count) {
        // read may move fewer bytes than asked, so the loop keeps reading. It retries an
        // interrupted call and stops at end of file (0) or an error, returning what arrived.
        const ssize_t n = ::read(m_fd, p + done, size_t(Count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Write(const void *Buffer, int64_t Count)
{
    if (m_fd < 0 || Count <= 0)
        return 0;
    int64_t done = 0;
    const auto *p = static_cast<const char *>(Buffer);
    while (done < Count) {
        const ssize_t n = ::write(m_fd, p + done, size_t(Count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    if (m_fd < 0)
        return -1;
    const int whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
    const off_t r = ::lseek(m_fd, off_t(Offset), whence);
    return r < 0 ? -1 : int64_t(r);
}

int64_t TFileStream::GetSize()
{
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return -1;
    return int64_t(st.st_size);
}

bool TFileStream::FlushToDisk()
{
    return m_fd >= 0 && ::fsync(m_fd) == 0;
}

bool TFileStream::Close()
{
    if (m_fd < 0)
        return true;
    const int r = ::close(m_fd);
    // The descriptor is forgotten even when close fails, so the destructor's Close never closes it
    // a second time.
    m_fd = -1;
    return r == 0;
}

int64_t TMemoryStream::Read(void *Buffer, int64_t Count)
{
    if (Count <= 0 || m_position >= int64_t(m_data.size()))
        return 0;
    // Copies only what lies between the position and the end: size 10, position 8 and Count 5 read
    // 2 bytes.
    const int64_t n = std::min<int64_t>(Count, int64_t(m_data.size()) - m_position);
    std::memcpy(Buffer, m_data.data() + m_position, size_t(n));
    m_position += n;
    return n;
}

int64_t TMemoryStream::Write(const void *Buffer, int64_t Count)
{
    if (Count <= 0)
        return 0;
    const size_t end = size_t(m_position + Count);
    // Writing past the end grows the string, and a gap left by a seek beyond the end becomes zero
    // bytes: size 10, position 12 and 3 bytes give size 15 with bytes 10 and 11 zero.
    if (end > m_data.size())
        m_data.resize(end);
    std::memcpy(m_data.data() + m_position, Buffer, size_t(Count));
    m_position += Count;
    return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    const int64_t base = Origin == soBeginning ? 0 : Origin == soCurrent ? m_position : int64_t(m_data.size());
    const int64_t target = base + Offset;
    // A target before the start is refused and keeps the position; one beyond the end is allowed,
    // and a read there gives 0.
    if (target < 0)
        return -1;
    m_position = target;
    return m_position;
}
