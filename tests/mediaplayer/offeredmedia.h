// One real file of every format the program offers in its file choosers,
// made at test time: sound, pictures and films by GStreamer's encoders and
// muxers, a GIF picture written here (no installed encoder writes GIF), and
// SubRip text. Tests that ask what a file holds use these rather than bare
// headers.
#pragma once

#include "tests/mediaplayer/testmedia.h"
#include "tests/support/tempdir.h"

#include <cstdint>
#include <fstream>
#include <map>
#include <string>

namespace offeredmedia {

// A GIF89a picture of Width x Height pixels of one colour. Its picture data
// keeps the codes 3 bits wide: each clear code is followed by two pixels at
// most, so the decoder's table never grows to 8 entries.
inline std::string Gif(uint16_t Width, uint16_t Height)
{
    std::string g = "GIF89a";
    auto le16 = [&g](uint16_t v) { g += char(v & 0xFF), g += char(v >> 8); };
    le16(Width);
    le16(Height);
    g += char(0x80);  // a global colour table of 2 entries
    g += '\0';
    g += '\0';
    g += std::string("\x20\x60\xC0\xFF\xFF\xFF", 6);
    g += ',';
    le16(0);
    le16(0);
    le16(Width);
    le16(Height);
    g += '\0';
    g += char(2);  // minimum code size
    std::string data;
    uint32_t bits = 0;
    int count = 0;
    auto put = [&](uint32_t code) {
        bits |= code << count;
        count += 3;
        while (count >= 8) {
            data += char(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    const uint32_t pixels = uint32_t(Width) * Height;
    for (uint32_t i = 0; i < pixels; ++i) {
        if (i % 2 == 0)
            put(4);  // clear
        put(0);
    }
    put(5);  // end of information
    if (count > 0)
        data += char(bits & 0xFF);
    for (size_t at = 0; at < data.size(); at += 255) {
        const std::string block = data.substr(at, 255);
        g += char(block.size());
        g += block;
    }
    g += '\0';
    g += ';';
    return g;
}

struct TOffered {
    const char *name;       // the file's name in the folder, with the extension of its format
    int milliseconds;       // of sound or film; 0 for a still
};

// The files, by name: sounds of 4.7 s, films of 1 s, stills of 64 x 48.
inline const TOffered kOffered[] = {
    {"tone.mp3", 4700}, {"tone.wav", 4700}, {"tone.ogg", 4700}, {"tone.flac", 4700}, {"speech.ogg", 4700},
    {"card.jpg", 0},    {"card.png", 0},    {"card.bmp", 0},    {"card.gif", 0},     {"film.mp4", 1000},
    {"film.mov", 1000}, {"film.mkv", 1000}, {"film.avi", 1000}, {"words.srt", 0},
};

// Makes the file Name of kOffered at Path; false when GStreamer could not.
inline bool Make(const std::string &Name, const std::string &Path)
{
    auto movie = [&](const char *muxer) {
        return testmedia::MakeMovie(Path, {Name.c_str(), "x264enc", nullptr, muxer}, 1000, 0x3060C0);
    };
    if (Name == "tone.mp3")
        return testmedia::MakeMp3(Path, 4700);
    if (Name == "tone.wav")
        return testmedia::MakeWav(Path, 4700);
    if (Name == "tone.ogg")
        return testmedia::MakeSound(Path, "vorbisenc ! oggmux", 4700);
    if (Name == "tone.flac")
        return testmedia::MakeSound(Path, "flacenc", 4700);
    if (Name == "speech.ogg")  // Opus in Ogg
        return testmedia::MakeSound(Path, "opusenc ! oggmux", 4700);
    if (Name == "card.jpg")
        return testmedia::MakeStill(Path, "jpegenc", 64, 48);
    if (Name == "card.png")
        return testmedia::MakeStill(Path, "pngenc", 64, 48);
    if (Name == "card.bmp")
        return testmedia::MakeStill(Path, "avenc_bmp", 64, 48);
    if (Name == "card.gif") {
        std::ofstream(Path, std::ios::binary) << Gif(64, 48);
        return true;
    }
    if (Name == "film.mp4")
        return movie("mp4mux");
    if (Name == "film.mov")
        return movie("qtmux");
    if (Name == "film.mkv")
        return movie("matroskamux");
    if (Name == "film.avi")
        return testmedia::MakeVideo(Path, 1000, 0x3060C0);
    if (Name == "words.srt") {
        std::ofstream(Path, std::ios::binary) << "1\r\n00:00:01,000 --> 00:00:03,000\r\nWelcome\r\n\r\n"
                                                 "2\r\n00:00:03,500 --> 00:00:04,500\r\nto the hall\r\n\r\n"
                                                 "3\r\n00:00:05,000 --> 00:00:07,000\r\nof the old mill.\r\n";
        return true;
    }
    return false;
}

// Every file of kOffered, made once in a folder of its own.
class TOfferedFiles {
public:
    TOfferedFiles()
    {
        for (const TOffered &o : kOffered) {
            const std::string path = m_dir.file(o.name);
            if (Make(o.name, path))
                m_paths[o.name] = path;
        }
    }
    // The path of Name, empty when it could not be made.
    std::string Path(const std::string &Name) const
    {
        const auto it = m_paths.find(Name);
        return it == m_paths.end() ? std::string() : it->second;
    }
    // The bytes of Name.
    std::string Bytes(const std::string &Name) const { return TempDir::read(Path(Name)); }

private:
    TempDir m_dir;
    std::map<std::string, std::string> m_paths;
};

} // namespace offeredmedia
