// What a media file holds, told from its first bytes and not from its name:
// a file named "jingle.mp3" that holds text is no audio, and one that holds
// WAV audio is no MP3. Used wherever a file is taken as a medium.
#pragma once

#include "../platform/vcl/ustring.h"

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
    Wave,        // RIFF WAVE
    Ogg,         // an Ogg stream, whatever it carries
    FLAC,        // a native FLAC stream, after an ID3v2 tag or not
    MP4Audio,    // ISO media of an audio brand (M4A, M4B, M4P)
    JPEG,
    PNG,
    GIF,
    BMP,
    ISOMedia,    // MP4, QuickTime, 3GP
    Matroska,    // Matroska, WebM
    AVI,         // RIFF AVI
    MPEGStream,  // MPEG programme, video or transport stream
    ASF,
    SubRip,
};

// The format of FileName's content. Only a regular file is read, without
// waiting (a FIFO gives Missing): its first 4 KB, and the first 8 KB after
// an ID3v2 tag, where MPEG audio frames must follow one another.
TMediaFormat MediaFormatOf(const WideString &FileName);

// The kind of a format.
TMediaContent MediaContentOfFormat(TMediaFormat Format);

// The kind of FileName's content (MediaContentOfFormat of MediaFormatOf).
TMediaContent MediaContentOf(const WideString &FileName);

// The name of a format as messages show it: "MPEG audio", "RIFF WAVE",
// "JPEG"...; empty for Missing and Unknown.
const char *MediaFormatName(TMediaFormat Format);
