// The Route and POI elements of the project file and of the device
// configuration, and the LNG and CMN elements of version 4.2.0.0 documents.
#include "projectroute.h"

#include "calyrautils.h"
#include "filenameparts.h"
#include "mediafileproperties.h"
#include "nativerecords.h"
#include "projectfile.h"
#include "projectpoi.h"
#include "projectxmlvalues.h"
#include "zerlinxmlparser.h"
#include "zerlinxmlwriter.h"

#include <string_view>
#include <vector>

using namespace projectxml;

namespace {

// One row per medium a POI can carry. Each row holds the element name that is written and read,
// the folder under the route's label that the device form names, and the POI accessor that yields
// that medium's properties. Writing, clearing and loading all walk this table, so a row added here
// is handled by all three.
struct Media {
    const char16_t *kind;
    const char16_t *deviceFolder;
    TCalyraMediaFileProperties *(TCalyraProjectPOI::*get)() const;
};
// The order of the rows is the order in which WritePOI writes the media elements: Audio, Image,
// Subtitle, Video.
constexpr Media kMedia[] = {
    {u"Audio", u"/audio/", &TCalyraProjectPOI::GetAudio},
    {u"Image", u"/image/", &TCalyraProjectPOI::GetImage},
    {u"Subtitle", u"/subtitle/", &TCalyraProjectPOI::GetSubtitle},
    {u"Video", u"/video/", &TCalyraProjectPOI::GetVideo},
};

// A medium named by folder and name in an old document: the relative folder
// when the file is there, else the absolute one.
WideString ResolveLegacy(const WideString &Name, const WideString &Rel, const WideString &Abs, const WideString &Folder)
{
    // Example: Name "a.mp3" and Rel "media" give Folder's "media\a.mp3" when that file exists. An
    // empty Rel or a missing file gives Abs + "\a.mp3", and an empty Abs gives just "\a.mp3".
    if (!Rel.IsEmpty()) {
        const WideString candidate = RelativeToAbsolutePath(WithTrailingBackslash(Rel) + Name, Folder);
        if (FileExists(candidate))
            return candidate;
    }
    return WithTrailingBackslash(Abs) + Name;
}

} // namespace

// ---- POI -------------------------------------------------------------------

