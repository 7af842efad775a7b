/*
 * Implements a route as a column of 2048 POI slots held in a heap array of owning pointers. Each
 * POI's destructor calls ForgetPOI to null its own slot, so SetPOI, DeletePOI and DeleteAllPOIs
 * just delete, and the slot empties itself. Moves and swaps rewrite the pointers and then fix each
 * moved POI's m_index through SetPOIIndex. Counts and size sums walk slots 2047 down to 0 and add
 * up per-POI answers, skipping UnreadableSize. The label and the infrared and radio-frequency
 * flags live in the route record.
 */
#include "projectroute.h"

#include "nativerecords.h"
#include "projectfile.h"
#include "projectpoi.h"

namespace {

// All bits set. This is the value a GetSize result of -1 takes after the POI size helpers cast it
// to uint64_t.
constexpr uint64_t UnreadableSize = static_cast<uint64_t>(-1);

bool inPOIRange(int Index) { return Index >= 0 && Index < TCalyraProjectRoute::MaxPOIs; }

// WideString indexing is one-based, and the emptiness test comes first, so d[d.Length()] is the
// last character. For example, "Tour" and "Tour\" both give "Tour\audio", and an empty directory
// gives "\audio".
WideString subDirectory(const WideString &directory, const char16_t *name)
{
    WideString d = directory;
    if (d.IsEmpty() || d[d.Length()] != u'\\')
        d += u'\\';
    return d + name;
}

} // namespace

TCalyraProjectRoute::TCalyraProjectRoute(TCalyraProjectFile *Owner, const WideString &Label) : m_owner(Owner)
{
    if (!Owner)
        throw Exception("TCalyraProjectRoute ==> Owner cannot be NULL");
    m_nativeRoute = std::make_unique<TRoute>(0);
    m_pois = std::make_unique<std::array<TCalyraProjectPOI *, MaxPOIs>>();
    // Every slot starts empty. The POI code relies on null for "no POI", and on a freed pointer
    // never being left behind.
    m_pois->fill(nullptr);
    SetLabel(Label);
}

TCalyraProjectRoute::~TCalyraProjectRoute()
{
    // The POIs are deleted while the array still exists, because each POI destructor calls back
    // into ForgetPOI on this route.
    DeleteAllPOIs();
    if (m_index >= 0 && m_index < TCalyraProjectFile::MaxRoutes)
        m_owner->ForgetRoute(m_index, this);
}

void TCalyraProjectRoute::DeleteAllPOIs()
{
    // Deleting a null slot does nothing. Each real delete nulls its slot through ForgetPOI, so a
    // second call finds nothing left.
    for (int i = MaxPOIs - 1; i >= 0; --i)
        delete (*m_pois)[size_t(i)];  // each POI empties its own slot
}

void TCalyraProjectRoute::MoveTo(int NewIndex, bool Shift)
{
    // Same rules as TCalyraProjectPOI::MoveTo, one level up: the project moves or swaps route
    // slots.
    if (NewIndex < 0 || NewIndex >= TCalyraProjectFile::MaxRoutes || m_index < 0)
        return;
    if (Shift)
        m_owner->MoveRoute(m_index, NewIndex);
    else
        m_owner->SwapRoutes(m_index, NewIndex);
}

void TCalyraProjectRoute::SetLabel(const WideString &Label) { m_nativeRoute->Record->SetLabel(Label); }
WideString TCalyraProjectRoute::GetLabel() const { return m_nativeRoute->Record->GetLabel(); }
// The card folder is the raw label, so renaming a route changes every device directory below it.
WideString TCalyraProjectRoute::GetDeviceDirectory() const { return GetLabel(); }
WideString TCalyraProjectRoute::GetDeviceAudioDirectory() const { return subDirectory(GetDeviceDirectory(), u"audio"); }
WideString TCalyraProjectRoute::GetDeviceVideoDirectory() const { return subDirectory(GetDeviceDirectory(), u"video"); }
WideString TCalyraProjectRoute::GetDeviceSubtitleDirectory() const
{
    return subDirectory(GetDeviceDirectory(), u"subtitle");
}
WideString TCalyraProjectRoute::GetDeviceImageDirectory() const { return subDirectory(GetDeviceDirectory(), u"image"); }

void TCalyraProjectRoute::SetColumnWidth(int Width) { m_columnWidth = Width; }
int TCalyraProjectRoute::GetColumnWidth() const { return m_columnWidth; }
void TCalyraProjectRoute::SetMessagePackName(const WideString &Name) { m_messagePackName = Name; }
WideString TCalyraProjectRoute::GetMessagePackName() const { return m_messagePackName; }
void TCalyraProjectRoute::SetInfrared(bool Value) { m_nativeRoute->Record->Infrared = Value ? 1 : 0; }
bool TCalyraProjectRoute::GetInfrared() const { return m_nativeRoute->Record->Infrared != 0; }
void TCalyraProjectRoute::SetRadiofrequency(bool Value) { m_nativeRoute->Record->Radiofrequency = Value ? 1 : 0; }
bool TCalyraProjectRoute::GetRadiofrequency() const { return m_nativeRoute->Record->Radiofrequency != 0; }
uint32_t TCalyraProjectRoute::GetInfoPOI(int Index) const { return m_nativeRoute->GetInfoPOI(Index); }

