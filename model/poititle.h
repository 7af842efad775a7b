// The title template of a point of interest: plain text in which tags such
// as "<Button/>" or "<ID3v1_Title/>" stand for values of the POI. The
// template is what the user types and the files store; the expanded title is
// what the editor shows beside it.
#pragma once

#include "../platform/vcl/ustring.h"

// The 27 tags, in the order in which the expansion handles them. Tags 12 to
// 14 take the video file and tags 16 to 18 the subtitle file, although their
// names say the opposite: the editor's menu inserts them so and stored titles
// rely on it.
enum TPOITitleTag : int {
    pttButton = 0,
    pttRoute,
    pttColumn,
    pttRow,
    pttAudio_Name,
    pttAudio_Ext,
    pttAudio_Dir,
    pttAudio_Path,
    pttImage_Name,
    pttImage_Ext,
    pttImage_Dir,
    pttImage_Path,
    pttSubtitle_Name,
    pttSubtitle_Ext,
    pttSubtitle_Dir,
    pttSubtitle_Path,
    pttVideo_Name,
    pttVideo_Ext,
    pttVideo_Dir,
    pttVideo_Path,
    pttID3v1_Title,
    pttID3v1_Artist,
    pttID3v1_Album,
    pttID3v1_Year,
    pttID3v1_Comment,
    pttID3v1_Genre,
    pttID3v1_Track,
};
constexpr int POITitleTagCount = 27;

// Longest expanded title, in code units; a longer expansion is cut between
// characters.
constexpr int POIExpandedTitleMaxLength = 80;

// The tag text "<Name/>" of Tag 0..26; empty for any other value.
WideString GetPOITitleTag(int Tag);

// What the tags of one POI stand for. File names are full paths, empty for
// an absent medium.
struct TPOITitleFields {
    WideString Button;  // the button number of the POI's row, as stored
    WideString Route;   // the route's label
    int Column = 0;     // the route's slot + 1
    int Row = 0;        // the POI's slot + 1
    WideString AudioFile;
    WideString ImageFile;
    WideString SubtitleFile;
    WideString VideoFile;
    WideString ID3Title;
    WideString ID3Artist;
    WideString ID3Album;
    WideString ID3Year;
    WideString ID3Comment;
    WideString ID3Genre;
    int ID3Track = 0;
};

// The value Tag stands for; empty for a tag outside 0..26.
WideString GetPOITitleTagValue(int Tag, const TPOITitleFields &Fields);

// Replaces every tag of Template by its value, tag by tag in table order, and
// cuts the result to 80 characters. A template shorter than 5 characters or
// without "<" comes back unchanged (and uncut). A value that holds its own
// tag is dropped instead of being expanded again.
WideString ExpandPOITitle(const WideString &Template, const TPOITitleFields &Fields);
