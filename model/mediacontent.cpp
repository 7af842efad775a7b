#include "mediacontent.h"

#include "mpegaudio.h"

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

// The top-level atoms a QuickTime or ISO media file may start with, before
// the one that tells it is one (as demuxers take them: "pnot" and "PICT" of
// a preview, "wide", "free", "skip", "junk", "uuid", "udta", "prfl", and
// "ediw", "wide" reversed by some camcorders).
bool LeadingAtom(const uint8_t *type)
{
    static const char *const atoms[] = {"free", "skip", "wide", "pnot", "PICT", "pict",
                                        "junk", "uuid", "udta", "prfl", "ediw"};
    for (const char *a : atoms)
        if (std::memcmp(type, a, 4) == 0)
            return true;
    return false;
}

uint32_t BigEndian32(const uint8_t *b)
{
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

// ISO media (MP4, QuickTime, 3GP): its top-level atoms are walked from the
// start over those a file may start with up to "ftyp", whose brand tells
// audio from video, or "moov" or "mdat". Unknown for anything else.
TMediaFormat ISOMediaFormat(const TReadOnlyMediaFile &file)
{
    int64_t pos = 0;
    for (int atoms = 0; atoms < 64; ++atoms) {
        uint8_t b[16];
        const size_t got = file.ReadAt(pos, b, sizeof(b));
        if (got < 8)
            return TMediaFormat::Unknown;
        const uint8_t *type = b + 4;
        if (std::memcmp(type, "ftyp", 4) == 0)
            return got >= 12 && (std::memcmp(b + 8, "M4A ", 4) == 0 || std::memcmp(b + 8, "M4B ", 4) == 0 ||
                                 std::memcmp(b + 8, "M4P ", 4) == 0)
                       ? TMediaFormat::MP4Audio
                       : TMediaFormat::ISOMedia;
        if (std::memcmp(type, "moov", 4) == 0 || std::memcmp(type, "mdat", 4) == 0)
            return TMediaFormat::ISOMedia;
        if (!LeadingAtom(type))
            return TMediaFormat::Unknown;
        // The atom's size: 1 puts a 64-bit size after the type, 0 runs to
        // the end of the file (nothing follows it to tell the format).
        uint64_t size = BigEndian32(b);
        if (size == 1) {
            if (got < 16)
                return TMediaFormat::Unknown;
            size = uint64_t(BigEndian32(b + 8)) << 32 | BigEndian32(b + 12);
            if (size < 16)
                return TMediaFormat::Unknown;
        } else if (size < 8) {
            return TMediaFormat::Unknown;
        }
        if (size > uint64_t(file.Size() - pos))
            return TMediaFormat::Unknown;
        pos += int64_t(size);
    }
    return TMediaFormat::Unknown;
}

// Containers told by their signatures (everything but MPEG audio and
// SubRip text); ISO media by its atoms.
TMediaFormat ContainerFormat(const TReadOnlyMediaFile &file, const uint8_t *b, size_t n)
{
    if (At(b, n, 0, "OggS"))
        return TMediaFormat::Ogg;
    if (At(b, n, 0, "fLaC"))
        return TMediaFormat::FLAC;
    // RF64 is the form of WAVE whose sizes do not fit 32 bits.
    if ((At(b, n, 0, "RIFF") || At(b, n, 0, "RF64")) && At(b, n, 8, "WAVE"))
        return TMediaFormat::Wave;
    if (At(b, n, 0, "RIFF") && At(b, n, 8, "AVI "))
        return TMediaFormat::AVI;
    const TMediaFormat iso = ISOMediaFormat(file);
    if (iso != TMediaFormat::Unknown)
        return iso;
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


TMediaFileContent MediaFileContent(const TReadOnlyMediaFile &File)
{
    TMediaFileContent content;
    if (!File.IsOpen())
        return content;
    content.Format = TMediaFormat::Unknown;
    content.StreamEnd = File.Size();
    // MPEG audio and FLAC may follow ID3v2 tags.
    const int64_t tagsEnd = mpegaudio::LeadingTagsEnd(File);
    auto mpegAudio = [&] {
        const mpegaudio::TStream stream = mpegaudio::FindStream(File);
        if (stream.Found()) {
            content.Format = TMediaFormat::MPEGAudio;
            content.StreamStart = stream.Start;
            content.StreamEnd = stream.End;
            content.FirstFrame = stream.Header;
        }
        return content;
    };
    if (tagsEnd > 0) {
        uint8_t afterTags[4] = {};
        if (File.ReadAt(tagsEnd, afterTags, 4) == 4 && std::memcmp(afterTags, "fLaC", 4) == 0) {
            content.Format = TMediaFormat::FLAC;
            content.StreamStart = tagsEnd;
            return content;
        }
        return mpegAudio();
    }
    std::array<uint8_t, kHead> head{};
    const size_t n = File.ReadAt(0, head.data(), head.size());
    const uint8_t *b = head.data();
    TMediaFormat format = PictureFormat(b, n);
    if (format == TMediaFormat::Unknown)
        format = ContainerFormat(File, b, n);
    if (format == TMediaFormat::Unknown && IsSubtitle(b, n))
        format = TMediaFormat::SubRip;
    if (format != TMediaFormat::Unknown) {
        content.Format = format;
        return content;
    }
    // MPEG audio without a tag at its start: frames that follow one another.
    return mpegAudio();
}

TMediaFileContent MediaFileContentOf(const WideString &FileName)
{
    if (FileName.IsEmpty())
        return TMediaFileContent();
    const TReadOnlyMediaFile file(FileName);
    return MediaFileContent(file);
}

TMediaFormat MediaFormatOf(const WideString &FileName)
{
    return MediaFileContentOf(FileName).Format;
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
