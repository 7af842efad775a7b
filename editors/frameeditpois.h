// The points-of-interest tab: a grid of button numbers beside a grid with
// one column per route (row r + 1 of both is POI slot r), a shell explorer
// from which media files are dragged onto the grid, the POI property editor
// and a small media player, arranged by four splitters whose state the
// preferences keep.
#pragma once

#include "editors/copiedpois.h"
#include "editors/mediafiles.h"
#include "editors/poiproperties.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/grids.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TCalyraManagerGrid;
class TCalyraValueEditor;
class TCalyraMediaPlayer;
class TCalyraSplitter;
class TCalyraPane;
class TCalyraProjectPOI;
class TCalyraMediaFileProperties;
class TFileDropTarget;
class TImageList;
class TMenuItem;
class TPopupMenu;
class TTntLabel;
class TPanel;
class TTntSpeedButton;
class TBitBtn;
class TTrackBar;
class TTntCheckBox;
class TTimer;
class TTntOpenDialog;
class TShellFolderComboBox;
class TShellFolderTree;
class TShellFileList;
class TTntStringList;
class TCalyraManagerProjectSynchronizer;
class TCanvas;
namespace gdiplus {
class Bitmap;
}

class TFrameEditPOIs : public TFrame {
public:
    explicit TFrameEditPOIs(TComponent *Owner);
    // Stores the auto-play box and the four splitters into the preferences.
    ~TFrameEditPOIs() override;
    AnsiString ClassName() const override { return "TFrameEditPOIs"; }

    // ---- controls ----
    TCalyraSplitter *CalyraSplitterMain;
    TCalyraSplitter *CalyraSplitterCommentaries;
    TCalyraSplitter *CalyraSplitterExplorer;
    TCalyraSplitter *CalyraSplitterMediaControl;
    TCalyraPane *CalyraPaneCommentaries;
    TCalyraPane *CalyraPaneMediaControl;
    TCalyraPane *CalyraPaneGrids;
    TCalyraPane *CalyraPaneExplorer;
    TCalyraPane *CalyraPaneExplorerTree;
    TCalyraPane *CalyraPaneExplorerList;
    TCalyraPane *CalyraPaneFileInfo;
    TCalyraPane *CalyraPaneMediaPlayer;
    // Column 1 holds the button number of each row (row r + 1 = row r of
    // the project); column 0 is fixed.
    TCalyraManagerGrid *CalyraManagerGridNumbers;
    // Column c is route slot c, row r + 1 POI slot r; row 0 holds the
    // routes' labels.
    TCalyraManagerGrid *CalyraManagerGridTracks;
    TPanel *PanelBrowse;
    TTntSpeedButton *WideSpeedButtonParentDir;
    TShellFolderComboBox *VirtualExplorerCombobox;
    TShellFolderTree *VirtualExplorerTreeview;
    TShellFileList *VirtualExplorerEasyListview;
    TCalyraValueEditor *ValueEditor;
    TTntLabel *LabelMediaPlayerTime;
    // Why the file did not play, in place of the time and the position bar
    // until another file is given or Play is pressed again.
    TTntLabel *LabelMediaPlayerMessage;
    TTrackBar *TrackBarMediaPlayerPosition;
    TBitBtn *BitBtnMediaPlayerPlay;
    TBitBtn *BitBtnMediaPlayerPause;
    TBitBtn *BitBtnMediaPlayerStop;
    TTntCheckBox *CheckBoxMediaPlayerAutoPlay;
    TTrackBar *TrackBarMediaPlayerVolume;
    TTntLabel *TntLabelNoRoutes;
    TTntOpenDialog *OpenDialog;
    TTimer *TimerRefreshSelection;
    TFileDropTarget *FileDropTarget;
    TCalyraMediaPlayer *CalyraMediaPlayer;
    TImageList *ImageListIndex;
    TImageList *ImageListParentDir;

