// Files reaching the points-of-interest tab: drops from the desktop or the
// tab's own explorer on the tracks grid, the explorer pane (its listing
// rule, parent-folder button, opening a file) and the media preview that
// plays the selected POI's or the explorer's file.
#include "frameeditpois.h"

#include "components/calyramanagergrid.h"
#include "components/calyramediaplayer.h"
#include "components/droptargets.h"
#include "components/programfile.h"
#include "editors/explorerfolder.h"
#include "editors/projectsynchronizer.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "platform/files/hostpath.h"
#include "platform/shellviews/shellviews.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/stringlist.h"
#include "services/externalapp.h"
#include "services/messagebox.h"
#include "services/persistentparameters.h"
#include "services/processbox.h"
#include "services/translationengine.h"

#include <algorithm>
#include <optional>

namespace {

constexpr int LastRow = 2048;

// The extension of a path's last element with its dot; empty when none.
std::u16string ExtensionOf(const WideString &File)
{
    const std::u16string &name = File.str();
    const size_t slash = name.find_last_of(u"/\\");
    const size_t start = slash == std::u16string::npos ? 0 : slash + 1;
    const size_t dot = name.rfind(u'.');
    if (dot == std::u16string::npos || dot < start)
        return std::u16string();
    return name.substr(dot);
}

// Frees the progress box and clears the global.
void FreeProgressBox()
{
    delete ProcessBoxForm;
    ProcessBoxForm = nullptr;
}

} // namespace

bool IsProjectFilePath(const WideString &File)
{
    const WideString ext = WideString(ExtensionOf(File)).UpperCase();
    return ext == WideString(u".CALYRA") || ext == WideString(u".XML");
}

bool MediaCanJoin(const TCalyraProjectPOI *POI, TMediaKind Kind)
{
    switch (Kind) {
    case mkAudio:
        return !POI || !POI->HasVideo();
    case mkVideo:
        return !POI || !POI->HasAudio();
    case mkImage:
        return POI && POI->HasAudio() && !POI->HasVideo() && !POI->HasSubtitle();
    case mkSubtitle:
        return POI && POI->HasAudio() && !POI->HasVideo() && !POI->HasImage();
    }
    return false;
}

TCalyraMediaFileProperties *MediaOfKind(TCalyraProjectPOI *POI, TMediaKind Kind)
{
    switch (Kind) {
    case mkImage:
        return POI->GetImage();
    case mkSubtitle:
        return POI->GetSubtitle();
    case mkVideo:
        return POI->GetVideo();
    case mkAudio:
        break;
    }
    return POI->GetAudio();
}

void GiveMediaFile(TCalyraProjectPOI *POI, TMediaKind Kind, const WideString &File)
{
    TCalyraMediaFileProperties *media = MediaOfKind(POI, Kind);
    const WideString title = POI->GetTitle();
    const bool shown = Kind == mkAudio || Kind == mkVideo;
    if (title.IsEmpty() || (shown && !media->GetFileName().IsEmpty() && title == BareFileName(media->GetFileName())))
        POI->SetTitle(BareFileName(File));
    media->SetFileName(File);
}

void TFrameEditPOIs::WarnAboutPictureSize(const WideString &File)
{
    int w = 0, h = 0;
    if (!GetPictureSize(File, w, h) || w > 96 || h > 128)
        ShowMessageBox(GetOwner(), TranslateText(u"Warnings", u"FrameSettingsLogoWrongFormat"), u"POIs", 48);
}

void TFrameEditPOIs::ReportUnplacedFiles(const std::vector<WideString> &Files)
{
    std::vector<TUnplacedFile> unplaced;
    for (const WideString &f : Files)
        unplaced.push_back({f, TMediaCheck()});
    ReportUnplacedFiles(unplaced);
}

