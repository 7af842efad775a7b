// What a media file holds, told from its first bytes and not from its name:
// a file named "jingle.mp3" that holds text is no audio, and one that holds
// WAV audio is no MP3. Used wherever a file is taken as a medium.
#pragma once

#include "../platform/vcl/ustring.h"
#include "readonlymediafile.h"

#include <cstdint>

enum class TMediaContent {
    Missing,   // no regular file to read (absent, a folder, unreadable)
    Unknown,   // none of the kinds below
    Audio,     // MPEG audio (with or without ID3 tags), Ogg, WAV, FLAC, MPEG-4 audio
    Video,     // AVI, MP4 / QuickTime, Matroska / WebM, MPEG streams, ASF
    Picture,   // JPEG, PNG, GIF, BMP
    Subtitle,  // SubRip text: a "-->" time line in its first 4 KB (UTF-8 or UTF-16)
};

// The format within the kind: the container or stream a file's bytes begin
// with.
enum class TMediaFormat {
    Missing,
    Unknown,
    MPEGAudio,   // MPEG audio frames, after an ID3v2 tag or not
    Wave,        // RIFF WAVE, and RF64 (its form for files beyond 4 GB)
    Ogg,         // an Ogg stream, whatever it carries
    FLAC,        // a native FLAC stream, after an ID3v2 tag or not
    MP4Audio,    // ISO media of an audio brand (M4A, M4B, M4P)
    JPEG,
    PNG,
    GIF,
    BMP,
    ISOMedia,    // MP4, QuickTime (whatever top-level atom it starts with), 3GP
    Matroska,    // Matroska, WebM
    AVI,         // RIFF AVI
    MPEGStream,  // MPEG programme, video or transport stream
    ASF,
    SubRip,
};

// The kind of a format.
TMediaContent MediaContentOfFormat(TMediaFormat Format);

// What one read of a file tells of it: its format and where its stream
// lies. The check of a file given to the program and the analysis of its
// sound both take this answer, so they see the same stream.
struct TMediaFileContent {
    TMediaFormat Format = TMediaFormat::Missing;
    // Where the stream of the format begins: the first frame of MPEG audio,
    // "fLaC" of FLAC after ID3v2 tags; 0 for every other format.
    int64_t StreamStart = 0;
    // Where it ends: before the tags at the end of MPEG audio; the file's
    // size for every other format.
    int64_t StreamEnd = 0;
    // The first frame header of MPEG audio.
    uint32_t FirstFrame = 0;

    TMediaContent Kind() const { return MediaContentOfFormat(Format); }
};

// What File holds, read from its first 4 KB and, for MPEG audio, as far as
// a decoder looks for the first frame after the tags at its start (the
// frames must follow one another); the tags at the start and the end are
// left out. A file that is not open holds Missing.
TMediaFileContent MediaFileContent(const TReadOnlyMediaFile &File);

// The same for the file FileName. Only a regular file is read, without
// waiting (a FIFO gives Missing).
TMediaFileContent MediaFileContentOf(const WideString &FileName);

// The format of FileName's content (MediaFileContentOf's).
TMediaFormat MediaFormatOf(const WideString &FileName);

// The kind of FileName's content (MediaContentOfFormat of MediaFormatOf).
TMediaContent MediaContentOf(const WideString &FileName);

// The name of a format as messages show it: "MPEG audio", "RIFF WAVE",
// "JPEG"...; empty for Missing and Unknown.
const char *MediaFormatName(TMediaFormat Format);
