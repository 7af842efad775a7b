// The fixed-layout device records behind the project, its routes and its
// points of interest, and the conversion between the button number a visitor
// types and the 32-bit button code the records store.
//
// The records are the players' own binary layout: packed, little-endian, with
// 32-bit fields at odd offsets. Every multi-byte field is a TLittleEndian
// value made of plain bytes, so a record has alignment 1 and exactly its
// device size on every host, and reading or writing an unaligned field is an
// ordinary byte copy (no misaligned access, whatever the host's byte order).
// Fields read and write like integers: Record->DefaultVolume = 30;
#pragma once

#include "../platform/vcl/ustring.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// An integer stored as little-endian bytes at any offset.
template <typename T>
class TLittleEndian {
    static_assert(std::is_integral_v<T>, "integers only");

public:
    operator T() const
    {
        using U = std::make_unsigned_t<T>;
        U v = 0;
        for (std::size_t i = sizeof(T); i-- > 0;)
            v = static_cast<U>((v << 8) | Bytes[i]);
        return static_cast<T>(v);
    }
    TLittleEndian &operator=(T value)
    {
        using U = std::make_unsigned_t<T>;
        U v = static_cast<U>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            Bytes[i] = static_cast<uint8_t>(v & 0xFF);
            v = static_cast<U>(v >> 8);
        }
        return *this;
    }

    uint8_t Bytes[sizeof(T)];
};

using TLEInt16 = TLittleEndian<int16_t>;
using TLEUInt16 = TLittleEndian<uint16_t>;
using TLEInt32 = TLittleEndian<int32_t>;
using TLEUInt32 = TLittleEndian<uint32_t>;

// A one-byte flag: 0 false, anything else true (the system writes 1).
using TRecordFlag = uint8_t;

// The device settings record, 151 bytes. Field names are the keys of the
// project file's Settings element; reserved bytes stay 0.
struct TTableOfContentsRecord {
    uint8_t Reserved0[8];
    TLEInt32 StartUpRoute;                 // route the player starts with
    TLEInt32 StartUpRouteCopy;             // written with StartUpRoute, never read
    TLEUInt32 AutoPlayPOICode;             // button code; 0 disabled
    TLEUInt32 MainStreamCode;              // button code; 0 disabled
    uint8_t Reserved24[4];
    TLEInt32 RouteSelectionMode;           // 0..7
    uint8_t Reserved32[4];
    TLEInt32 BacklightDurationIdle;        // -2 never, -1 always, else ms
    TLEInt32 BacklightDurationAudioOnly;
    TLEInt32 BacklightDurationAudioVideo;
    TLEInt32 TitleScrollSpeed;
    TLEInt32 DefaultVolume;                // 0..100
    TLEInt32 Anti_Theft_Duration;          // 0 disabled
    TLEInt32 FadeOutDuration;              // ms
    TLEInt32 ContrastLevel;                // 0..100
    TRecordFlag DisplayMonochrome;
    TLEInt32 AutoShutOffDelay;             // 0 disabled
    TLEInt32 RemoteControlChannel;         // 0..15
    TLEInt32 RemoteControlType;            // 0 "V5", 1 "V4"
    TLEInt32 RemoteSendingType;            // 0 none, 1 RF, 2 IR, 3 both
    TLEInt32 OutOfChargerState;            // 1 on, 0 off
    TLEInt32 KeyboardBeepMode;             // 0 mute, 1 square, 2 sweep, 3 DTMF
    TLEInt16 GlobalSMPTEOffset;
    TLEUInt16 JackDetection;               // 19 enabled, 51 disabled
    uint8_t SMPTEMode;                     // 0 PAL/SECAM, 1 NTSC, 2 cinema, 3 128 ms
    uint8_t Product;                       // device product number, 0 none
    uint8_t Reserved99[3];
    TRecordFlag MustRememberRoute;
    TRecordFlag PreventPowerOff;
    TLEInt32 AntitheftDevice;              // 0 none, 1 RF, 2 IR, 3 both
    TRecordFlag AntiTheftRF;
    TRecordFlag AntiTheftIR;
    TRecordFlag MuteLoudspeaker;
    TRecordFlag MuteHeadphones;
    TRecordFlag KeyboardLock;
    TRecordFlag RepeatPlay;
    TRecordFlag ContinuePlay;
    TRecordFlag UseStandby;
    char KeyMap[27];                       // function code per keypad slot, 0 disabled
    uint8_t Reserved143[2];
    TRecordFlag CustomJingle;
    TRecordFlag CustomLogo;
    TRecordFlag CustomVideo;
    TRecordFlag CustomSubtitle;
    TRecordFlag RemoteSendingIR;
    TRecordFlag RemoteSendingRF;
};