void TFrameEditPOIs::ReportUnplacedFiles(const std::vector<TUnplacedFile> &Files)
{
    if (Files.empty())
        return;
    // One group per reason, each under its own heading: files that are not
    // there, files that hold something else than their names say, files
    // that hold their kind in another format than their names say (each
    // with what it holds), and files that the points of their rows cannot
    // take (or of no media kind).
    struct TGroup {
        const char16_t *Key;
        bool (*Holds)(TMediaRefusal);
    };
    static const TGroup groups[] = {
        {u"MediaFilesNotFound", [](TMediaRefusal r) { return r == TMediaRefusal::NotThere; }},
        {u"MediaFilesNotWhatTheyAreNamed", [](TMediaRefusal r) { return r == TMediaRefusal::ContentNotOfKind; }},
        {u"MediaFilesFormatNotOfName", [](TMediaRefusal r) { return r == TMediaRefusal::FormatNotOfName; }},
        {u"FilesNotPlaced",
         [](TMediaRefusal r) { return r == TMediaRefusal::None || r == TMediaRefusal::NameNotOfKind; }},
    };
    // A drop of hundreds of files must not make a box taller than the screen.
    constexpr size_t Shown = 20;
    size_t shown = 0;
    WideString text;
    for (const TGroup &g : groups) {
        size_t inGroup = 0, listed = 0;
        WideString lines;
        for (const TUnplacedFile &f : Files) {
            if (!g.Holds(f.Check.Why))
                continue;
            ++inGroup;
            if (shown < Shown) {
                lines = lines + u"\r\n'" + hostpath::Shown(f.File) + u"'" + MediaRefusalDetail(f.Check);
                ++shown;
                ++listed;
            }
        }
        if (inGroup == 0)
            continue;
        if (!text.IsEmpty())
            text = text + u"\r\n\r\n";
        text = text + TranslateText(u"Warnings", g.Key) + u"\r\n" + lines;
        if (inGroup > listed)
            text = text + u"\r\n\u2026 +" + WideString::FromUtf8(std::to_string(inGroup - listed));
    }
    ShowMessageBox(GetOwner(), text, u"POIs", 48);
}

// ---- drops on the tracks grid ----

namespace {

bool HoldsProjectFile(TTntStringList *FileList)
{
    for (int i = 0; FileList && i < FileList->Count(); ++i)
        if (IsProjectFilePath(FileList->Get(i)))
            return true;
    return false;
}

} // namespace

void TFrameEditPOIs::FileDropTargetDragEnter(TObject *Sender, int x, int y, TShiftState Shift,
                                             TTntStringList *FileList, bool &Accept)
{
    FDroppedFileCount = FileList ? FileList->Count() : 0;
    CalyraManagerGridNumbers->HighlightNone();
    CalyraManagerGridTracks->HighlightNone();
    // A project file opens alone; among other files it refuses the drag.
    m_dragRefused = FDroppedFileCount >= 2 && HoldsProjectFile(FileList);
    if (m_dragRefused) {
        Accept = false;
        return;
    }
    bool over = true;
    FileDropTargetDragOver(Sender, x, y, Shift, over);
    Accept = true;
}

void TFrameEditPOIs::FileDropTargetDragOver(TObject *, int x, int y, TShiftState, bool &Accept)
{
    TCalyraManagerGrid *tracks = CalyraManagerGridTracks;
    int c = -1, r = -1;
    tracks->MouseToCell(x, y, c, r);
    const int last = r + std::max(FDroppedFileCount, 1) - 1;
    if (!m_dragRefused && c >= 0 && r >= 1 && last <= LastRow && tracks->DoesRectFitGrid(TGridRect{c, r, c, last})) {
        tracks->ChangeHighlight(c, r, c, last);
        Accept = true;
        return;
    }
    tracks->HighlightNone();
    Accept = false;
}

void TFrameEditPOIs::FileDropTargetDragLeave(TObject *)
{
    CalyraManagerGridTracks->HighlightNone();
    m_dragRefused = false;
}

