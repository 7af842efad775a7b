/*
 * Builds and runs the settings editor for four start-up media (jingle, logo, video, subtitle),
 * each a row of label, edit and browse button with its own file drop target and open dialog. A
 * path reaches the settings by one of two routes: typing, taken by CommitEdit on Return or when
 * the edit loses focus, or a drop or dialog choice, taken by TakeFile. Both routes pass RefusalOf,
 * which checks the exclusions between media and then the file's kind. EditChanged writes an
 * accepted path into FSettings and sets the record's matching Custom flag. m_committed keeps each
 * edit's last accepted text so a refused text can be put back, and FLoading turns off the checks
 * while LoadSettings fills the edits.
 */
#include "framesettingslogo.h"

#include "../components/droptargets.h"
#include "../editors/explorerfolder.h"
#include "../editors/mediafiles.h"
#include "../editors/projectsynchronizer.h"
#include "../model/calyrasettings.h"
#include "../model/nativerecords.h"
#include "../platform/files/hostpath.h"
#include "../platform/files/imagesize.h"
#include "../platform/vcl/dialogctrls.h"
#include "../platform/vcl/dialogs.h"
#include "../platform/vcl/stdctrls.h"
#include "../services/messagebox.h"
#include "../platform/win/input.h"
#include "../services/translationengine.h"

namespace {

// One row's layout: Top is the y of the edit and button (the label sits 2 pixels lower), then the
// label caption and the names given to the three controls.
struct TRowDesign {
    int Top;
    const char16_t *Label, *LabelCaption, *Edit, *Button;
};

// Rows run audio, video, image, subtitle, matching the label, edit and button arrays in the
// constructor; this is not the TMedium order (jingle, logo, video, subtitle).
const TRowDesign Rows[4] = {
    {16, u"TntLabelAudio", u"Audio file", u"TntEditAudio", u"TntButtonBrowseAudio"},
    {48, u"TntLabelVideo", u"Video file", u"TntEditVideo", u"TntButtonBrowseVideo"},
    {80, u"TntLabelImage", u"Image file", u"TntEditImage", u"TntButtonBrowseImage"},
    {112, u"TntLabelSubtitle", u"Subtitle file", u"TntEditSubtitle", u"TntButtonBrowseSubtitle"},
};

}  // namespace

TFrameSettingsEditorLogo *FrameSettingsEditorLogo = nullptr;

