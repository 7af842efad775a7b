// The transfer tab: checks the project and writes it onto a card or into a
// folder through the main window's file-copy component, and reads a card
// back. A transfer is planned in full as a queue of commands, then run one
// command at a time from the message loop.
#pragma once

#include "downloadcommandqueue.h"
#include "platform/vcl/forms.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

class TZerlinFileCopy;
class TCalyraProjectFile;
class TTargetRoot;

enum eDownloadDestination : uint8_t { ddNone = 0, ddAudioguide = 1, ddCompactFlash = 2, ddFromImportFile = 3 };

// The frame's own notice that the target's data reached the medium
// (wParam: the transfer's number, lParam: 0 or the system error code).
enum : UINT { WM_TRANSFER_FLUSHED = WM_USER + 830 };

class TAnimate;
class TCalyraManagerButton;
class TImage;
class TPanel;
class TProgressBar;
class TShape;
class TTntLabel;
class TTntStaticText;
class TSelectFlashCardForm;

class TFrameDownload : public TFrame {
public:
    explicit TFrameDownload(TComponent *Owner);
    ~TFrameDownload() override;
    AnsiString ClassName() const override { return "TFrameDownload"; }

    // The main window's file-copy component (not owned); null = none.
    void SetFileCopyManager(TZerlinFileCopy *Manager) { FFileCopyManager = Manager; }
    TZerlinFileCopy *GetFileCopyManager() const { return FFileCopyManager; }

    // The checks before any transfer; the first that fails shows its message
    // and gives false. Card: the root of the card an import copies the
    // project from, whose start-up media are then checked as that copy
    // reads them (from the card alone, see StartImport).
    bool CheckProject(TObject *Sender, const WideString &Card = WideString());
    // A whole-project or a settings-only transfer into Root (a card root with
    // its "/", or a folder). ToDirectory: the target is a folder, opened in
    // the file manager at the end. True when the transfer runs.
    bool StartTransfer(TFrameDownload *Sender, const WideString &Root, bool ToDirectory = false);
    bool StartSettingsTransfer(TFrameDownload *Sender, const WideString &Root, bool ToDirectory = false);
    // Copies the open project (a card's configuration) with all its media
    // into Folder as a whole-project transfer would, then opens the copy as
    // the project and has it saved as a project file there. The main window
    // is told 1846 at the start and 1847 once at every end. True when the
    // import runs. Card: the card's root; the media are then read from below
    // it only, through no link (a link on the card fails its copy).
    bool StartImport(TObject *Sender, const WideString &Folder, const WideString &Card = WideString());
    // An import told to the main window (1846) that has not ended yet.
    bool IsImportOpen() const { return FImportOpen; }
    // The media and route folders that would land on one name of the device
    // (one CardNameKey: letter case, blanks against underscores), one a
    // line; "" when none.
    AnsiString FindDeviceNameCollisions() const;
    // One look at the names the device gets: the collisions as above, and
    // in Unfit each route folder and medium whose name on the device a card
    // cannot hold (the label or file, then the characters to rename), one a
    // line; "" when none.
    void CheckDeviceNames(AnsiString &Collisions, WideString &Unfit) const;
    // The plan of a transfer into Root; false (nothing pushed) while one
    // runs, and false when a planned folder or file would not lie below
    // Root (a route label such as "../x"; GetPlanError names it). The device
    // configuration comes last, after every medium.
    bool QueueProject(TFrameDownload *Sender, const WideString &Root);
    bool QueueSettings(TFrameDownload *Sender, const WideString &Root);
    // The first planned path of the last plan that left its root; "" when none.
    WideString GetPlanError() const { return FPlanError; }

    // Runs the next command, or finishes when none is left.
    bool ExecuteNextCommand(TObject *Sender);
    void ContinueTransfer();
    // Starts one copy on the file-copy component.
    bool CopyFile(const WideString &Source, const WideString &Destination, bool FailIfExists);
    // Ends the transfer in every case (success, abort, error) and unlocks the
    // main window.
    void EndTransfer(TObject *Sender = nullptr);
    // The Stop button.
    void CalyraManagerButtonAbortTransferClick(TObject *Sender);

    // The file-copy component's events, relayed by the main window. Nothing
    // happens while no transfer runs.
    void FileCopyDirectoryDone(TObject *Sender);
    void FileCopyFileDone(TObject *Sender);
    void FileCopyDirectoryError(TObject *Sender, int Code);
    void FileCopyFileError(TObject *Sender, int Code);
    void FileCopyFileProgression(TObject *Sender, int64_t Position, int64_t Range);

    // The send button: checks, the choice of target (by the modifier keys
    // held), then the start.
    void CalyraManagerButtonSendToFlashClick(TObject *Sender);
    // Saves the project before it goes onto a card (the main window's rule:
    // an unnamed project asks for a name).
    void SaveProject();
    std::function<void()> OnSaveProject;
    // The main window's services at the end of an import: open a project
    // file (false when it could not, which it has told; the project it held
    // then stays, with its name), show the project's name, and the Save as
    // of an imported project.
    std::function<bool(const AnsiString &FileName)> OnOpenProject;
    std::function<void()> OnRefreshProjectTitle;
    std::function<void()> OnSaveAsFromImport;
    // Writes the imported project beside its copied configuration: a
    // project an earlier import left there is replaced as part of the copy,
    // as its configuration and media are, unasked.
    std::function<void()> OnSaveImportedProject;
    // Lays the controls out; the progress panel takes the lower part.
    void FrameResize(TObject *Sender);