void TFrameEditPOIs::FileDropTargetDrop(TObject *Sender, int x, int y, TShiftState Shift, TTntStringList *FileList)
{
    TCalyraManagerGrid *tracks = CalyraManagerGridTracks;
    tracks->HighlightNone();
    const bool refused = m_dragRefused;
    m_dragRefused = false;
    if (!FileList || refused)
        return;
    int c = -1, r = -1;
    tracks->MouseToCell(x, y, c, r);
    if (c < 0 || r < 1)
        return;
    const int n = FileList->Count();
    if (HoldsProjectFile(FileList)) {
        if (n == 1 && OnProjectFileDropped)
            OnProjectFileDropped(Sender, x, y, Shift, FileList);
        return;
    }
    // The block is checked for the files actually dropped, so that no slot
    // lies past the last row.
    const int last = r + std::max(n, FDroppedFileCount) - 1;
    if (n == 0 || last > LastRow || !tracks->DoesRectFitGrid(TGridRect{c, r, c, last}))
        return;
    if (!ProjectFile || !ProjectSynchronizer)
        return;
    if (ProjectFile->GetRouteCount() == 0) {
        ShowMessageBox(GetOwner(), TranslateText(u"Warnings", u"NoRouteCreated"), u"POIs", 48);
        if (OnShowTab)
            OnShowTab(1);
        PlayClickSound(u".\\Sounds\\Click.wav");
        return;
    }

    TCalyraManagerProjectSynchronizer *sync = ProjectSynchronizer;
    sync->BeginUpdate();
    bool existingChanged = false;
    std::vector<TUnplacedFile> unplaced;
    try {
        ProcessBoxForm = CreateProcessBoxForm(GetOwner());
        ProcessBoxForm->SetCaption(TranslateText(u"Progress", u"AddingFiles"));
        ProcessBoxForm->Show();
        // The files fill the rows from the drop row down, one each; a file
        // that is not attached leaves no row empty: it takes no empty row,
        // while a row whose POI cannot take it keeps that POI as it was and
        // is passed, so the next file does not land on it.
        int slot = r - 1;
        for (int j = 0; j < n; ++j) {
            const WideString file = FileList->Get(j);
            TCalyraProjectPOI *poi = sync->GetPOI(c, slot);
            const bool existed = poi != nullptr;
            // The kinds are tried in this order on the POI as it is at that
            // moment; a file is tried as each kind its name is of, and taken
            // as one only when it is there and holds it. An empty slot gets
            // a POI only for a file that joins it.
            bool placed = false;
            // Why a file is not placed: it is not there, or holds none of the
            // kinds its name is of; None once it holds one (which its row
            // cannot take), and for a name of no kind.
            TMediaCheck why;
            bool holdsAKind = false;
            // The file is read once, when a kind is first tried.
            std::optional<TMediaFileContent> holds;
            for (TMediaKind kind : {mkAudio, mkImage, mkSubtitle, mkVideo}) {
                if (!IsMediaOfKind(file, kind))
                    continue;
                if (!holds)
                    holds = MediaFileContentOf(file);
                const TMediaCheck check = CheckMediaFile(file, kind, *holds);
                if (check.Why != TMediaRefusal::None) {
                    if (!holdsAKind)
                        why = check;
                    continue;
                }
                holdsAKind = true;
                why = TMediaCheck();
                if (!MediaCanJoin(poi, kind))
                    continue;
                if (!poi) {
                    sync->AddPOI(c, slot, WideString());
                    poi = sync->GetPOI(c, slot);
                    // A slot that holds no POI and takes none is passed over.
                    if (!poi)
                        break;
                }
                if (kind == mkImage)
                    WarnAboutPictureSize(file);
                if (kind == mkAudio || kind == mkVideo)
                    poi->SetTitle(BareFileName(file));
                MediaOfKind(poi, kind)->SetFileName(file);
                placed = true;
            }
            if (!placed)
                unplaced.push_back({file, why});
            if (placed || existed)
                ++slot;
            existingChanged = existingChanged || (existed && placed);
            if (ProcessBoxForm)
                ProcessBoxForm->SetProgress(j, n);
        }
    } catch (...) {
        FreeProgressBox();
        sync->DoPOICountHasChanged();
        sync->DoProjectSizeHasChanged();
        sync->EndUpdate();
        RepaintGrids();
        throw;
    }
    FreeProgressBox();
    if (existingChanged) {
        ProjectFile->SetModified();
        sync->DoProjectStateHasChanged();
    }
    sync->DoPOICountHasChanged();
    sync->DoProjectSizeHasChanged();
    sync->EndUpdate();
    RepaintGrids();
    RefreshValueEditor();
    ReportUnplacedFiles(unplaced);
}

