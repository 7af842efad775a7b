// The editor of the custom start-up media ("Custom Logo"): a jingle, a
// video, a logo picture and a subtitle, each a path in the settings and a
// presence flag in the device record. A video goes alone; the logo and the
// subtitle exclude each other; the jingle goes with either.
#pragma once

#include "../model/framesettingsbase.h"
#include "../model/settingsdefaults/settingsdefaults.h"

class TFileDropTarget;
class TTableOfContents;
class TTntButton;
class TTntEdit;
class TTntLabel;
class TTntOpenDialog;

class TFrameSettingsEditorLogo : public TFrameSettingsEditor {
public:
    explicit TFrameSettingsEditorLogo(TComponent *Owner);
    ~TFrameSettingsEditorLogo() override;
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
    // A path typed into a medium's edit is taken, or refused with its
    // message, as Return takes it.
    void EndTyping() override;

    // A medium's edit changed: an added or removed file stores its path and
    // flag and notifies; a replaced one stores the path and flag only; then
    // the project is marked modified. Equal text does nothing, nor does a
    // text that names no file the medium can take (while it is typed).
    void TntEditAudioChange(TObject *Sender);
    void TntEditVideoChange(TObject *Sender);
    void TntEditImageChange(TObject *Sender);
    void TntEditSubtitleChange(TObject *Sender);
    // Chooses a medium's file, which is checked as a typed or dropped one
    // is (see TakeFile).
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

    // The edits take drops once the frame has a parent.
    void SetParent(TWinControl *AParent) override;

private:
    enum TMedium { mJingle, mLogo, mVideo, mSubtitle };
    void EditChanged(TMedium Medium);
    // Why Path cannot be Medium, as the message that says so (naming the
    // file); empty when it can. The one check of a medium, however its
    // path comes: typed, pasted, chosen or dropped. The empty path (no
    // medium) always can. Checked in turn: a video goes alone, the logo and
    // the subtitle exclude each other, the file is there and holds what the
    // medium is (audio, video, a picture, SubRip subtitles).
    WideString RefusalOf(TMedium Medium, const WideString &Path) const;
    // The key of the warning that the other media the project holds exclude
    // Medium; null when they allow it.
    const char16_t *ExclusionOf(TMedium Medium) const;
    // The typing in Medium's edit ended (Return, or the keyboard went
    // elsewhere): a text that differs from what was last taken is checked;
    // a refused one says why and the edit shows the medium's stored path
    // again; a taken logo that does not fit the screen is warned about.
    void CommitEdit(TMedium Medium);
    // A file chosen or dropped for Medium: a refusal says why and changes
    // nothing; otherwise it is taken as a committed edit.
    void TakeFile(TMedium Medium, const WideString &Path);
    // The "FrameSettingsLogoWrongFormat" warning for a picture the player's
    // screen cannot show whole, or whose size cannot be read.
    void WarnOfLogoSize(const WideString &Path);
    void Browse(TMedium Medium);
    TTntEdit *EditOf(TMedium Medium) const;
    WideString *PathOf(TMedium Medium) const;
    uint8_t *FlagOf(TMedium Medium) const;

    // What each edit held when its typing last ended, or when it was
    // loaded: a commit of the same text does nothing.
    WideString m_committed[4];
    TFileDropTarget *m_drops[4] = {};
};

// The instance the main window keeps from start to end; it is never shown.
extern TFrameSettingsEditorLogo *FrameSettingsEditorLogo;
