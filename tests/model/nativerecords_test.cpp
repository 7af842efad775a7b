/*
 * Checks that the settings, route and point-of-interest records match the device's byte layout,
 * and tests the helpers built on them. CheckLayout takes one FieldCase per field or reserved
 * block, compares the expected offset and width with offsetof and sizeof, writes a byte pattern
 * into a zeroed record and checks that only that field's bytes change. Further tests cover the
 * default bytes Reset writes, the key maps and slot names, bounds on key and InfoPOI slots, the
 * fixed-width UTF-16 label and path fields, and the packing of button numbers into 32-bit codes.
 */
#include "model/nativerecords.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The bytes of a record as the device sees them.
template <typename Rec>
std::vector<uint8_t> BytesOf(const Rec &r)
{
    // Copies the object's raw memory, so byte order and field placement appear exactly as stored;
    // the layout tests expect these records to hold no padding bytes at all.
    const auto *p = reinterpret_cast<const unsigned char *>(&r);
    return std::vector<uint8_t>(p, p + sizeof(Rec));
}

// Writes a value whose bytes are all non-zero and distinct, so that the
// bytes it lands on show offset, width and byte order.
template <typename T>
void WritePattern(TLittleEndian<T> &f)
{
    // Builds the value from the top byte down: for a 4-byte T the loop gives 0x44, 0x4433,
    // 0x443322 and finally 0x44332211, whose bytes in little-endian order read 0x11, 0x22, 0x33,
    // 0x44.
    uint64_t v = 0;
    for (size_t i = sizeof(T); i-- > 0;)
        v = (v << 8) | (0x11 * (i + 1));
    // The assignment goes through TLittleEndian<T>, so the test sees the bytes that type stores;
    // CheckLayout expects byte k of the field to be 0x11 * (k + 1).
    f = static_cast<T>(v);
}
// A one-byte field takes only the first pattern byte, matching the 0x11 expected at its offset 0.
inline void WritePattern(uint8_t &f) { f = 0x11; }

template <typename Rec>
struct FieldCase {
    // Shown through SCOPED_TRACE so a failure names its row.
    const char *name;
    size_t offset;      // where the device expects the field
    size_t width;
    size_t realOffset;  // where the struct puts it
    size_t realWidth;
    std::function<void(Rec &)> write;  // writes a pattern into every byte of the field
    bool patterned;                    // bytes are 0x11, 0x22, ... in order
};

// Row for a scalar field; the writer fills it with the distinct-byte pattern so its byte order is
// checked as well as its place.
#define SCALAR(Rec, F, Off, W) \
    FieldCase<Rec>{#F, Off, W, offsetof(Rec, F), sizeof(Rec::F), [](Rec &r) { WritePattern(r.F); }, true}
// Row for an array or reserved block; it is filled with 0x5A and only checked for non-zero bytes,
// since such a block has no byte order.
#define BLOCK(Rec, F, Off, W) \
    FieldCase<Rec>{#F, Off, W, offsetof(Rec, F), sizeof(Rec::F), [](Rec &r) { std::memset(&r.F, 0x5A, sizeof r.F); }, false}

// Checks every field's offset and width, that writing it touches exactly its
// own bytes in little-endian order, and that the fields and reserved blocks
// tile the record without gap or overlap.
template <typename Rec>
void CheckLayout(const std::vector<FieldCase<Rec>> &cases)
{
    // Counts how many rows claim each byte; every count must end at exactly one, so a gap or an
    // overlap between rows fails.
    std::vector<int> cover(sizeof(Rec), 0);
    for (const FieldCase<Rec> &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.realOffset, c.offset);
        EXPECT_EQ(c.realWidth, c.width);
        // The bound on sizeof(Rec) keeps a row that runs past the record from indexing outside
        // cover; such a row still fails its offset and width checks.
        for (size_t i = c.offset; i < c.offset + c.width && i < sizeof(Rec); ++i)
            ++cover[i];

        // A fresh record for each row, so an earlier row's bytes cannot hide this one; the check
        // on outside bytes relies on it starting with every byte zero.
        auto rec = std::make_unique<Rec>();
        c.write(*rec);
        const std::vector<uint8_t> bytes = BytesOf(*rec);
        for (size_t i = 0; i < sizeof(Rec); ++i) {
            // Uses the device offset, not realOffset, so a field the struct places wrongly shows
            // as bytes changed outside the expected range.
            const bool inside = i >= c.offset && i < c.offset + c.width;
            if (!inside)
                EXPECT_EQ(bytes[i], 0) << "byte " << i << " outside the field changed";
            else if (c.patterned)
                EXPECT_EQ(bytes[i], 0x11 * (i - c.offset + 1)) << "byte " << i;
            else
                EXPECT_NE(bytes[i], 0) << "byte " << i;
        }
    }
    // Runs after every row has been counted, so the tiling check sees the whole table.
    for (size_t i = 0; i < sizeof(Rec); ++i)
        EXPECT_EQ(cover[i], 1) << "byte " << i << " covered " << cover[i] << " times";
}

using TOC = TTableOfContentsRecord;
using RR = TRouteRecord;
using PR = TPointOfInterestRecord;

} // namespace