// A route record, 222 bytes.
struct TRouteRecord {
    static constexpr int LabelLength = 20;  // UTF-16 code units

    uint8_t Reserved0[12];
    uint8_t Label[40];            // UTF-16LE, zero-padded, no terminator when full
    uint8_t Reserved52[152];
    TLEUInt32 InfoPOI[4];         // button codes of the information-POI links
    TRecordFlag Infrared;
    TRecordFlag Radiofrequency;

    // The label up to its first zero unit (all 20 units when none).
    WideString GetLabel() const;
    // Stores the first 20 units of Value and zero-fills the rest.
    void SetLabel(const WideString &Value);
};

// A point-of-interest record, 764 bytes.
struct TPointOfInterestRecord {
    static constexpr int DevicePathLength = 64;  // UTF-16 code units

    uint8_t Reserved0[180];
    uint8_t AudioDevicePath[128];      // UTF-16LE, zero-padded
    uint8_t ImageDevicePath[128];      // never filled
    uint8_t SubtitleDevicePath[128];
    uint8_t VideoDevicePath[128];
    TLEUInt32 InfoPOI[3];              // button codes of the information-POI links
    TLEUInt32 IntroJinglePOI;
    TLEUInt32 EndingJinglePOI;
    TLEUInt32 ChainingPOICode;
    TLEUInt32 SyncCodeMax;
    TLEInt32 PoiVolume;                // 0 none, else 1..100
    TLEInt32 LoopCount;
    TLEInt32 SMPTEOffset;
    uint8_t Reserved732[3];
    TLEInt32 RemoteControlMode;        // 0 none, 1 manual, 2 automatic sync, 3 trigger
    uint8_t Reserved739[1];
    TRecordFlag WaitForInfraredSync;
    TRecordFlag WaitForRadioSync;
    TRecordFlag NoPause;
    TRecordFlag NoSeek;
    TRecordFlag NoStop;
    TRecordFlag VolumeKeysOnly;
    TRecordFlag SuspendTeledetection;
    TRecordFlag RemoteControlIRDevice;
    TRecordFlag RemoteControlRFDevice;
    TRecordFlag LoopForever;
    TRecordFlag CycleRemoteSync;
    uint8_t Reserved751[2];
    TLEInt32 ChainingType;             // 0 none, 1 manual, 2 automatic
    uint8_t Reserved757[1];
    TRecordFlag ResumeAfterInterrupt;
    TRecordFlag HiddenFromUser;
    TLEUInt32 Subset;                  // bit n set = subset n + 1

    // A device path up to its first zero unit (all 64 units when none).
    static WideString GetDevicePath(const uint8_t (&Field)[128]);
    // Stores the first 64 units of Value and zero-fills the rest.
    static void SetDevicePath(uint8_t (&Field)[128], const WideString &Value);
};

static_assert(sizeof(TTableOfContentsRecord) == 151 && alignof(TTableOfContentsRecord) == 1);
static_assert(sizeof(TRouteRecord) == 222 && alignof(TRouteRecord) == 1);
static_assert(sizeof(TPointOfInterestRecord) == 764 && alignof(TPointOfInterestRecord) == 1);
static_assert(std::is_standard_layout_v<TTableOfContentsRecord> && std::is_trivially_copyable_v<TTableOfContentsRecord>);
static_assert(std::is_standard_layout_v<TRouteRecord> && std::is_trivially_copyable_v<TRouteRecord>);
static_assert(std::is_standard_layout_v<TPointOfInterestRecord> && std::is_trivially_copyable_v<TPointOfInterestRecord>);

