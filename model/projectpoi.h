// A point of interest: one item a visitor reaches by typing its button
// number. It holds its device record, four media files (audio, image,
// subtitle, video), the title template, the include-in-transfer flag and its
// slot in its route; the project's button number of that slot's row is the
// POI's button number.
#pragma once

#include "../platform/vcl/classes.h"
#include "mediafileproperties.h"
#include "nativerecords.h"
#include "projectroute.h"

#include <cstdint>
#include <memory>

class TCountedMediaSet;
class TTntStringList;
class TZerlinXMLWriter;
class TZerlinXMLParser;

// Remote-control devices of a POI.
enum TPOIRemoteControlDevice : int { prcdNone = 0, prcdRadioFrequency = 1, prcdInfrared = 2, prcdBoth = 3 };
// Remote-control modes of a POI.
enum TPOIRemoteControlMode : int { prcmNone = 0, prcmManualSync = 1, prcmAutomaticSync = 2, prcmTrigger = 3 };
// How the chained POI follows.
enum TPOIChainingType : int { pctNone = 0, pctManual = 1, pctAutomatic = 2 };

class TCalyraProjectPOI : public TObject {
public:
    static constexpr int InfoPOICount = 3;
    // Asks GetInfoPOI for the first non-zero link.
    static constexpr int AnyInfoPOI = 255;

    // Raises Exception("TCalyraProjectPOI ==> Owner cannot be NULL") for a
    // null Owner. The audio file is AudioFile and the title its name without
    // folder and extension. The POI is in no slot (Index -1) until
    // TCalyraProjectRoute::SetPOI puts it there.
    TCalyraProjectPOI(TCalyraProjectRoute *Owner, const WideString &AudioFile);
    // Empties the POI's own route slot and frees its media objects.
    ~TCalyraProjectPOI() override;
    AnsiString ClassName() const override { return "TCalyraProjectPOI"; }

    TCalyraProjectRoute *GetOwner() const { return m_owner; }
    // The POI's slot in its route; -1 while in none.
    int GetIndex() const { return m_index; }
    // Shift: move to NewIndex, the POIs between shift by one; otherwise swap
    // with slot NewIndex. Nothing outside 0..2047 or while in no slot.
    void MoveTo(int NewIndex, bool Shift);

    // The POI's own media objects, never null; callers set and clear file
    // names through them.
    TCalyraMediaFileProperties *GetAudio() const { return &m_audio; }
    TCalyraMediaFileProperties *GetImage() const { return &m_image; }
    TCalyraMediaFileProperties *GetSubtitle() const { return &m_subtitle; }
    TCalyraMediaFileProperties *GetVideo() const { return &m_video; }
    // A medium is present when its object holds a file name (the file may
    // still be missing on disk).
    bool HasAudio() const;
    bool HasImage() const;
    bool HasSubtitle() const;
    bool HasVideo() const;
    // The medium's file name without folder, every blank as "_": the name of
    // the copy on the card.
    WideString GetDeviceAudioFileName() const;
    WideString GetDeviceImageFileName() const;
    WideString GetDeviceSubtitleFileName() const;
    WideString GetDeviceVideoFileName() const;
    // The size of one medium (0, not missing, when absent). Examines the file
    // only when its object never did.
    uint64_t GetAudioSize(bool &Missing, TTntStringList *Counted);
    uint64_t GetImageSize(bool &Missing, TTntStringList *Counted);
    uint64_t GetSubtitleSize(bool &Missing, TTntStringList *Counted);
    uint64_t GetVideoSize(bool &Missing, TTntStringList *Counted);
    // The same with the counted names kept in a set (same answers).
    uint64_t GetAudioSize(bool &Missing, TCountedMediaSet &Counted);
    uint64_t GetImageSize(bool &Missing, TCountedMediaSet &Counted);
    uint64_t GetSubtitleSize(bool &Missing, TCountedMediaSet &Counted);
    uint64_t GetVideoSize(bool &Missing, TCountedMediaSet &Counted);
    // All present media. With Counted, a POI left out of the transfer counts
    // nothing. MissingCount gets the number of missing or unreadable files;
    // OnMediaFile (may be empty) is called once per present medium.
    uint64_t GetMediaSize(bool Refresh, int &MissingCount, TTntStringList *Counted,
                          const TPOIMediaFileEvent &OnMediaFile);
    // The same with the counted names kept in a set.
    uint64_t GetMediaSize(bool Refresh, int &MissingCount, TCountedMediaSet &Counted,
                          const TPOIMediaFileEvent &OnMediaFile);

