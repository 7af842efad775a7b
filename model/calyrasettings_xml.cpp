// The Settings element of the project file and of the device configuration,
// and the CFG element of version 4.2.0.0 documents.
#include "calyrasettings.h"

#include "calyrautils.h"
#include "filenameparts.h"
#include "nativerecords.h"
#include "projectxmlvalues.h"
#include "zerlinxmlparser.h"
#include "zerlinxmlwriter.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>

using namespace projectxml;

namespace {

// The named slots of the keypad map, in slot order.
constexpr int kNamedSlots[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 17, 18};

// Index of Value in Words, or -1.
int WordIndex(const WideString &Value, std::initializer_list<std::u16string_view> Words)
{
    int i = 0;
    for (std::u16string_view w : Words) {
        if (Value.str() == w)
            return i;
        ++i;
    }
    return -1;
}

// "Enabled" 1, "Disabled" 0; anything else leaves the flag (false).
bool ReadFlag(TRecordFlag &Flag, const WideString &Value)
{
    const int i = WordIndex(Value, {u"Disabled", u"Enabled"});
    if (i >= 0)
        Flag = TRecordFlag(i);
    return i >= 0;
}

// "Never" -2, "Always" -1, milliseconds from 1 on; anything else leaves the
// field (false).
bool ReadBacklight(TLEInt32 &Field, const WideString &Value, int d)
{
    if (Value == u"Never")
        Field = -2;
    else if (Value == u"Always")
        Field = -1;
    else if (d >= 1)
        Field = d;
    else
        return false;
    return true;
}

// The value as a whole number of the int range (ReadNumber), -1 when it is
// not one; IsNumber tells which.
int SettingNumber(const WideString &Value, bool &IsNumber)
{
    int64_t v = 0;
    IsNumber = ReadNumber(Value, INT32_MIN, INT32_MAX, v);
    return IsNumber ? int(v) : -1;
}

// One setting of a children loop: its value as a keyword and as a number,
// and the note of a value its field does not take.
class TSettingValue {
public:
    TSettingValue(TValueNotes *Notes, const TZerlinXMLParser &Parser, const WideString &Name, const WideString &Text)
        : value(Keyword(Text)), d(SettingNumber(value, isNumber)), m_notes(Notes), m_parser(Parser), m_name(Name)
    {
    }

    const WideString value;
    bool isNumber = false;
    const int d;