TEST(NativeRecordsTest, SettingsRecordLayout)
{
    // The rows must cover exactly these 151 bytes; several 4-byte fields start at offsets that are
    // not multiples of 4, such as 69, 73 and 77.
    EXPECT_EQ(sizeof(TOC), 151u);
    CheckLayout<TOC>({
        BLOCK(TOC, Reserved0, 0, 8),
        SCALAR(TOC, StartUpRoute, 8, 4),
        SCALAR(TOC, StartUpRouteCopy, 12, 4),
        SCALAR(TOC, AutoPlayPOICode, 16, 4),
        SCALAR(TOC, MainStreamCode, 20, 4),
        BLOCK(TOC, Reserved24, 24, 4),
        SCALAR(TOC, RouteSelectionMode, 28, 4),
        BLOCK(TOC, Reserved32, 32, 4),
        SCALAR(TOC, BacklightDurationIdle, 36, 4),
        SCALAR(TOC, BacklightDurationAudioOnly, 40, 4),
        SCALAR(TOC, BacklightDurationAudioVideo, 44, 4),
        SCALAR(TOC, TitleScrollSpeed, 48, 4),
        SCALAR(TOC, DefaultVolume, 52, 4),
        SCALAR(TOC, Anti_Theft_Duration, 56, 4),
        SCALAR(TOC, FadeOutDuration, 60, 4),
        SCALAR(TOC, ContrastLevel, 64, 4),
        SCALAR(TOC, DisplayMonochrome, 68, 1),
        SCALAR(TOC, AutoShutOffDelay, 69, 4),
        SCALAR(TOC, RemoteControlChannel, 73, 4),
        SCALAR(TOC, RemoteControlType, 77, 4),
        SCALAR(TOC, RemoteSendingType, 81, 4),
        SCALAR(TOC, OutOfChargerState, 85, 4),
        SCALAR(TOC, KeyboardBeepMode, 89, 4),
        SCALAR(TOC, GlobalSMPTEOffset, 93, 2),
        SCALAR(TOC, JackDetection, 95, 2),
        SCALAR(TOC, SMPTEMode, 97, 1),
        SCALAR(TOC, Product, 98, 1),
        BLOCK(TOC, Reserved99, 99, 3),
        SCALAR(TOC, MustRememberRoute, 102, 1),
        SCALAR(TOC, PreventPowerOff, 103, 1),
        SCALAR(TOC, AntitheftDevice, 104, 4),
        SCALAR(TOC, AntiTheftRF, 108, 1),
        SCALAR(TOC, AntiTheftIR, 109, 1),
        SCALAR(TOC, MuteLoudspeaker, 110, 1),
        SCALAR(TOC, MuteHeadphones, 111, 1),
        SCALAR(TOC, KeyboardLock, 112, 1),
        SCALAR(TOC, RepeatPlay, 113, 1),
        SCALAR(TOC, ContinuePlay, 114, 1),
        SCALAR(TOC, UseStandby, 115, 1),
        BLOCK(TOC, KeyMap, 116, 27),
        BLOCK(TOC, Reserved143, 143, 2),
        SCALAR(TOC, CustomJingle, 145, 1),
        SCALAR(TOC, CustomLogo, 146, 1),
        SCALAR(TOC, CustomVideo, 147, 1),
        SCALAR(TOC, CustomSubtitle, 148, 1),
        SCALAR(TOC, RemoteSendingIR, 149, 1),
        SCALAR(TOC, RemoteSendingRF, 150, 1),
    });
}