namespace {

// Writes the option children of a POI from its native record, in a fixed order. Each helper
// returns true without writing when its value is zero, or when When is false. The && chain
// therefore writes only the set options and stops with false at the first write that fails.
bool WritePOIOptions(TCalyraProjectPOI &P, TZerlinXMLWriter *W, bool Device)
{
    const TPointOfInterestRecord &r = *P.GetNativePOI()->Record;
    auto flag = [W](const char16_t *Name, uint8_t Value) { return !Value || W->WriteElement(Name, u"Enabled"); };
    auto code = [W](const char16_t *Name, uint32_t Value) { return !Value || W->WriteElement(Name, CodeText(Value)); };
    auto number = [W](const char16_t *Name, int Value, bool When) { return !When || W->WriteElement(Name, Dec(Value)); };
    // The record keeps the subset as a bit mask, and the document holds the 1-based number of its
    // lowest set bit. Example: mask 0x8 stops the loop at bit 3 and gives 4, while mask 0 gives 0
    // and no element. LoadFromXML turns 4 back into 0x8, so only the lowest bit survives a save.
    int subset = 0;
    for (int bit = 0; bit < 32 && !subset; ++bit)
        if (uint32_t(r.Subset) & (1u << bit))
            subset = bit + 1;
    // Chaining type 2 writes Auto, 1 writes Manual, and any other value writes nothing. The two
    // guards exclude each other, so at most one ChainingType element is written.
    const int chaining = r.ChainingType;
    return code(u"InfoPOI_0", r.InfoPOI[0]) && code(u"InfoPOI_1", r.InfoPOI[1]) && code(u"InfoPOI_2", r.InfoPOI[2]) &&
           flag(u"HiddenFromUser", r.HiddenFromUser) && code(u"IntroJinglePOI", r.IntroJinglePOI) &&
           code(u"EndingJinglePOI", r.EndingJinglePOI) && number(u"PoiVolume", r.PoiVolume, r.PoiVolume != 0) &&
           flag(u"RemoteControlRFDevice", r.RemoteControlRFDevice) &&
           flag(u"RemoteControlIRDevice", r.RemoteControlIRDevice) &&
           number(u"RemoteControlMode", r.RemoteControlMode, r.RemoteControlMode != 0) && flag(u"NoPause", r.NoPause) &&
           flag(u"NoStop", r.NoStop) && flag(u"NoSeek", r.NoSeek) && flag(u"VolumeKeysOnly", r.VolumeKeysOnly) &&
           flag(u"LoopForever", r.LoopForever) && number(u"LoopCount", r.LoopCount, r.LoopCount > 1) &&
           flag(u"CycleRemoteSync", r.CycleRemoteSync) &&
           (chaining != 2 || W->WriteElement(u"ChainingType", u"Auto")) &&
           (chaining != 1 || W->WriteElement(u"ChainingType", u"Manual")) &&
           code(u"ChainingPOICode", r.ChainingPOICode) && flag(u"SuspendTeledetection", r.SuspendTeledetection) &&
           code(u"SyncCodeMax", r.SyncCodeMax) && number(u"SMPTEOffset", r.SMPTEOffset, r.SMPTEOffset != 0) &&
           flag(u"ResumeAfterInterrupt", r.ResumeAfterInterrupt) && number(u"Subset", subset, subset != 0) &&
           // Set only by hand-made files: the project keeps them over a save;
           // the players' configuration goes on without them.
           (Device || (flag(u"WaitForInfraredSync", r.WaitForInfraredSync) &&
                       flag(u"WaitForRadioSync", r.WaitForRadioSync)));
}

// Writes one POI element: its identity first, then each medium, then the options. Device selects
// the players' form, where media are named by the route's folders instead of the project's paths.
// Returns false on a null writer or at the first failed write, leaving the element open.
bool WritePOI(TCalyraProjectPOI &P, TZerlinXMLWriter *W, bool Device, const WideString &Folder)
{
    if (!W)
        return false;
    // The Code is the project's button number for this POI's index, fetched through the owning
    // route's project. A POI with the same index therefore writes the same code in every route.
    TCalyraProjectFile *project = P.GetOwner()->GetOwner();
    if (!W->OpenElement(u"POI") || !W->WriteElement(u"Index", Dec(P.GetIndex())) ||
        !W->WriteElement(u"Code", project->GetButtonNumber(P.GetIndex()).ToWide()) ||
        (!P.GetTitle().IsEmpty() && !W->WriteElement(u"Title", P.GetTitle())) ||
        !W->WriteElement(u"IncludeInTransfer", FlagText(P.GetIncludeInTransfer())))
        return false;
    for (const Media &m : kMedia) {
        const WideString path = (P.*m.get)()->GetFileName();
        // A medium with no file name writes no element at all.
        if (path.IsEmpty())
            continue;
        if (!W->OpenElement(m.kind))
            return false;
        if (Device) {
            // Device form: spaces in the file name become underscores, and the folder is derived
            // from the route label. Example: label "Tour" and an audio file named "My song.mp3"
            // write Name "My_song.mp3" and Relative "./Tour/audio/". No Absolute is written.
            std::u16string name = MediaFileName(path).str();
            for (char16_t &c : name)
                if (c == u' ')
                    c = u'_';
            if (!W->WriteElement(u"Name", WideString(name)) ||
                !W->WriteElement(u"Relative", WideString(u"./") + P.GetOwner()->GetLabel() + m.deviceFolder))
                return false;
        } else {
            // Project form: the folder is kept twice, relative to Folder and absolute, each
            // obtained by cutting the name off the converted path. Relative is omitted when empty.
            // Absolute is always written, with a trailing separator unless it is empty.
            const WideString name = MediaFileName(path);
            const WideString relative = FolderBeforeName(AbsoluteToRelativePath(path, Folder), name);
            const WideString absolute = FolderBeforeName(RelativeToAbsolutePath(path, Folder), name);
            if (!W->WriteElement(u"Name", name) ||
                (!relative.IsEmpty() && !W->WriteElement(u"Relative", relative)) ||
                !W->WriteElement(u"Absolute", absolute.IsEmpty() ? absolute : WithTrailingBackslash(absolute)))
                return false;
        }
        if (!W->CloseElement())
            return false;
    }
    // The options follow the media, and the final CloseElement ends the POI element opened above.
    return WritePOIOptions(P, W, Device) && W->CloseElement();
}

} // namespace

