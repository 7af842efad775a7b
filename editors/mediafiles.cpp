/*
 * Decides whether a file may become a medium of a kind. CheckMediaFile reads the file's content
 * once, then tries, in order: that the file is there, that its name passes the kind's filter from
 * the preferences, that its content is of the kind, and that its format is the one its extension
 * names. The first test that fails gives the refusal. The name filters are kept upper-cased in a
 * per-kind cache. MediaRefusalDetail turns a format refusal into text for a message.
 */
#include "mediafiles.h"

#include "editors/poiproperties.h"
#include "model/mediacontent.h"
#include "services/persistentparameters.h"
#include "services/translationengine.h"

bool IsMediaOfKind(const WideString &File, TMediaKind Kind)
{
    // This range check also keeps the indexes into filters and cache below in bounds.
    if (Kind < mkAudio || Kind > mkVideo)
        return false;
    // Before the preferences exist (and in parts of the program that run
    // without them) the filters are those the preferences start with.
    static const TPersistentParameters *const defaults = new TPersistentParameters(nullptr, AnsiString());
    const TPersistentParameters *prefs = PersistentParameters ? PersistentParameters : defaults;
    const AnsiString *filters[4] = {&prefs->AudioFilesFilter, &prefs->ImageFilesFilter, &prefs->SubtitleFilesFilter,
                                    &prefs->VideoFilesFilter};
    // Commands test thousands of files against the same filters: the
    // upper-cased filter is made again only when the preference changed.
    struct Cached {
        AnsiString source;
        std::u16string upper;
        bool made = false;
    };
    static Cached cache[4];
    Cached &c = cache[Kind];
    // For example, after the audio filter changes in the preferences, the next audio call sees a
    // different source and rebuilds only that entry.
    if (!c.made || c.source != *filters[Kind]) {
        c.source = *filters[Kind];
        c.upper = c.source.ToWide().UpperCase().str();
        c.made = true;
    }
    return FileMatchesUpperFilters(File, c.upper);
}

TMediaFormat FormatNamedBy(const WideString &File)
{
    static const struct {
        const char16_t *ext;
        TMediaFormat format;
    } named[] = {
        {u".MP3", TMediaFormat::MPEGAudio}, {u".WAV", TMediaFormat::Wave},     {u".OGG", TMediaFormat::Ogg},
        {u".FLAC", TMediaFormat::FLAC},     {u".JPG", TMediaFormat::JPEG},     {u".PNG", TMediaFormat::PNG},
        {u".BMP", TMediaFormat::BMP},       {u".MP4", TMediaFormat::ISOMedia}, {u".MOV", TMediaFormat::ISOMedia},
        {u".MKV", TMediaFormat::Matroska},  {u".AVI", TMediaFormat::AVI},      {u".SRT", TMediaFormat::SubRip},
    };
    const std::u16string &name = File.str();
    const size_t dot = name.rfind(u'.');
    const size_t slash = name.find_last_of(u"/\\");
    // Only a dot after the last slash starts an extension, so "C:\\a.b\\file" gives Unknown.
    if (dot == std::u16string::npos || (slash != std::u16string::npos && slash > dot))
        return TMediaFormat::Unknown;
    // The extension keeps its dot and is upper-cased, so "song.Mp3" gives ".MP3", which is
    // MPEGAudio.
    const WideString ext = WideString(name.substr(dot)).UpperCase();
    for (const auto &n : named)
        if (ext == n.ext)
            return n.format;
    return TMediaFormat::Unknown;
}

TMediaCheck CheckMediaFile(const WideString &File, TMediaKind Kind)
{
    return CheckMediaFile(File, Kind, MediaFileContentOf(File));
}

TMediaCheck CheckMediaFile(const WideString &File, TMediaKind Kind, const TMediaFileContent &Holds)
{
    // What each kind's file holds, in the order of TMediaKind.
    static const TMediaContent wanted[4] = {TMediaContent::Audio, TMediaContent::Picture, TMediaContent::Subtitle,
                                            TMediaContent::Video};
    TMediaCheck check;
    check.Holds = Holds;
    if (Kind < mkAudio || Kind > mkVideo) {
        check.Why = TMediaRefusal::ContentNotOfKind;
        return check;
    }
    if (check.Holds.Format == TMediaFormat::Missing)
        check.Why = TMediaRefusal::NotThere;
    else if (!IsMediaOfKind(File, Kind))
        check.Why = TMediaRefusal::NameNotOfKind;
    else if (check.Holds.Kind() != wanted[Kind])
        check.Why = TMediaRefusal::ContentNotOfKind;
    else if (const TMediaFormat named = FormatNamedBy(File); named != TMediaFormat::Unknown && named != check.Holds.Format)
        // The players know a file's format by its extension: a WAV named
        // ".mp3" would not play.
        check.Why = TMediaRefusal::FormatNotOfName;
    return check;
}

WideString MediaRefusalDetail(const TMediaCheck &Check)
{
    if (Check.Why != TMediaRefusal::FormatNotOfName)
        return WideString();
    const char *holds = MediaFormatName(Check.Holds.Format);
    // A format with an empty name adds no detail.
    if (!*holds)
        return WideString();
    return u" (" + TranslateText(u"Warnings", u"MediaFileHolds") + u" " + WideString::FromUtf8(holds) + u")";
}
