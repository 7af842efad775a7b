/*
 * Describes each property row of the POI value editor in one table indexed by row, and gives rows
 * with fixed choices their choice lists. A choice's position in its list is the stored value,
 * while its Kind picks the slot where TPOIValueTexts keeps the translated text. OfValue and
 * ValueOf convert between stored values and shown texts through that same list, so Load must run
 * before they return anything but empty text. The other helpers measure a picture file, cut a path
 * down to a bare title and test an extension against filter text.
 */
#include "poiproperties.h"

#include "platform/files/hostpath.h"
#include "platform/files/imagesize.h"
#include "services/translationengine.h"

#include <fstream>

// Entries follow TPOIPropertyRow order, since rows index this array directly; the last three
// numbers are the row's red, green and blue components.
const std::array<TPOIPropertyInfo, POIPropertyCount> POIProperties = {{
    {u"Title", etEdit, u"", false, 224, 239, 192},
    {u"IncludeInTransfer", etDropDownList, u"Yes", true, 192, 192, 192},
    {u"HiddenFromUser", etDropDownList, u"No", true, 255, 251, 240},
    {u"AudioFile", etEditButton, u"", false, 203, 249, 150},
    {u"AudioSize", etReadOnlyEdit, u"", false, 203, 249, 150},
    {u"AudioDuration", etReadOnlyEdit, u"", false, 203, 249, 150},
    {u"AudioInfo", etReadOnlyEdit, u"", false, 203, 249, 150},
    {u"ImageFile", etEditButton, u"", false, 255, 251, 240},
    {u"ImageSize", etReadOnlyEdit, u"", false, 255, 251, 240},
    {u"Info1", etComboBox, u"", false, 255, 255, 192},
    {u"Info2", etComboBox, u"", false, 192, 255, 192},
    {u"Info3", etComboBox, u"", false, 255, 192, 192},
    {u"IntroJingle", etComboBox, u"", false, 166, 202, 240},
    {u"EndingJingle", etComboBox, u"", false, 166, 202, 240},
    {u"Volume", etComboList, u"None", true, 255, 251, 240},
    {u"Loop", etComboList, u"PlayOnce", true, 192, 192, 192},
    {u"NoPause", etDropDownList, u"No", true, 255, 255, 192},
    {u"NoStop", etDropDownList, u"No", true, 255, 255, 192},
    {u"NoSeek", etDropDownList, u"No", true, 255, 255, 192},
    {u"VolumeOnly", etDropDownList, u"No", true, 255, 242, 220},
    {u"ChainingMode", etComboList, u"None", true, 226, 220, 239},
    {u"ChainingPOI", etComboBox, u"", false, 226, 220, 239},
    {u"RemoteDevice", etComboList, u"None", true, 226, 173, 254},
    {u"RemoteMode", etComboList, u"None", true, 226, 173, 254},
    {u"SyncCodeMax", etComboBox, u"None", true, 224, 239, 192},
    {u"SMPTEOffset", etEdit, u"0", false, 192, 192, 192},
    {u"CycleSync", etDropDownList, u"No", true, 203, 249, 150},
    {u"NoRemoteControl", etDropDownList, u"No", true, 226, 220, 239},
}};

WideString POIPropertySection()
{
    return u"FrameEditPOIs::ValueEditor";
}

WideString POIPropertyChoiceSection(int Row)
{
    if (Row < 0 || Row >= POIPropertyCount)
        return WideString();
    // For prLoop this yields "FrameEditPOIs::ValueEditor::Loop"; a row outside the table gives an
    // empty section.
    return POIPropertySection() + u"::" + POIProperties[size_t(Row)].Key;
}

bool IsButtonNumberRow(int Row)
{
    // The range covers Info1, Info2, Info3, IntroJingle and EndingJingle, which lie next to each
    // other in the row enum.
    return (Row >= prInfo1 && Row <= prEndingJingle) || Row == prChainingPOI || Row == prSyncCodeMax;
}

std::span<const TPOIChoice> POIPropertyChoices(int Row)
{
    static constexpr TPOIChoice yesNo[] = {{u"No", 0}, {u"Yes", 1}};
    static constexpr TPOIChoice volume[] = {{u"None", 0}};
    // Value 0 of the loop row is PlayOnce, kept under kind 1, and value 1 is LoopForever under
    // kind 0. Within each list the kinds differ and stay in 0 to 3, so each choice has its own
    // slot of a row's four.
    static constexpr TPOIChoice loop[] = {{u"PlayOnce", 1}, {u"LoopForever", 0}};
    static constexpr TPOIChoice chaining[] = {{u"None", 2}, {u"Manual", 1}, {u"Automatic", 0}};
    static constexpr TPOIChoice remoteDevice[] = {
        {u"None", 3}, {u"Radiofrequency", 1}, {u"Infrared", 0}, {u"RF + IR", 2}};
    static constexpr TPOIChoice remoteMode[] = {{u"None", 3}, {u"ManualSync", 1}, {u"AutoSync", 0}, {u"Trigger", 2}};
    switch (Row) {
    case prIncludeInTransfer:
    case prHiddenFromUser:
    case prNoPause:
    case prNoStop:
    case prNoSeek:
    case prVolumeOnly:
    case prCycleSync:
    case prNoRemoteControl:
        return yesNo;
    case prVolume:
        return volume;
    case prLoop:
        return loop;
    case prChainingMode:
        return chaining;
    case prRemoteDevice:
        return remoteDevice;
    case prRemoteMode:
        return remoteMode;
    default:
        return {};
    }
}