// Project form: media folders are written both relative to ProjectFolder and absolute.
bool TCalyraProjectPOI::SaveToXML(TZerlinXMLWriter *Writer, const WideString &ProjectFolder)
{
    return WritePOI(*this, Writer, false, ProjectFolder);
}

// Players' form: media are named by route label and medium folder, so no project folder is needed.
bool TCalyraProjectPOI::ExportToXML(TZerlinXMLWriter *Writer)
{
    return WritePOI(*this, Writer, true, WideString());
}

// Reads the Name, Relative and Absolute children of one medium element and returns the full path
// to use. It returns an empty string when Name is missing or empty. Other children are skipped,
// and a repeated child replaces the earlier value.
WideString TCalyraProjectPOI::ReadMediaFromXML(TZerlinXMLParser *Parser, const WideString &ProjectFolder)
{
    TZerlinXMLChildren children(*Parser);
    WideString name, value, mName, mRelative, mAbsolute;
    while (children.Next(name, value)) {
        if (name == u"Name")
            mName = value;
        else if (name == u"Relative")
            mRelative = value;
        else if (name == u"Absolute")
            mAbsolute = value;
    }
    if (mName.IsEmpty())
        return WideString();
    const TCalyraProjectFile *project = m_owner->GetOwner();
    if (project->IsImported()) {
        // A card's media lie below the configuration's folder; a name that
        // would climb out of it is not followed.
        if (mRelative.IsEmpty() || ClimbsOut(mRelative + u"/" + mName))
            return WideString();
        // Spelt as the host spells it where the configuration lies in a host
        // folder, in the document's "\" form otherwise.
        const bool hostFolder = !ProjectFolder.IsEmpty() && ProjectFolder.str()[0] == u'/';
        const char16_t from = hostFolder ? u'\\' : u'/', to = hostFolder ? u'/' : u'\\';
        // SubString is 1-based, so starting at 3 drops the first two characters: the "./" that
        // ExportToXML puts before the label. Example: ProjectFolder "/card/", Relative
        // "./Tour/audio/" and Name "a.mp3" give "/card/Tour/audio/a.mp3".
        std::u16string p = (ProjectFolder + mRelative.SubString(3, mRelative.Length()) + mName).str();
        for (char16_t &c : p)
            if (c == from)
                c = to;
        return WideString(std::move(p));
    }
    // Folder + "\" (unless it ends in a separator) + name, built in place.
    auto join = [&mName](const WideString &Folder) {
        std::u16string r;
        r.reserve(Folder.str().size() + 1 + mName.str().size());
        r = Folder.str();
        // Example with mName "a.mp3": "C:\M" gives "C:\M\a.mp3", "C:\M\" or "C:/M/" adds no
        // separator, and an empty folder gives "\a.mp3".
        if (r.empty() || (r.back() != u'\\' && r.back() != u'/'))
            r += u'\\';
        r += mName.str();
        return WideString(std::move(r));
    };
    // The absolute path is the fallback when there is no Relative or when its file is not found.
    WideString absolute = join(mAbsolute);
    if (!mRelative.IsEmpty()) {
        // Media kept where the project was saved name the same file both
        // ways; only a different one needs a look on disk.
        WideString candidate = RelativeToAbsolutePath(join(mRelative), ProjectFolder);
        if (candidate == absolute || FileExists(candidate))
            return candidate;
    }
    return absolute;
}

