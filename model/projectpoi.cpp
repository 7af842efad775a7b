/*
 * Implements one point of interest over the device record it holds and its four media objects. Its
 * slot is kept by the owning route: the route sets m_index, the destructor hands the slot back
 * through ForgetPOI, and MoveTo asks the route to move or swap slots. Every size query ends in
 * mediumSize or the MediaSize template, which call GetSize on each media object and pass on either
 * a name list or a counted set. The playback options read and write m_nativePOI.Record directly,
 * storing flags as 0/1 and mapping the loop, remote-control device, chaining type and subset codes
 * to and from the record's fields.
 */
#include "projectpoi.h"

#include "filenameparts.h"
#include "mediafileproperties.h"
#include "nativerecords.h"
#include "poititle.h"
#include "projectfile.h"

#include <type_traits>

namespace {

// Only U+0020 spaces are replaced; other whitespace is kept. For example, the name "my tour.mp3"
// becomes "my_tour.mp3".
WideString deviceFileName(const TCalyraMediaFileProperties &media)
{
    std::u16string name = MediaFileName(media.GetFileName()).str();
    for (auto &c : name)
        if (c == u' ')
            c = u'_';
    return WideString(std::move(name));
}

template <class Counted>
uint64_t mediumSize(TCalyraMediaFileProperties &media, bool &Missing, Counted &&List)
{
    // An absent medium sets Missing to false and returns 0 without calling GetSize, so it is never
    // reported as missing.
    if (media.GetFileName().IsEmpty()) {
        Missing = false;
        return 0;
    }
    // The false goes in the slot where MediaSize passes Refresh. A negative size becomes a huge
    // unsigned value: -1 becomes all bits set, which equals the route's UnreadableSize, so the
    // route's sums skip it.
    return static_cast<uint64_t>(media.GetSize(false, Missing, List));
}

} // namespace

TCalyraProjectPOI::TCalyraProjectPOI(TCalyraProjectRoute *Owner, const WideString &AudioFile) : m_owner(Owner)
{
    // The exception ends construction, so no constructed POI has a null m_owner. GetExpandedTitle,
    // MoveTo and the destructor dereference it without checking.
    if (!Owner)
        throw Exception("TCalyraProjectPOI ==> Owner cannot be NULL");
    m_audio.SetFileName(AudioFile);
    m_title = MediaFileStem(AudioFile);
}

TCalyraProjectPOI::~TCalyraProjectPOI()
{
    // A POI that was never placed keeps index -1 and does not touch the route. ForgetPOI also
    // clears the slot only when this POI still holds it.
    if (m_index >= 0 && m_index < TCalyraProjectRoute::MaxPOIs)
        m_owner->ForgetPOI(m_index, this);
}

void TCalyraProjectPOI::MoveTo(int NewIndex, bool Shift)
{
    // Out-of-range targets and unplaced POIs return silently. The route's MovePOI and SwapPOIs
    // update m_index for every POI they move, this one included.
    if (NewIndex < 0 || NewIndex >= TCalyraProjectRoute::MaxPOIs || m_index < 0)
        return;
    if (Shift)
        m_owner->MovePOI(m_index, NewIndex);
    else
        m_owner->SwapPOIs(m_index, NewIndex);
}

// These tests only look at the stored name; a named file that is gone from disk still counts as
// present.
bool TCalyraProjectPOI::HasAudio() const { return !m_audio.GetFileName().IsEmpty(); }
bool TCalyraProjectPOI::HasImage() const { return !m_image.GetFileName().IsEmpty(); }
bool TCalyraProjectPOI::HasSubtitle() const { return !m_subtitle.GetFileName().IsEmpty(); }
bool TCalyraProjectPOI::HasVideo() const { return !m_video.GetFileName().IsEmpty(); }

WideString TCalyraProjectPOI::GetDeviceAudioFileName() const { return deviceFileName(m_audio); }
WideString TCalyraProjectPOI::GetDeviceImageFileName() const { return deviceFileName(m_image); }
WideString TCalyraProjectPOI::GetDeviceSubtitleFileName() const { return deviceFileName(m_subtitle); }
WideString TCalyraProjectPOI::GetDeviceVideoFileName() const { return deviceFileName(m_video); }

