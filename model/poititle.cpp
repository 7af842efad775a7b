/*
 * Turns a POI title template into the title shown. Each tag text "<Name/>" from the table below is
 * replaced by the value that GetPOITitleTagValue derives from a TPOITitleFields, and the result is
 * cut to the expanded-title length. GetPOITitleTag builds the searched text from the table by the
 * same index as the enum, so the table, the enum and the switch must stay in one order.
 */
#include "poititle.h"

#include "filenameparts.h"

#include "../platform/vcl/utf16units.h"

namespace {

// Indexed by TPOITitleTag: entry i names tag i. An entry added or moved here must be added or
// moved in the enum and in GetPOITitleTagValue's switch too.
const char16_t *const s_tagNames[POITitleTagCount] = {
    u"Button",        u"Route",         u"Column",        u"Row",
    u"Audio_Name",    u"Audio_Ext",     u"Audio_Dir",     u"Audio_Path",
    u"Image_Name",    u"Image_Ext",     u"Image_Dir",     u"Image_Path",
    u"Subtitle_Name", u"Subtitle_Ext",  u"Subtitle_Dir",  u"Subtitle_Path",
    u"Video_Name",    u"Video_Ext",     u"Video_Dir",     u"Video_Path",
    u"ID3v1_Title",   u"ID3v1_Artist",  u"ID3v1_Album",   u"ID3v1_Year",
    u"ID3v1_Comment", u"ID3v1_Genre",   u"ID3v1_Track",
};

// Values that rebuild their tag from the text around them could in theory
// keep a tag alive; no real title needs more replacements than this.
constexpr int MaxReplacementsPerTag = 10000;

// The first character of MediaFileExt's result, the dot, is dropped (SubString counts from 1), so
// ".mp3" becomes "mp3"; an empty extension stays empty.
WideString extensionWithoutDot(const WideString &path)
{
    const WideString ext = MediaFileExt(path);
    return ext.IsEmpty() ? ext : ext.SubString(2, ext.Length() - 1);
}

} // namespace

WideString GetPOITitleTag(int Tag)
{
    if (Tag < 0 || Tag >= POITitleTagCount)
        return WideString();
    return WideString(u"<") + s_tagNames[Tag] + u"/>";
}

WideString GetPOITitleTagValue(int Tag, const TPOITitleFields &f)
{
    switch (Tag) {
    case pttButton: return f.Button;
    case pttRoute: return f.Route;
    case pttColumn: return IntToStr(f.Column);
    case pttRow: return IntToStr(f.Row);
    case pttAudio_Name: return MediaFileStem(f.AudioFile);
    case pttAudio_Ext: return extensionWithoutDot(f.AudioFile);
    case pttAudio_Dir: return MediaFileFolderName(f.AudioFile);
    case pttAudio_Path: return MediaFileFolder(f.AudioFile);
    case pttImage_Name: return MediaFileStem(f.ImageFile);
    case pttImage_Ext: return extensionWithoutDot(f.ImageFile);
    case pttImage_Dir: return MediaFileFolderName(f.ImageFile);
    case pttImage_Path: return MediaFileFolder(f.ImageFile);
    case pttSubtitle_Name: return MediaFileStem(f.VideoFile);
    case pttSubtitle_Ext: return extensionWithoutDot(f.VideoFile);
    case pttSubtitle_Dir: return MediaFileFolderName(f.VideoFile);
    // The two path tags read their own medium's file, unlike the name, extension and folder tags
    // of subtitle and video.
    case pttSubtitle_Path: return MediaFileFolder(f.SubtitleFile);
    case pttVideo_Name: return MediaFileStem(f.SubtitleFile);
    case pttVideo_Ext: return extensionWithoutDot(f.SubtitleFile);
    case pttVideo_Dir: return MediaFileFolderName(f.SubtitleFile);
    case pttVideo_Path: return MediaFileFolder(f.VideoFile);
    case pttID3v1_Title: return f.ID3Title;
    case pttID3v1_Artist: return f.ID3Artist;
    case pttID3v1_Album: return f.ID3Album;
    case pttID3v1_Year: return f.ID3Year;
    case pttID3v1_Comment: return f.ID3Comment;
    case pttID3v1_Genre: return f.ID3Genre;
    case pttID3v1_Track: return IntToStr(f.ID3Track);
    default: return WideString();
    }
}

WideString ExpandPOITitle(const WideString &Template, const TPOITitleFields &Fields)
{
    std::u16string t = Template.str();
    // Every tag starts with "<" and none is shorter than six code units ("<Row/>"). Such a
    // template therefore holds no tag and is returned as is, without the length cut.
    if (t.size() < 5 || t.find(u'<') == std::u16string::npos)
        return Template;
    for (int tag = 0; tag < POITitleTagCount; ++tag) {
        const std::u16string s = GetPOITitleTag(tag).str();
        for (int n = 0; n < MaxReplacementsPerTag; ++n) {
            // The search restarts at the text's beginning each time, so text a value brings in is
            // searched again. A value holding a later tag is expanded when that tag's turn comes.
            const size_t p = t.find(s);
            if (p == std::u16string::npos)
                break;
            t.erase(p, s.size());
            const std::u16string v = GetPOITitleTagValue(tag, Fields).str();
            // A value holding its own tag would be found again on every pass, so only the tag is
            // removed. For example, Button "<Button/>" leaves nothing where the tag was.
            if (v.find(s) == std::u16string::npos)
                t.insert(p, v);
        }
    }
    t.resize(Utf16CutLength(t, size_t(POIExpandedTitleMaxLength)));
    return WideString(std::move(t));
}