    TPopupMenu *TntPopupMenuTracks;
    TMenuItem *PopupTracksAudio, *PopupTracksAudioPlay, *PopupTracksAudioLocate, *PopupTracksAudioRemove;
    TMenuItem *PopupTracksImage, *PopupTracksImageLocate, *PopupTracksImageRemove;
    TMenuItem *PopupTracksSubtitle, *PopupTracksSubtitleLocate, *PopupTracksSubtitleRemove;
    TMenuItem *PopupTracksVideo, *PopupTracksVideoLocate, *PopupTracksVideoRemove;
    TMenuItem *N7, *PopupTracksSelectAll, *PopupTracksSelectNone, *N1;
    TMenuItem *PopupTracksCut, *PopupTracksCopy, *PopupTracksPaste, *N6;
    TMenuItem *PopupTracksDelete, *PopupTracksInsert, *PopupTracksRemove, *N3, *PopupTracksReset;
    TPopupMenu *TntPopupMenuNumbers;
    TMenuItem *PopupNumbersAutoSet, *PopupNumbersGuessFromFilenames, *N4;
    TMenuItem *PopupNumbersSelectAll, *PopupNumbersSelectNone, *TntMenuItem12;
    TMenuItem *PopupNumbersCut, *PopupNumbersCopy, *PopupNumbersPaste, *TntMenuItem15;
    TMenuItem *PopupNumbersDelete, *PopupNumbersInsert, *PopupNumbersRemove;

    // ---- selection state (read by the menus and the drop handlers) ----
    bool FNoNumberSelected = true;
    bool FNumbersSelectionInvalid = true;
    bool FWholeNumbersColumnSelected = false;
    bool FNoPOISelected = true;
    bool FSelectionInvalid = true;
    bool FWholeGridSelected = false;
    bool FOneAudioSelected = false, FOneImageSelected = false, FOneSubtitleSelected = false, FOneVideoSelected = false;
    bool FAnyAudioSelected = false, FAnyImageSelected = false, FAnySubtitleSelected = false, FAnyVideoSelected = false;

    // The cell where an internal drag was armed and the selection it moves.
    int FDragStartCol = -1;
    int FDragStartRow = -1;
    TGridRect FDragRect{-1, -1, -1, -1};

    // The number of files of the shell drag under way, taken when it enters.
    int FDroppedFileCount = 0;
    // Counters of the command under way shown in the progress box.
    int FProgressCount = 0;
    int FProgressTotal = 0;

    // Set by the main window: a single dropped project file is handed to
    // it, and it shows one of its tabs when the tab asks.
    std::function<void(TObject *Sender, int X, int Y, TShiftState Shift, TTntStringList *FileList)>
        OnProjectFileDropped;
    std::function<void(int Tab)> OnShowTab;
    // The least size of the tab: what its panes need in their current
    // arrangement. OnMinimumSizeChanged tells when a splitter's turn changed it.
    int GetMinWidth() const;
    int GetMinHeight() const;
    std::function<void()> OnMinimumSizeChanged;

    // Activates the tab's shell views that are not active yet; a combo box
    // without a folder starts at the explorer's folder (home by default).
    void ActivateExplorer();
    // Re-reads the texts that the translation of controls by name does not reach.
    void UpdateTranslation();

    // ---- property editor ----
    // Shows the properties of the POIs selected in the tracks grid, sets
    // the player's file, the selection state and the tracks menu.
    void RefreshValueEditor();
    // Ends a typing in the property editor as the keyboard leaving the
    // field does: one that waits for its end (a value typed for several
    // POIs, a path typed into a file row) is stored into the POIs it was
    // typed for, with the row's checks, once; one refused there, also one
    // stored key by key, leaves them what they held when it began. A button
    // number being typed into the numbers grid is taken as leaving its cell
    // takes it, and the grid's editing ends. What reads the project next (a
    // save, the question whether to save it) finds that there.
    void EndTyping();
    // The project the tab shows gives way to another (opened, new,
    // imported): a typing in the property editor ends with the POIs it was
    // typed for, as the keyboard leaving the field ends it, and no POI of
    // that project stays chosen or shown. Called while the project still
    // holds its POIs.
    void LetGoOfProject();
    // The text of property Row for one POI; AMissing for a missing audio or
    // image file (rows 3, 4, 7, 8); AIsFilePath written for rows 3 and 7
    // only. Nothing for a null POI or a row outside the table.
    void GetPOIPropertyTexts(TObject *Sender, TCalyraProjectPOI *POI, int ARow, WideString &AText, bool &AMissing,
                             bool &AIsFilePath);
    void LoadValueTexts();
    WideString GetValueText(int ARow, int AKind) const;
    // Appends the normal form of every row's button number that packs to a
    // code, in row order, duplicates kept.
    void GetButtonNumberList(TTntStringList *AList);
    // The pixel size of a JPEG, GIF or PNG picture (see GetPictureSize).
    static bool GetImageSize(const AnsiString &AFileName, int &AWidth, int &AHeight);