uint64_t TCalyraProjectPOI::GetAudioSize(bool &Missing, TTntStringList *Counted)
{
    // All eight overloads forward here and differ only in the medium and in the kind of counted
    // container passed through.
    return mediumSize(m_audio, Missing, Counted);
}
uint64_t TCalyraProjectPOI::GetImageSize(bool &Missing, TTntStringList *Counted)
{
    return mediumSize(m_image, Missing, Counted);
}
uint64_t TCalyraProjectPOI::GetSubtitleSize(bool &Missing, TTntStringList *Counted)
{
    return mediumSize(m_subtitle, Missing, Counted);
}
uint64_t TCalyraProjectPOI::GetVideoSize(bool &Missing, TTntStringList *Counted)
{
    return mediumSize(m_video, Missing, Counted);
}
uint64_t TCalyraProjectPOI::GetAudioSize(bool &Missing, TCountedMediaSet &Counted)
{
    return mediumSize(m_audio, Missing, Counted);
}
uint64_t TCalyraProjectPOI::GetImageSize(bool &Missing, TCountedMediaSet &Counted)
{
    return mediumSize(m_image, Missing, Counted);
}
uint64_t TCalyraProjectPOI::GetSubtitleSize(bool &Missing, TCountedMediaSet &Counted)
{
    return mediumSize(m_subtitle, Missing, Counted);
}
uint64_t TCalyraProjectPOI::GetVideoSize(bool &Missing, TCountedMediaSet &Counted)
{
    return mediumSize(m_video, Missing, Counted);
}

template <class Counted>
uint64_t TCalyraProjectPOI::MediaSize(bool Refresh, int &MissingCount, Counted *List,
                                      const TPOIMediaFileEvent &OnMediaFile)
{
    // MissingCount is reset before the transfer check, so an excluded POI reports 0 missing and a
    // size of 0.
    MissingCount = 0;
    uint64_t total = 0;
    // A POI left out of the transfer is skipped only when a counted container is given. The set
    // overload always passes a non-null address. With a null list, an excluded POI is still
    // measured.
    if (List && !m_includeInTransfer)
        return 0;
    // The media are visited in the order audio, image, subtitle, video, and OnMediaFile fires in
    // that order.
    for (TCalyraMediaFileProperties *media : {&m_audio, &m_image, &m_subtitle, &m_video}) {
        if (media->GetFileName().IsEmpty())
            continue;
        bool missing = false;
        int64_t size;
        // The set is passed by reference and the list by pointer, so the compiler picks the
        // GetSize overload from the template type.
        if constexpr (std::is_same_v<Counted, TCountedMediaSet>)
            size = media->GetSize(Refresh, missing, *List);
        else
            size = media->GetSize(Refresh, missing, List);
        // A file that is both missing and negative-sized is counted once. Its size never enters
        // the total. For example, audio at 1000 bytes plus a missing video gives 1000,
        // MissingCount 1 and two callbacks.
        if (missing || size < 0)
            ++MissingCount;
        else
            total += static_cast<uint64_t>(size);
        // The callback fires for missing media too and receives the POI, not the medium.
        if (OnMediaFile)
            OnMediaFile(this);
    }
    return total;
}

uint64_t TCalyraProjectPOI::GetMediaSize(bool Refresh, int &MissingCount, TTntStringList *Counted,
                                         const TPOIMediaFileEvent &OnMediaFile)
{
    return MediaSize(Refresh, MissingCount, Counted, OnMediaFile);
}

uint64_t TCalyraProjectPOI::GetMediaSize(bool Refresh, int &MissingCount, TCountedMediaSet &Counted,
                                         const TPOIMediaFileEvent &OnMediaFile)
{
    return MediaSize(Refresh, MissingCount, &Counted, OnMediaFile);
}

void TCalyraProjectPOI::SetTitle(const WideString &Title) { m_title = Title; }
WideString TCalyraProjectPOI::GetTitle() const { return m_title; }

