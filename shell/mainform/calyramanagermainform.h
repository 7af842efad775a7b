// The program's one main window and the owner of the run-time object graph:
// the project, the preferences, the translation engine, the six frames of
// its work area. It shows one frame at a time by its tab strip, keeps the
// project's name, modified mark, revision and size in its status bar,
// relays the project's notifications and the file copy's events, locks its
// menus and tabs while a transfer or an import runs and takes over the
// project path of a second start.
#pragma once

#include "components/calyramanagerbutton.h"
#include "components/calyramanagertab.h"
#include "maincontrols.h"
#include "platform/instance/instancechannel.h"
#include "platform/vcl/forms.h"

#include <cstdint>
#include <deque>
#include <ctime>
#include <functional>
#include <vector>

class TAction;
class TStream;
class TCanvas;
class TImage;
class TMenuItem;
class TPopupMenu;
class TActionList;
class TApplicationEvents;
class TFileDropTarget;
class TTntOpenDialog;
class TTntSaveDialog;
class TTntStringList;
class TZerlinFileCopy;
class TZerlinGDIplusImage;
struct TLoadFailure;

class TCalyraManagerMainForm : public TForm {
public:
    explicit TCalyraManagerMainForm(TComponent *Owner);
    ~TCalyraManagerMainForm() override;
    AnsiString ClassName() const override { return "TCalyraManagerMainForm"; }

    // Components, by the names the translation and the other windows use.
    TCalyraManagerTab *CalyraManagerMainTab = nullptr;
    TMainShape *ShapeContextualFrame = nullptr;
    TCalyraManagerButton *CalyraManagerButtonFileMenu = nullptr;
    TCalyraManagerButton *CalyraManagerButtonToolsMenu = nullptr;
    TCalyraManagerButton *CalyraManagerButtonHelp = nullptr;
    TCalyraManagerButton *CalyraManagerButtonAbout = nullptr;
    TCalyraManagerButton *CalyraManagerButtonEditMenu = nullptr;
    TCalyraManagerButton *CalyraManagerButtonPortMenu = nullptr;
    TCalyraManagerButton *CalyraManagerButtonTransparent = nullptr;
    TCalyraManagerButton *CalyraManagerButtonSendToTray = nullptr;
    TCalyraManagerButton *CalyraManagerButtonMinimize = nullptr;
    TCalyraManagerButton *CalyraManagerButtonMaximize = nullptr;
    TCalyraManagerButton *CalyraManagerButtonRestore = nullptr;
    TCalyraManagerButton *CalyraManagerButtonClose = nullptr;
    TCalyraManagerButton *CalyraManagerButtonMainTabScrollLeft = nullptr;
    TCalyraManagerButton *CalyraManagerButtonMainTabScrollRight = nullptr;
    TMainStatusText *StaticTextProjectName = nullptr;
    TMainStatusText *StaticTextProjectRevision = nullptr;
    TMainStatusText *StaticTextProjectSize = nullptr;
    TZerlinGDIplusImage *ZerlinGDIplusImageStatusBar = nullptr;
    // Project files dropped on the window; registered at the first showing.
    TFileDropTarget *FileDropTarget = nullptr;
    // The transfer tab's file copy; null until that tab exists.
    TZerlinFileCopy *FileCopyManager = nullptr;
    // Material of the painted frame, the watermark and the tray icon
    // (hidden pictures).
    TImage *ImageTitle = nullptr;
    TImage *ImageTopBar = nullptr;
    TImage *ImageTopBarPadding = nullptr;
    TImage *ImageTopBarRight = nullptr;
    TImage *ImageTopBarDisabled = nullptr;
    TImage *ImageTopBarPaddingDisabled = nullptr;
    TImage *ImageTopBarRightDisabled = nullptr;
    TImage *ImageTrayIcon = nullptr;
    TImage *ImageWatermark = nullptr;
    TImage *ImageWatermarkVardo = nullptr;
    TImage *ImageWatermarkKorvel = nullptr;
    TImage *ImageWatermarkTasko = nullptr;
    TImage *ImageWatermarkWisp = nullptr;
    // The tray icon's menu.
    TPopupMenu *PopupMenuTray = nullptr;
    TMenuItem *TrayPopupTitle = nullptr;
    TMenuItem *TrayPopupShow = nullptr;
    TMenuItem *TrayPopupHide = nullptr;
    TMenuItem *TrayPopupQuit = nullptr;
    TApplicationEvents *ApplicationEventsMain = nullptr;
    TTntOpenDialog *TntOpenDialogMain = nullptr;
    TTntSaveDialog *TntSaveDialogMain = nullptr;