    void ValueEditorGetEditorType(TObject *Sender, int idx, eCalyraEditorType &et);
    void ValueEditorGetDefaultValue(TObject *Sender, int idx, WideString &val);
    void ValueEditorGetRowColor(TObject *Sender, int idx, TColor &color);
    void ValueEditorGetComboBoxItems(TObject *Sender, int idx, TTntStringList *items);
    void ValueEditorButtonClick(TObject *Sender, int idx, WideString &val);
    void ValueEditorValueEdited(TObject *Sender, int idx, WideString &val);
    void ValueEditorValueChanging(TObject *Sender, int idx, WideString val, bool &accept);
    void ValueEditorValueChanged(TObject *Sender, int idx, WideString val, int comboidx);
    // Writes the value of property Row (val, or item comboidx of a list row;
    // with no item, the list row's value whose text is val) into one POI;
    // true when the POI changed.
    bool WritePropertyValue(TCalyraProjectPOI *POI, int Row, const WideString &val, int comboidx);
    // The typing of row idx begins: it is for the POIs the editor shows.
    // With one POI (a file row aside) each key stores its text; for several,
    // and for a file, whose half-typed path is no file, the text waits for
    // the end of the typing.
    void ValueEditorEditBegin(TObject *Sender, int idx, bool &RealTime);
    // Whether a text typed into row idx is a value: the SMPTE offset's is a
    // whole number, not the empty text or a lone minus sign.
    void ValueEditorGetIsValue(TObject *Sender, int idx, const WideString &val, bool &IsValue);
    void ValueEditorSelect(TObject *Sender, int ACount);
    void ValueEditorClick(TObject *Sender);
    void ValueEditorEnter(TObject *Sender);
    void ValueEditorMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

    // ---- grids ----
    void CalyraManagerGridTracksGetCellText(TObject *Sender, int ACol, int ARow, int AWidth, WideString &Value,
                                            bool &missing, bool &minimize, bool &crossout);
    void CalyraManagerGridTracksGetCellAdditionalText(TObject *Sender, int ACol, int ARow, int AWidth,
                                                      WideString &Value, bool &missing, bool &minimize,
                                                      bool &crossout);
    void CalyraManagerGridNumbersGetCellText(TObject *Sender, int ACol, int ARow, int AWidth, WideString &Value,
                                             bool &missing, bool &minimize, bool &crossout);
    void CalyraManagerGridTracksGetCellColor(TObject *Sender, int ACol, int ARow, const WideString AText,
                                             TColor &Value);
    void CalyraManagerGridNumbersGetCellColor(TObject *Sender, int ACol, int ARow, const WideString AText,
                                              TColor &Value);
    void CalyraManagerGridTracksGetUserIconWidth(TObject *Sender, int &AWidth);
    void CalyraManagerGridTracksUserDrawIcon(TObject *Sender, TCanvas *ACanvas, TRect ARect, int ACol, int ARow);
    void CalyraManagerGridTracksColWidthsChanged(TObject *Sender);
    void CalyraManagerGridNumbersMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void CalyraManagerGridTracksMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void CalyraManagerGridMouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
    void CalyraManagerGridMouseWheelDown(TObject *Sender, TShiftState Shift, TPoint MousePos, bool &Handled);
    void CalyraManagerGridMouseWheelUp(TObject *Sender, TShiftState Shift, TPoint MousePos, bool &Handled);
    void CalyraManagerGridTopLeftChanged(TObject *Sender);
    void CalyraManagerGridStartDrag(TObject *Sender, TObject *&DragObject);
    void CalyraManagerGridTracksDragOver(TObject *Sender, TObject *Source, int X, int Y, TDragState State,
                                         bool &Accept);
    void CalyraManagerGridNumbersDragOver(TObject *Sender, TObject *Source, int X, int Y, TDragState State,
                                          bool &Accept);
    void CalyraManagerGridDragDrop(TObject *Sender, TObject *Source, int X, int Y);
    void CalyraManagerGridEndDrag(TObject *Sender, TObject *Target, int X, int Y);
    void CalyraManagerGridTracksSelectionChanged(TObject *Sender);
    void CalyraManagerGridNumbersSelectionChanged(TObject *Sender);
    void CalyraManagerGridTracksDblClick(TObject *Sender);
    void CalyraManagerGridNumbersDblClick(TObject *Sender);
    void CalyraManagerGridNumbersKeyDown(TObject *Sender, uint16_t &Key, TShiftState Shift);
    // The characters of a button number pass, its letters in lower case;
    // any other is dropped, with the error beep while the editor is open.
    void CalyraManagerGridNumbersKeyPress(TObject *Sender, char16_t &Key);
    // The number editor's text after a change (a paste, a ninth character):
    // what a number cannot hold goes with the error beep, letters in lower
    // case.
    void CalyraManagerGridNumbersEditChange(TObject *Sender, const WideString &Before, WideString &Text, int &Caret);
    void CalyraManagerGridNumbersGetEditText(TObject *Sender, int ACol, int ARow, WideString &Value);
    void CalyraManagerGridNumbersSetEditText(TObject *Sender, int ACol, int ARow, const WideString &Value);
    void CalyraManagerGridTracksKeyDown(TObject *Sender, uint16_t &Key, TShiftState Shift);
    // The coalesced refresh after the tracks selection settled.
    void TimerRefreshSelectionTimer(TObject *Sender);