// ---- the explorer pane ----

void TFrameEditPOIs::VirtualExplorerEasyListviewEnumFolder(TObject *, const WideString &Path, bool IsFolder,
                                                           bool &Accept)
{
    Accept = false;
    if (IsFolder)
        return;
    const std::u16string ext = ExtensionOf(Path);
    // A name without extension is no media file (an empty filter would
    // otherwise admit it through "||").
    if (ext.size() < 2)
        return;
    WideString known = u"|";
    if (PersistentParameters)
        known = known + PersistentParameters->AudioFilesFilter.ToWide() + u"|" +
                PersistentParameters->ImageFilesFilter.ToWide() + u"|" +
                PersistentParameters->SubtitleFilesFilter.ToWide() + u"|" +
                PersistentParameters->VideoFilesFilter.ToWide() + u"|";
    known = known + u".mp3|.ogg|.wav|.flac|.jpg|.bmp|.png|.srt|.avi|.mkv|.mp4|.mov|";
    const WideString wanted = WideString(u"|") + WideString(ext).UpperCase() + u"|";
    Accept = known.UpperCase().Pos(wanted) > 0;
}

void TFrameEditPOIs::VirtualExplorerEasyListviewItemSelectionsChanged(TObject *)
{
    TTntStringList selected;
    VirtualExplorerEasyListview->GetSelectedPaths(&selected);
    if (selected.Count() == 1 && IsMediaOfKind(selected.Get(0), mkAudio)) {
        SetPlayerFile(selected.Get(0));
        if (AutoPlayChecked())
            ClickPlay();
    } else {
        CalyraMediaPlayer->Stop();
    }
}

void TFrameEditPOIs::VirtualExplorerEasyListviewOpenItem(TObject *, const WideString &Path)
{
    OpenWithDesktop(this, WideString(ExtensionOf(Path)).ToAnsi(), Path.ToAnsi(), hostpath::Shown(Path));
}

void TFrameEditPOIs::VirtualExplorerComboboxPathChange(TObject *)
{
    WideSpeedButtonParentDir->SetEnabled(!TShellView::ParentFolder(VirtualExplorerCombobox->GetPath()).IsEmpty());
}

void TFrameEditPOIs::WideSpeedButtonParentDirClick(TObject *)
{
    const WideString parent = TShellView::ParentFolder(VirtualExplorerCombobox->GetPath());
    if (!parent.IsEmpty())
        VirtualExplorerCombobox->SetPath(parent);
}

// ---- media preview ----

void TFrameEditPOIs::SetPlayerFile(const WideString &File)
{
    const bool running = CalyraMediaPlayer->GetPlaying() || CalyraMediaPlayer->GetPaused();
    if (File != CalyraMediaPlayer->GetFileName())
        ShowPlayerMessage(WideString());
    CalyraMediaPlayer->SetFileName(File);
    if (running && !CalyraMediaPlayer->GetPlaying() && !CalyraMediaPlayer->GetPaused())
        ShowStoppedButtons();
}

void TFrameEditPOIs::ShowStoppedButtons()
{
    BitBtnMediaPlayerPlay->SetVisible(true);
    BitBtnMediaPlayerPause->SetVisible(false);
    BitBtnMediaPlayerStop->SetEnabled(false);
}