// Holder of the device settings record of a project.
class TTableOfContents {
public:
    static constexpr int KeyMapSize = 27;
    // The keypad map a reset record holds.
    static const char ResetKeyMap[KeyMapSize];
    // The keypad map a chosen product gets: the reset map with slots 12 to 14
    // and 19 to 20 disabled.
    static const char ProductKeyMap[KeyMapSize];
    // The function codes the keypad-map editor offers, in menu order.
    static constexpr const char *FunctionAlphabet = "@0123456789+-YZi*RCcPNrf{}>=~";

    // The record starts at its defaults.
    TTableOfContents(int AId, const WideString &AName);
    ~TTableOfContents();
    TTableOfContents(const TTableOfContents &) = delete;
    TTableOfContents &operator=(const TTableOfContents &) = delete;

    // Puts every field of the record to its default.
    void Reset();
    // The function code in keypad slot Slot; 0 for a slot outside 0..26.
    char GetKeyFunction(int Slot) const;
    // The name under which keypad slot Slot is stored ("0".."9", "Cancel",
    // "Asterisk", "PlayPause", "Plus", "Minus"); null for an unnamed slot or
    // one outside 0..26.
    static const char *GetKeySlotName(int Slot);

    int Id;
    WideString Name;
    int16_t Reserved16 = 0;
    int32_t Reserved32[5] = {};
    TTableOfContentsRecord *const Record;
};

// Holder of a route record; the record starts zero-filled.
class TRoute {
public:
    explicit TRoute(int AId);
    ~TRoute();
    TRoute(const TRoute &) = delete;
    TRoute &operator=(const TRoute &) = delete;

    // InfoPOI slot Index (0..3); 0 outside.
    uint32_t GetInfoPOI(int Index) const;

    int Id;
    TRouteRecord *const Record;
};

// Holder of a point-of-interest record; the record starts zero-filled.
class TPointOfInterest {
public:
    // Asks for the first non-zero information-POI link.
    static constexpr int AnyInfoPOI = 255;

    TPointOfInterest();
    ~TPointOfInterest();
    TPointOfInterest(const TPointOfInterest &) = delete;
    TPointOfInterest &operator=(const TPointOfInterest &) = delete;

    // InfoPOI slot Index (0..2); for AnyInfoPOI the first non-zero slot in
    // slot order (0 when all are 0); 0 for any other Index.
    uint32_t GetInfoPOI(int Index) const;
    // GetInfoPOI(Index) is not 0.
    bool HasInfoPOI(int Index) const;

    // A separate block: with the record inside it, a POI would be too large
    // for the allocator's fast paths for small blocks.
    TPointOfInterestRecord *const Record;
};

// A button number ("0".."9", "a".."e" or "A".."E", at most 8 characters) as
// its button code: one 4-bit digit per character, the last character lowest,
// "0".."9" 1..10 and "a".."e" 11..15. Empty, too long or any other character:
// 0, no number.
uint32_t PackButtonNumber(const AnsiString &Number);
// A button code as its button number, lower-case letters; zero digits are
// skipped wherever they stand, so code 0 gives the empty text.
AnsiString UnpackButtonNumber(uint32_t Code);
// True when Number survives packing and unpacking unchanged: a number in the
// form the device holds, or the empty text (no number). Upper-case letters,
// texts of more than 8 characters and any other character fail.
bool IsStoredButtonNumber(const AnsiString &Number);

// The most characters a button number holds.
constexpr int MaxButtonNumberLength = 8;

// What a field holding a button number keeps of an edit (typing, a paste,
// a deletion) that turned Before into Text, leaving the caret at Caret
// (KeptEdit, model/calyrautils.h): the characters a number holds, at most
// MaxButtonNumberLength of them. A valid number, upper-case letters
// included, comes back as it is.
WideString KeptButtonNumberText(const WideString &Before, const WideString &Text, int &Caret);