    // ---- file drops (client coordinates of the tracks grid) ----
    void FileDropTargetDragEnter(TObject *Sender, int x, int y, TShiftState Shift, TTntStringList *FileList,
                                 bool &Accept);
    void FileDropTargetDragOver(TObject *Sender, int x, int y, TShiftState Shift, bool &Accept);
    void FileDropTargetDragLeave(TObject *Sender);
    void FileDropTargetDrop(TObject *Sender, int x, int y, TShiftState Shift, TTntStringList *FileList);

    // ---- explorer ----
    void VirtualExplorerEasyListviewEnumFolder(TObject *Sender, const WideString &Path, bool IsFolder,
                                               bool &Accept);
    void VirtualExplorerEasyListviewItemSelectionsChanged(TObject *Sender);
    void VirtualExplorerEasyListviewOpenItem(TObject *Sender, const WideString &Path);
    void VirtualExplorerComboboxPathChange(TObject *Sender);
    void WideSpeedButtonParentDirClick(TObject *Sender);

    // ---- media preview ----
    void BitBtnMediaPlayerPlayClick(TObject *Sender);
    void BitBtnMediaPlayerPauseClick(TObject *Sender);
    void BitBtnMediaPlayerStopClick(TObject *Sender);
    void TrackBarMediaPlayerPositionChange(TObject *Sender);
    void TrackBarMediaPlayerVolumeChange(TObject *Sender);
    void CheckBoxMediaPlayerAutoPlayClick(TObject *Sender);
    void CalyraMediaPlayerNotifyPlaying(TObject *Sender);
    void CalyraMediaPlayerNotifyPaused(TObject *Sender);
    void CalyraMediaPlayerNotifyStopped(TObject *Sender);
    void CalyraMediaPlayerNotifyEndOfStream(TObject *Sender);
    void CalyraMediaPlayerNotifyDuration(TObject *Sender, int ACount);
    void CalyraMediaPlayerNotifyPosition(TObject *Sender, int ACount);
    void CalyraMediaPlayerNotifyVolume(TObject *Sender, int ACount);
    void CalyraMediaPlayerNotifyError(TObject *Sender, AnsiString AErrorMsg);
    // Gives the player File; a change that closes a playing or paused
    // stream shows the stopped buttons.
    void SetPlayerFile(const WideString &File);
    // Seeks and volume changes sent to the player by the bars (tests).
    int PlayerSeekCount() const { return m_playerSeeks; }
    int PlayerVolumeCount() const { return m_playerVolumes; }
    int LastPlayerVolume() const { return m_lastPlayerVolume; }