namespace {

// The children of a POI element.
enum POIField {
    // pfNone stands for any child the table does not name, which LoadFromXML skips. The four media
    // names share pfMedia and the three InfoPOI names share pfInfoPOI; their handlers tell them
    // apart by the name itself.
    pfNone, pfIndex, pfTitle, pfIncludeInTransfer, pfMedia, pfHiddenFromUser, pfRemoteControlRFDevice,
    pfRemoteControlIRDevice, pfWaitForInfraredSync, pfWaitForRadioSync, pfNoPause, pfNoStop, pfNoSeek,
    pfVolumeKeysOnly, pfLoopForever, pfCycleRemoteSync, pfSuspendTeledetection, pfResumeAfterInterrupt,
    pfIntroJinglePOI, pfEndingJinglePOI, pfChainingPOICode, pfSyncCodeMax, pfInfoPOI, pfPoiVolume, pfLoopCount,
    pfSMPTEOffset, pfRemoteControlMode, pfSubset, pfChainingType, pfCode,
};

struct FieldName {
    std::u16string_view name;
    POIField field;
};

constexpr FieldName kPOIFields[] = {
    {u"Index", pfIndex},
    {u"Title", pfTitle},
    {u"IncludeInTransfer", pfIncludeInTransfer},
    {u"Audio", pfMedia},
    {u"Image", pfMedia},
    {u"Subtitle", pfMedia},
    {u"Video", pfMedia},
    {u"HiddenFromUser", pfHiddenFromUser},
    {u"RemoteControlRFDevice", pfRemoteControlRFDevice},
    {u"RemoteControlIRDevice", pfRemoteControlIRDevice},
    {u"WaitForInfraredSync", pfWaitForInfraredSync},
    {u"WaitForRadioSync", pfWaitForRadioSync},
    {u"NoPause", pfNoPause},
    {u"NoStop", pfNoStop},
    {u"NoSeek", pfNoSeek},
    {u"VolumeKeysOnly", pfVolumeKeysOnly},
    {u"LoopForever", pfLoopForever},
    {u"CycleRemoteSync", pfCycleRemoteSync},
    {u"SuspendTeledetection", pfSuspendTeledetection},
    {u"ResumeAfterInterrupt", pfResumeAfterInterrupt},
    {u"IntroJinglePOI", pfIntroJinglePOI},
    {u"EndingJinglePOI", pfEndingJinglePOI},
    {u"ChainingPOICode", pfChainingPOICode},
    {u"SyncCodeMax", pfSyncCodeMax},
    {u"InfoPOI_0", pfInfoPOI},
    {u"InfoPOI_1", pfInfoPOI},
    {u"InfoPOI_2", pfInfoPOI},
    {u"PoiVolume", pfPoiVolume},
    {u"LoopCount", pfLoopCount},
    {u"SMPTEOffset", pfSMPTEOffset},
    {u"RemoteControlMode", pfRemoteControlMode},
    {u"Subset", pfSubset},
    {u"ChainingType", pfChainingType},
    {u"Code", pfCode},
};

// The names grouped by length and last character, so that a child is
// compared with one or two names only.
struct POIFieldTable {
    // Every name in kPOIFields must be shorter than kMaxLength, because the constructor indexes
    // groups by length without a check. Find answers pfNone for any longer name.
    static constexpr size_t kMaxLength = 32;
    std::vector<FieldName> groups[kMaxLength][8];

    POIFieldTable()
    {
        for (const FieldName &f : kPOIFields)
            groups[f.name.size()][f.name.back() & 7].push_back(f);
    }

    POIField Find(std::u16string_view Name) const
    {
        if (Name.empty() || Name.size() >= kMaxLength)
            return pfNone;
        // Example: "NoStop" (length 6, 'p' & 7 == 0) is looked up in groups[6][0], and "NoSeek"
        // ('k' & 7 == 3) in groups[6][3].
        for (const FieldName &f : groups[Name.size()][Name.back() & 7])
            if (f.name == Name)
                return f.field;
        return pfNone;
    }
};

POIField FieldOf(const std::u16string &Name)
{
    // Built once on the first call and shared by every later lookup.
    static const POIFieldTable table;
    return table.Find(Name);
}

} // namespace

