#include "mediacontent.h"

#include "mediafileproperties.h"

#include "../platform/files/hostpath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

constexpr size_t kHead = 4096;

bool At(const uint8_t *b, size_t n, size_t offset, std::string_view bytes)
{
    return n >= offset + bytes.size() && std::memcmp(b + offset, bytes.data(), bytes.size()) == 0;
}

bool IsPicture(const uint8_t *b, size_t n)
{
    if (At(b, n, 0, "\xFF\xD8\xFF") || At(b, n, 0, "\x89PNG\r\n\x1A\n") || At(b, n, 0, "GIF87a") ||
        At(b, n, 0, "GIF89a"))
        return true;
    // A bitmap: "BM", then its info header's size at 14 is one of the known ones.
    if (At(b, n, 0, "BM") && n >= 18) {
        const uint32_t header = uint32_t(b[14]) | uint32_t(b[15]) << 8 | uint32_t(b[16]) << 16 | uint32_t(b[17]) << 24;
        return header == 12 || header == 40 || header == 52 || header == 56 || header == 64 || header == 108 ||
               header == 124;
    }
    return false;
}

bool IsVideo(const uint8_t *b, size_t n)
{
    if (At(b, n, 0, "RIFF") && At(b, n, 8, "AVI "))
        return true;
    // ISO media (MP4, QuickTime, 3GP), unless its brand is an audio one.
    if (At(b, n, 4, "ftyp"))
        return !(At(b, n, 8, "M4A ") || At(b, n, 8, "M4B ") || At(b, n, 8, "M4P "));
    if (At(b, n, 4, "moov") || At(b, n, 4, "mdat") || At(b, n, 4, "wide") || At(b, n, 4, "free"))
        return true;
    if (At(b, n, 0, "\x1A\x45\xDF\xA3"))  // Matroska, WebM
        return true;
    if (At(b, n, 0, std::string_view("\x00\x00\x01\xBA", 4)) || At(b, n, 0, std::string_view("\x00\x00\x01\xB3", 4)))
        return true;  // MPEG programme or video stream
    if (n >= 3 * 188 && b[0] == 0x47 && b[188] == 0x47 && b[376] == 0x47)  // MPEG transport stream
        return true;
    return At(b, n, 0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11");  // ASF, WMV
}

bool IsTaggedAudio(const uint8_t *b, size_t n)
{
    return At(b, n, 0, "ID3") || At(b, n, 0, "OggS") || At(b, n, 0, "fLaC") ||
           (At(b, n, 0, "RIFF") && At(b, n, 8, "WAVE")) ||
           (At(b, n, 4, "ftyp") && (At(b, n, 8, "M4A ") || At(b, n, 8, "M4B ") || At(b, n, 8, "M4P ")));
}

// Text with a SubRip time line ("00:00:01,000 --> 00:00:02,000"): UTF-16
// after its byte order mark, or 8-bit text without control characters but
// tabs and line ends (which audio or video data always holds).
bool IsSubtitle(const uint8_t *b, size_t n)
{
    const std::string_view head(reinterpret_cast<const char *>(b), n);
    if (At(b, n, 0, "\xFF\xFE"))
        return head.find(std::string_view("-\0-\0>\0", 6)) != std::string_view::npos;
    if (At(b, n, 0, "\xFE\xFF"))
        return head.find(std::string_view("\0-\0-\0>", 6)) != std::string_view::npos;
    for (size_t i = 0; i < n; ++i)
        if (b[i] < 0x20 && b[i] != '\t' && b[i] != '\n' && b[i] != '\r' && b[i] != '\f')
            return false;
    return head.find("-->") != std::string_view::npos;
}

}  // namespace

TMediaContent MediaContentOf(const WideString &FileName)
{
    if (FileName.IsEmpty())
        return TMediaContent::Missing;
    struct stat st;
    const int fd = hostpath::OpenRegularFile(hostpath::ToHost(FileName), st);
    if (fd < 0)
        return TMediaContent::Missing;
    std::array<uint8_t, kHead> head{};
    size_t n = 0;
    while (n < head.size()) {
        const ssize_t got = ::read(fd, head.data() + n, head.size() - n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        n += size_t(got);
    }
    ::close(fd);
    const uint8_t *b = head.data();
    if (IsPicture(b, n))
        return TMediaContent::Picture;
    if (IsTaggedAudio(b, n))
        return TMediaContent::Audio;
    if (IsVideo(b, n))
        return TMediaContent::Video;
    if (IsSubtitle(b, n))
        return TMediaContent::Subtitle;
    // MPEG audio without a tag: the media properties' frame search.
    TCalyraMediaFileProperties audio;
    audio.SetFileName(FileName);
    if (audio.HasAudioFormat())
        return TMediaContent::Audio;
    return TMediaContent::Unknown;
}