TFrameSettingsEditorLogo::TFrameSettingsEditorLogo(TComponent *Owner) : TFrameSettingsEditor(Owner)
{
    SetName(u"FrameSettingsEditorLogo");
    // Pointers to the member fields, so the loop can create each control and store it in its field
    // in one step.
    TTntLabel **labels[4] = {&TntLabelAudio, &TntLabelVideo, &TntLabelImage, &TntLabelSubtitle};
    TTntEdit **edits[4] = {&TntEditAudio, &TntEditVideo, &TntEditImage, &TntEditSubtitle};
    TTntButton **buttons[4] = {&TntButtonBrowseAudio, &TntButtonBrowseVideo, &TntButtonBrowseImage,
                               &TntButtonBrowseSubtitle};
    for (int i = 0; i < 4; ++i) {
        TTntLabel *label = *labels[i] = new TTntLabel(this);
        label->SetName(Rows[i].Label);
        label->SetParent(this);
        // Labels are right-aligned in x 15 to 115 and edits start at 124; the edits stretch with
        // the frame (left and right anchors) while the buttons keep their distance from the right
        // edge.
        label->SetBounds(15, Rows[i].Top + 2, 100, 18);
        label->Alignment = taRightJustify;
        label->SetCaption(Rows[i].LabelCaption);
        TTntEdit *edit = *edits[i] = new TTntEdit(this);
        edit->SetName(Rows[i].Edit);
        edit->SetParent(this);
        edit->SetBounds(124, Rows[i].Top, 150, 21);
        edit->SetAnchors(akLeft | akTop | akRight);
        edit->HelpKeyword = u"Settings";
        TTntButton *button = *buttons[i] = new TTntButton(this);
        button->SetName(Rows[i].Button);
        button->SetParent(this);
        button->SetBounds(280, Rows[i].Top, 25, 20);
        button->SetAnchors(akTop | akRight);
        button->SetCaption(u"...");
    }
    // A path typed or pasted is taken when the typing ends: Return, or the
    // keyboard going elsewhere. A file dropped on a row is taken at once.
    for (TMedium m : {mJingle, mLogo, mVideo, mSubtitle}) {
        TTntEdit *edit = EditOf(m);
        // Each lambda captures its medium, so one CommitEdit serves all four edits.
        edit->OnExit = [this, m](TObject *) { CommitEdit(m); };
        edit->OnKeyDown = [this, m](TObject *, uint16_t &Key, TShiftState) {
            if (Key == VK_RETURN)
                CommitEdit(m);
        };
        // The drop target is only created here; it is registered on its edit in SetParent.
        auto *drop = new TFileDropTarget(this);
        drop->OnDrop = [this, m](TObject *, int, int, TShiftState, TTntStringList *Files) {
            // A null or empty file list is ignored, and of several dropped files only the first is
            // taken.
            if (Files && Files->Count() > 0)
                TakeFile(m, Files->Get(0));
        };
        m_drops[m] = drop;
    }
    // These fire on every keystroke; EditChanged applies a typed text only once RefusalOf accepts
    // it.
    TntEditAudio->OnChange = [this](TObject *Sender) { TntEditAudioChange(Sender); };
    TntEditVideo->OnChange = [this](TObject *Sender) { TntEditVideoChange(Sender); };
    TntEditImage->OnChange = [this](TObject *Sender) { TntEditImageChange(Sender); };
    TntEditSubtitle->OnChange = [this](TObject *Sender) { TntEditSubtitleChange(Sender); };
    TntButtonBrowseAudio->OnClick = [this](TObject *Sender) { TntButtonBrowseAudioClick(Sender); };
    TntButtonBrowseVideo->OnClick = [this](TObject *Sender) { TntButtonBrowseVideoClick(Sender); };
    TntButtonBrowseImage->OnClick = [this](TObject *Sender) { TntButtonBrowseImageClick(Sender); };
    TntButtonBrowseSubtitle->OnClick = [this](TObject *Sender) { TntButtonBrowseSubtitleClick(Sender); };

    // Every dialog requires the file and its folder to exist; the video, image and subtitle
    // dialogs add ofExtensionDifferent. Browse replaces the filter of every dialog except the
    // subtitle one, which keeps the .srt filter given here.
    const TOpenOptions options = ofHideReadOnly | ofPathMustExist | ofFileMustExist | ofEnableSizing;
    auto dialog = [&](const char16_t *Name, const char16_t *Ext, const char16_t *Filter, TOpenOptions Options) {
        TTntOpenDialog *d = new TTntOpenDialog(this);
        d->SetName(Name);
        d->DefaultExt = Ext;
        d->Filter = Filter;
        d->Options = Options;
        return d;
    };
    TntOpenDialogAudioFile =
        dialog(u"TntOpenDialogAudioFile", u".mp3", u"MPEG 2 Layer III Audio (*.mp3)|*.mp3", options);
    TntOpenDialogVideoFile = dialog(u"TntOpenDialogVideoFile", u".mp4", u"Video File (*.mp4)|*.mp4",
                                    options | ofExtensionDifferent);
    TntOpenDialogImageFile = dialog(u"TntOpenDialogImageFile", u".jpg", u"Image File (*.jpg)|*.jpg",
                                    options | ofExtensionDifferent);
    TntOpenDialogSubtitleFile = dialog(u"TntOpenDialogSubtitleFile", u".srt", u"Subtitle File (*.srt)|*.srt",
                                       options | ofExtensionDifferent);
}