// Loads one POI element. The media are cleared first, but the title and other record fields change
// only when their element appears, so otherwise they keep their earlier values. Index stays -1 and
// *IndexLine 0 until an Index child is read. Returns false only when the index is refused or the
// number placement refuses.
bool TCalyraProjectPOI::LoadFromXML(TZerlinXMLParser *Parser, int &Index, const WideString &ProjectFolder,
                                    int *IndexLine)
{
    for (const Media &m : kMedia)
        (this->*m.get)()->Clear();
    Index = -1;
    if (IndexLine)
        *IndexLine = 0;
    bool codeRead = false;
    int codeLine = 0;
    AnsiString code;
    TCalyraProjectFile *project = m_owner->GetOwner();
    TPointOfInterestRecord &r = *m_nativePOI.Record;
    TZerlinXMLChildren children(*Parser);
    WideString name, value;
    // A number that is none has the default 0 stand in its place.
    auto number = [&](TLEInt32 &Field) {
        int v = 0;
        project->ReadNumberAt(value, INT32_MIN, INT32_MAX, bnDefault, 0, LineOf(*Parser), name, v);
        Field = v;
    };
    // A text that names no button is no code.
    auto buttonCode = [&] { return project->ReadCodeAt(value, LineOf(*Parser), name); };
    while (children.Next(name, value)) {
        const std::u16string &n = name.str();
        auto flag = [&](TRecordFlag &f) { f = IsEnabled(value) ? 1 : 0; };
        switch (FieldOf(n)) {
        case pfNone: break;
        case pfIndex: {
            // The line is stored before the number is read, so the caller can point at it even
            // when the read refuses the file.
            const int line = LineOf(*Parser);
            if (IndexLine)
                *IndexLine = line;
            // A POI without a slot of the route refuses the file.
            if (!project->ReadNumberAt(value, 0, TCalyraProjectRoute::MaxPOIs - 1, bnRefuse, -1, line, u"POI", Index,
                                       u"POIIndexOutOfRange"))
                return false;
            break;
        }
        case pfTitle: SetTitle(value); break;
        case pfIncludeInTransfer: SetIncludeInTransfer(IsEnabled(value)); break;
        // ReadMediaFromXML consumes the medium's own children, and the element name then picks the
        // medium. A second element of the same kind replaces the first one's file.
        case pfMedia: {
            const WideString kind = name;
            const WideString file = ReadMediaFromXML(Parser, ProjectFolder);
            for (const Media &m : kMedia)
                if (kind == m.kind)
                    (this->*m.get)()->SetFileName(file);
            break;
        }
        case pfHiddenFromUser: flag(r.HiddenFromUser); break;
        case pfRemoteControlRFDevice: flag(r.RemoteControlRFDevice); break;
        case pfRemoteControlIRDevice: flag(r.RemoteControlIRDevice); break;
        case pfWaitForInfraredSync: flag(r.WaitForInfraredSync); break;
        case pfWaitForRadioSync: flag(r.WaitForRadioSync); break;
        case pfNoPause: flag(r.NoPause); break;
        case pfNoStop: flag(r.NoStop); break;
        case pfNoSeek: flag(r.NoSeek); break;
        case pfVolumeKeysOnly: flag(r.VolumeKeysOnly); break;
        case pfLoopForever: flag(r.LoopForever); break;
        case pfCycleRemoteSync: flag(r.CycleRemoteSync); break;
        case pfSuspendTeledetection: flag(r.SuspendTeledetection); break;
        case pfResumeAfterInterrupt: flag(r.ResumeAfterInterrupt); break;
        case pfIntroJinglePOI: r.IntroJinglePOI = buttonCode(); break;
        case pfEndingJinglePOI: r.EndingJinglePOI = buttonCode(); break;
        case pfChainingPOICode: r.ChainingPOICode = buttonCode(); break;
        case pfSyncCodeMax: r.SyncCodeMax = buttonCode(); break;
        // Only InfoPOI_0, InfoPOI_1 and InfoPOI_2 map here, so the last character gives slot 0 to
        // 2.
        case pfInfoPOI: r.InfoPOI[n.back() - u'0'] = buttonCode(); break;
        // A loop count below 2 is kept as it is: the player plays once.
        case pfPoiVolume: number(r.PoiVolume); break;
        case pfLoopCount: number(r.LoopCount); break;
        case pfSMPTEOffset: number(r.SMPTEOffset); break;
        case pfRemoteControlMode: number(r.RemoteControlMode); break;
        case pfSubset: {
            // The number of the subset, 1 to 32; 0 for none.
            int s = 0;
            project->ReadNumberAt(value, 0, 32, bnDefault, 0, LineOf(*Parser), name, s);
            // Example: 4 becomes mask 0x8, while 0, or a text read as the default 0, gives no
            // subset.
            r.Subset = s >= 1 ? (1u << (s - 1)) : 0u;
            break;
        }
        case pfChainingType: {
            // Matched after trimming and in any case: " auto " gives 2, "manual" gives 1, and
            // anything else gives 0. These are the same numbers WritePOIOptions writes back.
            const WideString t = Keyword(value).UpperCase();
            r.ChainingType = t == u"AUTO" ? 2 : t == u"MANUAL" ? 1 : 0;
            break;
        }
        // The code is only kept here and placed after the loop, so Index is known whatever the
        // order of the children. A later Code replaces an earlier one.
        case pfCode:
            code = Keyword(value).ToAnsi();
            codeRead = true;
            codeLine = LineOf(*Parser);
            break;
        }
    }
    // The row's number is the project's, shared by the row's POI in every
    // route and the map: a load refuses a second, other number for it.
    if (codeRead && (code.IsEmpty() || code == "-1"))
        return project->PlaceReadPOINumber(Index, AnsiString(), codeLine);
    if (Index >= 0 && !code.IsEmpty())
        return project->PlaceReadPOINumber(Index, code, codeLine);
    return true;
}