void TCalyraProjectRoute::SetInfoPOI(int Index, uint32_t Code)
{
    if (Index >= 0 && Index < InfoPOICount)
        m_nativeRoute->Record->InfoPOI[Index] = Code;
}

TCalyraProjectPOI *TCalyraProjectRoute::GetPOI(int Index) const
{
    return inPOIRange(Index) ? (*m_pois)[size_t(Index)] : nullptr;
}

bool TCalyraProjectRoute::SetPOI(int Index, TCalyraProjectPOI *POI)
{
    // The ownership check reads POI->m_owner, which the friendship allows. A POI built for another
    // route cannot enter this one.
    if (!inPOIRange(Index) || !POI || POI->m_owner != this)
        return false;
    TCalyraProjectPOI *&slot = (*m_pois)[size_t(Index)];
    // Re-setting the same POI must not reach the delete below, which would free the POI being
    // placed.
    if (slot == POI)
        return true;
    // A POI sitting in another slot would end up in two and be freed twice.
    if (POI->m_index != -1)
        return false;
    // slot is a reference into the array. The old occupant's destructor nulls it through
    // ForgetPOI, and then the new POI is stored. Deleting an empty slot is a no-op.
    delete slot;  // the previous occupant empties the slot
    slot = POI;
    POI->m_index = Index;
    return true;
}

bool TCalyraProjectRoute::DeletePOI(int Index)
{
    if (!inPOIRange(Index))
        return false;
    // An empty slot still returns true, since only the range decides the result.
    delete (*m_pois)[size_t(Index)];
    return true;
}

void TCalyraProjectRoute::SetPOIIndex(int Slot)
{
    // The slot is not range-checked here; every caller has already checked it with inPOIRange.
    if (TCalyraProjectPOI *p = (*m_pois)[size_t(Slot)])
        p->m_index = Slot;
}

void TCalyraProjectRoute::MovePOI(int From, int To)
{
    if (!inPOIRange(From) || !inPOIRange(To) || From == To)
        return;
    auto &pois = *m_pois;
    TCalyraProjectPOI *taken = pois[size_t(From)];
    // Example: From 2, To 5. The contents of slots 3, 4 and 5 move down to 2, 3 and 4, and the
    // taken content lands in 5. Empty slots move like POIs do.
    if (From < To) {
        for (int i = From; i < To; ++i) {
            pois[size_t(i)] = pois[size_t(i + 1)];
            SetPOIIndex(i);
        }
    } else {
        for (int i = From; i > To; --i) {
            pois[size_t(i)] = pois[size_t(i - 1)];
            SetPOIIndex(i);
        }
    }
    pois[size_t(To)] = taken;
    // The taken POI is reindexed last, after its slot is written, so its m_index matches its final
    // place.
    SetPOIIndex(To);
}

void TCalyraProjectRoute::SwapPOIs(int A, int B)
{
    if (!inPOIRange(A) || !inPOIRange(B))
        return;
    // A equal to B is allowed: the swap and the two reindexes leave everything as it was.
    std::swap((*m_pois)[size_t(A)], (*m_pois)[size_t(B)]);
    SetPOIIndex(A);
    SetPOIIndex(B);
}

void TCalyraProjectRoute::ForgetPOI(int Index, TCalyraProjectPOI *POI)
{
    // The pointer comparison keeps a POI with a stale index from clearing a slot that another POI
    // now holds.
    if (inPOIRange(Index) && (*m_pois)[size_t(Index)] == POI)
        (*m_pois)[size_t(Index)] = nullptr;
}

int TCalyraProjectRoute::GetPOICount() const
{
    int count = 0;
    for (int i = MaxPOIs - 1; i >= 0; --i)
        if ((*m_pois)[size_t(i)])
            ++count;
    return count;
}

int TCalyraProjectRoute::GetLastNumberedPOIIndex() const
{
    // A row counts as numbered when PackButtonNumber of the project's button number for it is
    // non-zero.
    for (int i = MaxPOIs - 1; i >= 0; --i)
        if ((*m_pois)[size_t(i)] && PackButtonNumber(m_owner->GetButtonNumber(i)) != 0)
            return i;
    // 0 is returned both when nothing qualifies and when only slot 0 does.
    return 0;
}

int TCalyraProjectRoute::CountPOIs(bool (TCalyraProjectPOI::*Has)() const) const
{
    int count = 0;
    for (int i = MaxPOIs - 1; i >= 0; --i)
        if (TCalyraProjectPOI *p = (*m_pois)[size_t(i)]; p && (p->*Has)())
            ++count;
    return count;
}