TEST(NativeRecordsTest, RouteRecordLayout)
{
    // 12 reserved + 40 label + 152 reserved + 4 x 4 InfoPOI + 2 flags = 222.
    EXPECT_EQ(sizeof(RR), 222u);
    std::vector<FieldCase<RR>> cases = {
        BLOCK(RR, Reserved0, 0, 12),
        BLOCK(RR, Label, 12, 40),
        BLOCK(RR, Reserved52, 52, 152),
        SCALAR(RR, Infrared, 220, 1),
        SCALAR(RR, Radiofrequency, 221, 1),
    };
    // One row per InfoPOI element at 204, 208, 212 and 216, with realOffset taken from the array's
    // start so both its position and its 4-byte element size are checked; i is captured by value
    // so each row writes its own slot.
    for (int i = 0; i < 4; ++i)
        cases.push_back({"InfoPOI", size_t(204 + 4 * i), 4, offsetof(RR, InfoPOI) + 4 * size_t(i), sizeof(RR::InfoPOI[0]),
                         [i](RR &r) { WritePattern(r.InfoPOI[i]); }, true});
    CheckLayout<RR>(cases);
}

TEST(NativeRecordsTest, PointOfInterestRecordLayout)
{
    // 180 reserved bytes, four 128-byte paths ending at 692, three InfoPOI slots up to 704, then
    // scalars and reserved bytes up to 764.
    EXPECT_EQ(sizeof(PR), 764u);
    std::vector<FieldCase<PR>> cases = {
        BLOCK(PR, Reserved0, 0, 180),
        BLOCK(PR, AudioDevicePath, 180, 128),
        BLOCK(PR, ImageDevicePath, 308, 128),
        BLOCK(PR, SubtitleDevicePath, 436, 128),
        BLOCK(PR, VideoDevicePath, 564, 128),
        SCALAR(PR, IntroJinglePOI, 704, 4),
        SCALAR(PR, EndingJinglePOI, 708, 4),
        SCALAR(PR, ChainingPOICode, 712, 4),
        SCALAR(PR, SyncCodeMax, 716, 4),
        SCALAR(PR, PoiVolume, 720, 4),
        SCALAR(PR, LoopCount, 724, 4),
        SCALAR(PR, SMPTEOffset, 728, 4),
        BLOCK(PR, Reserved732, 732, 3),
        SCALAR(PR, RemoteControlMode, 735, 4),
        BLOCK(PR, Reserved739, 739, 1),
        SCALAR(PR, WaitForInfraredSync, 740, 1),
        SCALAR(PR, WaitForRadioSync, 741, 1),
        SCALAR(PR, NoPause, 742, 1),
        SCALAR(PR, NoSeek, 743, 1),
        SCALAR(PR, NoStop, 744, 1),
        SCALAR(PR, VolumeKeysOnly, 745, 1),
        SCALAR(PR, SuspendTeledetection, 746, 1),
        SCALAR(PR, RemoteControlIRDevice, 747, 1),
        SCALAR(PR, RemoteControlRFDevice, 748, 1),
        SCALAR(PR, LoopForever, 749, 1),
        SCALAR(PR, CycleRemoteSync, 750, 1),
        BLOCK(PR, Reserved751, 751, 2),
        SCALAR(PR, ChainingType, 753, 4),
        BLOCK(PR, Reserved757, 757, 1),
        SCALAR(PR, ResumeAfterInterrupt, 758, 1),
        SCALAR(PR, HiddenFromUser, 759, 1),
        SCALAR(PR, Subset, 760, 4),
    };
    // Slots at 692, 696 and 700, so the array ends where IntroJinglePOI begins at 704.
    for (int i = 0; i < 3; ++i)
        cases.push_back({"InfoPOI", size_t(692 + 4 * i), 4, offsetof(PR, InfoPOI) + 4 * size_t(i), sizeof(PR::InfoPOI[0]),
                         [i](PR &r) { WritePattern(r.InfoPOI[i]); }, true});
    CheckLayout<PR>(cases);
}

