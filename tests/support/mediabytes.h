// The first bytes of small media files, made here: enough for the program to
// tell what a file holds (MPEG audio, WAV, AVI, PNG, SubRip), not to play it.
// Tests that need playable media make them with GStreamer
// (tests/mediaplayer/testmedia.h).
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

namespace mediabytes {

// One MPEG-1 Layer III frame (128 kbit/s, 44.1 kHz) without tags.
inline std::string Mp3()
{
    std::string frame("\xFF\xFB\x90\x44", 4);
    frame.resize(417, '\0');
    return frame;
}

inline std::string Wav()
{
    std::string b("RIFF\x24\0\0\0WAVEfmt ", 16);
    b.resize(80, '\0');
    return b;
}

inline std::string Avi()
{
    std::string b("RIFF\x24\0\0\0AVI LIST", 16);
    b.resize(80, '\0');
    return b;
}

inline std::string Srt()
{
    return "1\r\n00:00:01,000 --> 00:00:03,000\r\nWelcome\r\n";
}

// A PNG signature and header of Width x Height pixels (no picture data).
inline std::string Png(uint32_t Width, uint32_t Height)
{
    std::string b("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);
    for (uint32_t v : {Width, Height})
        for (int shift = 24; shift >= 0; shift -= 8)
            b += char((v >> shift) & 0xFF);
    b += std::string("\x08\x02\0\0\0", 5);
    b += std::string(4, '\0');  // CRC (not checked)
    return b;
}

// An MP4 (ISO media) file's type box.
inline std::string Mp4()
{
    std::string b("\0\0\0\x18" "ftypisom\0\0\x02\0isomiso2", 24);
    b.resize(80, '\0');
    return b;
}

// The start of a JFIF JPEG (its frame header is not reached: its size cannot
// be read).
inline std::string Jpeg()
{
    return std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\0", 11) + std::string(40, '\0');
}

// Bytes that fit the extension of Name: MPEG audio for ".mp3", WAV, AVI,
// MP4, SubRip, a 50 x 60 PNG for ".png", a JPEG for ".jpg"; plain text for
// any other.
inline std::string For(const std::string &Name)
{
    const size_t dot = Name.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : Name.substr(dot + 1);
    for (char &c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "mp3")
        return Mp3();
    if (ext == "wav")
        return Wav();
    if (ext == "avi")
        return Avi();
    if (ext == "mp4")
        return Mp4();
    if (ext == "srt")
        return Srt();
    if (ext == "png")
        return Png(50, 60);
    if (ext == "jpg")
        return Jpeg();
    return "Some text, no media.\n";
}

// The same, Size bytes long (at least as long as what tells the kind): the
// rest blanks for text, zero bytes for the others; MPEG audio is a stream of
// its frames (frames follow one another in a file that holds them).
inline std::string For(const std::string &Name, size_t Size)
{
    std::string b = For(Name);
    const bool text = b.find('\0') == std::string::npos;
    if (b == Mp3())
        while (b.size() + Mp3().size() <= Size)
            b += Mp3();
    b.resize(std::max(Size, b.size()), text ? ' ' : '\0');
    return b;
}

// The checksum of an Ogg page: CRC-32 of polynomial 0x04C11DB7, not
// reflected, from 0, over the page with its checksum field taken as zero.
inline uint32_t OggPageChecksum(const std::string &Page)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < Page.size(); ++i) {
        crc ^= uint32_t(uint8_t(i >= 22 && i < 26 ? 0 : Page[i])) << 24;
        for (int k = 0; k < 8; ++k)
            crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

} // namespace mediabytes