int TCalyraProjectRoute::GetAudioCount() const { return CountPOIs(&TCalyraProjectPOI::HasAudio); }
int TCalyraProjectRoute::GetImageCount() const { return CountPOIs(&TCalyraProjectPOI::HasImage); }
int TCalyraProjectRoute::GetSubtitleCount() const { return CountPOIs(&TCalyraProjectPOI::HasSubtitle); }
int TCalyraProjectRoute::GetVideoCount() const { return CountPOIs(&TCalyraProjectPOI::HasVideo); }

template <class Counted>
uint64_t TCalyraProjectRoute::SumSize(uint64_t (TCalyraProjectPOI::*Size)(bool &, Counted), int &MissingCount,
                                      Counted List) const
{
    MissingCount = 0;
    uint64_t total = 0;
    for (int i = MaxPOIs - 1; i >= 0; --i) {
        TCalyraProjectPOI *p = (*m_pois)[size_t(i)];
        if (!p)
            continue;
        bool missing = false;
        // For an absent medium the POI returns 0 and not missing, so an absent medium adds nothing
        // either way.
        const uint64_t size = (p->*Size)(missing, List);
        if (missing)
            ++MissingCount;
        // Missing and size are judged apart: a file counted as missing still adds its size unless
        // the size is UnreadableSize.
        if (size != UnreadableSize)
            total += size;
    }
    return total;
}

uint64_t TCalyraProjectRoute::GetAudioSize(int &MissingCount, TTntStringList *Counted) const
{
    // The explicit template argument is needed because GetAudioSize is overloaded; it chooses
    // which overload the member pointer names.
    return SumSize<TTntStringList *>(&TCalyraProjectPOI::GetAudioSize, MissingCount, Counted);
}
uint64_t TCalyraProjectRoute::GetImageSize(int &MissingCount, TTntStringList *Counted) const
{
    return SumSize<TTntStringList *>(&TCalyraProjectPOI::GetImageSize, MissingCount, Counted);
}
uint64_t TCalyraProjectRoute::GetSubtitleSize(int &MissingCount, TTntStringList *Counted) const
{
    return SumSize<TTntStringList *>(&TCalyraProjectPOI::GetSubtitleSize, MissingCount, Counted);
}
uint64_t TCalyraProjectRoute::GetVideoSize(int &MissingCount, TTntStringList *Counted) const
{
    return SumSize<TTntStringList *>(&TCalyraProjectPOI::GetVideoSize, MissingCount, Counted);
}
uint64_t TCalyraProjectRoute::GetAudioSize(int &MissingCount, TCountedMediaSet &Counted) const
{
    return SumSize<TCountedMediaSet &>(&TCalyraProjectPOI::GetAudioSize, MissingCount, Counted);
}
uint64_t TCalyraProjectRoute::GetImageSize(int &MissingCount, TCountedMediaSet &Counted) const
{
    return SumSize<TCountedMediaSet &>(&TCalyraProjectPOI::GetImageSize, MissingCount, Counted);
}
uint64_t TCalyraProjectRoute::GetSubtitleSize(int &MissingCount, TCountedMediaSet &Counted) const
{
    return SumSize<TCountedMediaSet &>(&TCalyraProjectPOI::GetSubtitleSize, MissingCount, Counted);
}
uint64_t TCalyraProjectRoute::GetVideoSize(int &MissingCount, TCountedMediaSet &Counted) const
{
    return SumSize<TCountedMediaSet &>(&TCalyraProjectPOI::GetVideoSize, MissingCount, Counted);
}

template <class Counted>
uint64_t TCalyraProjectRoute::MediaSize(bool Refresh, int &MissingCount, Counted &List,
                                        const TPOIMediaFileEvent &OnMediaFile) const
{
    MissingCount = 0;
    uint64_t total = 0;
    for (int i = MaxPOIs - 1; i >= 0; --i) {
        TCalyraProjectPOI *p = (*m_pois)[size_t(i)];
        if (!p)
            continue;
        int missing = 0;
        // Each POI resets its own counter, which is then added to the route's running
        // MissingCount.
        const uint64_t size = p->GetMediaSize(Refresh, missing, List, OnMediaFile);
        if (size != UnreadableSize)
            total += size;
        MissingCount += missing;
    }
    return total;
}

uint64_t TCalyraProjectRoute::GetMediaSize(bool Refresh, int &MissingCount, TTntStringList *Counted,
                                           const TPOIMediaFileEvent &OnMediaFile) const
{
    // Counted deduces as TTntStringList *, so List is a reference to the caller's pointer and
    // reaches the POI's list overload.
    return MediaSize(Refresh, MissingCount, Counted, OnMediaFile);
}

uint64_t TCalyraProjectRoute::GetMediaSize(bool Refresh, int &MissingCount, TCountedMediaSet &Counted,
                                           const TPOIMediaFileEvent &OnMediaFile) const
{
    return MediaSize(Refresh, MissingCount, Counted, OnMediaFile);
}