    // ---- context menus ----
    void TntPopupMenuTracksPopup(TObject *Sender);
    void TntPopupMenuNumbersPopup(TObject *Sender);
    // Sets the numbers menu's items from the selection state.
    void UpdateNumbersMenu();
    // Deletes the selected button numbers and POIs, asking first when
    // AConfirm; ACloseGap (or Shift held) moves the rows below up.
    void DeleteSelection(bool AConfirm, bool ACloseGap);
    // Copies, then deletes without asking once the copy is on the clipboard.
    // The tab keeps the POIs behind the text, so that a paste of it brings
    // them back whole.
    void CutSelection();
    // The selection as text on the clipboard: one line per row, the
    // button number first when numbers are selected, then TAB and each
    // selected POI's first media file. False when nothing was copied.
    bool CopySelection();
    // Fills the cells from the clipboard's text, from the selected cell on:
    // button numbers, files (each where its POI can take it; the others are
    // named) and titles; the POIs of the tab's own cut whole. An empty field
    // changes nothing; a text whose fields would not all find a place is
    // refused with a message.
    void PasteSelection();
    // Sets the button number of grid row ARow from the first digits in the
    // file names of the row's POIs; clears it when the row holds no POI,
    // keeps it when their names hold no digit.
    void GuessButtonNumber(int ARow);
    // Counts one step of the command under way in the progress box.
    void ActionCompleteProgress(TObject *Sender);
    void PopupTracksSelectAllClick(TObject *Sender);
    void PopupNumbersSelectAllClick(TObject *Sender);
    void PopupSelectNoneClick(TObject *Sender);
    void PopupTracksInsertClick(TObject *Sender);
    void PopupNumbersInsertClick(TObject *Sender);
    void PopupTracksAudioPlayClick(TObject *Sender);
    void PopupTracksAudioLocateClick(TObject *Sender);
    void PopupTracksImageLocateClick(TObject *Sender);
    void PopupTracksSubtitleLocateClick(TObject *Sender);
    void PopupTracksVideoLocateClick(TObject *Sender);
    void PopupNumbersAutoSetClick(TObject *Sender);
    void PopupNumbersGuessFromFilenamesClick(TObject *Sender);
    void PopupTracksAudioRemoveClick(TObject *Sender);
    void PopupTracksImageRemoveClick(TObject *Sender);
    void PopupTracksSubtitleRemoveClick(TObject *Sender);
    void PopupTracksVideoRemoveClick(TObject *Sender);
    void PopupTracksResetClick(TObject *Sender);

    // ---- splitters ----
    void CalyraSplitterMainDblClick(TObject *Sender);
    void CalyraSplitterCommentariesDblClick(TObject *Sender);
    void CalyraSplitterExplorerDblClick(TObject *Sender);
    void CalyraSplitterMediaControlDblClick(TObject *Sender);

    // The four splitters in preference order.
    std::array<TCalyraSplitter *, 4> Splitters() const;
    // Restores splitter Index from the preferences (-1 positions: defaults).
    void RestoreSplitter(int Index);
    void StoreSplitters();

    // True while the tracks refresh timer runs (tests).
    bool RefreshPending() const;
    // The four media-kind icons were loaded (tests).
    bool IconLoaded(int Kind) const { return Kind >= 0 && Kind < 4 && m_icons[size_t(Kind)] != nullptr; }

private:
    void BuildControls();
    void BuildMenus();
    void LoadIcons();
    void SetValueLabels();
    void RepaintGrids();
    void ToggleSplitter(TCalyraSplitter *Splitter);
    void SetPaneMinimums();
    // Calls F(column, row, POI) for every selected tracks cell that holds a POI.
    template <class F>
    void ForEachSelectedPOI(F &&f);
    // Calls F(column, row, POI) for every POI a value of property Row goes
    // to: those of the typing under way, else those the editor shows; each
    // while it is still in its cell and, for a typing, still holds in Row
    // what it held when the typing began (what a drop gave it meanwhile
    // stays).
    template <class F>
    void ForEachEditedPOI(int Row, F &&f);
    // What the editor shows and edits in property Row for one POI: the title
    // as the user typed it, tags and all; any other row's text
    // (GetPOIPropertyTexts).
    WideString PropertyValue(TCalyraProjectPOI *POI, int Row);
    void TracksSelectionChanged();
    void NumbersSelectionChanged();
    void SetNumberEditing(bool On);
    void ArmDrag(TCalyraManagerGrid *Grid, int ACol, int ARow);
    void DisarmDrag(TCalyraManagerGrid *Grid);
    bool IsNumberEditing() const;
    void BuildExplorer();
    void BuildPlayer();
    bool AutoPlayChecked() const;
    void WireDropsAndPlayer();
    void WireMenus();
    // Brings a menu's enabled states up to date before a shortcut is looked up.
    void BeforeShortCut(TObject *Sender);
    // CopySelection; KeepPOIs (a cut) keeps the POIs behind the text.
    bool CopyToClipboard(bool KeepPOIs);
    // The AudioFile or ImageFile row's file when one selected file is shown.
    bool EditorFileOfRow(int Row, WideString &File) const;
    // Shows File in the explorer, or says that it is missing.
    void LocateFile(const WideString &File);
    void LocateSelectedMedia(int Kind);
    // The numbers selection is column 1 within rows 1..2048.
    bool NumbersColumnSelected(TGridRect &N) const;
    void RemoveMedia(const char16_t *ConfirmKey, const char16_t *ProgressKey,
                     bool (TCalyraManagerProjectSynchronizer::*Remove)(const TGridRect &));
    void ShowStoppedButtons();
    // Shows Text in the player pane in place of the time and the position
    // bar; an empty Text shows them again.
    void ShowPlayerMessage(const WideString &Text);
    void ClickPlay();
    // Asks for a media file for property Row, starting at Current (nowhere
    // for the empty text); false when cancelled.
    bool ChooseMediaFile(int Row, const WideString &Current, WideString &Chosen);
    // Warns when a picture given to a POI cannot be measured or is larger
    // than the players' screen; it is attached all the same.
    void WarnAboutPictureSize(const WideString &File);
    // A file a drop or a paste did not attach, and why: refused by the file
    // check (CheckMediaFile, whose answer says what the file holds), or None
    // when the POI of its row cannot take it or its name is of no media kind.
    struct TUnplacedFile {
        WideString File;
        TMediaCheck Check;
    };
    // Names the files a drop or a paste did not attach, in one message that
    // groups them by why.
    void ReportUnplacedFiles(const std::vector<TUnplacedFile> &Files);
    // The same for files that the POIs of their rows cannot take.
    void ReportUnplacedFiles(const std::vector<WideString> &Files);
    // The one check of a file that the Audio file or Image file row (Row)
    // gives the POIs it edits - typed, pasted or chosen with the "..."
    // button - made when the row's value is committed, before any POI
    // changes: an empty name is refused; a file that is not there, is no
    // regular file or is not audio (a picture) by its name and contents
    // (CheckMediaFile, the check of drops and pastes) is refused with a
    // message naming it and why; so is a file that one of the POIs cannot
    // take by the rule of drops and pastes.
    bool CanGiveFile(int Row, const WideString &File);

