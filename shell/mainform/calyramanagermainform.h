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
#include "platform/vcl/forms.h"

#include <cstdint>
#include <ctime>
#include <functional>

class TFileDropTarget;
class TZerlinFileCopy;
class TZerlinGDIplusImage;

// An action of the main window, as far as the window itself runs and locks
// it.
struct TMainFormAction {
    bool Enabled = true;
    std::function<void()> OnExecute;
    void Execute()
    {
        if (Enabled && OnExecute)
            OnExecute();
    }
};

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
    TMainFormAction ActionRefreshInfo;
    TMainFormAction ActionFileSave;
    TMainFormAction ActionToolTranslation;

    // Published handlers.
    void FormShow(TObject *Sender);
    void FormCloseQuery(TObject *Sender, bool &CanClose);
    void FormDestroy(TObject *Sender);

    // Opens FileName as the project: false, silently, when the file is
    // missing; with a message for an extension other than .calyra or .xml;
    // false after a load that failed (it reported itself).
    bool OpenProject(const AnsiString &FileName);
    // Name, modified mark and revision of the project in the status bar and
    // on the summary.
    void RefreshProjectTitle(TComponent *Sender);

    void CalyraManagerMainTabTabActivated(TObject *Sender, int Index);
    void CalyraManagerMainTabFirstVisibleTabChanged(TObject *Sender, int First);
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

    void SetProductWatermark(int ProductType);
    int GetProductType() const { return FProductType; }
    void MaximizeWindow();
    // Shows the window from the tray or the task bar and brings it forward.
    void TrayPopupShowClick(TObject *Sender);
    // Closes the window when its close query allows it; the program ends.
    void CloseMainWindow();

    // True while a transfer or an import holds the menus and tabs.
    bool IsLocked() const { return FLocked; }
    bool IsImportBlinking() const { return FImportBlinking; }
    // A hand-over that waits for a modal dialog to end ("" when none).
    const WideString &GetPendingHandOver() const { return FPendingHandOver; }

protected:
    void Dispatch(TMessage &Message) override;
    void Paint() override;

private:
    void WMInstanceOpenFile(WPARAM wParam);
    void OpenHandedOverProject(const WideString &Path);
    void BringApplicationForward();
    void CheckPendingHandOver();
    void LockMainWindow(bool Import);
    void UnlockMainWindow(bool Import);
    void SetTabCaptions();
    void PlaceControls();
    void PlaceStatusBar();
    void ApplyNormalBounds();
    TCalyraManagerButton *MakeButton(const WideString &Name, const WideString &Caption);

    bool FFirstShow = false;
    WideString FBalloonText;
    bool FBalloonPending = false;
    int FProductType = 0;
    bool FLocked = false;
    bool FImportBlinking = false;
    WideString FPendingHandOver;
    bool FHandOverTimerRunning = false;
    bool FDestroyed = false;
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