WideString TCalyraProjectPOI::GetExpandedTitle() const
{
    TPOITitleFields f;
    // Column and Row are one-based. Slot 0 of the route in project slot 2 gives Row 1 and Column
    // 3, and the button is the project's number for this slot's row.
    f.Button = WideString(m_owner->GetOwner()->GetButtonNumber(m_index));
    f.Route = m_owner->GetLabel();
    f.Column = m_owner->GetIndex() + 1;
    f.Row = m_index + 1;
    f.AudioFile = m_audio.GetFileName();
    f.ImageFile = m_image.GetFileName();
    f.SubtitleFile = m_subtitle.GetFileName();
    f.VideoFile = m_video.GetFileName();
    // The ID3 fields come from the audio medium only.
    f.ID3Title = WideString(m_audio.GetID3Title());
    f.ID3Artist = WideString(m_audio.GetID3Artist());
    f.ID3Album = WideString(m_audio.GetID3Album());
    f.ID3Year = WideString(m_audio.GetID3Year());
    f.ID3Comment = WideString(m_audio.GetID3Comment());
    f.ID3Genre = WideString(m_audio.GetID3Genre());
    f.ID3Track = m_audio.GetID3Track();
    return ExpandPOITitle(m_title, f);
}

uint32_t TCalyraProjectPOI::GetInfoPOI(int Index) const { return m_nativePOI.GetInfoPOI(Index); }

void TCalyraProjectPOI::SetInfoPOI(int Index, uint32_t Code)
{
    // InfoPOICount is 3, so indexes 0..2 are written and any other index is ignored without a
    // report.
    if (Index >= 0 && Index < InfoPOICount)
        m_nativePOI.Record->InfoPOI[Index] = Code;
}

uint32_t TCalyraProjectPOI::GetIntroJinglePOI() const { return m_nativePOI.Record->IntroJinglePOI; }
void TCalyraProjectPOI::SetIntroJinglePOI(uint32_t Code) { m_nativePOI.Record->IntroJinglePOI = Code; }
uint32_t TCalyraProjectPOI::GetEndingJinglePOI() const { return m_nativePOI.Record->EndingJinglePOI; }
void TCalyraProjectPOI::SetEndingJinglePOI(uint32_t Code) { m_nativePOI.Record->EndingJinglePOI = Code; }
uint32_t TCalyraProjectPOI::GetChainingPOICode() const { return m_nativePOI.Record->ChainingPOICode; }
void TCalyraProjectPOI::SetChainingPOICode(uint32_t Code) { m_nativePOI.Record->ChainingPOICode = Code; }
uint32_t TCalyraProjectPOI::GetSyncCodeMax() const { return m_nativePOI.Record->SyncCodeMax; }
void TCalyraProjectPOI::SetSyncCodeMax(uint32_t Code) { m_nativePOI.Record->SyncCodeMax = Code; }

int TCalyraProjectPOI::GetPoiVolume() const { return m_nativePOI.Record->PoiVolume; }
int TCalyraProjectPOI::GetPoiVolumeForDisplay() const { return m_nativePOI.Record->PoiVolume; }
void TCalyraProjectPOI::SetPoiVolume(int Volume) { m_nativePOI.Record->PoiVolume = Volume; }

int TCalyraProjectPOI::GetLoop() const
{
    const TPointOfInterestRecord &r = *m_nativePOI.Record;
    // LoopForever overrides the count. A stored count of 0 or 1 reads as 0, meaning play once.
    if (r.LoopForever)
        return 1;
    const int count = r.LoopCount;
    return count >= 2 ? count : 0;
}

void TCalyraProjectPOI::SetLoop(int Loop)
{
    TPointOfInterestRecord &r = *m_nativePOI.Record;
    r.LoopForever = Loop == 1 ? 1 : 0;
    // Round trip: SetLoop(0) stores forever 0 and count 1, which reads back 0. SetLoop(1) stores
    // forever 1. SetLoop(5) stores count 5. A negative value stores count 1 and reads back 0.
    r.LoopCount = Loop >= 2 ? Loop : 1;
}

