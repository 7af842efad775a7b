// What a media file holds, told from its first bytes and not from its name:
// a file named "jingle.mp3" that holds text is no audio. Used where a file
// is taken as one of the custom start-up media of the device settings.
#pragma once

#include "../platform/vcl/ustring.h"

enum class TMediaContent {
    Missing,   // no regular file to read (absent, a folder, unreadable)
    Unknown,   // none of the kinds below
    Audio,     // MPEG audio (with or without ID3 tags), Ogg, WAV, FLAC
    Video,     // AVI, MP4 / QuickTime, Matroska / WebM, MPEG streams, ASF
    Picture,   // JPEG, PNG, GIF, BMP
    Subtitle,  // SubRip text: a "-->" time line in its first 4 KB (UTF-8 or UTF-16)
};

// The kind of FileName's content. Only a regular file is read, without
// waiting (a FIFO gives Missing); at most its first 4 KB, and for MPEG audio
// without a known signature the frame search of the media properties.
TMediaContent MediaContentOf(const WideString &FileName);
