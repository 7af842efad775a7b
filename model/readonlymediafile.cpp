/*
 * Opens a regular file through hostpath and reads its bytes at given offsets with pread; the
 * descriptor is closed when the object goes.
 */
#include "readonlymediafile.h"

#include "../platform/files/hostpath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

TReadOnlyMediaFile::TReadOnlyMediaFile(const WideString &fileName)
{
    // A FIFO named like a media file is refused, not waited for.
    struct stat st;
    m_fd = hostpath::OpenRegularFile(hostpath::ToHost(fileName), st);
    if (m_fd >= 0)
        m_size = static_cast<int64_t>(st.st_size);
}

TReadOnlyMediaFile::~TReadOnlyMediaFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

size_t TReadOnlyMediaFile::ReadAt(int64_t offset, uint8_t *buffer, size_t count) const
{
    if (offset < 0 || m_fd < 0)
        return 0;
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(m_fd, buffer + done, count - done, static_cast<off_t>(offset) + off_t(done));
        // A read cut short by a signal is tried again; 0 (end of file) or an error ends the loop
        // with the bytes that came so far.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    return done;
}
