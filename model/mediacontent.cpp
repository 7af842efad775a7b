#include "mediacontent.h"

#include "mediafileproperties.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

constexpr size_t kHead = 4096;

bool At(const uint8_t *b, size_t n, size_t offset, std::string_view bytes)
{
    return n >= offset + bytes.size() && std::memcmp(b + offset, bytes.data(), bytes.size()) == 0;
}

TMediaFormat PictureFormat(const uint8_t *b, size_t n)
{
    if (At(b, n, 0, "\xFF\xD8\xFF"))
        return TMediaFormat::JPEG;
    if (At(b, n, 0, "\x89PNG\r\n\x1A\n"))
        return TMediaFormat::PNG;
    if (At(b, n, 0, "GIF87a") || At(b, n, 0, "GIF89a"))
        return TMediaFormat::GIF;
    // A bitmap: "BM", then its info header's size at 14 is one of the known ones.
    if (At(b, n, 0, "BM") && n >= 18) {
        const uint32_t header = uint32_t(b[14]) | uint32_t(b[15]) << 8 | uint32_t(b[16]) << 16 | uint32_t(b[17]) << 24;
        if (header == 12 || header == 40 || header == 52 || header == 56 || header == 64 || header == 108 ||
            header == 124)
            return TMediaFormat::BMP;
    }
    return TMediaFormat::Unknown;
}

// Containers told by their signatures alone (everything but MPEG audio and
// SubRip text).
TMediaFormat ContainerFormat(const uint8_t *b, size_t n)
{
    if (At(b, n, 0, "OggS"))
        return TMediaFormat::Ogg;
    if (At(b, n, 0, "fLaC"))
        return TMediaFormat::FLAC;
    if (At(b, n, 0, "RIFF") && At(b, n, 8, "WAVE"))
        return TMediaFormat::Wave;
    if (At(b, n, 0, "RIFF") && At(b, n, 8, "AVI "))
        return TMediaFormat::AVI;
    // ISO media (MP4, QuickTime, 3GP); its brand tells audio from video.
    if (At(b, n, 4, "ftyp"))
        return At(b, n, 8, "M4A ") || At(b, n, 8, "M4B ") || At(b, n, 8, "M4P ") ? TMediaFormat::MP4Audio
                                                                                  : TMediaFormat::ISOMedia;
    if (At(b, n, 4, "moov") || At(b, n, 4, "mdat") || At(b, n, 4, "wide") || At(b, n, 4, "free"))
        return TMediaFormat::ISOMedia;
    if (At(b, n, 0, "\x1A\x45\xDF\xA3"))  // Matroska, WebM
        return TMediaFormat::Matroska;
    if (At(b, n, 0, std::string_view("\x00\x00\x01\xBA", 4)) || At(b, n, 0, std::string_view("\x00\x00\x01\xB3", 4)))
        return TMediaFormat::MPEGStream;  // MPEG programme or video stream
    if (n >= 3 * 188 && b[0] == 0x47 && b[188] == 0x47 && b[376] == 0x47)  // MPEG transport stream
        return TMediaFormat::MPEGStream;
    if (At(b, n, 0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11"))  // ASF, WMV
        return TMediaFormat::ASF;
    return TMediaFormat::Unknown;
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


TMediaFormat MediaFormatOf(const WideString &FileName)
{
    if (FileName.IsEmpty())
        return TMediaFormat::Missing;
    const TReadOnlyMediaFile file(FileName);
    if (!file.IsOpen())
        return TMediaFormat::Missing;
    std::array<uint8_t, kHead> head{};
    const size_t n = file.ReadAt(0, head.data(), head.size());
    // A FLAC stream may follow an ID3v2 tag as MPEG audio does.
    uint8_t afterTag[4] = {};
    const int64_t tagEnd = ID3v2TagEnd(head.data(), n);
    const bool flacAfterTag =
        tagEnd > 0 && file.ReadAt(tagEnd, afterTag, 4) == 4 && std::memcmp(afterTag, "fLaC", 4) == 0;
    const uint8_t *b = head.data();
    if (flacAfterTag)
        return TMediaFormat::FLAC;
    if (tagEnd > 0)
        return FindMPEGAudioStream(FileName) >= 0 ? TMediaFormat::MPEGAudio : TMediaFormat::Unknown;
    TMediaFormat format = PictureFormat(b, n);
    if (format == TMediaFormat::Unknown)
        format = ContainerFormat(b, n);
    if (format != TMediaFormat::Unknown)
        return format;
    if (IsSubtitle(b, n))
        return TMediaFormat::SubRip;
    // MPEG audio without a tag: frames that follow one another.
    return FindMPEGAudioStream(FileName) >= 0 ? TMediaFormat::MPEGAudio : TMediaFormat::Unknown;
}

TMediaContent MediaContentOfFormat(TMediaFormat Format)
{
    switch (Format) {
    case TMediaFormat::Missing: return TMediaContent::Missing;
    case TMediaFormat::Unknown: return TMediaContent::Unknown;
    case TMediaFormat::MPEGAudio:
    case TMediaFormat::Wave:
    case TMediaFormat::Ogg:
    case TMediaFormat::FLAC:
    case TMediaFormat::MP4Audio: return TMediaContent::Audio;
    case TMediaFormat::JPEG:
    case TMediaFormat::PNG:
    case TMediaFormat::GIF:
    case TMediaFormat::BMP: return TMediaContent::Picture;
    case TMediaFormat::ISOMedia:
    case TMediaFormat::Matroska:
    case TMediaFormat::AVI:
    case TMediaFormat::MPEGStream:
    case TMediaFormat::ASF: return TMediaContent::Video;
    case TMediaFormat::SubRip: return TMediaContent::Subtitle;
    }
    return TMediaContent::Unknown;
}

TMediaContent MediaContentOf(const WideString &FileName)
{
    return MediaContentOfFormat(MediaFormatOf(FileName));
}

const char *MediaFormatName(TMediaFormat Format)
{
    switch (Format) {
    case TMediaFormat::Missing:
    case TMediaFormat::Unknown: return "";
    case TMediaFormat::MPEGAudio: return "MPEG audio";
    case TMediaFormat::Wave: return "RIFF WAVE";
    case TMediaFormat::Ogg: return "Ogg";
    case TMediaFormat::FLAC: return "FLAC";
    case TMediaFormat::MP4Audio: return "MPEG-4 audio";
    case TMediaFormat::JPEG: return "JPEG";
    case TMediaFormat::PNG: return "PNG";
    case TMediaFormat::GIF: return "GIF";
    case TMediaFormat::BMP: return "BMP";
    case TMediaFormat::ISOMedia: return "ISO media";
    case TMediaFormat::Matroska: return "Matroska";
    case TMediaFormat::AVI: return "RIFF AVI";
    case TMediaFormat::MPEGStream: return "MPEG stream";
    case TMediaFormat::ASF: return "ASF";
    case TMediaFormat::SubRip: return "SubRip text";
    }
    return "";
}