TFrameSettingsEditorLogo::~TFrameSettingsEditorLogo()
{
    // A path being typed when the editor goes (a rebuild of the settings
    // tab) is dropped: the editor that would check it is going.
    for (TMedium m : {mJingle, mLogo, mVideo, mSubtitle}) {
        EditOf(m)->OnExit = nullptr;
        EditOf(m)->OnKeyDown = nullptr;
    }
}

// Returns nullptr only for a value outside the four media.
TTntEdit *TFrameSettingsEditorLogo::EditOf(TMedium Medium) const
{
    switch (Medium) {
    case mJingle: return TntEditAudio;
    case mLogo: return TntEditImage;
    case mVideo: return TntEditVideo;
    case mSubtitle: return TntEditSubtitle;
    }
    return nullptr;
}

// Points into FSettings so callers can write through it; nullptr without settings, and every
// writer checks for that first.
WideString *TFrameSettingsEditorLogo::PathOf(TMedium Medium) const
{
    if (!FSettings)
        return nullptr;
    switch (Medium) {
    case mJingle: return &FSettings->JingleFile;
    case mLogo: return &FSettings->LogoFile;
    case mVideo: return &FSettings->VideoFile;
    case mSubtitle: return &FSettings->SubtitleFile;
    }
    return nullptr;
}

// The record's Custom flag for the medium (1 when a custom file is set); nullptr when Record()
// gives no record.
uint8_t *TFrameSettingsEditorLogo::FlagOf(TMedium Medium) const
{
    TTableOfContentsRecord *r = Record();
    if (!r)
        return nullptr;
    switch (Medium) {
    case mJingle: return &r->CustomJingle;
    case mLogo: return &r->CustomLogo;
    case mVideo: return &r->CustomVideo;
    case mSubtitle: return &r->CustomSubtitle;
    }
    return nullptr;
}

// The GetRegistered check keeps a second SetParent from registering a target again; a null parent
// registers nothing.
void TFrameSettingsEditorLogo::SetParent(TWinControl *AParent)
{
    TFrameSettingsEditor::SetParent(AParent);
    // The edits can take drops once they have windows of their own.
    for (TMedium m : {mJingle, mLogo, mVideo, mSubtitle})
        if (AParent && !m_drops[m]->GetRegistered())
            m_drops[m]->SetDropTarget(EditOf(m));
}

// While FLoading is set, CommitEdit does nothing and EditChanged skips the RefusalOf check, so
// stored paths are shown as they are. Each edit's final text becomes its committed value, the
// baseline that CommitEdit compares against and restores on refusal.
void TFrameSettingsEditorLogo::LoadSettings()
{
    FLoading = true;
    if (FSettings) {
        TntEditVideo->SetText(FSettings->VideoFile);
        TntEditSubtitle->SetText(FSettings->SubtitleFile);
        TntEditImage->SetText(FSettings->LogoFile);
        TntEditAudio->SetText(FSettings->JingleFile);
    }
    if (TranslationEngine)
        TranslationEngine->TranslateComponent(this);
    TntEditVideoChange(TntEditVideo);
    TntEditSubtitleChange(TntEditSubtitle);
    TntEditImageChange(TntEditImage);
    TntEditAudioChange(TntEditAudio);
    for (TMedium m : {mJingle, mLogo, mVideo, mSubtitle})
        m_committed[m] = EditOf(m)->GetText();
    FLoading = false;
}

// Gives the warning key of a rule that forbids adding Medium, or nullptr. A medium counts as set
// when its settings path is non-empty, or, without settings, when its edit holds text. Examples:
// adding a video while a jingle is set gives CustomVideoGoesAlone; adding a jingle beside a set
// video gives CustomMediumBesideVideo; adding a subtitle while a logo is set gives
// CustomLogoOrSubtitle.
const char16_t *TFrameSettingsEditorLogo::ExclusionOf(TMedium Medium) const
{
    auto set = [this](TMedium Other) {
        const WideString *path = PathOf(Other);
        return !(path ? *path : EditOf(Other)->GetText()).IsEmpty();
    };
    // A video goes alone; the logo and the subtitle exclude each other.
    if (Medium == mVideo)
        return set(mJingle) || set(mLogo) || set(mSubtitle) ? u"CustomVideoGoesAlone" : nullptr;
    if (set(mVideo))
        return u"CustomMediumBesideVideo";
    if ((Medium == mLogo && set(mSubtitle)) || (Medium == mSubtitle && set(mLogo)))
        return u"CustomLogoOrSubtitle";
    return nullptr;
}

