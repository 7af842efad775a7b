// The kinds of media a point of interest or the project's start-up takes,
// and the one check of a file that is to become one: however the file comes
// (typed, pasted, chosen, dropped, from the explorer), it is taken only when
// it is there, is a file, is of the kind by its name and its contents, and
// holds the format its extension names.
#pragma once

#include "../model/mediacontent.h"
#include "../platform/vcl/ustring.h"

// The media kinds of the preferences' file filters.
enum TMediaKind { mkAudio = 0, mkImage = 1, mkSubtitle = 2, mkVideo = 3 };

// True when File's name is of Kind by the preferences' filter of that kind
// (FileMatchesFilters); without preferences, by the filters the preferences
// start with.
bool IsMediaOfKind(const WideString &File, TMediaKind Kind);

// Why a file cannot become a medium of a kind.
enum class TMediaRefusal {
    None,        // it can
    NotThere,    // no regular file of that name (absent, a folder, a device, unreadable)
    NameNotOfKind,     // its name is not one of the kind's (IsMediaOfKind)
    ContentNotOfKind,  // it holds something else (MediaFileContent)
    FormatNotOfName,   // it holds the kind, in another format than its extension names
};

// The answer of the check: why the file is refused (None: it is taken) and
// what the one read of it found it holds.
struct TMediaCheck {
    TMediaRefusal Why = TMediaRefusal::None;
    TMediaFileContent Holds;
};

// The check, in that order. It opens the file once and reads: the 10-byte
// headers of the ID3v2 tags at its start, if any; without such a tag its
// first 4 KB and, where they tell no format, the 16-byte headers of up to 64
// atoms a QuickTime file may start with; then, for a file that starts with
// ID3v2 tags (and holds no FLAC after them) or is of no other format, the
// tags at its end (its last 128 bytes, the footers of APEv2, Lyrics3 and an
// appended ID3v2 tag, up to 5 KB for Lyrics3 v1) and as far as a decoder
// looks for the first frame of MPEG audio (64 KB after the tags at the
// start, with the frames that must follow it), in reads of up to 16 KB. It
// never waits (a FIFO is no file) and changes nothing. Editing refuses files
// by it; a project that names files which are gone or hold something else
// still opens with them (they show as missing, and the transfer checks
// them).
TMediaCheck CheckMediaFile(const WideString &File, TMediaKind Kind);
// The same for a file whose content one read already told (Holds): a file
// tried as several kinds is read once.
TMediaCheck CheckMediaFile(const WideString &File, TMediaKind Kind, const TMediaFileContent &Holds);

// The format an offered extension names (".mp3" MPEG audio, ".wav" RIFF
// WAVE, ".ogg" Ogg, ".flac" FLAC, ".jpg" JPEG, ".png" PNG, ".bmp" BMP,
// ".mp4" and ".mov" ISO media, ".mkv" Matroska, ".avi" RIFF AVI, ".srt"
// SubRip text), in any case; Unknown for any other, whose files are checked
// by their kind alone.
TMediaFormat FormatNamedBy(const WideString &File);

// What a refusal adds after the file's name in a message: for a file of
// another format than its name says, " (it holds RIFF WAVE)" in the
// language of the program, from what the check found (the file is not read
// again); empty for the other reasons.
WideString MediaRefusalDetail(const TMediaCheck &Check);
