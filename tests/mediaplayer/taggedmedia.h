// What taggers, recorders, converters and older QuickTime writers put
// around real media files, made here byte by byte after the published
// layouts: ID3v2 tags (with a cover picture, in a row, appended at the end),
// ID3v1, APEv2 and Lyrics3 tags, bytes before the first frame, RF64 as the
// form of WAVE beyond 4 GB, and QuickTime files that start with another
// top-level atom than "ftyp".
#pragma once

#include "tests/mediaplayer/testmedia.h"
#include "tests/support/tempdir.h"

#include <cstdint>
#include <string>

namespace taggedmedia {

inline std::string BigEndian(uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
inline std::string LittleEndian(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
inline std::string Syncsafe(uint32_t v)
{
    return std::string{char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F), char(v & 0x7F)};
}

// A cover picture as taggers embed it: a JPEG, whose bytes hold many 0xFF
// that look like the start of a frame header.
inline const std::string &Cover()
{
    static const std::string *cover = [] {
        TempDir dir;
        const std::string path = dir.file("cover.jpg");
        auto *bytes = new std::string;
        if (testmedia::MakeStill(path, "jpegenc quality=95", 160, 120))
            *bytes = TempDir::read(path);
        return bytes;
    }();
    return *cover;
}

// An ID3v2.3 tag: a title and, when asked, the cover in an APIC frame.
inline std::string ID3v2(bool cover)
{
    auto frame = [](const std::string &id, const std::string &body) {
        return id + BigEndian(uint32_t(body.size())) + std::string(2, '\0') + body;
    };
    std::string frames = frame("TIT2", std::string("\0Entrance hall", 14));
    if (cover)
        frames += frame("APIC", std::string("\0image/jpeg\0\x03\0", 14) + Cover());
    return std::string("ID3\x03\0\0", 6) + Syncsafe(uint32_t(frames.size())) + frames;
}

// An ID3v2.4 tag appended at the end: its footer ("3DI") repeats the header.
inline std::string AppendedID3v2()
{
    const std::string body = "APIC" + Syncsafe(uint32_t(Cover().size() + 14)) + std::string(2, '\0') +
                             std::string("\0image/jpeg\0\x03\0", 14) + Cover();
    return std::string("ID3\x04\0\x10", 6) + Syncsafe(uint32_t(body.size())) + body + std::string("3DI\x04\0\x10", 6) +
           Syncsafe(uint32_t(body.size()));
}

inline std::string ID3v1()
{
    std::string tag = "TAGEntrance hall";
    tag.resize(128, '\0');
    return tag;
}

// An APEv2 tag with a header, a title and a cover, as taggers of Monkey's
// Audio and Musepack write it after MP3 frames too.
inline std::string APEv2()
{
    auto item = [](const std::string &key, const std::string &value, uint32_t flags) {
        return LittleEndian(uint32_t(value.size())) + LittleEndian(flags) + key + '\0' + value;
    };
    const std::string items = item("Title", "Entrance hall", 0) + item("Cover Art (Front)", "cover.jpg" + std::string(1, '\0') + Cover(), 2);
    auto frame = [&](uint32_t flags) {
        return std::string("APETAGEX") + LittleEndian(2000) + LittleEndian(uint32_t(items.size() + 32)) +
               LittleEndian(2) + LittleEndian(flags) + std::string(8, '\0');
    };
    return frame(0xA0000000u) + items + frame(0x80000000u);
}

inline std::string Lyrics3v2()
{
    const std::string fields = "IND0000210LYR00024Welcome to the great hall";
    std::string size = std::to_string(11 + fields.size());
    size.insert(0, 6 - size.size(), '0');
    return "LYRICSBEGIN" + fields + size + "LYRICS200";
}

inline std::string Lyrics3v1() { return "LYRICSBEGINWelcome to the great hall\r\nand its tapestries.LYRICSEND"; }

// Bytes a recorder or a cut leaves before the first frame: a pattern that
// holds no 0xFF.
inline std::string Junk(size_t n)
{
    std::string junk(n, '\0');
    uint32_t x = 12345;
    for (char &c : junk) {
        x = x * 1103515245u + 12345u;
        c = char((x >> 16) % 255);
    }
    return junk;
}

// The RIFF WAVE file Wave as RF64: "RF64", a "ds64" chunk first that holds
// the RIFF size, the data size and the sample count, and the 32-bit sizes
// of the form and the data all ones.
inline std::string RF64(const std::string &Wave)
{
    const size_t data = Wave.find("data");
    if (Wave.compare(0, 4, "RIFF") != 0 || data == std::string::npos)
        return std::string();
    const uint64_t dataSize = uint32_t(uint8_t(Wave[data + 4])) | uint32_t(uint8_t(Wave[data + 5])) << 8 |
                              uint32_t(uint8_t(Wave[data + 6])) << 16 | uint32_t(uint8_t(Wave[data + 7])) << 24;
    auto le64 = [](uint64_t v) { return LittleEndian(uint32_t(v)) + LittleEndian(uint32_t(v >> 32)); };
    const std::string chunks = Wave.substr(12, data - 12) + "data" + std::string(4, '\xFF') + Wave.substr(data + 8);
    const std::string ds64 = "ds64" + LittleEndian(28) + le64(4 + 36 + chunks.size()) + le64(dataSize) +
                             le64(dataSize / 4) + LittleEndian(0);
    return "RF64" + std::string(4, '\xFF') + "WAVE" + ds64 + chunks;
}

// QuickTime as older writers leave it: the file's "ftyp" atom (as qtmux
// writes it, 20 bytes, before a "free" of 8) replaced by atoms of the same
// size, so that every offset of the file stays: "skip", "free" or "wide"
// and "free" over it; or a preview's "pnot" over it and its "PICT" over the
// "free". Empty when the file does not start so.
inline std::string QuickTimeStartingWith(const std::string &Mov, const std::string &Atom)
{
    if (Mov.size() < 28 || Mov.compare(0, 8, std::string("\0\0\0\x14" "ftyp", 8)) != 0 ||
        Mov.compare(20, 8, std::string("\0\0\0\x08" "free", 8)) != 0)
        return std::string();
    std::string out = Mov;
    if (Atom == "wide")
        out.replace(0, 20, BigEndian(8) + "wide" + BigEndian(12) + "free" + std::string(4, '\0'));
    else if (Atom == "pnot")
        out.replace(0, 28, BigEndian(20) + "pnot" + std::string(6, '\0') + "PICT" + std::string("\0\x01", 2) +
                               BigEndian(8) + "PICT");
    else
        out.replace(4, 4, Atom);
    return out;
}

} // namespace taggedmedia