// Reads an old CMN element: IDX is the index, TIT the title, NAM the file name, and REL and ABS
// its relative and absolute folders. Only the audio medium can be set; the others stay cleared.
// Other children are skipped.
bool TCalyraProjectPOI::LoadFromLegacyXML(TZerlinXMLParser *Parser, int &Index, const WideString &ProjectFolder,
                                          int *IndexLine)
{
    for (const Media &m : kMedia)
        (this->*m.get)()->Clear();
    Index = -1;
    if (IndexLine)
        *IndexLine = 0;
    TCalyraProjectFile *project = m_owner->GetOwner();
    TZerlinXMLChildren children(*Parser);
    WideString name, value, nam, abs, rel;
    while (children.Next(name, value)) {
        if (name == u"IDX") {
            const int line = LineOf(*Parser);
            if (IndexLine)
                *IndexLine = line;
            if (!project->ReadNumberAt(value, 0, TCalyraProjectRoute::MaxPOIs - 1, bnRefuse, -1, line, u"CMN", Index,
                                       u"POIIndexOutOfRange"))
                return false;
        } else if (name == u"TIT") {
            SetTitle(value);
        } else if (name == u"NAM") {
            nam = value;
        } else if (name == u"ABS") {
            abs = value;
        } else if (name == u"REL") {
            rel = value;
        }
    }
    // The folders are resolved after the loop, so their order among the children does not matter.
    if (!nam.IsEmpty())
        m_audio.SetFileName(ResolveLegacy(nam, rel, abs, ProjectFolder));
    return true;
}

// ---- Route -----------------------------------------------------------------

namespace {

// Writes one Route element with the given Index, then its POIs through the POI writer of the same
// form. Width, Infrared, Radiofrequency and Messages are written only when they are not the
// default, unset or empty. Returns false on a null writer or at the first failed write.
bool WriteRoute(TCalyraProjectRoute &R, TZerlinXMLWriter *W, int Index, bool Device, const WideString &Folder)
{
    if (!W)
        return false;
    if (!W->OpenElement(u"Route") || !W->WriteElement(u"Index", Dec(Index)) ||
        !W->WriteElement(u"Label", R.GetLabel()) ||
        (R.GetColumnWidth() != TCalyraProjectRoute::DefaultColumnWidth &&
         !W->WriteElement(u"Width", Dec(R.GetColumnWidth()))) ||
        (R.GetInfrared() && !W->WriteElement(u"Infrared", u"Enabled")) ||
        (R.GetRadiofrequency() && !W->WriteElement(u"Radiofrequency", u"Enabled")) ||
        (!R.GetMessagePackName().IsEmpty() && !W->WriteElement(u"Messages", R.GetMessagePackName())))
        return false;
    // The project keeps all four keys of the route; the players'
    // configuration has three.
    for (int i = 0; i < (Device ? 3 : TCalyraProjectRoute::InfoPOICount); ++i) {
        // A zero code means no key and writes no element.
        const uint32_t code = R.GetInfoPOI(i);
        if (code && !W->WriteElement(u"InfoPOI_" + Dec(i), CodeText(code)))
            return false;
    }
    // POIs are written in slot order and empty slots are skipped; each POI writes its own Index
    // child.
    for (int i = 0; i < TCalyraProjectRoute::MaxPOIs; ++i) {
        TCalyraProjectPOI *poi = R.GetPOI(i);
        if (poi && !(Device ? poi->ExportToXML(W) : poi->SaveToXML(W, Folder)))
            return false;
    }
    return W->CloseElement();
}

} // namespace

