#include "mediafiles.h"

#include "editors/poiproperties.h"
#include "model/mediacontent.h"
#include "services/persistentparameters.h"

bool IsMediaOfKind(const WideString &File, TMediaKind Kind)
{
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
    if (!c.made || c.source != *filters[Kind]) {
        c.source = *filters[Kind];
        c.upper = c.source.ToWide().UpperCase().str();
        c.made = true;
    }
    return FileMatchesUpperFilters(File, c.upper);
}

TMediaRefusal MediaFileRefusal(const WideString &File, TMediaKind Kind)
{
    // What each kind's file holds, in the order of TMediaKind.
    static const TMediaContent wanted[4] = {TMediaContent::Audio, TMediaContent::Picture, TMediaContent::Subtitle,
                                            TMediaContent::Video};
    if (Kind < mkAudio || Kind > mkVideo)
        return TMediaRefusal::ContentNotOfKind;
    const TMediaContent content = MediaContentOf(File);
    if (content == TMediaContent::Missing)
        return TMediaRefusal::NotThere;
    if (!IsMediaOfKind(File, Kind))
        return TMediaRefusal::NameNotOfKind;
    if (content != wanted[Kind])
        return TMediaRefusal::ContentNotOfKind;
    return TMediaRefusal::None;
}
