// What the POI property editor of the points-of-interest tab knows without
// its frame: the 28 property rows (key, in-place editor kind, default,
// colour), the fixed choices of each row and their texts, the measuring of a
// picture file's pixel size and the matching of a file name against the
// media filters.
#pragma once

#include "components/calyravalueeditor.h"
#include "platform/vcl/ustring.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

class TTntStringList;

// The rows of the property editor, in editor order.
enum TPOIPropertyRow : int {
    prTitle = 0,
    prIncludeInTransfer,
    prHiddenFromUser,
    prAudioFile,
    prAudioSize,
    prAudioDuration,
    prAudioInfo,
    prImageFile,
    prImageSize,
    prInfo1,
    prInfo2,
    prInfo3,
    prIntroJingle,
    prEndingJingle,
    prVolume,
    prLoop,
    prNoPause,
    prNoStop,
    prNoSeek,
    prVolumeOnly,
    prChainingMode,
    prChainingPOI,
    prRemoteDevice,
    prRemoteMode,
    prSyncCodeMax,
    prSMPTEOffset,
    prCycleSync,
    prNoRemoteControl,
};

struct TPOIPropertyInfo {
    const char16_t *Key;
    eCalyraEditorType Kind;
    const char16_t *Default;
    bool TranslateDefault;
    uint8_t Red, Green, Blue;
};

constexpr int POIPropertyCount = 28;
extern const std::array<TPOIPropertyInfo, POIPropertyCount> POIProperties;

// The text a row shows while the selected POIs' values differ: the value
// editor's sign. No value is compared with it to learn whether a row holds
// differing values: the editor says so (HoldsDifferingValues).
inline const WideString &MixedValueMarker = TCalyraValueEditor::DifferingValuesSign();

// The translation section of the property labels, and of one row's choice texts.
WideString POIPropertySection();
WideString POIPropertyChoiceSection(int Row);

// Rows whose value is a button number typed or chosen from the project's numbers.
bool IsButtonNumberRow(int Row);

// One fixed choice of a row: its key in the row's choice section and the
// kind (0 to 3) under which TPOIValueTexts keeps its translation.
struct TPOIChoice {
    const char16_t *Key;
    int Kind;
};
// A row's fixed choices in the order of the values they stand for, which is
// the order its list offers them ("No", "Yes"; "None", "Manual",
// "Automatic"; ...); empty where a row has none.
std::span<const TPOIChoice> POIPropertyChoices(int Row);

// The translated choice texts of the rows, up to four per row (kinds 0 to
// 3: "No"/"Yes", "None", "PlayOnce"/"LoopForever", ...); empty where a row
// has none.
class TPOIValueTexts {
public:
    // Translates every choice text again.
    void Load();
    // Empty outside the table.
    WideString Get(int Row, int Kind) const;
    // The text of the choice of Row that stands for Value
    // (POIPropertyChoices); the row's first choice ("None", "No", ...) for a
    // value without a choice of its own; empty for a row without choices.
    WideString OfValue(int Row, int Value) const;
    // The value of Row whose own choice's text is Text; -1 when none.
    int ValueOf(int Row, const WideString &Text) const;

private:
    std::array<std::array<WideString, 4>, POIPropertyCount> m_texts;
};

// The pixel size of a JPEG, GIF or PNG picture file (host or model path),
// read by GetImageSize (platform/files/imagesize.h); false when the file
// cannot be read, is shorter than 24 bytes, is of another kind (a BMP
// included), or is a JPEG whose frame header is not reached.
bool GetPictureSize(const WideString &FileName, int &Width, int &Height);

// The file-kind test of the tab (drops, paste, preview, property editor):
// true when FileName's extension (its last "." and the letters and digits
// after it, in the last path element) occurs in Filters, without regard to
// case, as a whole extension: no letter or digit follows it there. A name
// without extension, with a bare "." or with other characters after the
// dot matches nothing.
bool FileMatchesFilters(const WideString &FileName, const WideString &Filters);
// The same test against filters already upper-cased.
bool FileMatchesUpperFilters(const WideString &FileName, const std::u16string &UpperFilters);
// The last element of a path ("/" or "\" separated) without its extension:
// the title a dropped or pasted file gives a POI.
WideString BareFileName(const WideString &File);