bool TCalyraProjectRoute::SaveToXML(TZerlinXMLWriter *Writer, int Index, const WideString &ProjectFolder)
{
    return WriteRoute(*this, Writer, Index, false, ProjectFolder);
}

bool TCalyraProjectRoute::ExportToXML(TZerlinXMLWriter *Writer, int Index)
{
    return WriteRoute(*this, Writer, Index, true, WideString());
}

namespace {

// The POIs a route reader has placed, with the line of each one's index, so
// that a second POI for a slot is told instead of taking the first's place.
class TPlacedPOIs {
public:
    // Places POI in slot At of Route. False, POI freed, when At is no slot or
    // a POI read before has it; Notes then names the repetition, or the POI
    // that has no slot (its element at ElementLine, its index at Line).
    bool Place(TCalyraProjectRoute &Route, TCalyraProjectPOI *POI, int At, int Line, int ElementLine,
               TRouteReadNotes &Notes)
    {
        // The repeat is checked first, and only slots in range are looked up. FirstPOILine is 0
        // when the slot was not filled by this reader.
        if (At >= 0 && At < TCalyraProjectRoute::MaxPOIs && Route.GetPOI(At)) {
            Notes.RepeatedPOI = At;
            Notes.RepeatedPOILine = Line;
            Notes.FirstPOILine = m_lines.empty() ? 0 : m_lines[size_t(At)];
            delete POI;
            return false;
        }
        // A negative slot never reaches SetPOI, and any slot SetPOI refuses is reported in the
        // same way. On false the POI has been deleted, so the caller must not touch it.
        if (At < 0 || !Route.SetPOI(At, POI)) {
            Notes.BadPOI = true;
            Notes.BadPOIIndex = At;
            Notes.BadPOILine = ElementLine;
            Notes.BadPOIIndexLine = Line;
            delete POI;
            return false;
        }
        // The line table is allocated on the first placement, with one entry per slot and zero
        // where nothing was placed.
        if (m_lines.empty())
            m_lines.resize(TCalyraProjectRoute::MaxPOIs);
        m_lines[size_t(At)] = Line;
        return true;
    }

private:
    // The line of the Index child of the POI placed in each slot; empty until the first placement.
    std::vector<int> m_lines;
};

} // namespace

// The route's index: a text that is no number gives route 0's; whether it
// names a slot is told where the route is placed, naming the text.
void TCalyraProjectRoute::ReadIndex(const WideString &Value, const WideString &Element, int Line, int &Index,
                                    TRouteReadNotes &Notes)
{
    Notes.IndexLine = Line;
    Notes.IndexText = ShownValue(Value);
    int64_t number = 0;
    // ReadNumber leaves number untouched on failure, so a text such as "x" gives 0 with
    // IndexDefaulted set. A number outside the routes' range is kept as it is here.
    Notes.IndexDefaulted = !ReadNumber(Value, INT32_MIN, INT32_MAX, number);
    if (Notes.IndexDefaulted)
        m_owner->NoteValue(Line, Value, Element, vfDefaultUsed, Dec(number));
    Index = int(number);
}