TEST(NativeRecordsTest, UnalignedFieldsReadBackSignedAndUnsignedValues)
{
    auto toc = std::make_unique<TOC>();
    // Values with the sign bit set or all bytes 0xFF, in fields at unaligned offsets, must read
    // back unchanged through their signed or unsigned type; a wrong width or byte order would
    // change the number.
    toc->AutoShutOffDelay = -2;            // offset 69
    toc->KeyboardBeepMode = INT32_MIN;     // offset 89
    toc->GlobalSMPTEOffset = -300;         // offset 93
    toc->JackDetection = 51;               // offset 95
    toc->AutoPlayPOICode = 0xFFFFFFFFu;
    EXPECT_EQ(int32_t(toc->AutoShutOffDelay), -2);
    EXPECT_EQ(int32_t(toc->KeyboardBeepMode), INT32_MIN);
    EXPECT_EQ(int16_t(toc->GlobalSMPTEOffset), -300);
    EXPECT_EQ(uint16_t(toc->JackDetection), 51);
    EXPECT_EQ(uint32_t(toc->AutoPlayPOICode), 0xFFFFFFFFu);
    const std::vector<uint8_t> b = BytesOf(*toc);
    // -2 in 32 bits is 0xFFFFFFFE, stored low byte first.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 69, b.begin() + 73), (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
    // -300 in 16 bits is 0x10000 - 300 = 0xFED4, giving D4 FE, and 51 is 0x0033, giving 51 0; the
    // two fields sit side by side at 93 and 95.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 93, b.begin() + 97), (std::vector<uint8_t>{0xD4, 0xFE, 51, 0}));

    auto poi = std::make_unique<PR>();
    // Its four bytes 01 02 03 04 all differ, so a shifted or reversed read at 735 would give
    // another number.
    poi->RemoteControlMode = 0x01020304;  // offset 735
    poi->ChainingType = -1;               // offset 753
    EXPECT_EQ(int32_t(poi->RemoteControlMode), 0x01020304);
    EXPECT_EQ(int32_t(poi->ChainingType), -1);
}

TEST(NativeRecordsTest, ResetGivesTheDefaultBytes)
{
    // Every byte of the default settings record is zero apart from the values set below.
    std::vector<uint8_t> expected(151, 0);
    // Writes v low byte first, so put32(36, 3000) puts B8 0B 00 00 into bytes 36 to 39.
    auto put32 = [&](size_t off, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            expected[off + size_t(i)] = uint8_t(v >> (8 * i));
    };
    put32(36, 3000);
    put32(40, 3000);
    put32(44, 3000);
    put32(48, 12);
    put32(52, 25);
    put32(60, 1500);
    put32(64, 50);
    // JackDetection is 2 bytes at 95, so 19 fills only its low byte; byte 102 is
    // MustRememberRoute.
    expected[95] = 19;
    expected[102] = 1;
    // The 27-byte KeyMap at 116 gets the reset map, with no terminator copied.
    std::memcpy(&expected[116], "Z123456789c*YiR>C+-PNPN+-C>", 27);

    // The constructor already leaves the record in the reset state.
    TTableOfContents contents(0, WideString());
    EXPECT_EQ(BytesOf(*contents.Record), expected);

    // A reset after every byte was changed brings back the same bytes.
    std::memset(static_cast<void *>(contents.Record), 0xA7, sizeof(TOC));
    contents.Reset();
    EXPECT_EQ(BytesOf(*contents.Record), expected);

    // GetKeyFunction(slot) reads KeyMap at that slot: first, eleventh and last byte.
    EXPECT_EQ(contents.GetKeyFunction(0), 'Z');
    EXPECT_EQ(contents.GetKeyFunction(10), 'c');
    EXPECT_EQ(contents.GetKeyFunction(26), '>');
}

TEST(NativeRecordsTest, HoldersKeepIdAndNameAndStartZeroFilled)
{
    TTableOfContents contents(7, WideString(u"toc"));
    EXPECT_EQ(contents.Id, 7);
    EXPECT_EQ(contents.Name, WideString(u"toc"));
    // The holder's own reserved fields start at zero as well as its record.
    EXPECT_EQ(contents.Reserved16, 0);
    for (int32_t r : contents.Reserved32)
        EXPECT_EQ(r, 0);

    TRoute route(0);
    EXPECT_EQ(route.Id, 0);
    EXPECT_EQ(BytesOf(*route.Record), std::vector<uint8_t>(222, 0));
    TPointOfInterest poi;
    EXPECT_EQ(BytesOf(*poi.Record), std::vector<uint8_t>(764, 0));
}