    // Notes the value, ignored or with what stands in its place.
    void Note(TValueFate Fate = vfIgnored, const WideString &Result = WideString()) const
    {
        NoteValue(m_notes, LineOf(m_parser), value, m_name, Fate, Result);
    }
    // The button code of the value: "Disabled" 0; a text that names no
    // button is none too, and noted.
    uint32_t Code() const
    {
        return value == u"Disabled" ? 0u
                                    : ReadCodeAt(value, LineOf(m_parser), m_name, m_notes, vfDefaultUsed, u"Disabled");
    }
    // Notes the value unless it was Taken.
    void Taken(bool Taken) const
    {
        if (!Taken)
            Note();
    }
    // Sets Field to the number when it lies from Min to Max.
    template <class F> void Within(F &Field, int Min, int Max) const
    {
        const bool in = isNumber && d >= Min && d <= Max;
        if (in)
            Field = d;
        Taken(in);
    }
    // Sets Field to the value's place in Words when it is one of them.
    template <class F> void Word(F &Field, std::initializer_list<std::u16string_view> Words) const
    {
        const int i = WordIndex(value, Words);
        if (i >= 0)
            Field = i;
        Taken(i >= 0);
    }

private:
    TValueNotes *m_notes;
    const TZerlinXMLParser &m_parser;
    const WideString &m_name;
};

// A keypad function code from "[c]" (0 for "Disabled" or a value that is not
// three characters long).
char KeyCode(const WideString &Text)
{
    const WideString Value = Keyword(Text);
    if (Value == u"Disabled")
        return 0;
    const AnsiString a = Value.ToAnsi();
    return a.Length() == 3 ? a[2] : 0;
}

// The keypad function code of the key Name whose value Text stands at Line;
// a value that gives no function but is not "Disabled" disables the key
// all the same, and is noted.
char ReadKeyCode(const WideString &Text, int Line, const WideString &Name, TValueNotes *Notes)
{
    const char code = KeyCode(Text);
    if (code == 0 && !(Keyword(Text) == u"Disabled"))
        NoteValue(Notes, Line, Text, Name, vfTakenAs, u"Disabled");
    return code;
}

// The path of a custom medium from its Name, Relative and Absolute values: a
// Relative candidate when its file exists, else Absolute + Name.
WideString ResolveMedium(const WideString &Name, const WideString &Relative, const WideString &Absolute,
                         const WideString &BaseFolder, bool DeviceRelative)
{
    if (!Relative.IsEmpty()) {
        WideString rel = WithTrailingBackslash(Relative);
        // A device-form "./" folder lies below the base folder, like ".\";
        // one that climbs out of it is not followed.
        if (DeviceRelative && rel.SubString(1, 2) == WideString(u"./") && !ClimbsOut(rel + Name))
            rel = WideString(u".\\") + rel.SubString(3, rel.Length());
        const WideString candidate = RelativeToAbsolutePath(rel + Name, BaseFolder);
        if (FileExists(candidate))
            return candidate;
    }
    return WithTrailingBackslash(Absolute) + Name;
}

bool WriteMedium(TZerlinXMLWriter *W, const WideString &Element, const WideString &Path,
                 const WideString &BaseFolder)
{
    WideString name, relative, absolute;
    if (!Path.IsEmpty()) {
        name = MediaFileName(Path);
        relative = u"./_INTRO_/";
        const WideString folder = FolderBeforeName(RelativeToAbsolutePath(Path, BaseFolder), name);
        absolute = folder.IsEmpty() ? folder : WithTrailingBackslash(folder);
    }
    return W->OpenElement(Element) && W->WriteElement(u"Name", name) && W->WriteElement(u"Relative", relative) &&
           W->WriteElement(u"Absolute", absolute) && W->CloseElement();
}

bool WriteSettings(TCalyraSettings &S, TZerlinXMLWriter *W, const WideString &BaseFolder, bool Device)
{
    if (!S.Contents || !W)
        return false;
    const TTableOfContentsRecord &r = *S.Contents->Record;
    auto leaf = [W](const char16_t *Name, const WideString &Value) { return W->WriteElement(Name, Value); };
    // An enumerated field outside its list gives no element.
    auto word = [W](const char16_t *Name, int Value, std::initializer_list<const char16_t *> Words) {
        if (Value < 0 || Value >= int(Words.size()))
            return true;
        return W->WriteElement(Name, Words.begin()[Value]);
    };
    auto code = [](uint32_t c) { return c == 0 ? WideString(u"Disabled") : CodeText(c); };
    auto mute = [](TRecordFlag f) { return f ? WideString(u"Mute") : WideString(u"Unmute"); };
    auto backlight = [](int v) {
        return v == -2 ? WideString(u"Never") : v == -1 ? WideString(u"Always") : Dec(v);
    };

    bool ok = W->OpenElement(u"Settings") &&
              word(u"AntitheftDevice", r.AntitheftDevice, {u"None", u"RF", u"IR", u"RF+IR"}) &&
              leaf(u"RemoteSendingRF", FlagText(r.RemoteSendingRF)) &&
              leaf(u"RemoteSendingIR", FlagText(r.RemoteSendingIR)) &&
              leaf(u"Anti_Theft_Duration", Dec(r.Anti_Theft_Duration)) &&
              leaf(u"AutoShutOffDelay", Dec(r.AutoShutOffDelay)) &&
              leaf(u"DefaultVolume", Dec(r.DefaultVolume)) &&
              leaf(u"MustRememberRoute", FlagText(r.MustRememberRoute)) &&
              leaf(u"StartUpRoute", Dec(r.MustRememberRoute ? 0 : int(r.StartUpRoute))) &&
              leaf(u"RouteSelectionMode", Dec(r.RouteSelectionMode)) &&
              leaf(u"RemoteControlChannel", Dec(r.RemoteControlChannel)) &&
              word(u"RemoteControlType", r.RemoteControlType, {u"V5", u"V4"}) &&
              word(u"RemoteSendingType", r.RemoteSendingType, {u"None", u"Radiofrequency", u"Infrared", u"RF + IR"}) &&
              word(u"OutOfChargerState", r.OutOfChargerState, {u"OFF", u"ON"}) &&
              leaf(u"PreventPowerOff", FlagText(r.PreventPowerOff)) &&
              leaf(u"AutoPlayPOICode", code(r.AutoPlayPOICode)) &&
              leaf(u"MainStreamCode", code(r.MainStreamCode)) &&
              leaf(u"RepeatPlay", FlagText(r.RepeatPlay)) &&
              leaf(u"ContinuePlay", FlagText(r.ContinuePlay)) &&
              word(u"SMPTEMode", r.SMPTEMode, {u"PALSECAM", u"NTSC", u"Cinema", u"128ms"}) &&
              leaf(u"GlobalSMPTEOffset", Dec(r.GlobalSMPTEOffset)) &&
              leaf(u"MuteLoudspeaker", mute(r.MuteLoudspeaker)) &&
              leaf(u"MuteHeadphones", mute(r.MuteHeadphones)) &&
              leaf(u"JackDetection", FlagText(r.JackDetection == 19)) &&
              leaf(u"BacklightDurationIdle", backlight(r.BacklightDurationIdle)) &&
              leaf(u"ContrastLevel", Dec(r.ContrastLevel)) &&
              leaf(u"FadeOutDuration", Dec(r.FadeOutDuration)) && W->OpenElement(u"Keyboard");
    if (!ok)
        return false;
    // The players' configuration carries the keypad of the products 1 to 5
    // alone; the project file keeps the map of a file of another product
    // too, as the file held it.
    if ((r.Product >= 1 && r.Product <= 5) || (!Device && S.KeyMapOfUnknownProduct)) {
        for (int slot : kNamedSlots) {
            const WideString slotName = WideString(TTableOfContents::GetKeySlotName(slot));
            const char c = r.KeyMap[slot];
            if (c != 0)
                ok = leaf((u"Key" + slotName).c_bstr(), WideString(u"[") + AnsiString(std::string(1, c)).ToWide() + u"]");
            else
                ok = leaf(slotName.c_bstr(), u"Disabled");
            if (!ok)
                return false;
        }
    }
    // Settings that only hand-made files and the conversion of old documents
    // set: the project keeps them over a save where they are off their
    // defaults; the players' configuration goes on without them.
    const char16_t *const beeps[] = {u"Mute", u"Square", u"Sweep", u"DTMF"};
    auto kept = [&] {
        return Device ||
               ((!r.UseStandby || leaf(u"UseStandby", FlagText(r.UseStandby))) &&
                (r.BacklightDurationAudioOnly == 3000 ||
                 leaf(u"BacklightDurationAudioOnly", backlight(r.BacklightDurationAudioOnly))) &&
                (r.BacklightDurationAudioVideo == 3000 ||
                 leaf(u"BacklightDurationAudioVideo", backlight(r.BacklightDurationAudioVideo))) &&
                (r.KeyboardBeepMode == 0 ||
                 leaf(u"KeyboardBeepMode", r.KeyboardBeepMode >= 0 && r.KeyboardBeepMode < 4
                                               ? WideString(beeps[int(r.KeyboardBeepMode)])
                                               : Dec(r.KeyboardBeepMode))));
    };
    return W->CloseElement() && leaf(u"TitleScrollSpeed", Dec(r.TitleScrollSpeed)) &&
           leaf(u"KeyboardLock", FlagText(r.KeyboardLock)) && leaf(u"DisplayMonochrome", FlagText(r.DisplayMonochrome)) &&
           kept() && WriteMedium(W, u"CustomJingle", S.JingleFile, BaseFolder) &&
           WriteMedium(W, u"CustomLogo", S.LogoFile, BaseFolder) &&
           WriteMedium(W, u"CustomVideo", S.VideoFile, BaseFolder) &&
           WriteMedium(W, u"CustomSubtitle", S.SubtitleFile, BaseFolder) && W->CloseElement();
}

} // namespace