// Returns a translated warning naming the shown path, or an empty string when the path is
// accepted. Exclusions are checked first, and the file itself only when none applies.
WideString TFrameSettingsEditorLogo::RefusalOf(TMedium Medium, const WideString &Path) const
{
    // Removing a medium is always allowed.
    if (Path.IsEmpty())
        return WideString();
    // The kind of file each medium is, and the warning for a file that is
    // not of it (in the order of TMedium). Whether a file is there and of a
    // kind is the check every file given to a point of interest passes too.
    struct TWanted {
        TMediaKind Kind;
        const char16_t *Other;
    };
    static const TWanted wanted[4] = {{mkAudio, u"CustomJingleNotAudio"},
                                      {mkImage, u"CustomLogoNotPicture"},
                                      {mkVideo, u"CustomVideoNotVideo"},
                                      {mkSubtitle, u"CustomSubtitleNotSubtitle"}};
    const char16_t *key = ExclusionOf(Medium);
    if (!key) {
        // wanted is indexed by Medium, so its entries must follow the TMedium order.
        const TMediaCheck check = CheckMediaFile(Path, wanted[Medium].Kind);
        const TMediaRefusal refusal = check.Why;
        // A file whose format does not match its name gets its own message with the check's
        // detail; any other refusal gets the medium's not-of-kind warning.
        if (refusal == TMediaRefusal::NotThere)
            key = u"CustomMediumNotFound";
        else if (refusal == TMediaRefusal::FormatNotOfName)
            return TranslateText(u"Warnings", u"MediaFileFormatNotOfName") + u" '" + hostpath::Shown(Path) + u"'" +
                   MediaRefusalDetail(check) + u".";
        else if (refusal != TMediaRefusal::None)
            key = wanted[Medium].Other;
    }
    if (!key)
        return WideString();
    return TranslateText(u"Warnings", key) + u" '" + hostpath::Shown(Path) + u"'.";
}

// Only warns; the logo path has already been stored. A file whose size cannot be read gets the
// same warning as one that is too wide or too tall.
void TFrameSettingsEditorLogo::WarnOfLogoSize(const WideString &Path)
{
    int width = 0, height = 0;
    if (!GetImageSize(AnsiString(Path.ToUtf8()), width, height) || width > MaxLogoWidth || height > MaxLogoHeight)
        ShowMessageBox(this, TranslateText(u"Warnings", u"FrameSettingsLogoWrongFormat"), u"SettingsLogo",
                       MB_ICONEXCLAMATION | MB_OK);
}

// Does nothing without settings, while loading, or when the text equals the last committed one. So
// in EndTyping only the edit being typed into acts, and the exit that follows a Return repeats
// nothing.
void TFrameSettingsEditorLogo::CommitEdit(TMedium Medium)
{
    TTntEdit *edit = EditOf(Medium);
    WideString *path = PathOf(Medium);
    const WideString text = edit->GetText();
    if (!path || FLoading || text == m_committed[Medium])
        return;
    // A refused text gives way to what the field held before the typing
    // began, stored again (the typing may have emptied the field on the
    // way), before the message shows; unless a medium that excludes it was
    // dropped meanwhile, which leaves the field empty.
    const WideString refusal = RefusalOf(Medium, text);
    if (!refusal.IsEmpty()) {
        m_committed[Medium] = ExclusionOf(Medium) ? WideString() : m_committed[Medium];
        edit->SetText(m_committed[Medium]);
        EditChanged(Medium);
        ShowMessageBox(this, refusal, u"SettingsLogo", MB_ICONEXCLAMATION | MB_OK);
        return;
    }
    // The accepted text becomes the new baseline; EditChanged stores it here in case the keystroke
    // handler did not.
    m_committed[Medium] = text;
    EditChanged(Medium);
    // The logo's size is checked only once a non-empty logo has been accepted.
    if (Medium == mLogo && !text.IsEmpty())
        WarnOfLogoSize(text);
}

