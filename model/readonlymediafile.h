// A media file opened for reading: the one way the media readers reach a
// file's bytes (what a file holds, its stream headers, its tags).
#pragma once

#include "../platform/vcl/ustring.h"

#include <cstddef>
#include <cstdint>

// A regular file opened for reading (a FIFO or a folder is not opened). Every
// read says how many bytes really came, so callers never look past what the
// file gave them.
class TReadOnlyMediaFile {
public:
    explicit TReadOnlyMediaFile(const WideString &fileName);
    ~TReadOnlyMediaFile();
    TReadOnlyMediaFile(const TReadOnlyMediaFile &) = delete;
    TReadOnlyMediaFile &operator=(const TReadOnlyMediaFile &) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // The size the file had when it was opened.
    int64_t Size() const { return m_size; }
    // Reads up to count bytes from offset into buffer; the number read (0 at
    // the end of the file, on an error, for a negative offset or a file that
    // is not open).
    size_t ReadAt(int64_t offset, uint8_t *buffer, size_t count) const;

private:
    int m_fd = -1;
    int64_t m_size = 0;
};