TEST(NativeRecordsTest, KeyMapsAndSlotNames)
{
    // Passing 27 compares exactly the map's bytes, whether or not a terminator follows them.
    EXPECT_EQ(std::string(TTableOfContents::ResetKeyMap, 27), "Z123456789c*YiR>C+-PNPN+-C>");
    for (int s = 0; s < 27; ++s) {
        SCOPED_TRACE(s);
        // Slots 12 to 14, 19 and 20 are zero in the product map; every other slot equals the reset
        // map.
        const bool disabled = (s >= 12 && s <= 14) || s == 19 || s == 20;
        EXPECT_EQ(TTableOfContents::ProductKeyMap[s], disabled ? 0 : TTableOfContents::ResetKeyMap[s]);
    }

    // Slots 19 to 26 are not listed, so the aggregate initialiser leaves them null and those slots
    // must have no name.
    const char *names[27] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "Cancel", "Asterisk",
                             nullptr, nullptr, nullptr, "PlayPause", nullptr, "Plus", "Minus"};
    for (int s = 0; s < 27; ++s) {
        SCOPED_TRACE(s);
        if (names[s])
            EXPECT_STREQ(TTableOfContents::GetKeySlotName(s), names[s]);
        else
            EXPECT_EQ(TTableOfContents::GetKeySlotName(s), nullptr);
    }
    // Both neighbours of the valid range 0 to 26 give null.
    EXPECT_EQ(TTableOfContents::GetKeySlotName(-1), nullptr);
    EXPECT_EQ(TTableOfContents::GetKeySlotName(27), nullptr);
}

TEST(NativeRecordsTest, KeyFunctionOutsideTheMapIsZero)
{
    TTableOfContents contents(0, WideString());
    // The bytes after the map are non-zero, so a read past it would show.
    std::memset(contents.Record->Reserved143, 'X', 2);
    contents.Record->CustomJingle = 'X';
    // Covers 27 and 28 just past the map, large slots, negative slots and both int extremes, so
    // arithmetic on the slot is exercised at its limits.
    for (int slot : {27, 28, 143, 256, 1000, -1, -27, INT_MIN, INT_MAX})
        EXPECT_EQ(contents.GetKeyFunction(slot), 0) << slot;
}