void TFrameSettingsEditorLogo::EndTyping()
{
    // Only the edit being typed into holds a text it has not taken.
    for (TMedium m : {mJingle, mLogo, mVideo, mSubtitle})
        CommitEdit(m);
}

// The path is checked before it reaches the edit, so a refused drop or dialog choice leaves the
// field as it was.
void TFrameSettingsEditorLogo::TakeFile(TMedium Medium, const WideString &Path)
{
    TTntEdit *edit = EditOf(Medium);
    const WideString refusal = RefusalOf(Medium, Path);
    if (!refusal.IsEmpty()) {
        ShowMessageBox(this, refusal, u"SettingsLogo", MB_ICONEXCLAMATION | MB_OK);
        return;
    }
    edit->SetText(Path);
    // CommitEdit checks the path again, which passes, then stores it as committed and applies it.
    CommitEdit(Medium);
}

void TFrameSettingsEditorLogo::EditChanged(TMedium Medium)
{
    uint8_t *flag = FlagOf(Medium);
    WideString *path = PathOf(Medium);
    if (!flag || !path)
        return;
    const WideString text = EditOf(Medium)->GetText();
    // An unchanged text neither marks the project modified nor recounts its size.
    if (text == *path)
        return;
    // While a path is typed, the medium changes only once the text names a
    // file it can take; a text that names none is refused when the typing
    // ends (CommitEdit).
    if (!FLoading && !RefusalOf(Medium, text).IsEmpty())
        return;
    // Adding or removing a medium also sends a settings-changed notice; replacing one path with
    // another does not. For example, "" to "a.mp3" sets the flag to 1 and notifies, while "a.mp3"
    // to "b.mp3" only stores the path.
    if (text.IsEmpty() || path->IsEmpty()) {
        *path = text;
        *flag = text.IsEmpty() ? 0 : 1;
        NotifySettingsChanged();
    } else {
        *flag = 1;
        *path = text;
    }
    SetProjectModified();
    // The card's memory figure counts the start-up media.
    if (ProjectSynchronizer)
        ProjectSynchronizer->DoProjectSizeHasChanged();
}

void TFrameSettingsEditorLogo::TntEditAudioChange(TObject *) { EditChanged(mJingle); }
void TFrameSettingsEditorLogo::TntEditVideoChange(TObject *) { EditChanged(mVideo); }
void TFrameSettingsEditorLogo::TntEditImageChange(TObject *) { EditChanged(mLogo); }
void TFrameSettingsEditorLogo::TntEditSubtitleChange(TObject *) { EditChanged(mSubtitle); }

