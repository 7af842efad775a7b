// A route: one tour of the project, typically one visitor language. On the
// card it is a folder named after its label; on the screen one column of the
// points-of-interest grid (its slot in the project). It owns its route record
// and 2048 POI slots; row i + 1 of the grid shows slot i of every route.
#pragma once

#include "../platform/vcl/classes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class TCalyraProjectFile;
class TCalyraProjectPOI;
class TCountedMediaSet;
class TRoute;
class TTntStringList;
class TZerlinXMLWriter;
class TZerlinXMLParser;

// What a route reader saw besides the route itself, for the checks and
// messages of the load. Lines are those of the document (from 1); 0
// where nothing was read.
struct TRouteReadNotes {
    // The Label (NAM) text as the document holds it, before the label
    // rule (RemoveForbiddenFileNameChars) made a label of it.
    WideString StoredLabel;
    // The line of the route's own Index (IDX), and its text as the document
    // holds it (ShownValue); IndexDefaulted: the text is no number, and the
    // index is the default 0.
    int IndexLine = 0;
    WideString IndexText;
    bool IndexDefaulted = false;
    // A POI index that two POIs of the route have, -1 when none; the
    // lines of its second and of its first Index.
    int RepeatedPOI = -1;
    int RepeatedPOILine = 0;
    int FirstPOILine = 0;
    // A POI that has no slot of the route: its index outside 0 to
    // MaxPOIs - 1, or none at all (then BadPOIIndexLine is 0). The line of
    // the POI (CMN) element, and of its index.
    bool BadPOI = false;
    int BadPOIIndex = -1;
    int BadPOILine = 0;
    int BadPOIIndexLine = 0;
};

// Called once per present medium while media sizes are summed.
using TPOIMediaFileEvent = std::function<void(TCalyraProjectPOI *POI)>;

class TCalyraProjectRoute : public TObject {
public:
    static constexpr int MaxPOIs = 2048;
    static constexpr int DefaultColumnWidth = 220;
    static constexpr int InfoPOICount = 4;

    // Raises Exception("TCalyraProjectRoute ==> Owner cannot be NULL") for a
    // null Owner. The route is in no slot (Index -1) until
    // TCalyraProjectFile::SetRoute puts it there.
    TCalyraProjectRoute(TCalyraProjectFile *Owner, const WideString &Label);
    // Destroys the POIs and empties the route's own project slot.
    ~TCalyraProjectRoute() override;
    AnsiString ClassName() const override { return "TCalyraProjectRoute"; }

    // Destroys every POI, slot 2047 down to 0.
    void DeleteAllPOIs();

    TCalyraProjectFile *GetOwner() const { return m_owner; }
    // The route's slot in the project; -1 while in none.
    int GetIndex() const { return m_index; }
    // Shift: move to NewIndex, the routes between shift by one; otherwise
    // swap with slot NewIndex. Nothing outside 0..127 or while in no slot.
    void MoveTo(int NewIndex, bool Shift);

    // The label lives in the route record: at most 20 characters.
    void SetLabel(const WideString &Label);
    WideString GetLabel() const;
    // The route's folder on the card: the label.
    WideString GetDeviceDirectory() const;
    WideString GetDeviceAudioDirectory() const;     // "<label>\audio"
    WideString GetDeviceVideoDirectory() const;     // "<label>\video"
    WideString GetDeviceSubtitleDirectory() const;  // "<label>\subtitle"
    WideString GetDeviceImageDirectory() const;     // "<label>\image"
    void SetColumnWidth(int Width);
    int GetColumnWidth() const;
    void SetMessagePackName(const WideString &Name);
    WideString GetMessagePackName() const;
    void SetInfrared(bool Value);
    bool GetInfrared() const;
    void SetRadiofrequency(bool Value);
    bool GetRadiofrequency() const;
    // Button code of information link Index 0..3; 0 outside.
    uint32_t GetInfoPOI(int Index) const;
    // Ignored outside 0..3.
    void SetInfoPOI(int Index, uint32_t Code);
    // The Route element (projectroute_xml.cpp). Writers: false at the first
    // failed write. Readers: the parser stands just after the Route (LNG)
    // item; Index gets the slot read (-1 when none). False when a number of
    // the route or its POIs is one it cannot take (an index outside its
    // slots, a text that is no whole number: the project's load has said so,
    // naming the line), or a POI cannot be placed: it has no index, or a POI
    // read before in this route has its index (Notes.RepeatedPOI tells
    // which), as a second POI would take the first one's place. The label may end up empty: the project
    // gives such a route a label of its own.
    bool SaveToXML(TZerlinXMLWriter *Writer, int Index, const WideString &ProjectFolder);
    bool ExportToXML(TZerlinXMLWriter *Writer, int Index);
    bool LoadFromXML(TZerlinXMLParser *Parser, int &Index, const WideString &ProjectFolder, TRouteReadNotes &Notes);
    bool LoadFromLegacyXML(TZerlinXMLParser *Parser, int &Index, const WideString &ProjectFolder,
                           TRouteReadNotes &Notes);