void TFrameEditPOIs::ShowPlayerMessage(const WideString &Text)
{
    m_playerMessage = Text;
    LabelMediaPlayerMessage->SetCaption(Text);
    LabelMediaPlayerMessage->SetVisible(!Text.IsEmpty());
    LabelMediaPlayerTime->SetVisible(Text.IsEmpty());
    TrackBarMediaPlayerPosition->SetVisible(Text.IsEmpty());
}

void TFrameEditPOIs::BitBtnMediaPlayerPlayClick(TObject *)
{
    // A file that does not play says why, rather than nothing happening.
    m_playError = AnsiString();
    m_playing = true;
    const bool played = CalyraMediaPlayer->Play();
    m_playing = false;
    std::string why = played ? std::string() : m_playError.str();
    // The player's method name means nothing to the user.
    const size_t method = why.rfind(" (Method='");
    if (method != std::string::npos)
        why.erase(method);
    ShowPlayerMessage(WideString::FromUtf8(why));
}

void TFrameEditPOIs::CalyraMediaPlayerNotifyError(TObject *, AnsiString AErrorMsg)
{
    // The first text is the cause; what follows comes of it.
    if (m_playing && m_playError.IsEmpty())
        m_playError = AErrorMsg;
}
void TFrameEditPOIs::BitBtnMediaPlayerPauseClick(TObject *) { CalyraMediaPlayer->Pause(); }
void TFrameEditPOIs::BitBtnMediaPlayerStopClick(TObject *) { CalyraMediaPlayer->Stop(); }

void TFrameEditPOIs::TrackBarMediaPlayerPositionChange(TObject *)
{
    if (m_positionGuard)
        return;
    ++m_playerSeeks;
    CalyraMediaPlayer->SetPosition(TrackBarMediaPlayerPosition->GetPosition());
}

void TFrameEditPOIs::TrackBarMediaPlayerVolumeChange(TObject *)
{
    if (m_volumeGuard)
        return;
    ++m_playerVolumes;
    m_lastPlayerVolume = 10000 - TrackBarMediaPlayerVolume->GetPosition();
    CalyraMediaPlayer->SetVolume(m_lastPlayerVolume);
}

void TFrameEditPOIs::CheckBoxMediaPlayerAutoPlayClick(TObject *)
{
    if (AutoPlayChecked())
        ClickPlay();
}

void TFrameEditPOIs::CalyraMediaPlayerNotifyPlaying(TObject *)
{
    BitBtnMediaPlayerPause->SetVisible(true);
    BitBtnMediaPlayerPlay->SetVisible(false);
    BitBtnMediaPlayerStop->SetEnabled(true);
}

void TFrameEditPOIs::CalyraMediaPlayerNotifyPaused(TObject *)
{
    BitBtnMediaPlayerPlay->SetVisible(true);
    BitBtnMediaPlayerPause->SetVisible(false);
    BitBtnMediaPlayerStop->SetEnabled(true);
}

void TFrameEditPOIs::CalyraMediaPlayerNotifyStopped(TObject *) { ShowStoppedButtons(); }

void TFrameEditPOIs::CalyraMediaPlayerNotifyEndOfStream(TObject *) { CalyraMediaPlayer->Stop(); }

void TFrameEditPOIs::CalyraMediaPlayerNotifyDuration(TObject *, int ACount)
{
    m_positionGuard = true;
    TrackBarMediaPlayerPosition->SetMax(std::max(ACount, 0));
    m_positionGuard = false;
}

void TFrameEditPOIs::CalyraMediaPlayerNotifyPosition(TObject *, int ACount)
{
    LabelMediaPlayerTime->SetCaption(TCalyraMediaPlayer::TimeToString(ACount).ToWide());
    m_positionGuard = true;
    TrackBarMediaPlayerPosition->SetPosition(ACount);
    m_positionGuard = false;
}

