/*
 * Implements the record holders, the UTF-16LE fixed fields their labels and device paths use, and
 * the packing of button numbers into button codes. Each holder allocates its record when built and
 * deletes it when destroyed; TTableOfContents also fills it with its defaults at once. Packing and
 * the edit filter both go through ButtonDigit, so a number field accepts only the characters
 * PackButtonNumber can store.
 */
#include "nativerecords.h"

#include "calyrautils.h"
#include "../platform/vcl/utf16units.h"

#include <algorithm>
#include <cstring>

namespace {

// UTF-16LE text in a fixed byte field: up to the first zero unit, or the whole
// field when it is full.
WideString ReadUtf16Field(const uint8_t *field, int units)
{
    std::u16string text;
    for (int i = 0; i < units; ++i) {
        // Each unit is built low byte first from two bytes, so the text reads the same on any host
        // byte order.
        const char16_t c = static_cast<char16_t>(field[2 * i] | (field[2 * i + 1] << 8));
        if (c == 0)
            break;
        text += c;
    }
    return WideString(std::move(text));
}

void WriteUtf16Field(uint8_t *field, int units, const WideString &value)
{
    // Zero-filling first pads a short value: after 5 units of a 20-unit field, units 5 to 19 are
    // 0, which ReadUtf16Field takes as the end.
    std::memset(field, 0, static_cast<size_t>(units) * 2);
    const std::u16string &text = value.str();
    // A character of two code units that the field cuts goes whole: its
    // first half alone is no character, and no file could hold it.
    const int n = int(Utf16CutLength(text, size_t(units)));
    for (int i = 0; i < n; ++i) {
        field[2 * i] = static_cast<uint8_t>(text[size_t(i)] & 0xFF);
        field[2 * i + 1] = static_cast<uint8_t>(text[size_t(i)] >> 8);
    }
}

// The digit of one button-number character; 0 for a character that has none.
uint32_t ButtonDigit(char c)
{
    // Digits are shifted up by one so that 0 can mean no digit: '0' gives 1, '9' gives 10, and 'a'
    // or 'A' gives 11.
    if (c >= '0' && c <= '9')
        return static_cast<uint32_t>(c - '0') + 1;
    if (c >= 'a' && c <= 'e')
        return static_cast<uint32_t>(c - 'a') + 11;
    if (c >= 'A' && c <= 'E')
        return static_cast<uint32_t>(c - 'A') + 11;
    return 0;
}

} // namespace

const char TTableOfContents::ResetKeyMap[KeyMapSize] = {
    'Z', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'c', '*', 'Y', 'i',
    'R', '>', 'C', '+', '-', 'P', 'N', 'P', 'N', '+', '-', 'C', '>'};

const char TTableOfContents::ProductKeyMap[KeyMapSize] = {
    'Z', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'c', '*', 0, 0,
    0, '>', 'C', '+', '-', 0, 0, 'P', 'N', '+', '-', 'C', '>'};

TTableOfContents::TTableOfContents(int AId, const WideString &AName)
    : Id(AId), Name(AName), Record(new TTableOfContentsRecord())
{
    Reset();
}

TTableOfContents::~TTableOfContents()
{
    delete Record;
}

void TTableOfContents::Reset()
{
    *Record = TTableOfContentsRecord();
    std::memcpy(Record->KeyMap, ResetKeyMap, KeyMapSize);
    Record->DefaultVolume = 25;
    Record->ContrastLevel = 50;
    Record->FadeOutDuration = 1500;
    Record->RouteSelectionMode = 0;
    Record->TitleScrollSpeed = 12;
    Record->MustRememberRoute = 1;
    Record->JackDetection = 19;
    Record->Product = 0;
    Record->BacklightDurationIdle = 3000;
    Record->BacklightDurationAudioOnly = 3000;
    Record->BacklightDurationAudioVideo = 3000;
}

char TTableOfContents::GetKeyFunction(int Slot) const
{
    if (Slot < 0 || Slot >= KeyMapSize)
        return 0;
    return Record->KeyMap[Slot];
}