bool TCalyraProjectPOI::GetCycleRemoteSync() const { return m_nativePOI.Record->CycleRemoteSync != 0; }
void TCalyraProjectPOI::SetCycleRemoteSync(bool Value) { m_nativePOI.Record->CycleRemoteSync = Value ? 1 : 0; }
int TCalyraProjectPOI::GetSMPTEOffset() const { return m_nativePOI.Record->SMPTEOffset; }
void TCalyraProjectPOI::SetSMPTEOffset(int Offset) { m_nativePOI.Record->SMPTEOffset = Offset; }
bool TCalyraProjectPOI::GetNoPause() const { return m_nativePOI.Record->NoPause != 0; }
void TCalyraProjectPOI::SetNoPause(bool Value) { m_nativePOI.Record->NoPause = Value ? 1 : 0; }
bool TCalyraProjectPOI::GetNoStop() const { return m_nativePOI.Record->NoStop != 0; }
void TCalyraProjectPOI::SetNoStop(bool Value) { m_nativePOI.Record->NoStop = Value ? 1 : 0; }
bool TCalyraProjectPOI::GetNoSeek() const { return m_nativePOI.Record->NoSeek != 0; }
void TCalyraProjectPOI::SetNoSeek(bool Value) { m_nativePOI.Record->NoSeek = Value ? 1 : 0; }
bool TCalyraProjectPOI::GetVolumeKeysOnly() const { return m_nativePOI.Record->VolumeKeysOnly != 0; }
void TCalyraProjectPOI::SetVolumeKeysOnly(bool Value) { m_nativePOI.Record->VolumeKeysOnly = Value ? 1 : 0; }
bool TCalyraProjectPOI::GetSuspendTeledetection() const { return m_nativePOI.Record->SuspendTeledetection != 0; }
void TCalyraProjectPOI::SetSuspendTeledetection(bool Value) { m_nativePOI.Record->SuspendTeledetection = Value ? 1 : 0; }

int TCalyraProjectPOI::GetRemoteControlDevice() const
{
    const bool rf = m_nativePOI.Record->RemoteControlRFDevice != 0;
    const bool ir = m_nativePOI.Record->RemoteControlIRDevice != 0;
    // Both flags set maps to prcdBoth; values 0..3 survive a
    // SetRemoteControlDevice/GetRemoteControlDevice round trip.
    if (rf && ir)
        return prcdBoth;
    if (rf)
        return prcdRadioFrequency;
    if (ir)
        return prcdInfrared;
    return prcdNone;
}

void TCalyraProjectPOI::SetRemoteControlDevice(int Device)
{
    TPointOfInterestRecord &r = *m_nativePOI.Record;
    r.RemoteControlRFDevice = (Device == prcdRadioFrequency || Device == prcdBoth) ? 1 : 0;
    r.RemoteControlIRDevice = (Device == prcdInfrared || Device == prcdBoth) ? 1 : 0;
}

int TCalyraProjectPOI::GetRemoteControlMode() const { return m_nativePOI.Record->RemoteControlMode; }
void TCalyraProjectPOI::SetRemoteControlMode(int Mode) { m_nativePOI.Record->RemoteControlMode = Mode; }

int TCalyraProjectPOI::GetChainingType() const
{
    const int type = m_nativePOI.Record->ChainingType;
    // The setter stores any value, so an unknown type persists in the record but reads as pctNone.
    return (type == pctManual || type == pctAutomatic) ? type : pctNone;
}

void TCalyraProjectPOI::SetChainingType(int Type) { m_nativePOI.Record->ChainingType = Type; }

int TCalyraProjectPOI::GetSubset() const
{
    const uint32_t mask = m_nativePOI.Record->Subset;
    // Only the lowest set bit counts: a mask of 0b1100 has bit 2 as its lowest, so the result is
    // 3.
    for (int bit = 0; bit < 32; ++bit)
        if (mask & (uint32_t(1) << bit))
            return bit + 1;
    return 0;
}

void TCalyraProjectPOI::SetSubset(int Subset)
{
    // SetSubset(3) stores 1 << 2 = 4. The range check keeps the shift within 0..31.
    m_nativePOI.Record->Subset = (Subset >= 1 && Subset <= 32) ? uint32_t(1) << (Subset - 1) : uint32_t(0);
}

// This flag lives in the POI, not in the device record; MediaSize reads it.
bool TCalyraProjectPOI::GetIncludeInTransfer() const { return m_includeInTransfer; }
void TCalyraProjectPOI::SetIncludeInTransfer(bool Value) { m_includeInTransfer = Value; }
bool TCalyraProjectPOI::GetHiddenFromUser() const { return m_nativePOI.Record->HiddenFromUser != 0; }
void TCalyraProjectPOI::SetHiddenFromUser(bool Value) { m_nativePOI.Record->HiddenFromUser = Value ? 1 : 0; }