    // The actions; their shortcuts work while the window is active, also
    // during a transfer (only ActionRefreshInfo is disabled then).
    TActionList *CalyraManagerActionManager = nullptr;
    TAction *ActionFileNew = nullptr;               // Ctrl+N
    TAction *ActionFileOpen = nullptr;              // Ctrl+O
    TAction *ActionFileImport = nullptr;            // Ctrl+I
    TAction *ActionFileSave = nullptr;              // Ctrl+S
    TAction *ActionFileSaveAs = nullptr;            // Ctrl+Shift+S
    TAction *ActionFileSaveAsFromImport = nullptr;  // run at the end of an import
    TAction *ActionFileQuit = nullptr;              // closes the window
    TAction *ActionFilePrint = nullptr;             // no handler: does nothing
    TAction *ActionHelp = nullptr;                  // F1
    TAction *ActionToolStatistics = nullptr;        // F12
    TAction *ActionToolDebugger = nullptr;          // F10, no handler: does nothing
    TAction *ActionToolOnlineUpdate = nullptr;      // F11
    TAction *ActionToolTranslation = nullptr;
    TAction *ActionRefreshInfo = nullptr;           // F5

    // Published handlers.
    void FormShow(TObject *Sender);
    void FormCloseQuery(TObject *Sender, bool &CanClose);
    void FormDestroy(TObject *Sender);

    // Menus: each opening makes the menu's item buttons on the popup form
    // anew; an item's click hides the popup and runs the action of its tag.
    void CalyraManagerButtonFileMenuClick(TObject *Sender);
    void CalyraManagerButtonToolsMenuClick(TObject *Sender);
    void CalyraManagerButtonHelpClick(TObject *Sender);
    void CalyraManagerButtonAboutClick(TObject *Sender);
    void FileMenuItemClick(TObject *Sender);
    void ToolsMenuItemClick(TObject *Sender);
    void ApplicationEventsMainDeactivate(TObject *Sender);
    // Alt+F6 to Alt+F10 activate tabs 0 to 4 while the strip is enabled.
    void FormKeyDown(TObject *Sender, uint16_t &Key, TShiftState Shift);

    // The actions' handlers.
    void ActionFileNewExecute(TObject *Sender);
    void ActionFileOpenExecute(TObject *Sender);
    void ActionFileSaveExecute(TObject *Sender);
    void ActionFileSaveAsExecute(TObject *Sender);
    void ActionFileSaveAsFromImportExecute(TObject *Sender);
    // Import: the card's configuration opened and checked, then copied with
    // its media into a chosen folder by the transfer tab.
    void ActionFileImportExecute(TObject *Sender);
    void ActionHelpExecute(TObject *Sender);
    void ActionToolStatisticsExecute(TObject *Sender);
    void ActionToolOnlineUpdateExecute(TObject *Sender);
    void ActionToolTranslationExecute(TObject *Sender);
    void ActionRefreshInfoExecute(TObject *Sender);
    // The save rule of Ctrl+S, run before a card transfer: an unnamed
    // project, or one read from a device configuration, goes through Save
    // as; a failed write raises "Error while saving project !".
    void SaveProjectBeforeTransfer();

    // Project files dragged over the window: one ".calyra" or ".xml" file,
    // over no label, picture or shape. A drop replaces the project (the
    // points-of-interest tab hands a project file dropped on it here too).
    void FileDropTargetDragEnter(TObject *Sender, int X, int Y, TShiftState Shift, TTntStringList *FileList,
                                 bool &Accept);
    void FileDropTargetDragOver(TObject *Sender, int X, int Y, TShiftState Shift, bool &Accept);
    void FileDropTargetDrop(TObject *Sender, int X, int Y, TShiftState Shift, TTntStringList *FileList);

    // Opens FileName as the project: false, silently, when the file is
    // missing; with a message for an extension other than .calyra or .xml;
    // false after a load that failed (it reported itself). Source: that file,
    // already opened by the caller, read in place of opening FileName.
    bool OpenProject(const AnsiString &FileName, TStream *Source = nullptr);
    // How every way of opening a project opens one (the start, a later
    // start's hand-over, Open, a drop on the window or on the points grid,
    // Import and the end of an import): true when FileName is the open
    // project; otherwise ProjectOpenFailed has run.
    bool OpenProjectOrReport(const WideString &FileName, const WideString &CaptionKey, int Flags,
                             TStream *Source = nullptr);
    // The end of every opening that failed: the window keeps the project it
    // held, which every view shows, and the person is told once,
    // in one box (CaptionKey, Flags) that names the file and, where it is
    // known, why; nothing where they ended the opening at one of its
    // questions.
    void ProjectOpenFailed(const WideString &FileName, const TLoadFailure &Failure, const WideString &CaptionKey,
                           int Flags);
    // Name, modified mark and revision of the project in the status bar and
    // on the summary.
    void RefreshProjectTitle(TComponent *Sender);

