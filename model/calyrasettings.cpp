/*
 * Holds the device settings around the project's record: a constant table of setting items, an
 * editor-frame factory installed from outside, and four start-up media paths. CreateItemEditor and
 * IsItemDefault both resolve a row through GetItem and use its EditorClass to pick a frame kind or
 * a default check, keyed by the row's name. Reset empties the paths and resets the attached record
 * without detaching it.
 */
#include "calyrasettings.h"

#include "framesettingsbase.h"
#include "nativerecords.h"
#include "settingsdefaults/settingsdefaults.h"

#include "../services/translationengine.h"

// Row indexes are the ones GetItem and the editors use, so inserting a row shifts every index
// after it. More rows than SettingsItemCount does not compile.
const TSettingsItem SettingsItems[SettingsItemCount] = {
    {"General", 0, sekSelectSubCategory},
    {"Audio", 1, sekSelectSubCategory},
    {"Volume", 2, sekTrackBar},
    {"Loud-speaker", 2, sekBoolean},
    {"Headphones", 2, sekBoolean},
    {"Display", 1, sekSelectSubCategory},
    {"Custom Logo", 2, sekLogo},
    {"Contrast", 2, sekTrackBar},
    {"Monochrome", 2, sekBoolean},
    {"Scrolling speed", 2, sekTrackBar},
    {"Energy", 1, sekSelectSubCategory},
    {"Backlight", 2, sekTrackBar},
    {"Auto Shut Off", 2, sekTrackBar},
    {"OutOfChargerPowerStateMode", 2, sekComboBox},
    {"Keyboard", 1, sekSelectSubCategory},
    {"Keys mapping", 2, sekKeyboard},
    {"Locking", 2, sekBoolean},
    {"PreventPowerOff", 2, sekBoolean},
    {"Playback", 1, sekSelectSubCategory},
    {"Auto-play", 2, sekInteger},
    {"Continue", 2, sekBoolean},
    {"Repeat", 2, sekBoolean},
    {"Main-stream", 2, sekInteger},
    {"Remote Sensing", 1, sekSelectSubCategory},
    {"Remote Sensing parameters", 2, sekBoolean},
    {"Anti-Theft", 2, sekTrackBar},
    {"TriggerType", 2, sekComboBox},
    {"SMPTE", 2, sekComboBox},
    {"Group", 2, sekComboBox},
};

namespace {
// One factory shared by every TCalyraSettings; null until SetSettingsEditorFactory installs one.
TSettingsEditorFactory s_editorFactory = nullptr;
} // namespace

// Returning the previous factory lets a caller restore it later.
TSettingsEditorFactory SetSettingsEditorFactory(TSettingsEditorFactory Factory)
{
    TSettingsEditorFactory previous = s_editorFactory;
    s_editorFactory = Factory;
    return previous;
}

TCalyraSettings::TCalyraSettings()
{
    Reset();
}

TCalyraSettings::~TCalyraSettings() = default;

// For example, with only the video and logo set, the result is {logo, video}; empty paths are
// skipped.
std::vector<WideString> TCalyraSettings::StartUpMedia() const
{
    std::vector<WideString> media;
    for (const WideString *file : {&LogoFile, &JingleFile, &VideoFile, &SubtitleFile})
        if (!file->IsEmpty())
            media.push_back(*file);
    return media;
}

void TCalyraSettings::Reset()
{
    // Contents may be unattached, and then only the paths and the flag are reset.
    if (Contents)
        Contents->Reset();
    JingleFile = WideString();
    LogoFile = WideString();
    SubtitleFile = WideString();
    VideoFile = WideString();
    KeyMapOfUnknownProduct = false;
}

const TSettingsItem *TCalyraSettings::GetItem(int Index)
{
    if (Index < 0 || Index >= SettingsItemCount)
        return nullptr;
    return &SettingsItems[Index];
}

TFrameSettingsEditor *TCalyraSettings::CreateItemEditor(TComponent *Owner, int Index, bool Translate)
{
    const TSettingsItem *row = GetItem(Index);
    // Returns null for an out-of-range row or when no factory is installed; nothing is created in
    // either case.
    if (!row || !s_editorFactory)
        return nullptr;
    TFrameSettingsEditor *frame = s_editorFactory(row->EditorClass, Owner);
    if (!frame)
        return nullptr;
    // The frame must know its item and its settings before it loads, and it
    // is translated after loading, which may replace captions it has just set.
    frame->SetItemName(WideString(row->Name));
    // Set directly so that LoadSettings can reach this object's Contents.
    frame->FSettings = this;
    frame->LoadSettings();
    if (Translate && TranslationEngine)
        TranslationEngine->TranslateComponent(frame, nullptr);
    return frame;
}

// Dispatches on the row's editor kind to the matching default check, passing Contents. ItemName
// receives the name only for rows in range.
bool TCalyraSettings::IsItemDefault(int Index, WideString &ItemName)
{
    const TSettingsItem *row = GetItem(Index);
    if (!row)
        return true;
    const WideString name(row->Name);
    bool answer = true;
    switch (row->EditorClass) {
    case sekTrackBar:
        answer = IsTrackBarItemDefault(name, Contents);
        break;
    case sekBoolean:
        answer = IsBooleanItemDefault(name, Contents);
        break;
    case sekLogo:
        answer = IsLogoItemDefault(name, Contents);
        break;
    case sekInteger:
        answer = IsIntegerItemDefault(name, Contents);
        break;
    case sekComboBox:
        answer = IsComboBoxItemDefault(name, Contents);
        break;
    case sekKeyboard:
        answer = IsKeyboardItemDefault(name, Contents);
        break;
    case sekSelectSubCategory:
        answer = true;
        break;
    }
    ItemName = name;
    return answer;
}