    // The title template, stored as given.
    void SetTitle(const WideString &Title);
    WideString GetTitle() const;
    // The template with every tag replaced, at most 80 characters.
    WideString GetExpandedTitle() const;

    // Playback options over the device record.
    // Link Index 0..2; AnyInfoPOI: the first non-zero link; else 0.
    uint32_t GetInfoPOI(int Index) const;
    // Ignored outside 0..2.
    void SetInfoPOI(int Index, uint32_t Code);
    uint32_t GetIntroJinglePOI() const;
    void SetIntroJinglePOI(uint32_t Code);
    uint32_t GetEndingJinglePOI() const;
    void SetEndingJinglePOI(uint32_t Code);
    uint32_t GetChainingPOICode() const;
    void SetChainingPOICode(uint32_t Code);
    uint32_t GetSyncCodeMax() const;
    void SetSyncCodeMax(uint32_t Code);
    // 0 none, else 1..100.
    int GetPoiVolume() const;
    int GetPoiVolumeForDisplay() const;
    void SetPoiVolume(int Volume);
    // 0 play once, 1 loop forever, n >= 2 play n times.
    int GetLoop() const;
    void SetLoop(int Loop);
    bool GetCycleRemoteSync() const;
    void SetCycleRemoteSync(bool Value);
    int GetSMPTEOffset() const;
    void SetSMPTEOffset(int Offset);
    bool GetNoPause() const;
    void SetNoPause(bool Value);
    bool GetNoStop() const;
    void SetNoStop(bool Value);
    bool GetNoSeek() const;
    void SetNoSeek(bool Value);
    bool GetVolumeKeysOnly() const;
    void SetVolumeKeysOnly(bool Value);
    bool GetSuspendTeledetection() const;
    void SetSuspendTeledetection(bool Value);
    // TPOIRemoteControlDevice; any other value clears both devices.
    int GetRemoteControlDevice() const;
    void SetRemoteControlDevice(int Device);
    // TPOIRemoteControlMode, stored and returned unchanged.
    int GetRemoteControlMode() const;
    void SetRemoteControlMode(int Mode);
    // TPOIChainingType: stored unchanged, read as 0 unless 1 or 2.
    int GetChainingType() const;
    void SetChainingType(int Type);
    // Subset 1..32, stored as a one-bit mask; other values store 0. Reads the
    // lowest set bit + 1, 0 for no subset.
    int GetSubset() const;
    void SetSubset(int Subset);
    bool GetIncludeInTransfer() const;
    void SetIncludeInTransfer(bool Value);
    bool GetHiddenFromUser() const;
    void SetHiddenFromUser(bool Value);

    // The POI element (projectroute_xml.cpp). Index gets the slot read, -1
    // when none, and IndexLine (when given) the line of the document where
    // it was read (0 when none was). The readers succeed but where a number
    // (the index, the POI's numbers) is one the POI cannot take, or, during
    // a project's load, the Code gives the POI's row another number than the
    // map or a POI of another route gave it: the project's load then says
    // so, naming the line.
    bool SaveToXML(TZerlinXMLWriter *Writer, const WideString &ProjectFolder);
    bool ExportToXML(TZerlinXMLWriter *Writer);
    bool LoadFromXML(TZerlinXMLParser *Parser, int &Index, const WideString &ProjectFolder,
                     int *IndexLine = nullptr);
    // Reads the children of the media element ("Audio", ...) the parser
    // reported last and returns the path they name ("" for none).
    WideString ReadMediaFromXML(TZerlinXMLParser *Parser, const WideString &ProjectFolder);
    bool LoadFromLegacyXML(TZerlinXMLParser *Parser, int &Index, const WideString &ProjectFolder,
                           int *IndexLine = nullptr);

    // The device record holder; never null.
    TPointOfInterest *GetNativePOI() const { return &m_nativePOI; }

private:
    friend class TCalyraProjectRoute;

    template <class Counted>
    uint64_t MediaSize(bool Refresh, int &MissingCount, Counted *List, const TPOIMediaFileEvent &OnMediaFile);

    TCalyraProjectRoute *m_owner;
    // Held in the POI itself: a project holds up to half a million POIs, and
    // separate objects would cost an allocation and a pointer each. They are
    // handed out as modifiable through the const getters, as before.
    mutable TPointOfInterest m_nativePOI;
    mutable TCalyraMediaFileProperties m_audio;
    mutable TCalyraMediaFileProperties m_image;
    mutable TCalyraMediaFileProperties m_subtitle;
    mutable TCalyraMediaFileProperties m_video;
    WideString m_title;
    bool m_includeInTransfer = true;
    int m_index = -1;
};