    void CalyraManagerMainTabTabActivated(TObject *Sender, int Index);
    void CalyraManagerMainTabTabAdded(TObject *Sender, int Index, const WideString &Value);
    void CalyraManagerButtonMainTabScrollLeftClick(TObject *Sender);
    void CalyraManagerButtonMainTabScrollRightClick(TObject *Sender);

    // The project synchronizer's notifications.
    void RouteCountHasChanged(TObject *Sender, int ACount);
    void POICountHasChanged(TObject *Sender, int ACount);
    void ProjectSizeHasChanged(TObject *Sender, int64_t ASize, int AMissingFiles);
    void ProjectStateHasChanged(TObject *Sender);

    // The file copy's events, passed on to the transfer tab.
    void FileCopyManagerDirectoryDone(TObject *Sender);
    void FileCopyManagerFileDone(TObject *Sender);
    void FileCopyManagerDirectoryError(TObject *Sender, int Code);
    void FileCopyManagerFileError(TObject *Sender, int Code);
    void FileCopyManagerFileProgression(TObject *Sender, int64_t Position, int64_t Range);

    void TimerImportMessageBoxTimer(TObject *Sender);
    // Shows an exception that an event handler let through.
    void ApplicationEventsMainException(TObject *Sender, const WideString &Message);

    // The watermark of a product: 1 Vardo, 3 Tasko, 5 Wisp, any other Korvel.
    void SetProductWatermark(int ProductType);
    int GetProductType() const { return FProductType; }

    // The painted frame, in client coordinates: 8-pixel borders, the
    // watermark column (x < 136), the top band (y < 88) and the size grip
    // (x + y >= CW + CH - 24). Active colours while the application is
    // active.
    void PaintBorders(TCanvas *Canvas, bool DrawWatermark, bool Active);
    void PaintTopBar(TCanvas *Canvas, bool Active);
    void PaintSeparator(TCanvas *Canvas);
    // The hit code of a screen point: the borders and the grip size the
    // window, the top band outside labels, pictures and shapes moves it;
    // HTCLIENT everywhere while maximised.
    int WMNCHitTest(int ScreenX, int ScreenY);

    // Maximised is a state of this program: the window covers the work area
    // of the monitor under the mouse cursor and the normal bounds stay in the
    // preferences.
    void MaximizeWindow();
    void RestoreWindow();
    bool IsMaximized() const;
    // A double click on the top band (inside the borders) toggles maximised.
    void FormDblClick(TObject *Sender);

    // The tray: the window hides and the icon shows (where the desktop has
    // no tray, the window goes to its task-bar button instead).
    void SendToTray();
    // The tray icon's record for NIM_ADD (0), NIM_MODIFY (1) or NIM_DELETE
    // (2); true when the desktop took it.
    bool UpdateTrayIcon(int Message);
    // Shows the window from the tray or the task bar, brings it forward and
    // removes the tray icon.
    void TrayPopupShowClick(TObject *Sender);
    void TrayPopupHideClick(TObject *Sender);
    void TrayPopupQuitClick(TObject *Sender);
    // The window closes: it hides and its tray icon goes.
    void FormClose(TObject *Sender);

    // The caption buttons.
    void CalyraManagerButtonTransparentClick(TObject *Sender);
    void CalyraManagerButtonSendToTrayClick(TObject *Sender);
    void CalyraManagerButtonMinimizeClick(TObject *Sender);
    void CalyraManagerButtonMaximizeClick(TObject *Sender);
    void CalyraManagerButtonRestoreClick(TObject *Sender);
    void CalyraManagerButtonCloseClick(TObject *Sender);
    // Closes the window when its close query allows it; the program ends.
    void CloseMainWindow();
    // The two halves of it, for a close that waits on something of its own
    // between them (the online update's installer). From the question on, a
    // project handed over is kept unopened: should the window close, it goes
    // back to its start with the window; should the person keep the window,
    // or KeepOpen be called, it is opened then.
    bool AskToClose();
    void KeepOpen() { FClosing = false; }
    // Hides the window and ends the program; AskToClose has allowed it.
    void CloseAndExit();