    // The route record holder; never null.
    TRoute *GetNativeRoute() const { return m_nativeRoute.get(); }

    // POI slots.
    // The POI in slot Index; null for an empty slot or outside 0..2047.
    TCalyraProjectPOI *GetPOI(int Index) const;
    // Puts POI into slot Index, destroying the POI that was there, and takes
    // it over. False, nothing changed and POI still the caller's, when Index
    // is outside 0..2047, POI is null, POI belongs to another route, or POI
    // already sits in another slot. POI already in slot Index: true, nothing
    // changes.
    bool SetPOI(int Index, TCalyraProjectPOI *POI);
    // Destroys the POI in slot Index (if any); the others stay. False
    // outside 0..2047.
    bool DeletePOI(int Index);
    // Moves slot From's content (a POI or nothing) to To; the slots between
    // shift one place toward From. Nothing outside 0..2047 or when equal.
    void MovePOI(int From, int To);
    // Exchanges two slots (either may be empty). Nothing outside 0..2047.
    void SwapPOIs(int A, int B);

    // Counts and sizes, slots 2047 down to 0.
    int GetPOICount() const;
    // The highest slot holding a POI whose row has a valid button number; 0
    // when none (callers loop to it inclusive).
    int GetLastNumberedPOIIndex() const;
    int GetAudioCount() const;
    int GetImageCount() const;
    int GetSubtitleCount() const;
    int GetVideoCount() const;
    // Sum of the sizes of one kind of media; MissingCount gets the number of
    // missing files. Files are examined only when never examined before.
    uint64_t GetAudioSize(int &MissingCount, TTntStringList *Counted) const;
    uint64_t GetImageSize(int &MissingCount, TTntStringList *Counted) const;
    uint64_t GetSubtitleSize(int &MissingCount, TTntStringList *Counted) const;
    uint64_t GetVideoSize(int &MissingCount, TTntStringList *Counted) const;
    // The same with the counted names kept in a set (same answers).
    uint64_t GetAudioSize(int &MissingCount, TCountedMediaSet &Counted) const;
    uint64_t GetImageSize(int &MissingCount, TCountedMediaSet &Counted) const;
    uint64_t GetSubtitleSize(int &MissingCount, TCountedMediaSet &Counted) const;
    uint64_t GetVideoSize(int &MissingCount, TCountedMediaSet &Counted) const;
    // All media of the route's POIs (see TCalyraProjectPOI::GetMediaSize).
    uint64_t GetMediaSize(bool Refresh, int &MissingCount, TTntStringList *Counted,
                          const TPOIMediaFileEvent &OnMediaFile) const;
    // The same with the counted names kept in a set.
    uint64_t GetMediaSize(bool Refresh, int &MissingCount, TCountedMediaSet &Counted,
                          const TPOIMediaFileEvent &OnMediaFile) const;

private:
    // The readers' index of the route (Index, IDX) and column width (Width,
    // ColumnWidth, WDT) at Line, noted in the load's notes where they are
    // not taken as written.
    void ReadIndex(const WideString &Value, const WideString &Element, int Line, int &Index, TRouteReadNotes &Notes);
    void ReadColumnWidth(const WideString &Value, const WideString &Element, int Line);
    template <class Counted>
    uint64_t MediaSize(bool Refresh, int &MissingCount, Counted &List, const TPOIMediaFileEvent &OnMediaFile) const;
    friend class TCalyraProjectFile;
    friend class TCalyraProjectPOI;
    // A POI's destructor empties its own slot (only when it holds it).
    void ForgetPOI(int Index, TCalyraProjectPOI *POI);
    void SetPOIIndex(int Slot);
    int CountPOIs(bool (TCalyraProjectPOI::*Has)() const) const;
    template <class Counted>
    uint64_t SumSize(uint64_t (TCalyraProjectPOI::*Size)(bool &, Counted), int &MissingCount, Counted List) const;

    TCalyraProjectFile *m_owner;
    std::unique_ptr<TRoute> m_nativeRoute;
    std::unique_ptr<std::array<TCalyraProjectPOI *, MaxPOIs>> m_pois;
    int m_columnWidth = DefaultColumnWidth;
    WideString m_messagePackName;
    int m_index = -1;
};
