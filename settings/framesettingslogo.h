// The editor of the custom start-up media ("Custom Logo"): a jingle, a
// video, a logo picture and a subtitle, each a path in the settings and a
// presence flag in the device record. A video goes alone; the logo and the
// subtitle exclude each other; the jingle goes with either.
#pragma once

#include "../model/framesettingsbase.h"
#include "../model/settingsdefaults/settingsdefaults.h"

class TTableOfContents;
class TTntButton;
class TTntEdit;
class TTntLabel;
class TTntOpenDialog;

class TFrameSettingsEditorLogo : public TFrameSettingsEditor {
public:
    explicit TFrameSettingsEditorLogo(TComponent *Owner);
    AnsiString ClassName() const override { return "TFrameSettingsEditorLogo"; }

    // The four paths into the edits (video, subtitle, logo, jingle), the
    // frame translated, the four change handlers run (writing nothing).
    void LoadSettings() override;
    bool CanSetToDefault() override { return true; }
    // Empties the four edits (video, subtitle, logo, jingle) and runs their
    // handlers: every custom medium is removed.
    bool SetToDefault() override;
    // All four edits are empty.
    bool IsDefault() override;
    bool CanSendToDevice() override { return false; }

    // A medium's edit changed: an added or removed file stores its path and
    // flag and notifies; a replaced one stores the path and flag only; then
    // the project is marked modified. Equal text does nothing.
    void TntEditAudioChange(TObject *Sender);
    void TntEditVideoChange(TObject *Sender);
    void TntEditImageChange(TObject *Sender);
    void TntEditSubtitleChange(TObject *Sender);
    // Chooses a medium's file; a file the other media do not allow is
    // dropped silently, a logo that does not fit the screen is warned about
    // and taken all the same.
    void TntButtonBrowseAudioClick(TObject *Sender);
    void TntButtonBrowseVideoClick(TObject *Sender);
    void TntButtonBrowseImageClick(TObject *Sender);
    void TntButtonBrowseSubtitleClick(TObject *Sender);

    // Store a medium's path in the settings; nothing without settings.
    void SetCustomLogoPath(const WideString &APath);
    void SetCustomVideoPath(const WideString &APath);
    void SetCustomSubtitlePath(const WideString &APath);
    void SetCustomJinglePath(const WideString &APath);

    // The pixel size of a picture file (platform/files/imagesize.h).
    static bool GetImageSize(const AnsiString &FileName, int &Width, int &Height);

    // True when no custom medium is flagged in AContents' record (the item name
    // is not looked at); true without a record. Answered by the model
    // (model/settingsdefaults/settingsdefaults.h).
    static bool IsDefaultValue(const WideString &AItemName, TTableOfContents *AContents)
    {
        return IsLogoItemDefault(AItemName, AContents);
    }

    // The largest logo the player's screen shows.
    static constexpr int MaxLogoWidth = 96;
    static constexpr int MaxLogoHeight = 128;

    TTntLabel *TntLabelAudio, *TntLabelVideo, *TntLabelImage, *TntLabelSubtitle;
    TTntEdit *TntEditAudio, *TntEditVideo, *TntEditImage, *TntEditSubtitle;
    TTntButton *TntButtonBrowseAudio, *TntButtonBrowseVideo, *TntButtonBrowseImage, *TntButtonBrowseSubtitle;
    TTntOpenDialog *TntOpenDialogAudioFile, *TntOpenDialogVideoFile, *TntOpenDialogImageFile, *TntOpenDialogSubtitleFile;

private:
    enum TMedium { mJingle, mLogo, mVideo, mSubtitle };
    void EditChanged(TMedium Medium);
    void Browse(TMedium Medium);
    TTntEdit *EditOf(TMedium Medium) const;
    WideString *PathOf(TMedium Medium) const;
    uint8_t *FlagOf(TMedium Medium) const;
};

// The instance the main window keeps from start to end; it is never shown.
extern TFrameSettingsEditorLogo *FrameSettingsEditorLogo;