bool TCalyraSettings::SaveToXML(TZerlinXMLWriter *Writer, const WideString &BaseFolder)
{
    return WriteSettings(*this, Writer, BaseFolder, false);
}

bool TCalyraSettings::ExportToXML(TZerlinXMLWriter *Writer, const WideString &BaseFolder, WideString &)
{
    return WriteSettings(*this, Writer, BaseFolder, true);
}

bool TCalyraSettings::LoadFromXML(TZerlinXMLParser *Parser, const WideString &BaseFolder, TValueNotes *Notes)
{
    if (!Contents || !Parser)
        return false;
    TTableOfContentsRecord &r = *Contents->Record;
    WideString name, value;
    // Reads the children of the container just read; each child goes to Take.
    auto readChildren = [&](auto &&Take) {
        TZerlinXMLChildren children(*Parser);
        while (children.Next(name, value))
            Take();
    };
    TZerlinXMLChildren settings(*Parser);
    while (settings.Next(name, value)) {
        // Every setting is a keyword, a number or a button number. A value
        // its item does not take leaves the field as it was (or has the
        // item's default stand in its place), and is noted.
        const TSettingValue s(Notes, *Parser, name, value);
        value = s.value;
        const bool isNumber = s.isNumber;
        const int d = s.d;
        const std::u16string &n = name.str();
        if (n == u"AntitheftDevice") {
            const int i = WordIndex(value, {u"None", u"RF", u"IR", u"RF+IR"});
            r.AntitheftDevice = i < 0 ? 0 : i;
            if (i < 0)
                s.Note(vfDefaultUsed, u"None");
        } else if (n == u"RemoteSendingRF") {
            s.Taken(ReadFlag(r.RemoteSendingRF, value));
        } else if (n == u"RemoteSendingIR") {
            s.Taken(ReadFlag(r.RemoteSendingIR, value));
        } else if (n == u"Anti_Theft_Duration") {
            // The settings tab stores durations of up to an hour; the
            // writers write "off" as 0.
            if (value == u"Disabled")
                r.Anti_Theft_Duration = 0;
            else
                s.Within(r.Anti_Theft_Duration, 0, 3600);
        } else if (n == u"AutoShutOffDelay") {
            if (value == u"Disabled")
                r.AutoShutOffDelay = 0;
            else
                s.Within(r.AutoShutOffDelay, 0, 255);
        } else if (n == u"DefaultVolume") {
            s.Within(r.DefaultVolume, 0, 100);
        } else if (n == u"MustRememberRoute") {
            const bool on = value == u"Enabled";
            r.MustRememberRoute = on ? 1 : 0;
            r.StartUpRoute = on ? 0 : d;
            r.StartUpRouteCopy = on ? 0 : d;
            if (!on && !isNumber && !(value == u"Disabled"))
                s.Note(vfTakenAs, u"Disabled");
        } else if (n == u"StartUpRoute") {
            // While the last route is remembered, the player starts with it
            // whatever the file names.
            const int route = r.MustRememberRoute ? 0 : d;
            r.StartUpRoute = route;
            r.StartUpRouteCopy = route;
            if (r.MustRememberRoute && !(isNumber && d == 0))
                s.Note();
            else if (!r.MustRememberRoute && !isNumber)
                s.Note(vfDefaultUsed, Dec(-1));
        } else if (n == u"RouteSelectionMode") {
            s.Within(r.RouteSelectionMode, 0, INT32_MAX);
        } else if (n == u"RemoteControlChannel") {
            s.Within(r.RemoteControlChannel, 0, 15);
        } else if (n == u"RemoteControlType") {
            s.Word(r.RemoteControlType, {u"V5", u"V4"});
        } else if (n == u"RemoteSendingType") {
            s.Word(r.RemoteSendingType, {u"None", u"Radiofrequency", u"Infrared", u"RF + IR"});
        } else if (n == u"OutOfChargerState") {
            s.Word(r.OutOfChargerState, {u"OFF", u"ON"});
        } else if (n == u"PreventPowerOff") {
            s.Taken(ReadFlag(r.PreventPowerOff, value));
        } else if (n == u"AutoPlayPOICode") {
            r.AutoPlayPOICode = s.Code();
        } else if (n == u"MainStreamCode") {
            r.MainStreamCode = s.Code();
        } else if (n == u"RepeatPlay") {
            s.Taken(ReadFlag(r.RepeatPlay, value));
        } else if (n == u"ContinuePlay") {
            s.Taken(ReadFlag(r.ContinuePlay, value));
        } else if (n == u"SMPTEMode") {
            s.Word(r.SMPTEMode, {u"PALSECAM", u"NTSC", u"Cinema", u"128ms"});
        } else if (n == u"GlobalSMPTEOffset") {
            // Taken from -65536 to 65535 and stored as its low 16 bits.
            if (isNumber && d >= -65536 && d <= 65535) {
                r.GlobalSMPTEOffset = int16_t(uint16_t(uint32_t(d) & 0xFFFF));
                if (int(r.GlobalSMPTEOffset) != d)
                    s.Note(vfTakenAs, Dec(r.GlobalSMPTEOffset));
            } else {
                s.Note();
            }
        } else if (n == u"MuteLoudspeaker" || n == u"MuteHeadphones") {
            s.Word(n == u"MuteLoudspeaker" ? r.MuteLoudspeaker : r.MuteHeadphones, {u"Unmute", u"Mute"});
        } else if (n == u"JackDetection") {
            const int i = WordIndex(value, {u"Enabled", u"Disabled"});
            if (i >= 0)
                r.JackDetection = i == 0 ? 19 : 51;
            s.Taken(i >= 0);
        } else if (n == u"BacklightDurationIdle") {
            s.Taken(ReadBacklight(r.BacklightDurationIdle, value, d));
        } else if (n == u"BacklightDurationAudioOnly") {
            s.Taken(ReadBacklight(r.BacklightDurationAudioOnly, value, d));
        } else if (n == u"BacklightDurationAudioVideo") {
            s.Taken(ReadBacklight(r.BacklightDurationAudioVideo, value, d));
        } else if (n == u"ContrastLevel") {
            s.Within(r.ContrastLevel, 0, 100);
        } else if (n == u"FadeOutDuration") {
            s.Within(r.FadeOutDuration, 0, 3000);
        } else if (n == u"TitleScrollSpeed") {
            s.Within(r.TitleScrollSpeed, 1, 64);
        } else if (n == u"KeyboardLock") {
            s.Taken(ReadFlag(r.KeyboardLock, value));
        } else if (n == u"DisplayMonochrome") {
            s.Taken(ReadFlag(r.DisplayMonochrome, value));
        } else if (n == u"UseStandby") {
            s.Taken(ReadFlag(r.UseStandby, value));
        } else if (n == u"KeyboardBeepMode") {
            const int i = WordIndex(value, {u"Mute", u"Square", u"Sweep", u"DTMF"});
            if (i >= 0)
                r.KeyboardBeepMode = i;
            else
                s.Within(r.KeyboardBeepMode, 0, INT32_MAX);
        } else if (n == u"Keyboard") {
            // Every product names its keys so: the map of a file whose
            // product this program does not know is read too, and its
            // project file keeps it.
            const bool known = r.Product >= 1 && r.Product <= 5;
            readChildren([&] {
                for (int slot : kNamedSlots) {
                    const WideString slotName = WideString(TTableOfContents::GetKeySlotName(slot));
                    if (name == slotName || name == u"Key" + slotName) {
                        r.KeyMap[slot] = ReadKeyCode(value, LineOf(*Parser), name, Notes);
                        KeyMapOfUnknownProduct = KeyMapOfUnknownProduct || !known;
                        return;
                    }
                }
            });
        } else if (n == u"CustomJingle" || n == u"CustomLogo" || n == u"CustomVideo" || n == u"CustomSubtitle") {
            const WideString element = name;
            WideString mName, mRelative, mAbsolute;
            readChildren([&] {
                if (name == u"Name")
                    mName = value;
                else if (name == u"Relative")
                    mRelative = value;
                else if (name == u"Absolute")
                    mAbsolute = value;
            });
            if (!mName.IsEmpty()) {
                const WideString file = ResolveMedium(mName, mRelative, mAbsolute, BaseFolder, true);
                // The start-up media exclude each other.
                if (element == u"CustomJingle" && !r.CustomVideo) {
                    JingleFile = file;
                    r.CustomJingle = 1;
                } else if (element == u"CustomLogo" && !r.CustomVideo && !r.CustomSubtitle) {
                    LogoFile = file;
                    r.CustomLogo = 1;
                } else if (element == u"CustomSubtitle" && !r.CustomVideo && !r.CustomLogo) {
                    SubtitleFile = file;
                    r.CustomSubtitle = 1;
                } else if (element == u"CustomVideo" && !r.CustomSubtitle && !r.CustomLogo && !r.CustomJingle) {
                    VideoFile = file;
                    r.CustomVideo = 1;
                }
            }
        }
    }
    return true;
}

