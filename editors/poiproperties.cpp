#include "poiproperties.h"

#include "platform/files/hostpath.h"
#include "platform/files/imagesize.h"
#include "services/translationengine.h"

#include <fstream>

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
    return POIPropertySection() + u"::" + POIProperties[size_t(Row)].Key;
}

bool IsButtonNumberRow(int Row)
{
    return (Row >= prInfo1 && Row <= prEndingJingle) || Row == prChainingPOI || Row == prSyncCodeMax;
}

void TPOIValueTexts::Load()
{
    // The choice keys per row, kinds 1, 0, 2, 3 as the table lists them.
    struct Choices {
        const char16_t *kind1, *kind0, *kind2, *kind3;
    };
    auto choicesOf = [](int row) -> Choices {
        switch (row) {
        case prIncludeInTransfer:
        case prHiddenFromUser:
        case prNoPause:
        case prNoStop:
        case prNoSeek:
        case prVolumeOnly:
        case prCycleSync:
        case prNoRemoteControl:
            return {u"Yes", u"No", nullptr, nullptr};
        case prVolume:
            return {nullptr, u"None", nullptr, nullptr};
        case prLoop:
            return {u"PlayOnce", u"LoopForever", nullptr, nullptr};
        case prChainingMode:
            return {u"Manual", u"Automatic", u"None", nullptr};
        case prRemoteDevice:
            return {u"Radiofrequency", u"Infrared", u"RF + IR", u"None"};
        case prRemoteMode:
            return {u"ManualSync", u"AutoSync", u"Trigger", u"None"};
        default:
            return {nullptr, nullptr, nullptr, nullptr};
        }
    };
    for (int row = 0; row < POIPropertyCount; ++row) {
        const Choices c = choicesOf(row);
        const WideString section = POIPropertyChoiceSection(row);
        auto text = [&](const char16_t *key) { return key ? TranslateText(section, key) : WideString(); };
        auto &slot = m_texts[size_t(row)];
        slot[0] = text(c.kind0);
        slot[1] = text(c.kind1);
        slot[2] = text(c.kind2);
        slot[3] = text(c.kind3);
    }
}

WideString TPOIValueTexts::Get(int Row, int Kind) const
{
    if (Row < 0 || Row >= POIPropertyCount || Kind < 0 || Kind > 3)
        return WideString();
    return m_texts[size_t(Row)][size_t(Kind)];
}

bool GetPictureSize(const WideString &FileName, int &Width, int &Height)
{
    const std::string host = hostpath::ToHost(FileName);
    if (host.empty() || !hostpath::IsRegularFile(host))
        return false;
    // A bitmap is not offered as a point's picture: it stays unmeasured.
    {
        std::ifstream f(host, std::ios::binary);
        char magic[2] = {0, 0};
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
    size_t dot = name.rfind(u'.');
    if (dot == std::u16string::npos || dot < start)
        dot = name.size();
    return WideString(name.substr(start, dot - start));
}

bool FileMatchesFilters(const WideString &FileName, const WideString &Filters)
{
    return FileMatchesUpperFilters(FileName, Filters.UpperCase().str());
}

bool FileMatchesUpperFilters(const WideString &FileName, const std::u16string &all)
{
    const std::u16string &name = FileName.str();
    const size_t slash = name.find_last_of(u"/\\");
    const size_t start = slash == std::u16string::npos ? 0 : slash + 1;
    const size_t dot = name.rfind(u'.');
    if (dot == std::u16string::npos || dot < start || dot + 1 >= name.size())
        return false;
    auto alnum = [](char16_t c) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    };
    // An extension is letters and digits; anything else ("(...)") is no kind.
    for (size_t i = dot + 1; i < name.size(); ++i)
        if (!alnum(name[i]))
            return false;
    const std::u16string ext = WideString(name.substr(dot)).UpperCase().str();
    // The extension must end where an extension of the filter text ends:
    // ".MP" is not found in "*.MP3".
    for (size_t at = all.find(ext); at != std::u16string::npos; at = all.find(ext, at + 1)) {
        const size_t after = at + ext.size();
        if (after >= all.size() || !alnum(all[after]))
            return true;
    }
    return false;
}