void TFrameSettingsEditorLogo::Browse(TMedium Medium)
{
    TTntOpenDialog *dialog = nullptr;
    // Audio, video and image get a wider filter list each time a dialog opens.
    switch (Medium) {
    case mJingle:
        dialog = TntOpenDialogAudioFile;
        dialog->Filter = u"MP3 Files (.mp3)|*.mp3|Ogg Files (.ogg)|*.ogg|Wav Files (.wav)|*.wav|"
                         u"Flac Files (.flac)|*.flac|All Files (*.*)|*.*";
        break;
    case mVideo:
        dialog = TntOpenDialogVideoFile;
        dialog->Filter = u"Avi Files (.avi)|*.avi|Mp4 Files (.mp4)|*.mp4|Mkv Files (.mkv)|*.mkv|"
                         u"Mov Files (.mov)|*.mov|All Files (*.*)|*.*";
        break;
    case mLogo:
        dialog = TntOpenDialogImageFile;
        dialog->Filter = u"Images Files(*.jpg; *.bmp; *.png)|*.jpg;*.bmp;*.png|Jpg Files (.jpg)|*.jpg|"
                         u"Bmp Files (.bmp)|*.bmp|Png Files (.png)|*.png|All Files (*.*)|*.*";
        break;
    case mSubtitle:
        dialog = TntOpenDialogSubtitleFile;
        break;
    }
    TTntEdit *edit = EditOf(Medium);
    const WideString text = edit->GetText();
    // With an empty field the dialog opens in the explorer's folder.
    if (text.IsEmpty()) {
        dialog->FileName = WideString();
        dialog->InitialDir = GetExplorerFolder();
    } else {
        // The text is split at its last slash or backslash: "C:\media\a.mp3" gives FileName
        // "a.mp3" and InitialDir "C:\media". A bare name gets an empty initial folder.
        const std::u16string &s = text.str();
        const size_t slash = s.find_last_of(u"/\\");
        dialog->FileName = slash == std::u16string::npos ? text : WideString(s.substr(slash + 1));
        dialog->InitialDir = slash == std::u16string::npos ? WideString() : WideString(s.substr(0, slash));
    }
    if (!dialog->Execute())
        return;
    // The chosen file goes through the same checks as a dropped one.
    TakeFile(Medium, dialog->FileName);
}

void TFrameSettingsEditorLogo::TntButtonBrowseAudioClick(TObject *) { Browse(mJingle); }
void TFrameSettingsEditorLogo::TntButtonBrowseVideoClick(TObject *) { Browse(mVideo); }
void TFrameSettingsEditorLogo::TntButtonBrowseImageClick(TObject *) { Browse(mLogo); }
void TFrameSettingsEditorLogo::TntButtonBrowseSubtitleClick(TObject *) { Browse(mSubtitle); }

// Writes only the setting; the edit, the record's flag and the committed text are left as they
// are. Does nothing without settings.
void TFrameSettingsEditorLogo::SetCustomLogoPath(const WideString &APath)
{
    if (FSettings)
        FSettings->LogoFile = APath;
}

void TFrameSettingsEditorLogo::SetCustomVideoPath(const WideString &APath)
{
    if (FSettings)
        FSettings->VideoFile = APath;
}

void TFrameSettingsEditorLogo::SetCustomSubtitlePath(const WideString &APath)
{
    if (FSettings)
        FSettings->SubtitleFile = APath;
}

void TFrameSettingsEditorLogo::SetCustomJinglePath(const WideString &APath)
{
    if (FSettings)
        FSettings->JingleFile = APath;
}

// Passes straight to the global function of the same name.
bool TFrameSettingsEditorLogo::GetImageSize(const AnsiString &FileName, int &Width, int &Height)
{
    return ::GetImageSize(FileName, Width, Height);
}

// Clearing is never refused, so each change handler stores an empty path, sets the flag to 0 and
// notifies. The baselines are emptied so a later commit compares against the cleared fields.
// Returns true even without settings.
bool TFrameSettingsEditorLogo::SetToDefault()
{
    TntEditVideo->SetText(WideString());
    TntEditSubtitle->SetText(WideString());
    TntEditImage->SetText(WideString());
    TntEditAudio->SetText(WideString());
    TntEditVideoChange(TntEditVideo);
    TntEditSubtitleChange(TntEditSubtitle);
    TntEditImageChange(TntEditImage);
    TntEditAudioChange(TntEditAudio);
    for (WideString &committed : m_committed)
        committed = WideString();
    return true;
}

// Judged by the edits' texts, not by FSettings.
bool TFrameSettingsEditorLogo::IsDefault()
{
    return TntEditAudio->GetText().IsEmpty() && TntEditVideo->GetText().IsEmpty() &&
           TntEditImage->GetText().IsEmpty() && TntEditSubtitle->GetText().IsEmpty();
}