    // True while a transfer or an import holds the menus and tabs.
    bool IsLocked() const { return FLocked; }
    // Buttons whose pictures show their symbols draw no caption (also after
    // a translation).
    void ClearSymbolCaptions();
    bool IsImportBlinking() const { return FImportBlinking; }
    // The first of the handed-over projects that wait to be opened ("" when
    // none): each is opened in turn, after any modal dialog has ended, and
    // its start is answered only then.
    WideString GetPendingHandOver() const
    {
        return FPendingHandOvers.empty() ? WideString() : FPendingHandOvers.front().Path;
    }
    // Tab i's caption from "Tabs", "TabStrings[i]".
    void SetTabCaptions();

protected:
    void Dispatch(TMessage &Message) override;
    void Paint() override;
    void KeyDown(uint16_t &Key, TShiftState Shift) override;

private:
    void MakeFramePictures();
    void MakeTrayMenu();
    void WMSize(TMessage &Message);
    void WMActivate(TMessage &Message);
    void WMSysCommand(TMessage &Message);
    void WMTrayIconNotify(TMessage &Message);
    // The six caption buttons, for enabling them together.
    std::vector<TCalyraManagerButton *> CaptionButtons() const;
    // Enabled while the window is active and no transfer or import runs.
    void EnableCaptionButtons(bool Active);
    int FShapeWidth = 0;
    int FShapeHeight = 0;
    struct MenuItemSpec {
        const char16_t *Key;
        int Tag;
    };
    void OpenMenu(TCalyraManagerButton *MenuButton, const MenuItemSpec *Items, int Count, bool Tools);
    // Opens the menu Step places after (before, for a negative Step) the
    // one open, round the File and Tools menus whose buttons are enabled.
    void StepMenu(int Step);
    // The button of the menu opened last.
    TCalyraManagerButton *FMenuButton = nullptr;
    TAction *FileMenuAction(int Tag) const;
    TAction *ToolsMenuAction(int Tag) const;
    TAction *MakeAction(const WideString &Name, uint16_t ShortCut, void (TCalyraManagerMainForm::*Handler)(TObject *));
    // Where Save as writes: the chosen path with ".calyra" as its extension.
    static WideString ProjectPathFor(const WideString &Chosen);
    // Writes the project at Path (its new name); raises on failure.
    void SaveProjectAs(const WideString &Path);
    // True when the hand-over was taken; one with a path is kept until it
    // has been opened (see CheckPendingHandOver).
    bool WMInstanceOpenFile(WPARAM wParam);
    // Opens a handed-over project as any opening does; the answer for its
    // start (HANDOVER_OPENED, HANDOVER_DECLINED or HANDOVER_NOT_OPENED).
    LRESULT OpenHandedOverProject(const WideString &Path);
    void BringApplicationForward();
    void CheckPendingHandOver();
    void LockMainWindow(bool Import);
    void UnlockMainWindow(bool Import);
    void PlaceControls();
    // The tab scroll buttons as the strip now shows its tabs: there only
    // while a tab lies outside it, each enabled while it can scroll.
    void UpdateTabScrollButtons();
    void PlaceStatusBar();
    void ApplyNormalBounds();
    void ApplyMinimumSize();
    TCalyraManagerButton *MakeButton(const WideString &Name, const WideString &Caption);
    // OpenProject, with what made it fail written to Failure when given
    // instead of shown; there a file that is not there, or is no file (a
    // folder), has its reason too.
    bool OpenProjectFile(const AnsiString &FileName, TStream *Source, TLoadFailure *Failure);
    // The one step every replacement of the window's project (an open, a
    // new project, an import, a hand-over) takes while the old project
    // still holds its content: the views let go of it, a typing for it
    // ending first, and the project is emptied.
    void LetGoOfProject();

    bool FFirstShow = false;
    WideString FBalloonText;
    bool FBalloonPending = false;
    int FProductType = 0;
    bool FLocked = false;
    bool FImportBlinking = false;
    // Handed-over projects not yet opened, each with its waiting start; a
    // start whose project goes unopened with the window gets it back.
    struct TPendingHandOver {
        WideString Path;
        instancechannel::TKeptHandOver Start;
    };
    std::deque<TPendingHandOver> FPendingHandOvers;
    bool FHandOverTimerRunning = false;
    // A handed-over project is being opened (its questions may be open).
    bool FOpeningHandOver = false;
    // From the close's question on, until the person keeps the window.
    bool FClosing = false;
    bool FDestroyed = false;
    bool FOnlineUpdateOpen = false;  // the online-update dialog shows
};

extern TCalyraManagerMainForm *CalyraManagerMainForm;

// What the main window's building and freeing does, step by step, for tests
// and for the start-up trace; an empty function records nothing.
using TMainFormStepRecorder = std::function<void(const char *Step)>;
void SetMainFormStepRecorder(TMainFormStepRecorder Recorder);

// The clock of the revision stamp (local time); an empty function puts back
// the system clock.
using TLocalTimeSource = std::function<std::tm()>;
void SetRevisionClock(TLocalTimeSource Clock);
// The stamp "yymmddhhnn" of a local time.
WideString RevisionStamp(const std::tm &Time);

// Translates every window and frame again (after a language change): the
// main window with its frames, the about box, the splash, the summary; then
// the device information, the routes tab's start-up route list, the POI
// tab and the current setting editor, the tab captions; lays the strip out
// again and rebuilds the views. Sender is the window that asked (the
// language dialog, or the main window).
void TranslateApplication(TComponent *MainForm, TForm *Sender);