void TFrameEditPOIs::CalyraMediaPlayerNotifyVolume(TObject *, int ACount)
{
    m_volumeGuard = true;
    TrackBarMediaPlayerVolume->SetPosition(10000 - ACount);
    m_volumeGuard = false;
}

// ---- wiring ----

void TFrameEditPOIs::WireDropsAndPlayer()
{
    FileDropTarget->OnDragEnter = [this](TObject *s, int x, int y, TShiftState sh, TTntStringList *l, bool &a) {
        FileDropTargetDragEnter(s, x, y, sh, l, a);
    };
    FileDropTarget->OnDragOver = [this](TObject *s, int x, int y, TShiftState sh, bool &a) {
        FileDropTargetDragOver(s, x, y, sh, a);
    };
    FileDropTarget->OnDragLeave = [this](TObject *s) { FileDropTargetDragLeave(s); };
    FileDropTarget->OnDrop = [this](TObject *s, int x, int y, TShiftState sh, TTntStringList *l) {
        FileDropTargetDrop(s, x, y, sh, l);
    };

    TShellFileList *list = VirtualExplorerEasyListview;
    list->OnEnumFolder = [this](TObject *s, const WideString &p, bool f, bool &a) {
        VirtualExplorerEasyListviewEnumFolder(s, p, f, a);
    };
    list->OnSelectionChanged = [this](TObject *s) { VirtualExplorerEasyListviewItemSelectionsChanged(s); };
    list->OnOpenItem = [this](TObject *s, const WideString &p) { VirtualExplorerEasyListviewOpenItem(s, p); };
    VirtualExplorerCombobox->OnPathChanged = [this](TObject *s) { VirtualExplorerComboboxPathChange(s); };
    WideSpeedButtonParentDir->OnClick = [this](TObject *s) { WideSpeedButtonParentDirClick(s); };
    WideSpeedButtonParentDir->SetEnabled(false);

    BitBtnMediaPlayerPlay->OnClick = [this](TObject *s) { BitBtnMediaPlayerPlayClick(s); };
    BitBtnMediaPlayerPause->OnClick = [this](TObject *s) { BitBtnMediaPlayerPauseClick(s); };
    BitBtnMediaPlayerStop->OnClick = [this](TObject *s) { BitBtnMediaPlayerStopClick(s); };
    TrackBarMediaPlayerPosition->OnChange = [this](TObject *s) { TrackBarMediaPlayerPositionChange(s); };
    TrackBarMediaPlayerVolume->OnChange = [this](TObject *s) { TrackBarMediaPlayerVolumeChange(s); };
    CheckBoxMediaPlayerAutoPlay->OnClick = [this](TObject *s) { CheckBoxMediaPlayerAutoPlayClick(s); };
    CalyraMediaPlayer->OnNotifyPlaying = [this](TObject *s) { CalyraMediaPlayerNotifyPlaying(s); };
    CalyraMediaPlayer->OnNotifyPaused = [this](TObject *s) { CalyraMediaPlayerNotifyPaused(s); };
    CalyraMediaPlayer->OnNotifyStopped = [this](TObject *s) { CalyraMediaPlayerNotifyStopped(s); };
    CalyraMediaPlayer->OnNotifyEndOfStream = [this](TObject *s) { CalyraMediaPlayerNotifyEndOfStream(s); };
    CalyraMediaPlayer->OnNotifyDuration = [this](TObject *s, int n) { CalyraMediaPlayerNotifyDuration(s, n); };
    CalyraMediaPlayer->OnNotifyPosition = [this](TObject *s, int n) { CalyraMediaPlayerNotifyPosition(s, n); };
    CalyraMediaPlayer->OnNotifyVolume = [this](TObject *s, int n) { CalyraMediaPlayerNotifyVolume(s, n); };
    CalyraMediaPlayer->OnNotifyError = [this](TObject *s, AnsiString t) { CalyraMediaPlayerNotifyError(s, t); };
}