    TPOIValueTexts m_valueTexts;
    // A POI of the property editor: its cell and, for a typing, the value it
    // held in the typed row when the typing began.
    struct TEditedPOI {
        int Col, Row;
        TCalyraProjectPOI *POI;
        WideString Held;
    };
    // The POIs the editor shows (the last refresh), and those of the typing
    // under way in row m_editRow.
    std::vector<TEditedPOI> m_shownPOIs;
    std::vector<TEditedPOI> m_editPOIs;
    int m_editRow = -1;
    // The last copy, and the POIs behind it when it was a cut.
    TCopiedPOIs m_copied;
    std::array<std::unique_ptr<gdiplus::Bitmap>, 4> m_icons;
    uintptr_t m_gdiplusToken = 0;
    bool m_gdiplusStarted = false;
    // A wheel notch scrolls the numbers grid itself.
    bool m_syncingTopRow = false;
    // The frame dropped the explorer's folder into the preferences once.
    bool m_explorerActivated = false;
    // The shell drag under way was refused when it entered.
    bool m_dragRefused = false;
    // Set while the frame moves a player bar itself.
    bool m_positionGuard = false;
    bool m_volumeGuard = false;
    int m_playerSeeks = 0;
    int m_playerVolumes = 0;
    int m_lastPlayerVolume = -1;
    // While Play acts: the first error text the player sent.
    bool m_playing = false;
    AnsiString m_playError;
    WideString m_playerMessage;
};

// The main window's frame; null while none exists.
extern TFrameEditPOIs *FrameEditPOIs;

// A project file: its extension is ".calyra" or ".xml", in any case.
bool IsProjectFilePath(const WideString &File);
// Whether a file of Kind may join POI as it stands; a null POI stands for a
// new one in an empty slot. Audio joins a POI without a video, a video one
// without audio, a picture or a subtitle one with audio, no video and not
// the other of the two; so a new POI takes only audio or a video. Drops and
// pastes place files by this rule.
bool MediaCanJoin(const TCalyraProjectPOI *POI, TMediaKind Kind);
// The POI's media object of Kind.
TCalyraMediaFileProperties *MediaOfKind(TCalyraProjectPOI *POI, TMediaKind Kind);
// Gives POI File as its medium of Kind in place of the one it held. A title
// made from the file that the cell showed, or an empty one, follows the new
// file; a title the user typed stays. Pastes and the property editor's file
// rows give files this way.
void GiveMediaFile(TCalyraProjectPOI *POI, TMediaKind Kind, const WideString &File);

// Media-kind icons of the tracks grid, in file order.
enum TPOIIconKind { pikAudio = 0, pikImage = 1, pikSubtitle = 2, pikVideo = 3 };