bool TCalyraSettings::LoadFromLegacyXML(TZerlinXMLParser *Parser, const WideString &ProjectFolder, TValueNotes *Notes)
{
    if (!Contents || !Parser)
        return false;
    TTableOfContentsRecord &r = *Contents->Record;
    WideString name, value;
    // Reads the children of the container just read; each child goes to Take.
    auto readChildren = [&](auto &&Take) {
        TZerlinXMLChildren children(*Parser);
        while (children.Next(name, value))
            Take();
    };
    TZerlinXMLChildren settings(*Parser);
    while (settings.Next(name, value)) {
        // Every setting is a keyword, a number or a button number. A value
        // its key does not take leaves the field as it was, and is noted.
        const TSettingValue s(Notes, *Parser, name, value);
        value = s.value;
        const int d = s.d;
        const std::u16string &n = name.str();
        auto flag = [&](TRecordFlag &f, int enabled, int disabled) {
            if (value == u"Enabled")
                f = TRecordFlag(enabled);
            else if (value == u"Disabled")
                f = TRecordFlag(disabled);
            else
                s.Note();
        };
        if (n == u"AntitheftDevice") {
            const int i = WordIndex(value, {u"None", u"RF", u"IR", u"RF+IR"});
            r.AntitheftDevice = i < 0 ? 0 : i;
            if (i < 0)
                s.Note(vfDefaultUsed, u"None");
        } else if (n == u"AutoShutOffDelay" || n == u"AutoShutDown") {
            // 0 reads as "Disabled", the field's own default, as in the Settings
            // element.
            TLEInt32 &f = n == u"AutoShutOffDelay" ? r.Anti_Theft_Duration : r.AutoShutOffDelay;
            if (value == u"Disabled")
                f = 0;
            else
                s.Within(f, 0, 255);
        } else if (n == u"Volume") {
            s.Within(r.DefaultVolume, 0, 20);
        } else if (n == u"Group") {
            s.Within(r.RemoteControlChannel, 0, 15);
        } else if (n == u"OutOfChargerPowerStateMode") {
            s.Word(r.OutOfChargerState, {u"OFF", u"ON"});
        } else if (n == u"TriggerType") {
            s.Word(r.RemoteControlType, {u"V5", u"V4"});
        } else if (n == u"Anti-Theft") {
            s.Word(r.RemoteSendingType, {u"None", u"Infrared", u"Radiofrequency", u"RF + IR"});
        } else if (n == u"AutoPlay") {
            r.AutoPlayPOICode = s.Code();
        } else if (n == u"MainStream") {
            r.MainStreamCode = s.Code();
        } else if (n == u"Repeat") {
            flag(r.RepeatPlay, 1, 0);
        } else if (n == u"Continue") {
            flag(r.ContinuePlay, 1, 0);
        } else if (n == u"LoudSpeaker") {
            flag(r.MuteLoudspeaker, 0, 1);
        } else if (n == u"HeadPhones") {
            flag(r.MuteHeadphones, 0, 1);
        } else if (n == u"BackLight") {
            const int v = value == u"Never" ? -2 : value == u"Always" ? -1 : d > 0 ? d : 0;
            if (v != 0) {
                r.BacklightDurationIdle = v;
                r.BacklightDurationAudioOnly = v;
            }
            s.Taken(v != 0);
        } else if (n == u"Contrast") {
            s.Within(r.ContrastLevel, 0, 100);
        } else if (n == u"FadeOutDuration") {
            s.Within(r.FadeOutDuration, 0, 3000);
        } else if (n == u"TitleSpeed") {
            s.Within(r.TitleScrollSpeed, 1, 64);
        } else if (n == u"LockUserControls") {
            flag(r.KeyboardLock, 1, 0);
        } else if (n == u"Keyboard") {
            readChildren([&] {
                for (int slot = 0; slot < TTableOfContents::KeyMapSize; ++slot) {
                    const char *slotName = TTableOfContents::GetKeySlotName(slot);
                    if (slotName && name == WideString(slotName)) {
                        r.KeyMap[slot] = ReadKeyCode(value, LineOf(*Parser), name, Notes);
                        return;
                    }
                }
            });
        } else if (n == u"CustomLogojingle" || n == u"CustomLogoLogo" || n == u"CustomLogoSubtitle" ||
                   n == u"CustomLogoVideo") {
            const WideString element = name;
            WideString nam, rel, abs;
            readChildren([&] {
                if (name == u"NAM")
                    nam = value;
                else if (name == u"REL")
                    rel = value;
                else if (name == u"ABS")
                    abs = value;
            });
            if (!nam.IsEmpty()) {
                const WideString file = ResolveMedium(nam, rel, abs, ProjectFolder, false);
                if (element == u"CustomLogojingle") {
                    JingleFile = file;
                    r.CustomJingle = 1;
                } else if (element == u"CustomLogoLogo") {
                    LogoFile = file;
                    r.CustomLogo = 1;
                } else if (element == u"CustomLogoSubtitle") {
                    SubtitleFile = file;
                    r.CustomSubtitle = 1;
                } else {
                    VideoFile = file;
                    r.CustomVideo = 1;
                }
            }
        }
    }
    return true;
}