const char *TTableOfContents::GetKeySlotName(int Slot)
{
    static const char *const names[KeyMapSize] = {
        "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "Cancel", "Asterisk",
        nullptr, nullptr, nullptr, "PlayPause", nullptr, "Plus", "Minus",
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    if (Slot < 0 || Slot >= KeyMapSize)
        return nullptr;
    return names[Slot];
}

WideString TRouteRecord::GetLabel() const
{
    return ReadUtf16Field(Label, LabelLength);
}

void TRouteRecord::SetLabel(const WideString &Value)
{
    WriteUtf16Field(Label, LabelLength, Value);
}

WideString TPointOfInterestRecord::GetDevicePath(const uint8_t (&Field)[128])
{
    return ReadUtf16Field(Field, DevicePathLength);
}

void TPointOfInterestRecord::SetDevicePath(uint8_t (&Field)[128], const WideString &Value)
{
    WriteUtf16Field(Field, DevicePathLength, Value);
}

TRoute::TRoute(int AId)
    : Id(AId), Record(new TRouteRecord())
{
}

TRoute::~TRoute()
{
    delete Record;
}

uint32_t TRoute::GetInfoPOI(int Index) const
{
    // A route has four InfoPOI slots, where a point of interest has three.
    if (Index < 0 || Index > 3)
        return 0;
    return Record->InfoPOI[Index];
}

TPointOfInterest::TPointOfInterest() : Record(new TPointOfInterestRecord()) {}

TPointOfInterest::~TPointOfInterest() { delete Record; }

uint32_t TPointOfInterest::GetInfoPOI(int Index) const
{
    // This is checked before the range test, since 255 lies outside 0..2.
    if (Index == AnyInfoPOI) {
        for (const TLEUInt32 &code : Record->InfoPOI)
            if (code != 0)
                return code;
        return 0;
    }
    if (Index < 0 || Index > 2)
        return 0;
    return Record->InfoPOI[Index];
}

bool TPointOfInterest::HasInfoPOI(int Index) const
{
    return GetInfoPOI(Index) != 0;
}

uint32_t PackButtonNumber(const AnsiString &Number)
{
    const std::string &text = Number.str();
    if (text.empty() || text.size() > 8)
        return 0;
    // For "1a": '1' gives digit 2, so code 2; 'a' gives 11, so code (2 << 4) | 11 = 0x2B. With at
    // most 8 characters, no digit is shifted out of 32 bits.
    uint32_t code = 0;
    for (char c : text) {
        const uint32_t digit = ButtonDigit(c);
        if (digit == 0)
            return 0;
        code = (code << 4) | digit;
    }
    return code;
}

AnsiString UnpackButtonNumber(uint32_t Code)
{
    static const char digits[] = "0123456789abcde";
    std::string text;
    // Reads the nibbles from the highest down: 0x2B skips six zeros, then 2 gives '1' and 11 gives
    // 'a', so "1a".
    for (int shift = 28; shift >= 0; shift -= 4) {
        const uint32_t digit = (Code >> shift) & 0xF;
        if (digit != 0)
            text += digits[digit - 1];
    }
    return AnsiString(std::move(text));
}

bool IsStoredButtonNumber(const AnsiString &Number)
{
    // "A" packs to 11 and comes back as "a", so it fails; the empty text packs to 0 and comes back
    // empty, so it passes.
    return UnpackButtonNumber(PackButtonNumber(Number)) == Number;
}

WideString KeptButtonNumberText(const WideString &Before, const WideString &Text, int &Caret)
{
    return KeptEdit(Before, Text, Caret, [](const std::u16string &Number) {
        // An empty text passes here, unlike in PackButtonNumber, so the field can be cleared. The
        // test c < 0x80 comes first because char(c) keeps only the low byte: U+0131 would
        // otherwise pass as '1'.
        return Number.size() <= size_t(MaxButtonNumberLength) &&
               std::all_of(Number.begin(), Number.end(),
                           [](char16_t c) { return c < 0x80 && ButtonDigit(char(c)) != 0; });
    });
}