TEST(NativeRecordsTest, RouteLabelHoldsTwentyUnitsWithoutTerminator)
{
    TRoute route(0);
    // Nineteen ASCII letters and one non-ASCII unit make exactly 20 UTF-16 units, the 40 bytes of
    // Label at 12 to 51.
    const WideString twenty(u"ABCDEFGHIJKLMNOPQRS\u00e9");
    route.Record->SetLabel(twenty);
    EXPECT_EQ(route.Record->GetLabel(), twenty);
    const std::vector<uint8_t> b = BytesOf(*route.Record);
    EXPECT_EQ(b[12], 'A');
    // 'A' is one unit stored as 0x41 then 0x00.
    EXPECT_EQ(b[13], 0);
    // The twentieth unit starts at 12 + 19 * 2 = 50.
    EXPECT_EQ(b[50], 0xE9);  // last unit, little-endian
    EXPECT_EQ(b[51], 0x00);
    EXPECT_EQ(b[52], 0);     // nothing spills into the reserved bytes

    // A longer label is cut at 20 units; a shorter one clears what was there.
    route.Record->SetLabel(WideString(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    // Only the first 20 units come back and byte 52 stays zero, so nothing of the extra six is
    // written.
    EXPECT_EQ(route.Record->GetLabel(), WideString(u"ABCDEFGHIJKLMNOPQRST"));
    EXPECT_EQ(BytesOf(*route.Record)[52], 0);
    route.Record->SetLabel(WideString(u"Fr"));
    EXPECT_EQ(route.Record->GetLabel(), WideString(u"Fr"));
    const std::vector<uint8_t> after = BytesOf(*route.Record);
    // "Fr" occupies bytes 12 to 15; bytes 16 to 51 must be cleared of the longer label.
    for (size_t i = 16; i < 52; ++i)
        EXPECT_EQ(after[i], 0) << i;
}

TEST(NativeRecordsTest, DevicePathsHoldSixtyFourUnits)
{
    TPointOfInterest poi;
    // 64 units fill all 128 bytes; the last unit is non-ASCII, so both of its bytes are non-zero.
    std::u16string full(64, u'x');
    full[63] = u'\u4e2d';
    TPointOfInterestRecord::SetDevicePath(poi.Record->VideoDevicePath, WideString(full));
    EXPECT_EQ(TPointOfInterestRecord::GetDevicePath(poi.Record->VideoDevicePath), WideString(full));
    // VideoDevicePath ends at 691, so byte 692, the first InfoPOI byte, would show a write past 64
    // units.
    EXPECT_EQ(BytesOf(*poi.Record)[692], 0);  // InfoPOI untouched

    TPointOfInterestRecord::SetDevicePath(poi.Record->AudioDevicePath, WideString(u"./fr/audio/a_b.mp3"));
    EXPECT_EQ(TPointOfInterestRecord::GetDevicePath(poi.Record->AudioDevicePath), WideString(u"./fr/audio/a_b.mp3"));
    // A string longer than 64 units keeps only its first 64.
    TPointOfInterestRecord::SetDevicePath(poi.Record->AudioDevicePath, WideString(full + u"overflow"));
    EXPECT_EQ(TPointOfInterestRecord::GetDevicePath(poi.Record->AudioDevicePath), WideString(full));
    // A path never set reads back empty from the zero-filled record.
    EXPECT_EQ(TPointOfInterestRecord::GetDevicePath(poi.Record->ImageDevicePath), WideString());
}

TEST(NativeRecordsTest, InfoPOISlots)
{
    TRoute route(0);
    // Values with the top bit set check that slots come back as full unsigned 32-bit numbers.
    for (int i = 0; i < 4; ++i)
        route.Record->InfoPOI[i] = 0x80000000u + uint32_t(i);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(route.GetInfoPOI(i), 0x80000000u + uint32_t(i));
    // A route has slots 0 to 3; any other index gives 0.
    for (int i : {-1, 4, 255})
        EXPECT_EQ(route.GetInfoPOI(i), 0u) << i;

    TPointOfInterest poi;
    // For a point of interest, index 255 matches, in the cases below, the lowest-numbered non-zero
    // slot: 7 with only slot 2 set, then 5 once slot 1 is set; HasInfoPOI(255) is true when any
    // slot is non-zero.
    EXPECT_EQ(poi.GetInfoPOI(255), 0u);
    EXPECT_FALSE(poi.HasInfoPOI(255));
    poi.Record->InfoPOI[2] = 7;
    EXPECT_EQ(poi.GetInfoPOI(255), 7u);
    EXPECT_TRUE(poi.HasInfoPOI(255));
    EXPECT_FALSE(poi.HasInfoPOI(0));
    EXPECT_TRUE(poi.HasInfoPOI(2));
    poi.Record->InfoPOI[1] = 5;
    EXPECT_EQ(poi.GetInfoPOI(255), 5u);
    // IntroJinglePOI sits at 704, right after slot 2, so GetInfoPOI(3) must not read it.
    poi.Record->IntroJinglePOI = 9;  // the field after the slots is not a slot
    // Only 255 is special; its neighbours 254 and 256 give 0 like any index outside 0 to 2.
    for (int i : {3, -1, 254, 256})
        EXPECT_EQ(poi.GetInfoPOI(i), 0u) << i;
}

// ---- button numbers and codes ----

TEST(ButtonCodeTest, EveryCharacterPacksToItsDigit)
{
    // Character i packs to the 4-bit digit i + 1, so '0' is 1 and 'e' is 15; digit 0 marks an
    // empty position.
    const std::string chars = "0123456789abcde";
    for (size_t i = 0; i < chars.size(); ++i) {
        const uint32_t digit = uint32_t(i) + 1;
        EXPECT_EQ(PackButtonNumber(AnsiString(std::string(1, chars[i]))), digit) << chars[i];
        if (chars[i] >= 'a') {
            const char upper = char(chars[i] - 'a' + 'A');
            EXPECT_EQ(PackButtonNumber(AnsiString(std::string(1, upper))), digit) << upper;
        }
        EXPECT_EQ(UnpackButtonNumber(digit), AnsiString(std::string(1, chars[i])));
        // The same digit in the highest position.
        EXPECT_EQ(UnpackButtonNumber(digit << 28), AnsiString(std::string(1, chars[i])));
    }
}

TEST(ButtonCodeTest, PackTable)
{
    struct Case {
        const char *number;
        uint32_t code;
    };
    // Each character becomes one 4-bit digit, the first character in the highest digit used: "12"
    // is 0x23 and "0123abcd" is 0x1234BCDE. More than eight characters, any character outside 0-9,
    // a-e and A-E, and the empty string all give 0.
    const Case cases[] = {
        {"0", 1},
        {"12", 0x23},
        {"e", 15},
        {"99999999", 0xAAAAAAAAu},
        {"eeeeeeee", 0xFFFFFFFFu},
        {"EEEEEEEE", 0xFFFFFFFFu},
        {"1A", 0x2B},
        {"00", 0x11},
        {"0123abcd", 0x1234BCDEu},
        {"", 0},
        {"123456789", 0},  // nine valid characters
        {"000000000", 0},
        {"1x", 0},
        {"f", 0},
        {"F", 0},
        {" 1", 0},
        {"1 ", 0},
        {"-1", 0},
        {"+1", 0},
        {"1.0", 0},
        {"\xc3\xa9", 0},  // bytes of 128 and more
        {"1\x80", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PackButtonNumber(AnsiString(c.number)), c.code) << '"' << c.number << '"';
    // An embedded zero byte is a bad character, not the end of the number.
    EXPECT_EQ(PackButtonNumber(AnsiString(std::string("1\0" "2", 3))), 0u);
}

TEST(ButtonCodeTest, UnpackTable)
{
    struct Case {
        uint32_t code;
        const char *number;
    };
    // Nibbles are read from the top down and each non-zero nibble n gives character n - 1, so
    // 0xF0F0F0F0 yields four 'e'.
    const Case cases[] = {
        {0, ""},
        {1, "0"},
        {35, "12"},
        {0x203, "12"},          // zero digits are skipped wherever they stand
        {0x10000001, "00"},
        {0xF0F0F0F0u, "eeee"},
        {0xAAAAAAAAu, "99999999"},
        {0xFFFFFFFFu, "eeeeeeee"},
        {0x1234BCDEu, "0123abcd"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UnpackButtonNumber(c.code), AnsiString(c.number)) << std::hex << c.code;
}

TEST(ButtonCodeTest, RoundTripLowersLetters)
{
    // Lower-case input comes back as it was; upper-case letters come back lowered.
    for (const char *n : {"1", "42", "abc", "d0e", "98765432"})
        EXPECT_EQ(UnpackButtonNumber(PackButtonNumber(AnsiString(n))), AnsiString(n)) << n;
    EXPECT_EQ(UnpackButtonNumber(PackButtonNumber(AnsiString("1A"))), AnsiString("1a"));
    EXPECT_EQ(UnpackButtonNumber(PackButtonNumber(AnsiString("ABCDE"))), AnsiString("abcde"));
}

TEST(ButtonCodeTest, AFieldKeepsWhatANumberCanHold)
{
    const struct {
        const char16_t *before;
        const char16_t *text;
        int caret;
        const char16_t *kept;
        int keptCaret;
    } cases[] = {
        {u"", u"", 0, u"", 0},
        {u"1", u"1A", 2, u"1A", 2},                         // a valid number stays as it is
        {u"105", u"105f", 4, u"105", 3},
        {u"12", u"1\u00E92", 2, u"12", 1},                  // not ASCII
        {u"", u"\uFF11", 1, u"", 0},                        // a full-width digit is no digit
        {u"12345678", u"912345678", 1, u"12345678", 0},     // too long: the typed character goes
        {u"12", u"1234567890ab", 12, u"12345678", 8},       // a paste at the end keeps what fits
        {u"12345678", u"1290ab345678", 6, u"12345678", 2},  // a paste in the middle likewise
        {u"", u"123456789", -5, u"12345678", 8},            // a caret outside the text is clamped
        {u"1", u"12", 40, u"12", 2},
        {u"123", u"1x3", 2, u"123", 1},                     // typed over a selection: it stays
        {u"123", u"3", 0, u"3", 0},                         // deleted
        {u"1?", u"1?2", 3, u"12", 2},                       // a text no number holds counts as empty
    };
    // Each row holds the text before an edit, the text and caret after it, and what the field
    // keeps with its caret, which is passed by reference and adjusted. In every row the caret ends
    // just after the kept part of the inserted characters: "105f" with caret 4 keeps "105" with
    // caret 3, and a paste of which nothing fits leaves the caret where it began.
    for (const auto &c : cases) {
        int caret = c.caret;
        EXPECT_EQ(KeptButtonNumberText(c.before, c.text, caret), WideString(c.kept)) << WideString(c.text).ToUtf8();
        EXPECT_EQ(caret, c.keptCaret) << WideString(c.text).ToUtf8();
    }
}