// The column width: a text that is no number gives the default width, one
// below 48 is 48.
void TCalyraProjectRoute::ReadColumnWidth(const WideString &Value, const WideString &Element, int Line)
{
    int w = DefaultColumnWidth;
    m_owner->ReadNumberAt(Value, INT32_MIN, INT32_MAX, bnDefault, DefaultColumnWidth, Line, Element, w);
    // Example: "30" becomes 48 with a note that it was taken as 48, while "300" is kept.
    if (w < 48) {
        m_owner->NoteValue(Line, Value, Element, vfTakenAs, Dec(48));
        w = 48;
    }
    SetColumnWidth(w);
}

// Loads a Route element. Only the label, the notes and Index are reset first; each other property
// changes only when its child appears. Children may come in any order, and unknown ones are
// skipped. The load stops with false at the first POI that fails to read or to be placed.
bool TCalyraProjectRoute::LoadFromXML(TZerlinXMLParser *Parser, int &Index, const WideString &ProjectFolder,
                                      TRouteReadNotes &Notes)
{
    SetLabel(WideString());
    Notes = TRouteReadNotes();
    Index = -1;
    TPlacedPOIs placed;
    TZerlinXMLChildren children(*Parser);
    WideString name, value;
    while (children.Next(name, value)) {
        const std::u16string &n = name.str();
        if (n == u"Index") {
            ReadIndex(value, name, LineOf(*Parser), Index, Notes);
        } else if (n == u"Label") {
            Notes.StoredLabel = value;
            // Notes keep the label as stored, while the route gets it without characters a file
            // name cannot hold. The device form uses the label as the route's media folder.
            SetLabel(RemoveForbiddenFileNameChars(value));
        } else if (n == u"Messages") {
            SetMessagePackName(value);
        } else if (n == u"Infrared") {
            SetInfrared(IsEnabled(value));
        } else if (n == u"Radiofrequency") {
            SetRadiofrequency(IsEnabled(value));
        } else if (n == u"ColumnWidth" || n == u"Width") {
            // The writer calls it "Width"; older documents "ColumnWidth".
            ReadColumnWidth(value, name, LineOf(*Parser));
        } else if (n == u"POI") {
            const int element = LineOf(*Parser);
            // The POI is created with this route as owner so that it reaches the project while
            // loading. It is deleted here on a failed read, and Place deletes it when it cannot be
            // placed.
            auto *poi = new TCalyraProjectPOI(this, WideString());
            int at = -1, line = 0;
            if (!poi->LoadFromXML(Parser, at, ProjectFolder, &line)) {
                delete poi;
                return false;
            }
            if (!placed.Place(*this, poi, at, line, element, Notes))
                return false;
        } else if (n.size() == 9 && n.compare(0, 8, u"InfoPOI_") == 0 && n[8] >= u'0' && n[8] <= u'3') {
            SetInfoPOI(n[8] - u'0', m_owner->ReadCodeAt(value, LineOf(*Parser), name));
        }
    }
    return true;
}

// Reads an old route element with IDX, NAM (the label), WDT (the width) and CMN children. Unlike
// LoadFromXML, it leaves Index at the caller's value when no IDX child appears.
bool TCalyraProjectRoute::LoadFromLegacyXML(TZerlinXMLParser *Parser, int &Index, const WideString &ProjectFolder,
                                            TRouteReadNotes &Notes)
{
    SetLabel(WideString());
    Notes = TRouteReadNotes();
    TPlacedPOIs placed;
    TZerlinXMLChildren children(*Parser);
    WideString name, value;
    while (children.Next(name, value)) {
        if (name == u"IDX") {
            ReadIndex(value, name, LineOf(*Parser), Index, Notes);
        } else if (name == u"NAM") {
            Notes.StoredLabel = value;
            SetLabel(RemoveForbiddenFileNameChars(value));
        } else if (name == u"WDT") {
            ReadColumnWidth(value, name, LineOf(*Parser));
        } else if (name == u"CMN") {
            // The same create, read and place steps as for POI elements, through the legacy POI
            // reader.
            const int element = LineOf(*Parser);
            auto *poi = new TCalyraProjectPOI(this, WideString());
            int at = -1, line = 0;
            if (!poi->LoadFromLegacyXML(Parser, at, ProjectFolder, &line)) {
                delete poi;
                return false;
            }
            if (!placed.Place(*this, poi, at, line, element, Notes))
                return false;
        }
    }
    return true;
}
