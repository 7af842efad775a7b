#include "imagesize.h"

#include "hostpath.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// The picture file, read forward through one buffer: the walk over a JPEG's
// segments reads each byte it passes at most once and skips long segments
// without reading them, so its cost follows the bytes walked, not the number
// of markers. Only a regular file is read; the open never waits (a FIFO or a
// device named as a picture is refused, not waited for).
class PictureFile {
public:
    explicit PictureFile(const std::string &path)
    {
        struct stat st;
        m_fd = hostpath::OpenRegularFile(path, st);
        if (m_fd >= 0)
            m_size = int64_t(st.st_size);
    }
    ~PictureFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    PictureFile(const PictureFile &) = delete;
    PictureFile &operator=(const PictureFile &) = delete;

    bool IsOpen() const { return m_size >= 0; }
    int64_t Size() const { return m_size; }
    // Exactly Count bytes (at most the buffer's size) from Pos; false when
    // the file is shorter or cannot be read.
    bool Read(int64_t Pos, uint8_t *Buffer, size_t Count)
    {
        if (Pos < 0 || Count > kBufferSize || Pos + int64_t(Count) > m_size)
            return false;
        if (Pos < m_bufPos || Pos + int64_t(Count) > m_bufPos + int64_t(m_bufLen)) {
            if (!Fill(Pos, Count))
                return false;
        }
        std::memcpy(Buffer, m_buf + (Pos - m_bufPos), Count);
        return true;
    }

private:
    static constexpr size_t kBufferSize = 64 * 1024;

    // The buffer holds the file from Pos on, at least Count bytes of it.
    bool Fill(int64_t Pos, size_t Count)
    {
        m_bufPos = Pos;
        m_bufLen = 0;
        while (m_bufLen < kBufferSize) {
            const ssize_t n = ::pread(m_fd, m_buf + m_bufLen, kBufferSize - m_bufLen, off_t(Pos + int64_t(m_bufLen)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            m_bufLen += size_t(n);
        }
        return m_bufLen >= Count;
    }

    int m_fd = -1;
    int64_t m_size = -1;
    std::vector<uint8_t> m_storage = std::vector<uint8_t>(kBufferSize);
    uint8_t *m_buf = m_storage.data();
    int64_t m_bufPos = 0;
    size_t m_bufLen = 0;
};

uint32_t BigEndian16(const uint8_t *p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t BigEndian32(const uint8_t *p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint32_t LittleEndian16(const uint8_t *p) { return uint32_t(p[1]) << 8 | p[0]; }
uint32_t LittleEndian32(const uint8_t *p) { return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }

bool IsStartOfFrame(uint8_t Marker)
{
    return Marker >= 0xC0 && Marker <= 0xCF && Marker != 0xC4 && Marker != 0xC8 && Marker != 0xCC;
}

bool MeasureJpeg(PictureFile &File, int &Width, int &Height)
{
    int64_t pos = 2;
    uint8_t b[7];
    for (;;) {
        // A marker: one or more FF fill bytes, then the marker code.
        if (!File.Read(pos, b, 1) || b[0] != 0xFF)
            return false;
        uint8_t marker = 0xFF;
        while (marker == 0xFF) {
            ++pos;
            if (!File.Read(pos, &marker, 1))
                return false;
        }
        ++pos;
        if (marker == 0xDA || marker == 0xD9)  // scan start or end: no frame header before
            return false;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))  // markers without a length
            continue;
        if (!File.Read(pos, b, 2))
            return false;
        const uint32_t length = BigEndian16(b);
        if (length < 2 || pos + int64_t(length) > File.Size())
            return false;
        if (IsStartOfFrame(marker)) {
            // length, precision, height, width
            if (length < 7 || !File.Read(pos, b, 7))
                return false;
            Height = int(BigEndian16(b + 3));
            Width = int(BigEndian16(b + 5));
            return true;
        }
        pos += length;
    }
}

bool MeasureBitmap(PictureFile &File, int &Width, int &Height)
{
    uint8_t b[12];
    if (!File.Read(14, b, 4))
        return false;
    const uint32_t headerSize = LittleEndian32(b);
    if (headerSize == 12) {
        if (!File.Read(18, b, 4))
            return false;
        Width = int(LittleEndian16(b));
        Height = int(LittleEndian16(b + 2));
        return true;
    }
    if (headerSize < 16 || !File.Read(18, b, 8))
        return false;
    const int32_t w = int32_t(LittleEndian32(b));
    const int32_t h = int32_t(LittleEndian32(b + 4));
    if (w < 0 || h == INT32_MIN)
        return false;
    Width = w;
    Height = h < 0 ? -h : h;
    return true;
}

}  // namespace

bool GetImageSize(const AnsiString &FileName, int &Width, int &Height)
{
    PictureFile file(FileName.str());
    if (!file.IsOpen() || file.Size() < 24)
        return false;
    uint8_t b[24];
    if (!file.Read(0, b, sizeof b))
        return false;
    if (b[0] == 0xFF && b[1] == 0xD8)
        return MeasureJpeg(file, Width, Height);
    if (b[0] == 'G' && b[1] == 'I' && b[2] == 'F') {
        Width = int(LittleEndian16(b + 6));
        Height = int(LittleEndian16(b + 8));
        return true;
    }
    static const uint8_t png[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    if (std::equal(png, png + 8, b) && b[12] == 'I' && b[13] == 'H' && b[14] == 'D' && b[15] == 'R') {
        const uint32_t w = BigEndian32(b + 16), h = BigEndian32(b + 20);
        if (w > uint32_t(INT_MAX) || h > uint32_t(INT_MAX))
            return false;
        Width = int(w);
        Height = int(h);
        return true;
    }
    if (b[0] == 'B' && b[1] == 'M')
        return MeasureBitmap(file, Width, Height);
    return false;
}