    void SetDeviceType(TObject *Sender, int Type);
    // Shows the tab's state again (pictures, labels).
    void UpdateDisplay(TObject *Sender = nullptr);

    // The commands still queued (tests and the import look at the plan).
    TDownloadCommandQueue *GetQueue() const { return FQueue; }

    bool TransferInProgress = false;
    eDownloadDestination DownloadDestination = ddNone;
    int64_t FProjectSize = 0;
    int64_t FBytesDone = 0;
    // The folder and file named in the error texts.
    WideString FCurrentDirectory;
    WideString FImportFolder;
    WideString FCopySource;
    WideString FCopyTarget;
    int FDeviceType = 5;

    TCalyraManagerButton *CalyraManagerButtonSendToFlash;
    TTntLabel *TntLabelSendToCFCard;
    TTntLabel *TntLabelSendToSDCard;
    TImage *ImageCFCard;
    TImage *ImageCFCardDisabled;
    TImage *ImageWisp;
    TImage *ImageWispDisabled;
    TPanel *PanelLowerPart;
    TPanel *PanelLoad;
    TTntStaticText *StaticTextFile;
    TTntStaticText *StaticTextRemoteFile;
    TTntStaticText *StaticTextFileSize;
    TProgressBar *ProgressBarFile;
    TTntStaticText *StaticTextTotal;
    TTntStaticText *StaticTextTotalSize;
    TProgressBar *ProgressBarTotal;
    TAnimate *Animate;
    TCalyraManagerButton *CalyraManagerButtonAbortTransfer;
    TShape *ShapeSplitter;

protected:
    void Dispatch(TMessage &Message) override;

private:
    // Steps 2 to 8 of a start; Settings: the settings-only plan; Import: the
    // whole plan of an import.
    bool Start(const WideString &Root, bool Settings, bool ToDirectory, bool Import = false,
               const WideString &Card = WideString());
    // The import's copy is complete and on the medium: open it, name it,
    // save it, tell.
    void ImportSucceeded();
    // The program started to show the folder of a transfer failed once the
    // transfer had ended.
    void FolderOpenFailed(const WideString &Folder);
    // Queues one command of the plan into Root; a target that does not lie
    // below Root is not queued and is kept as the plan's error.
    void Plan(const WideString &Root, int Kind, const WideString &Source, const WideString &Target);
    void PushCopy(const WideString &Root, const WideString &Source, const WideString &Target, int64_t Size);
    // The folders every plan starts with: the root and its app folder.
    void QueueRootAndApp(const WideString &Root);
    // The queue ran dry: the target is flushed, then the success is told.
    void Finish();
    // Flushes the target's medium on a thread of its own; WM_TRANSFER_FLUSHED
    // tells the outcome.
    void FlushTarget();
    void Flushed(WPARAM Transfer, LPARAM Error);
    // True while the root still is the folder the transfer started in; else
    // the transfer ends with a message that names the target.
    bool TargetStillThere();
    // Ends the transfer with the message for a target that failed as a whole.
    void TargetFailed(uint32_t Code);
    void SendToParent(UINT Msg);

    TDownloadCommandQueue *FQueue;
    TZerlinFileCopy *FFileCopyManager = nullptr;
    // Bytes of the current file already counted in FBytesDone.
    int64_t FFilePosition = 0;
    // Bytes the plan copies.
    int64_t FPlannedBytes = 0;
    WideString FRoot;
    // Each transfer has a number; a late flush of an ended one is ignored.
    WPARAM FTransferNumber = 0;
    bool FFlushing = false;
    // The running transfer's target, held open (see TTargetRoot).
    std::shared_ptr<TTargetRoot> FTargetRoot;
    // The card an import reads, held open the same way; null otherwise.
    std::shared_ptr<TTargetRoot> FSourceRoot;
    WideString FPlanError;
    // The first folder an import's plan writes into that lies on the card
    // it reads ("" when none).
    WideString FPlanOnCard;
    // The folder of the device configuration, written once the flush that
    // runs now has put every medium on the target.
    WideString FPendingExport;
    // The folder of a transfer into a folder that could not be shown, as
    // learnt before the transfer has told its end ("" when none), and the
    // key (section "Info") of the words that say why.
    WideString FFolderNotOpened;
    WideString FFolderNotOpenedKey;
    // 1846 was sent and 1847 not yet.
    bool FImportOpen = false;
    // The Stop button's question is shown.
    bool FStopAsked = false;
    // The lower panel lies at the bottom (a transfer shows).
    bool FPanelAtBottom = false;
    // The flush thread and what it shares with the frame: a frame that goes
    // while a flush still waits for a slow medium does not wait for it.
    struct TFlushState;
    std::thread FFlushThread;
    std::shared_ptr<TFlushState> FFlushState;
};

// The main window's frame; null while none exists.
extern TFrameDownload *FrameDownload;