void TPOIValueTexts::Load()
{
    for (int row = 0; row < POIPropertyCount; ++row) {
        const WideString section = POIPropertyChoiceSection(row);
        auto &slot = m_texts[size_t(row)];
        // Clearing first leaves empty the kinds a row's choices do not use, and every kind of a
        // row without choices.
        slot.fill(WideString());
        for (const TPOIChoice &c : POIPropertyChoices(row))
            slot[size_t(c.Kind)] = TranslateText(section, c.Key);
    }
}

WideString TPOIValueTexts::Get(int Row, int Kind) const
{
    if (Row < 0 || Row >= POIPropertyCount || Kind < 0 || Kind > 3)
        return WideString();
    return m_texts[size_t(Row)][size_t(Kind)];
}

WideString TPOIValueTexts::OfValue(int Row, int Value) const
{
    const std::span<const TPOIChoice> choices = POIPropertyChoices(Row);
    if (choices.empty())
        return WideString();
    // For the chaining row, Value 1 picks "Manual" under kind 1; Value 5 or -1 falls back to
    // choices[0], "None" under kind 2.
    const bool own = Value >= 0 && size_t(Value) < choices.size();
    return Get(Row, choices[own ? size_t(Value) : 0].Kind);
}

int TPOIValueTexts::ValueOf(int Row, const WideString &Text) const
{
    // The comparison is with the translated text; if two choices translate alike, the lower value
    // is returned.
    const std::span<const TPOIChoice> choices = POIPropertyChoices(Row);
    for (size_t v = 0; v < choices.size(); ++v)
        if (Get(Row, choices[v].Kind) == Text)
            return int(v);
    return -1;
}

bool GetPictureSize(const WideString &FileName, int &Width, int &Height)
{
    const std::string host = hostpath::ToHost(FileName);
    // A path that gives no host path or names no regular file is refused before anything is
    // opened.
    if (host.empty() || !hostpath::IsRegularFile(host))
        return false;
    // A bitmap is not offered as a point's picture: it stays unmeasured.
    {
        std::ifstream f(host, std::ios::binary);
        char magic[2] = {0, 0};
        // A file shorter than two bytes also fails here; "BM" is the bitmap signature.
        if (!f || !f.read(magic, 2) || (magic[0] == 'B' && magic[1] == 'M'))
            return false;
    }
    return GetImageSize(AnsiString(host), Width, Height);
}

WideString BareFileName(const WideString &File)
{
    const std::u16string &name = File.str();
    const size_t slash = name.find_last_of(u"/\\");
    const size_t start = slash == std::u16string::npos ? 0 : slash + 1;
    // Only a dot inside the last element counts: "C:\music\Track.01.mp3" gives "Track.01", while
    // "dir.x/file" gives "file" because its dot lies before start.
    size_t dot = name.rfind(u'.');
    if (dot == std::u16string::npos || dot < start)
        dot = name.size();
    return WideString(name.substr(start, dot - start));
}

bool FileMatchesFilters(const WideString &FileName, const WideString &Filters)
{
    // Upper-casing here lets callers that test many names upper-case the filters once and call
    // FileMatchesUpperFilters directly.
    return FileMatchesUpperFilters(FileName, Filters.UpperCase().str());
}

bool FileMatchesUpperFilters(const WideString &FileName, const std::u16string &all)
{
    const std::u16string &name = FileName.str();
    const size_t slash = name.find_last_of(u"/\\");
    const size_t start = slash == std::u16string::npos ? 0 : slash + 1;
    const size_t dot = name.rfind(u'.');
    // A trailing dot ("song.") leaves no extension and matches nothing.
    if (dot == std::u16string::npos || dot < start || dot + 1 >= name.size())
        return false;
    auto alnum = [](char16_t c) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    };
    // An extension is letters and digits; anything else ("(...)") is no kind.
    for (size_t i = dot + 1; i < name.size(); ++i)
        if (!alnum(name[i]))
            return false;
    // ext keeps its dot, so "song.mp3" searches for ".MP3" and does not match "MP3" inside
    // "*.AMP3".
    const std::u16string ext = WideString(name.substr(dot)).UpperCase().str();
    // The extension must end where an extension of the filter text ends:
    // ".MP" is not found in "*.MP3".
    for (size_t at = all.find(ext); at != std::u16string::npos; at = all.find(ext, at + 1)) {
        const size_t after = at + ext.size();
        // With filters "*.MP3;*.WAV", ".MP3" is found at 1 and followed by ";", so the name
        // matches; reaching the end of the text also counts as a whole extension.
        if (after >= all.size() || !alnum(all[after]))
            return true;
    }
    return false;
}
