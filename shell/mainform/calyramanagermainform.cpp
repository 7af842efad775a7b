/*
 * Builds the main window in code and ties it to the project file, the editor frames, the project
 * synchronizer, the preferences and the translation engine. The constructor runs in a fixed order:
 * preferences before the translation engine, the settings-editor factory before any frame, and
 * every frame before the synchronizer that takes their controls. Window messages reach Dispatch,
 * which locks the window during transfers, answers the watchdog and queues projects handed over by
 * other starts. A timer then opens those projects one at a time when no dialog is open.
 * FormDestroy tears everything down in reverse dependency order: the watchdog first, the
 * preferences saved, and the translation engine freed last.
 */
#include "calyramanagermainform.h"

#include "components/droptargets.h"
#include "components/zerlinfilecopy.h"
#include "components/zerlingdiplusimage.h"
#include "components/calyramanagergrid.h"
#include "editors/frameeditpois.h"
#include "platform/shellviews/shellviews.h"
#include "editors/frameeditroutes.h"
#include "editors/frameprojectsummary.h"
#include "editors/projectsynchronizer.h"
#include "services/mainmessages.h"
#include "model/calyrautils.h"
#include "model/projectfile.h"
#include "platform/files/hostpath.h"
#include "calyramanagerpopup.h"
#include "platform/instance/instancechannel.h"
#include "platform/vcl/actnlist.h"
#include "platform/vcl/appevnts.h"
#include "platform/vcl/appexception.h"
#include "services/externalapp.h"
#include "formanimation.h"
#include "platform/vcl/dialogctrls.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/extctrls.h"
#include "secondaryforms.h"
#include "settings/frameeditsettings.h"
#include "settings/framesettingslogo.h"
#include "settings/settingseditorfactory.h"
#include "services/messagebox.h"
#include "shell/startup/watchdog.h"
#include "dialogs/chooseproductform.h"
#include "shell/startup/winmain.h"
#include "shellseams.h"
#include "transfer/framedeviceinformation.h"
#include "transfer/framedownload.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>

// Cleared by the destructor only while it still points at the window being destroyed.
TCalyraManagerMainForm *CalyraManagerMainForm = nullptr;

// The watchdog sends this number, and Dispatch answers it with 1, so both must agree at compile
// time.
static_assert(unsigned(WM_WATCHDOG_PING) == WM_WATCHDOG_PING_MESSAGE, "the watchdog pings by this number");

namespace {

// The window's design size, used as its first bounds, and the smallest size it may take before
// ApplyMinimumSize raises it.
constexpr int kDesignWidth = 975;
constexpr int kDesignHeight = 697;
constexpr int kMinWidth = 800;
constexpr int kMinHeight = 595;
// Window timers of the main window.
constexpr UINT_PTR kImportBlinkTimer = 1;
// Timer identifiers passed to SetTimer and KillTimer with the window's handle; Dispatch tells them
// apart by WParam in WM_TIMER.
constexpr UINT_PTR kHandOverTimer = 2;
// During an import the tab strip is hidden and shown every half second. Queued hand-overs are
// checked every 20 ms.
constexpr UINT kImportBlinkMs = 500;
constexpr UINT kHandOverCheckMs = 20;

// Both stay empty in normal use. The recorder gets each step's name, and the clock replaces local
// time in RefreshProjectTitle's revision stamp.
TMainFormStepRecorder s_recorder;
TLocalTimeSource s_clock;

// One step of building or freeing the main window: a start-up trace line
// and, for tests, the step's name.
void Step(int Line, const char *Name)
{
    // Each trace names the line where MAIN_STEP was written, so a start-up that stops can be
    // placed in the source.
    DebugTrace(AnsiString("CalyraManagerMainUnit @ line ") + AnsiString(std::to_string(Line)));
    if (s_recorder)
        s_recorder(Name);
}
// __LINE__ expands at the call site, so each step reports its own line and not Step's.
#define MAIN_STEP(name) Step(__LINE__, name)

// The file name without folder and extension (the folder ends at the last "/").
WideString BareProjectName(const WideString &FileName)
{
    // For "Tour.v2.calyra" only the last dot counts and "Tour.v2" is returned. A name whose only
    // dot comes first, such as ".calyra", is kept whole because dot must be greater than 0.
    std::u16string name = hostpath::LocalName(FileName).str();
    size_t dot = name.find_last_of(u'.');
    if (dot != std::u16string::npos && dot > 0)
        name.erase(dot);
    return WideString(name);
}

bool IsModalLoopActive()
{
    // Any modal widget counts, including message boxes and this program's own modal dialogs.
    return QApplication::activeModalWidget() != nullptr;
}

// The upper-cased extension of a path, dot included; "" when none.
WideString UpperExtension(const WideString &Path)
{
    const std::u16string &s = Path.str();
    size_t dot = s.find_last_of(u'.');
    // A dot before the last slash or backslash belongs to a folder: "a.b/c" has no extension,
    // while "x/Route.xml" gives ".XML".
    size_t slash = s.find_last_of(u"/\\");
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
        return WideString();
    return WideString(s.substr(dot)).UpperCase();
}

} // namespace

void SetMainFormStepRecorder(TMainFormStepRecorder Recorder)
{
    s_recorder = std::move(Recorder);
}

void SetRevisionClock(TLocalTimeSource Clock)
{
    s_clock = std::move(Clock);
}

WideString RevisionStamp(const std::tm &Time)
{
    char buf[16];
    // Each field is reduced modulo 100 and printed with two digits, which gives ten digits:
    // two-digit year, 1-based month, day, hour and minute. The 16-byte buffer holds them with the
    // terminating NUL.
    std::snprintf(buf, sizeof buf, "%02d%02d%02d%02d%02d", (Time.tm_year + 1900) % 100, (Time.tm_mon + 1) % 100,
                  Time.tm_mday % 100, Time.tm_hour % 100, Time.tm_min % 100);
    return WideString(buf);
}

// The button is owned by and placed on the main window; callers set bounds, hints and handlers
// afterwards.
TCalyraManagerButton *TCalyraManagerMainForm::MakeButton(const WideString &Name, const WideString &Caption)
{
    auto *b = new TCalyraManagerButton(this);
    b->SetName(Name);
    b->SetParent(this);
    b->SetCaption(Caption);
    return b;
}

TCalyraManagerMainForm::TCalyraManagerMainForm(TComponent *Owner) : TForm(Owner)
{
    // The form and its components.
    MAIN_STEP("Form");
    SetName(u"CalyraManagerMainForm");
    SetBorderStyle(bsNoneBorder);
    SetColor(clWhite);
    // This value applies only while alpha blending is on; FormShow switches blending according to
    // the Transparency preference.
    SetAlphaBlendValue(128);
    SetBounds(0, 0, kDesignWidth, kDesignHeight);
    Widget()->setMinimumSize(kMinWidth, kMinHeight);
    KeyPreview = true;
    SetCaption(WideString());
    // Product 0 is only a first state for the project and watermark; the "Product" step sets
    // product 1 once the frames exist.
    FProductType = 0;
    DoubleBuffered = true;
    FBalloonText = WideString();
    FBalloonPending = false;

    ShapeContextualFrame = new TMainShape(this);
    ShapeContextualFrame->SetName(u"ShapeContextualFrame");
    ShapeContextualFrame->SetParent(this);
    CalyraManagerMainTab = new TCalyraManagerTab(this);
    CalyraManagerMainTab->SetName(u"CalyraManagerMainTab");
    CalyraManagerMainTab->SetParent(this);
    {
        TTntStringList designTabs;
        for (const char16_t *t : {u"Summary", u"Routes", u"Points", u"Settings", u"Transfer"})
            designTabs.Add(t);
        // These design names are replaced by translated captions in SetTabCaptions, whose keys are
        // by index, "TabStrings[0]" to "TabStrings[4]".
        CalyraManagerMainTab->SetTabs(&designTabs);
    }
    CalyraManagerMainTab->Sound = u".\\Sounds\\Click.wav";

    CalyraManagerButtonFileMenu = MakeButton(u"CalyraManagerButtonFileMenu", u"File");
    CalyraManagerButtonToolsMenu = MakeButton(u"CalyraManagerButtonToolsMenu", u"Tools");
    CalyraManagerButtonHelp = MakeButton(u"CalyraManagerButtonHelp", u"Help");
    CalyraManagerButtonAbout = MakeButton(u"CalyraManagerButtonAbout", u"About");
    CalyraManagerButtonEditMenu = MakeButton(u"CalyraManagerButtonEditMenu", u"Edit");
    // The Edit and Port buttons stay hidden. Port is also disabled, so locking and unlocking the
    // window only toggles its enabled state.
    CalyraManagerButtonEditMenu->SetVisible(false);
    CalyraManagerButtonPortMenu = MakeButton(u"CalyraManagerButtonPortMenu", u"Port");
    CalyraManagerButtonPortMenu->SetVisible(false);
    CalyraManagerButtonPortMenu->SetEnabled(false);
    CalyraManagerButtonTransparent = MakeButton(u"CalyraManagerButtonTransparent", u"T");
    CalyraManagerButtonTransparent->SetHint(u"Transparency");
    CalyraManagerButtonSendToTray = MakeButton(u"CalyraManagerButtonSendToTray", u"v");
    CalyraManagerButtonSendToTray->SetHint(u"Send to tray");
    CalyraManagerButtonMinimize = MakeButton(u"CalyraManagerButtonMinimize", u"_");
    CalyraManagerButtonMinimize->SetHint(u"Reduce");
    CalyraManagerButtonMaximize = MakeButton(u"CalyraManagerButtonMaximize", u"[]");
    CalyraManagerButtonMaximize->SetHint(u"Maximize");
    CalyraManagerButtonRestore = MakeButton(u"CalyraManagerButtonRestore", u"=");
    CalyraManagerButtonRestore->SetHint(u"Restore");
    // Restore starts hidden: PlaceControls puts it on the Maximize button's spot.
    CalyraManagerButtonRestore->SetVisible(false);
    CalyraManagerButtonClose = MakeButton(u"CalyraManagerButtonClose", u"X");
    CalyraManagerButtonClose->SetHint(u"Close");
    CalyraManagerButtonMainTabScrollLeft = MakeButton(u"CalyraManagerButtonMainTabScrollLeft", u"<");
    CalyraManagerButtonMainTabScrollLeft->OnClick = [this](TObject *s) { CalyraManagerButtonMainTabScrollLeftClick(s); };
    CalyraManagerButtonMainTabScrollRight = MakeButton(u"CalyraManagerButtonMainTabScrollRight", u">");
    CalyraManagerButtonMainTabScrollRight->OnClick = [this](TObject *s) { CalyraManagerButtonMainTabScrollRightClick(s); };
    // The strip's events go to handlers that use the scroll buttons, so
    // they are bound once those exist.
    CalyraManagerMainTab->OnTabActivated = [this](TObject *s, int i) { CalyraManagerMainTabTabActivated(s, i); };
    // Scrolling the strip changes only which scroll buttons are enabled; the active tab stays.
    CalyraManagerMainTab->OnFirstVisibleTabChanged = [this](TObject *, int) { UpdateTabScrollButtons(); };
    CalyraManagerMainTab->OnTabAdded = [this](TObject *s, int i, const WideString &v) {
        CalyraManagerMainTabTabAdded(s, i, v);
    };

    MakeFramePictures();
    MakeTrayMenu();
    SetNonClientHitTest(true);
    OnDblClick = [this](TObject *s) { FormDblClick(s); };
    CalyraManagerButtonTransparent->OnClick = [this](TObject *s) { CalyraManagerButtonTransparentClick(s); };
    CalyraManagerButtonSendToTray->OnClick = [this](TObject *s) { CalyraManagerButtonSendToTrayClick(s); };
    CalyraManagerButtonMinimize->OnClick = [this](TObject *s) { CalyraManagerButtonMinimizeClick(s); };
    CalyraManagerButtonMaximize->OnClick = [this](TObject *s) { CalyraManagerButtonMaximizeClick(s); };
    CalyraManagerButtonRestore->OnClick = [this](TObject *s) { CalyraManagerButtonRestoreClick(s); };
    CalyraManagerButtonClose->OnClick = [this](TObject *s) { CalyraManagerButtonCloseClick(s); };

    // The status bar's ground, under its texts.
    ZerlinGDIplusImageStatusBar = new TZerlinGDIplusImage(this);
    ZerlinGDIplusImageStatusBar->SetName(u"ZerlinGDIplusImageStatusBar");
    ZerlinGDIplusImageStatusBar->SetParent(this);
    ZerlinGDIplusImageStatusBar->SetStretchX(true);
    // The bar picture stretches sideways only; PlaceStatusBar keeps its height and sets its width.
    ZerlinGDIplusImageStatusBar->SetGDIplusFileName(".\\Resources\\StatusBar.png");

    FileDropTarget = new TFileDropTarget(this);
    FileDropTarget->SetName(u"FileDropTarget");

    StaticTextProjectName = new TMainStatusText(this);
    StaticTextProjectName->SetName(u"StaticTextProjectName");
    StaticTextProjectName->SetParent(this);
    StaticTextProjectRevision = new TMainStatusText(this);
    StaticTextProjectRevision->SetName(u"StaticTextProjectRevision");
    StaticTextProjectRevision->SetParent(this);
    StaticTextProjectRevision->Alignment = 2;
    StaticTextProjectSize = new TMainStatusText(this);
    StaticTextProjectSize->SetName(u"StaticTextProjectSize");
    StaticTextProjectSize->SetParent(this);
    StaticTextProjectSize->Alignment = 1;

    // The actions and their shortcuts.
    CalyraManagerActionManager = new TActionList(this);
    CalyraManagerActionManager->SetName(u"CalyraManagerActionManager");
    // Each action joins the action list with its shortcut. Key handlers the window does not have
    // are passed as nullptr and added afterwards or left out.
    ActionFileNew = MakeAction(u"ActionFileNew", scCtrl | 'N', &TCalyraManagerMainForm::ActionFileNewExecute);
    ActionFileOpen = MakeAction(u"ActionFileOpen", scCtrl | 'O', &TCalyraManagerMainForm::ActionFileOpenExecute);
    ActionFileImport = MakeAction(u"ActionFileImport", scCtrl | 'I', &TCalyraManagerMainForm::ActionFileImportExecute);
    ActionFileSave = MakeAction(u"ActionFileSave", scCtrl | 'S', &TCalyraManagerMainForm::ActionFileSaveExecute);
    ActionFileSaveAs =
        MakeAction(u"ActionFileSaveAs", scCtrl | scShift | 'S', &TCalyraManagerMainForm::ActionFileSaveAsExecute);
    ActionFileSaveAsFromImport = MakeAction(u"ActionFileSaveAsFromImport", scNone,
                                            &TCalyraManagerMainForm::ActionFileSaveAsFromImportExecute);
    // Quit goes through CloseMainWindow, so it asks the same questions as the close button.
    ActionFileQuit = MakeAction(u"ActionFileQuit", scNone, nullptr);
    ActionFileQuit->OnExecute = [this](TObject *) { CloseMainWindow(); };
    // Print has no handler, so running it from the File menu does nothing.
    ActionFilePrint = MakeAction(u"ActionFilePrint", scNone, nullptr);
    ActionHelp = MakeAction(u"ActionHelp", VK_F1, &TCalyraManagerMainForm::ActionHelpExecute);
    // VK_F1 + 11 is F12. In the same way the debugger takes F10, the online update F11 and
    // refreshing the information F5.
    ActionToolStatistics =
        MakeAction(u"ActionToolStatistics", VK_F1 + 11, &TCalyraManagerMainForm::ActionToolStatisticsExecute);
    ActionToolDebugger = MakeAction(u"ActionToolDebugger", VK_F1 + 9, nullptr);
    ActionToolOnlineUpdate =
        MakeAction(u"ActionToolOnlineUpdate", VK_F1 + 10, &TCalyraManagerMainForm::ActionToolOnlineUpdateExecute);
    ActionToolTranslation =
        MakeAction(u"ActionToolTranslation", scNone, &TCalyraManagerMainForm::ActionToolTranslationExecute);
    ActionRefreshInfo = MakeAction(u"ActionRefreshInfo", VK_F1 + 4, &TCalyraManagerMainForm::ActionRefreshInfoExecute);
    OnKeyDown = [this](TObject *s, uint16_t &k, TShiftState sh) { FormKeyDown(s, k, sh); };
    TntOpenDialogMain = new TTntOpenDialog(this);
    TntOpenDialogMain->SetName(u"TntOpenDialogMain");
    TntSaveDialogMain = new TTntSaveDialog(this);
    TntSaveDialogMain->SetName(u"TntSaveDialogMain");
    TntSaveDialogMain->DefaultExt = u"calyra";
    TntSaveDialogMain->Filter = u"Calyra Manager Files|*.calyra";
    TntSaveDialogMain->Options |= ofOverwritePrompt;
    // Every name written in the save dialog passes through ProjectPathFor, so it always ends in
    // ".calyra".
    TntSaveDialogMain->WrittenName = &TCalyraManagerMainForm::ProjectPathFor;

    CalyraManagerButtonFileMenu->OnClick = [this](TObject *s) { CalyraManagerButtonFileMenuClick(s); };
    CalyraManagerButtonToolsMenu->OnClick = [this](TObject *s) { CalyraManagerButtonToolsMenuClick(s); };
    CalyraManagerButtonHelp->OnClick = [this](TObject *s) { CalyraManagerButtonHelpClick(s); };
    CalyraManagerButtonAbout->OnClick = [this](TObject *s) { CalyraManagerButtonAboutClick(s); };
    ApplicationEventsMain = new TApplicationEvents(this);
    ApplicationEventsMain->SetName(u"ApplicationEventsMain");
    ApplicationEventsMain->OnDeactivate = [this](TObject *s) { ApplicationEventsMainDeactivate(s); };
    FileDropTarget->OnDragEnter = [this](TObject *s, int x, int y, TShiftState sh, TTntStringList *l, bool &a) {
        FileDropTargetDragEnter(s, x, y, sh, l, a);
    };
    FileDropTarget->OnDragOver = [this](TObject *s, int x, int y, TShiftState sh, bool &a) {
        FileDropTargetDragOver(s, x, y, sh, a);
    };
    FileDropTarget->OnDrop = [this](TObject *s, int x, int y, TShiftState sh, TTntStringList *l) {
        FileDropTargetDrop(s, x, y, sh, l);
    };
    OnShow = [this](TObject *s) { FormShow(s); };

    // The settings tab and the summary make setting editors through the
    // factory, so it is in place before any frame exists.
    InstallSettingsEditorFactory();

    MAIN_STEP("ProjectFile");
    // The project file exists before anything that sets its product or reads it.
    ProjectFile = new TCalyraProjectFile(this);

    MAIN_STEP("FrameSettingsEditorLogo");
    FrameSettingsEditorLogo = new TFrameSettingsEditorLogo(this);

    MAIN_STEP("InitialProduct");
    ProjectFile->SetProduct(char(FProductType));
    SetProductWatermark(FProductType);

    MAIN_STEP("PersistentParameters");
    // Load fills every preference before anything below reads one: the language, the watchdog
    // switch, the bounds and the first-launch flag.
    PersistentParameters = new TPersistentParameters(this, "Calyra Manager 5.0\\Main Application");
    PersistentParameters->DefaultProject = AnsiString(hostpath::ProgramFolder() + "/Projects/Default.calyra");
    PersistentParameters->Load();

    MAIN_STEP("TranslationEngine");
    // The engine needs the stored language and dictionary, so it can only be made after Load.
    TranslationEngine = CreateTranslationEngine(WideString::FromUtf8(hostpath::ProgramFile("Language Packs")),
                                                PersistentParameters->Language,
                                                PersistentParameters->AutoCorrectDictionary);

    // Preferences that no folder of this account can hold stay in memory
    // for this run; the person is told once, at the start.
    if (const WideString notKept = PreferencesNotKeptText(); !notKept.IsEmpty())
        ShowMessageBox(this, notKept, u"ResourceError", 0);

    WatchDog = nullptr;
    // The watchdog gets the window's handle and pings it; Dispatch answers each ping while the
    // window's loop runs.
    if (PersistentParameters->EnableWatchdog) {
        MAIN_STEP("WatchDog");
        WatchDog = new TCalyraManagerWatchDog(GetHandle(), true);
        WatchDog->Resume();
    }

    MAIN_STEP("Bounds");
    // The stored bounds go first because PlaceControls reads the client size they give.
    ApplyNormalBounds();
    PlaceControls();
    StaticTextProjectName->GetFont()->SetColor(TColor(0xF0FFFF));
    StaticTextProjectSize->GetFont()->SetColor(TColor(0xF0FFFF));
    RefreshProjectTitle(this);
    PlaceStatusBar();
    if (PersistentParameters->Maximized)
        MaximizeWindow();
    // FormShow does its one-time work only while this is set, and clears it at its end.
    FFirstShow = true;

    // The frames, each 1 pixel inside the work area.
    TRect area = ShapeContextualFrame->GetBoundsRect();
    auto place = [&](TFrame *f) {
        f->SetParent(this);
        f->SetBounds(area.Left + 1, area.Top + 1, area.Right - area.Left - 2, area.Bottom - area.Top - 2);
        f->SetAnchors(akLeft | akTop | akRight | akBottom);
    };
    MAIN_STEP("FrameEditRoutes");
    FrameEditRoutes = new TFrameEditRoutes(this);
    place(FrameEditRoutes);
    // The routes tab fills its selection-mode list now; TranslateApplication fills it again when
    // the language changes.
    FrameEditRoutes->FillRouteSelectionModes();
    MAIN_STEP("FrameEditPOIs");
    FrameEditPOIs = new TFrameEditPOIs(this);
    place(FrameEditPOIs);
    // A project file dropped on the tracks grid opens as a drop on the window.
    FrameEditPOIs->OnProjectFileDropped = [this](TObject *s, int x, int y, TShiftState sh, TTntStringList *l) {
        FileDropTargetDrop(s, x, y, sh, l);
    };
    FrameEditPOIs->OnShowTab = [this](int tab) { CalyraManagerMainTab->SetActiveTab(tab); };
    // The tracks panes can change how small the window may get, so the minimum is worked out again
    // whenever they report it, and once now that the frame exists.
    FrameEditPOIs->OnMinimumSizeChanged = [this] { ApplyMinimumSize(); };
    ApplyMinimumSize();
    MAIN_STEP("FrameProjectSummary");
    FrameProjectSummary = new TFrameProjectSummary(this);
    place(FrameProjectSummary);
    MAIN_STEP("FrameEditSettings");
    FrameEditSettings = new TFrameEditSettings(this);
    place(FrameEditSettings);
    MAIN_STEP("FrameDownload");
    // The copy component is made before the transfer tab, which is handed it. Existing target
    // files are overwritten because SetFailIfExists is false.
    FileCopyManager = new TZerlinFileCopy(this);
    FileCopyManager->SetName(u"FileCopyManager");
    FileCopyManager->SetFailIfExists(false);
    FrameDownload = new TFrameDownload(this);
    place(FrameDownload);
    FrameDownload->SetFileCopyManager(FileCopyManager);
    // A project goes onto a card only once saved.
    FrameDownload->OnSaveProject = [this] { SaveProjectBeforeTransfer(); };
    FrameDownload->OnOpenProject = [this](const AnsiString &f) {
        // An import that opens a project reports a failure in an error box captioned "Import".
        return OpenProjectOrReport(f.ToWide(), u"Import", MB_ICONERROR);
    };
    FrameDownload->OnRefreshProjectTitle = [this] { RefreshProjectTitle(this); };
    FrameDownload->OnSaveAsFromImport = [this] { ActionFileSaveAsFromImportExecute(this); };
    FrameDownload->OnSaveImportedProject = [this] {
        // A failed save becomes an Exception carrying the save error, so the transfer tab's caller
        // stops and the message reaches the person.
        if (!SaveProjectFile())
            throw Exception(SaveErrorMessage());
        RefreshProjectTitle(this);
    };
    FileCopyManager->OnDirectoryDone = [this](TObject *s) { FileCopyManagerDirectoryDone(s); };
    FileCopyManager->OnFileDone = [this](TObject *s) { FileCopyManagerFileDone(s); };
    FileCopyManager->OnDirectoryError = [this](TObject *s, int c) { FileCopyManagerDirectoryError(s, c); };
    FileCopyManager->OnFileError = [this](TObject *s, int c) { FileCopyManagerFileError(s, c); };
    FileCopyManager->OnFileProgression = [this](TObject *s, int64_t p, int64_t r) { FileCopyManagerFileProgression(s, p, r); };
    MAIN_STEP("FrameDeviceInformation");
    FrameDeviceInformation = new TFrameDeviceInformation(this);
    place(FrameDeviceInformation);

    // Every structural edit goes through the synchronizer; its notifications
    // reach the status bar, the routes tab and the summary.
    MAIN_STEP("ProjectSynchronizer");
    // The synchronizer is made last among the editors: it takes the routes list view and both
    // grids of the points tab, which must already exist.
    ProjectSynchronizer = new TCalyraManagerProjectSynchronizer();
    ProjectSynchronizer->SetProject(ProjectFile);
    ProjectSynchronizer->SetListView(FrameEditRoutes->TntListViewRoutes);
    ProjectSynchronizer->SetGridNumbers(FrameEditPOIs->CalyraManagerGridNumbers);
    ProjectSynchronizer->SetGridTracks(FrameEditPOIs->CalyraManagerGridTracks);
    ProjectSynchronizer->OnRouteCountHasChanged = [this](TObject *s, int n) { RouteCountHasChanged(s, n); };
    ProjectSynchronizer->OnPOICountHasChanged = [this](TObject *s, int n) { POICountHasChanged(s, n); };
    ProjectSynchronizer->OnProjectSizeHasChanged = [this](TObject *s, int64_t size, int missing) {
        ProjectSizeHasChanged(s, size, missing);
    };
    ProjectSynchronizer->OnProjectStateHasChanged = [this](TObject *s) { ProjectStateHasChanged(s); };
    // The summary is reached through its global and tested for null, so a notification that comes
    // during teardown finds nothing to call.
    ProjectSynchronizer->OnSettingsHaveChanged = [](TObject *s) {
        if (FrameProjectSummary)
            FrameProjectSummary->SettingsHaveChanged(s);
    };
    ProjectSynchronizer->OnProductHasChanged = [](TObject *s, int n) {
        if (FrameProjectSummary)
            FrameProjectSummary->ProductHasChanged(s, n);
    };
    // What the summary reaches beyond the editors' library.
    SummaryHost().MainTab = CalyraManagerMainTab;
    SummaryHost().SetTransferDeviceType = [](int n) {
        if (FrameDownload)
            FrameDownload->SetDeviceType(FrameDownload, n);
    };
    SummaryHost().UpdateTransferDisplay = [] {
        if (FrameDownload)
            FrameDownload->UpdateDisplay();
    };
    SummaryHost().SetSettingsProduct = [](int n) {
        if (FrameEditSettings)
            FrameEditSettings->SetProduct(n);
    };
    SummaryHost().SettingsTree = []() -> TTntTreeView * {
        return FrameEditSettings ? FrameEditSettings->TntTreeView : nullptr;
    };
    // A product chosen in the summary changes the window's product number and the watermark
    // together.
    SummaryHost().SetMainProduct = [this](int n) {
        FProductType = n;
        SetProductWatermark(n);
    };

    if (PersistentParameters->FirstLaunch) {
        MAIN_STEP("FirstLaunchLanguage");
        // On the first launch the language dialog opens before the window is shown, and the answer
        // is stored at once.
        ActionToolTranslation->Execute();
        // Asked once: a window that another start opens beside this one
        // (left Ctrl held) reads the answer from the store, not only once
        // this window has ended.
        PersistentParameters->Language = CurrentLanguage(TranslationEngine);
        PersistentParameters->FirstLaunch = false;
        PersistentParameters->Save();
    }

    MAIN_STEP("Product");
    // Product 1 is set only after the first-launch dialog and before the window is translated, so
    // the translation sees the final product.
    FProductType = 1;
    ProjectFile->SetProduct(char(FProductType));
    SetProductWatermark(FProductType);

    MAIN_STEP("Translate");
    TranslateApplication(this, this);

    MAIN_STEP("ActiveTab");
    // The stored tab is used only when the preference asks for it; otherwise the summary, tab 0,
    // comes first.
    CalyraManagerMainTab->SetActiveTab(PersistentParameters->RememberActiveTab ? PersistentParameters->LastActiveTab : 0);
    // Called directly so that exactly one frame is visible and it matches the tab now active.
    CalyraManagerMainTabTabActivated(CalyraManagerMainTab, CalyraManagerMainTab->GetActiveTab());

    // Every exception that reaches the application's handler is turned into a message and shown in
    // a box. An exception that is neither an Exception nor a std::exception shows an empty text.
    SetApplicationExceptionHandler([this](TObject *Sender, std::exception_ptr E) {
        try {
            std::rethrow_exception(E);
        } catch (const Exception &e) {
            ApplicationEventsMainException(Sender, e.Message());
        } catch (const std::exception &e) {
            ApplicationEventsMainException(Sender, WideString::FromUtf8(e.what()));
        } catch (...) {
            ApplicationEventsMainException(Sender, WideString());
        }
    });
}

TCalyraManagerMainForm::~TCalyraManagerMainForm()
{
    // FormDestroy returns at once on a second call, so running it here is harmless when it already
    // ran.
    FormDestroy(this);
    // The handler captures this window, so it is removed before the window goes.
    SetApplicationExceptionHandler({});
    if (CalyraManagerMainForm == this)
        CalyraManagerMainForm = nullptr;
}

void TCalyraManagerMainForm::ApplyNormalBounds()
{
    // Stored bounds smaller than the window's least size (0 x 0 included)
    // give the least size: the window keeps itself between its limits.
    SetBounds(PersistentParameters->NormalSizeLeft, PersistentParameters->NormalSizeTop,
              PersistentParameters->NormalSizeWidth, PersistentParameters->NormalSizeHeight);
}

void TCalyraManagerMainForm::ApplyMinimumSize()
{
    // The design's smallest size, or larger where the points-of-interest
    // tab's panes need more (a tab fills the work area, whose margins are
    // the window's own), but never larger than the screen's work area.
    int w = kMinWidth, h = kMinHeight;
    if (FrameEditPOIs) {
        // For example, a points frame that needs 700 pixels while it is 833 wide in a 975-wide
        // client gives 700 + 142 = 842. The margin around the frame is added to the frame's own
        // minimum.
        w = std::max(w, FrameEditPOIs->GetMinWidth() + GetClientWidth() - FrameEditPOIs->GetWidth());
        h = std::max(h, FrameEditPOIs->GetMinHeight() + GetClientHeight() - FrameEditPOIs->GetHeight());
    }
    const TRect area = ScreenWorkArea();
    // For example, a minimum of 842 on a 1024-wide work area stays 842. On a work area narrower
    // than 800 the limit is 800, never less.
    Widget()->setMinimumSize(std::min(w, std::max(kMinWidth, area.Width())),
                             std::min(h, std::max(kMinHeight, area.Height())));
}

void TCalyraManagerMainForm::PlaceControls()
{
    const int cw = GetClientWidth();
    const int ch = GetClientHeight();
    // Caption buttons from the right, at top 16.
    const int bw = 24, bh = 24;
    // With a client 975 wide, Close stands at 935, Maximize and Restore at 903, Minimize at 871,
    // Send to tray at 839 and Transparency at 807, each 8 pixels apart.
    CalyraManagerButtonClose->SetBounds(cw - 16 - bw, 16, bw, bh);
    CalyraManagerButtonMaximize->SetBounds(CalyraManagerButtonClose->GetLeft() - 8 - bw, 16, bw, bh);
    CalyraManagerButtonRestore->SetBounds(CalyraManagerButtonMaximize->GetLeft(), 16, bw, bh);
    CalyraManagerButtonMinimize->SetBounds(CalyraManagerButtonMaximize->GetLeft() - 8 - bw, 16, bw, bh);
    CalyraManagerButtonSendToTray->SetBounds(CalyraManagerButtonMinimize->GetLeft() - 8 - bw, 16, bw, bh);
    CalyraManagerButtonTransparent->SetBounds(CalyraManagerButtonSendToTray->GetLeft() - 8 - bw, 16, bw, bh);
    for (TCalyraManagerButton *b : {CalyraManagerButtonClose, CalyraManagerButtonMaximize, CalyraManagerButtonRestore,
                                    CalyraManagerButtonMinimize, CalyraManagerButtonSendToTray,
                                    CalyraManagerButtonTransparent, CalyraManagerButtonMainTabScrollLeft,
                                    CalyraManagerButtonMainTabScrollRight}) {
        b->SetAnchors(akTop | akRight);
        // The one-character captions of the small buttons fit their height.
        b->GetFont()->SetSize(8);
        b->GetDownFont()->SetSize(8);
    }

    // The menu column at the left.
    int y = 104;
    // The four menu buttons stand 40 pixels apart from top 104: 104, 144, 184 and 224. Edit
    // follows at 264 and Port at 304.
    for (TCalyraManagerButton *b : {CalyraManagerButtonFileMenu, CalyraManagerButtonToolsMenu, CalyraManagerButtonHelp,
                                    CalyraManagerButtonAbout}) {
        b->SetBounds(16, y, 112, 32);
        y += 40;
    }
    CalyraManagerButtonEditMenu->SetBounds(16, y, 112, 32);
    CalyraManagerButtonPortMenu->SetBounds(16, y + 40, 112, 32);

    // The tab strip at the bottom of the top band, scroll buttons at its
    // right. Its last row lies on the work area's top edge, so the active
    // tab, drawn open at the bottom, runs into the work area.
    CalyraManagerButtonMainTabScrollRight->SetBounds(cw - 8 - 20, 64, 20, 22);
    CalyraManagerButtonMainTabScrollLeft->SetBounds(cw - 8 - 44, 64, 20, 22);
    // The strip spans from left 140 to 56 pixels short of the right edge, which leaves room for
    // the two scroll buttons.
    CalyraManagerMainTab->SetBounds(140, 64, cw - 140 - 56, 25);
    CalyraManagerMainTab->SetAnchors(akLeft | akTop | akRight);

    // The work area, above the status bar.
    ShapeContextualFrame->SetBounds(140, 88, cw - 140 - 8, ch - 88 - 8 - 30);
    ShapeContextualFrame->SetAnchors(akLeft | akTop | akRight | akBottom);
    StaticTextProjectRevision->GetFont()->SetColor(TColor(0xF0FFFF));
}

void TCalyraManagerMainForm::PlaceStatusBar()
{
    // Placed here at every size of the window (no anchors: the texts keep
    // their shares of the bar, which anchors cannot do).
    const int cw = GetClientWidth();
    const int ch = GetClientHeight();
    TZerlinGDIplusImage *bar = ZerlinGDIplusImageStatusBar;
    // The method is left at once until the bar and all three texts exist.
    if (!bar || !StaticTextProjectName || !StaticTextProjectRevision || !StaticTextProjectSize)
        return;
    // The bar sits 6 pixels above the bottom and keeps its own height. With a client 975 wide it
    // is 831 wide, which leaves 815 for the texts.
    bar->SetBounds(136, ch - bar->GetHeight() - 6, cw - 144, bar->GetHeight());
    // The three texts share the bar, each on a line centred in its height.
    const int th = 22;
    const int ty = bar->GetTop() + (bar->GetHeight() - th) / 2;
    const int inner = bar->GetWidth() - 16;
    // The name takes half the inner width from the bar's left edge. Revision and size each take a
    // third, starting at one and two thirds.
    StaticTextProjectName->SetBounds(bar->GetLeft() + 8, ty, inner / 2, th);
    StaticTextProjectRevision->SetBounds(bar->GetLeft() + 8 + inner / 3, ty, inner / 3, th);
    StaticTextProjectSize->SetBounds(bar->GetLeft() + 8 + inner * 2 / 3, ty, inner / 3, th);
}

void TCalyraManagerMainForm::FormShow(TObject *)
{
    if (!FFirstShow)
        return;
    TForm *splash = SecondaryForms().Splash;
    // The about box and splash exist apart from this window, so they are translated here, before
    // either is shown.
    if (TranslationEngine)
        for (TForm *f : {SecondaryForms().About, splash})
            if (f)
                TranslationEngine->TranslateComponent(f);
    // The window's alpha setting reaches the other windows, then the
    // preference decides the window's own.
    for (TForm *f : {SecondaryForms().About, splash, static_cast<TForm *>(CalyraManagerFormPopup)})
        if (f)
            f->SetAlphaBlend(GetAlphaBlend());
    // The splash closes itself by its timer (named "TimerSplash"), and
    // gives the window its cursor back then.
    if (splash && PersistentParameters->ShowSplashScreen) {
        splash->Show();
        splash->Repaint();
        SetCursor(crHourGlass);
        splash->SetCursor(crHourGlass);
        // Pending messages are processed so the splash is painted before the slow work below.
        ProcessMessages();
        if (auto *timer = dynamic_cast<TTimer *>(splash->FindComponent(u"TimerSplash")))
            timer->SetEnabled(true);
    }
    SetAlphaBlend(PersistentParameters->Transparency);
    if (!PersistentParameters->Maximized)
        ApplyNormalBounds();
    // A project named on the command line is opened. Otherwise the project only takes the default
    // project's name, and no file is read.
    AnsiString argument = FirstCommandLineArgument();
    if (!argument.IsEmpty()) {
        // The project keeps the name the open gave it: a converted older
        // project is named "<name> Updated", and its older file stays.
        OpenProjectOrReport(argument.ToWide(), u"ProjectError", 0);
    } else {
        ProjectFile->SetFileName(PersistentParameters->DefaultProject.ToWide());
    }
    RefreshProjectTitle(this);
    FileDropTarget->SetDropTarget(this);
    // The stored explorer folder is used only while it still exists as a folder.
    if (FrameEditPOIs && !PersistentParameters->ExplorerPath.IsEmpty() &&
        hostpath::IsDirectory(hostpath::ToHost(PersistentParameters->ExplorerPath)))
        FrameEditPOIs->VirtualExplorerCombobox->SetPath(PersistentParameters->ExplorerPath.ToWide());
    // From now on every later show of the window, such as after the tray, returns at the top.
    FFirstShow = false;
}

void TCalyraManagerMainForm::FormCloseQuery(TObject *, bool &CanClose)
{
    CanClose = true;
    if (FrameDownload) {
        // Answering No to stopping a running transfer keeps the window; any other answer ends the
        // transfer first.
        if (FrameDownload->TransferInProgress &&
            ShowMessageBox(this, TranslateText(u"Warnings", u"AbortTransferConfirmation"), u"TransferInProgress",
                           MB_YESNO | MB_ICONQUESTION) == IDNO) {
            CanClose = false;
            return;
        }
        FrameDownload->EndTransfer();
    }
    // What is still being typed is part of the project the question is about.
    EndPendingTyping();
    if (ProjectFile && ProjectFile->IsModified()) {
        int answer = ShowMessageBox(this, TranslateText(u"Warnings", u"ProjectNotSaved"), u"ProjectHasChanged",
                                    MB_YESNOCANCEL | MB_ICONQUESTION | MB_HOLDANSWER);
        // Cancel keeps the window; No closes it without saving.
        if (answer == IDCANCEL) {
            CanClose = false;
        } else if (answer == IDYES) {
            // Save may end without saving, for instance when the Save As dialog is cancelled; the
            // project is then still modified and the window stays. A failed save throws to the
            // caller.
            ActionFileSave->Execute();
            if (ProjectFile->IsModified())
                CanClose = false;
        }
    }
}

void TCalyraManagerMainForm::FormDestroy(TObject *)
{
    // The flag makes teardown run only once, whether it is reached from the destructor or earlier.
    if (FDestroyed)
        return;
    FDestroyed = true;
    // The blink timer is stopped, so no blink message comes after teardown has begun.
    KillTimer(GetHandle(), kImportBlinkTimer);
    // The popup outlives the window: a Left or Right still on its way finds
    // no window to open a menu for.
    if (CalyraManagerFormPopup)
        CalyraManagerFormPopup->OnStepMenu = nullptr;
    KillTimer(GetHandle(), kHandOverTimer);
    // Projects handed over and not opened go back to their starts.
    FPendingHandOvers.clear();

    // The watchdog goes first: nothing may ping a window being torn down.
    if (WatchDog) {
        MAIN_STEP("FreeWatchDog");
        WatchDog->Terminate();
        WatchDog->WaitFor();
        delete WatchDog;
        WatchDog = nullptr;
    }

    MAIN_STEP("StorePreferences");
    if (PersistentParameters) {
        if (ProjectFile) {
            // The default project keeps its name only when the current project has a name with no
            // file behind it. An unnamed project, or one saved to a file, clears it.
            WideString name = ProjectFile->GetFileName();
            if (name.IsEmpty() || hostpath::IsRegularFile(hostpath::Local(name)))
                PersistentParameters->DefaultProject = AnsiString();
        }
        PersistentParameters->LastActiveTab = CalyraManagerMainTab->GetActiveTab();
        // The language is read before the engine is freed at the end of this method.
        PersistentParameters->Language = CurrentLanguage(TranslationEngine);
        if (FrameEditPOIs)
            PersistentParameters->ExplorerPath = FrameEditPOIs->VirtualExplorerCombobox->GetPath().ToAnsi();
    }

    // Only the pointer is dropped; the component was made with this window as its owner.
    FileCopyManager = nullptr;
    SummaryHost() = TSummaryHost();
    // Deletes a global through a reference and nulls it, so every null test elsewhere sees it
    // gone. Globals that are already null are skipped without a trace step.
    auto release = [](const char *name, auto *&global) {
        if (global) {
            MAIN_STEP(name);
            delete global;
            global = nullptr;
        }
    };
    // The synchronizer goes before the frames whose list view and grids it was given; the project
    // file goes after every view of it.
    release("FreeProjectSynchronizer", ProjectSynchronizer);
    release("FreeFrameDownload", FrameDownload);
    release("FreeFrameEditRoutes", FrameEditRoutes);
    release("FreeFrameEditPOIs", FrameEditPOIs);
    release("FreeFrameEditSettings", FrameEditSettings);
    release("FreeFrameProjectSummary", FrameProjectSummary);
    release("FreeProjectFile", ProjectFile);
    release("FreeFrameSettingsEditorLogo", FrameSettingsEditorLogo);
    if (PersistentParameters) {
        MAIN_STEP("SavePreferences");
        // The preferences are saved after all stored values above were written and before the
        // object is freed.
        PersistentParameters->Save();
    }
    release("FreePreferences", PersistentParameters);
    release("FreeTranslationEngine", TranslationEngine);
}

bool TCalyraManagerMainForm::OpenProject(const AnsiString &FileName, TStream *Source)
{
    // Without a failure record, OpenProjectFile reports an unsupported format itself. A file that
    // is missing gives false and no message.
    return OpenProjectFile(FileName, Source, nullptr);
}

bool TCalyraManagerMainForm::OpenProjectFile(const AnsiString &FileName, TStream *Source, TLoadFailure *Failure)
{
    // The name this system gave: a "\\" in it is part of a name.
    const std::string host = hostpath::Local(FileName);
    // A given stream is read instead of the file, so the existence test applies only when there is
    // none.
    if (!Source && !hostpath::IsRegularFile(host)) {
        // The caller's message names the file and says why: it is not there,
        // or it is something no project can be read from (a folder).
        if (Failure)
            Failure->Reason = hostpath::Exists(host) ? TranslateText(u"Errors", u"UnsupportedFileFormat")
                                                     : TranslateText(u"Error", u"FileNotFound");
        return false;
    }
    if (!IsProjectFilePath(FileName.ToWide())) {
        const WideString text = TranslateText(u"Errors", u"UnsupportedFileFormat");
        if (Failure)
            Failure->Reason = text;
        else
            ShowMessageBox(this, text, u"FileError", MB_ICONERROR);
        return false;
    }
    // The summary tab is brought to front and hidden while loading, and shown again after success
    // or failure.
    CalyraManagerMainTab->SetActiveTab(0);
    if (FrameProjectSummary)
        FrameProjectSummary->SetVisible(false);
    // The views keep showing the project the window holds while the file is
    // read; they let go of it only when the file's content takes its place.
    if (!LoadProjectFile(FileName.ToWide(), Source, Failure, [this] { LetGoOfProject(); })) {
        if (FrameProjectSummary)
            FrameProjectSummary->SetVisible(true);
        return false;
    }
    // The views are rebuilt from the newly loaded project.
    if (ProjectSynchronizer)
        ProjectSynchronizer->RebuildViews();
    CalyraManagerMainTab->SetActiveTab(0);
    if (FrameProjectSummary)
        FrameProjectSummary->SetVisible(true);
    RefreshProjectTitle(this);
    // The values of the file that were not taken as written, in one box
    // over the project as it was opened.
    const WideString notes = ProjectFile->GetLoadNotesMessage();
    if (!notes.IsEmpty())
        ShowMessageBox(this, notes, u"ValuesNotTaken", MB_OK | MB_ICONWARNING);
    return true;
}

void TCalyraManagerMainForm::LetGoOfProject()
{
    // Whatever is still being typed ends with the project it was typed for.
    EndPendingTyping();
    if (FrameEditPOIs)
        FrameEditPOIs->LetGoOfProject();
    if (ProjectSynchronizer)
        ProjectSynchronizer->Clear();
}

bool TCalyraManagerMainForm::OpenProjectOrReport(const WideString &FileName, const WideString &CaptionKey, int Flags,
                                                 TStream *Source)
{
    TLoadFailure failure;
    // On success nothing is reported; on failure the record gathered during the open is passed to
    // ProjectOpenFailed.
    if (OpenProjectFile(FileName.ToAnsi(), Source, &failure))
        return true;
    ProjectOpenFailed(FileName, failure, CaptionKey, Flags);
    return false;
}

void TCalyraManagerMainForm::ProjectOpenFailed(const WideString &FileName, const TLoadFailure &Failure,
                                               const WideString &CaptionKey, int Flags)
{
    // The project the window held stays, with its name, in every view, the
    // summary in front, when the person is told.
    CalyraManagerMainTab->SetActiveTab(0);
    if (FrameProjectSummary)
        FrameProjectSummary->SetVisible(true);
    RefreshProjectTitle(this);
    // A declined open is one the person refused, so it is not reported as an error.
    if (Failure.Declined)
        return;
    // For example, the text reads "<FileOpenError> 'C:/x.calyra'." and, when a reason is known,
    // continues with a blank line and that reason.
    WideString text = TranslateText(u"Errors", u"FileOpenError") + u" '" + FileName + u"'.";
    if (!Failure.Reason.IsEmpty())
        text += u"\r\n\r\n" + Failure.Reason;
    ShowMessageBox(this, text, CaptionKey, Flags);
}

void TCalyraManagerMainForm::RefreshProjectTitle(TComponent *)
{
    // Before the project file exists there is nothing to show.
    if (!ProjectFile)
        return;
    WideString fileName = ProjectFile->GetFileName();
    bool modified = ProjectFile->IsModified();
    WideString defaultName = TranslateText(u"Messages", u"DefaultProject");
    if (FrameProjectSummary)
        FrameProjectSummary->SetProjectName(fileName.IsEmpty() ? defaultName : BareProjectName(fileName));
    // The status bar shows the full file name and the summary shows the bare name. Both fall back
    // to the translated default project name, and the status bar appends " *" while there are
    // unsaved changes.
    StaticTextProjectName->SetCaption((fileName.IsEmpty() ? defaultName : fileName) +
                                      (modified ? WideString(u" *") : WideString()));
    // An unnamed or modified project gets a new stamp, written into the project as its revision,
    // at every refresh. A saved, unchanged project shows the revision it holds.
    if (fileName.IsEmpty() || modified) {
        std::tm now {};
        if (s_clock) {
            now = s_clock();
        } else {
            std::time_t t = std::time(nullptr);
            localtime_r(&t, &now);
        }
        WideString stamp = RevisionStamp(now);
        StaticTextProjectRevision->SetCaption(WideString(u"Version: ") + stamp);
        ProjectFile->SetRevision(stamp);
    } else {
        StaticTextProjectRevision->SetCaption(WideString(u"Version: ") + ProjectFile->GetRevision());
    }
}

void TCalyraManagerMainForm::SetTabCaptions()
{
    TTntStringList *tabs = CalyraManagerMainTab->GetTabs();
    for (int i = 0; i < tabs->Count(); ++i)
        tabs->Put(i, TranslateText(u"Tabs", (WideString(u"TabStrings[") + IntToStr(i) + u"]").c_bstr()));
    // Other captions may fit the strip differently.
    UpdateTabScrollButtons();
}

void TCalyraManagerMainForm::CalyraManagerMainTabTabActivated(TObject *, int Index)
{
    // Tab index i shows frame i only and hides the rest; an index past the last frame hides them
    // all.
    TFrame *frames[] = {FrameProjectSummary, FrameEditRoutes, FrameEditPOIs, FrameEditSettings, FrameDownload,
                        FrameDeviceInformation};
    for (int i = 0; i < 6; ++i)
        if (frames[i])
            frames[i]->SetVisible(i == Index);
    if (Index == 1 && FrameEditRoutes)
        FrameEditRoutes->TntListViewRoutesResize(FrameEditRoutes);
    if (Index == 2 && FrameEditPOIs) {
        FrameEditPOIs->ActivateExplorer();
        // The tracks grid is registered as a drop target the first time the points tab is shown,
        // and only once.
        if (!FrameEditPOIs->FileDropTarget->GetRegistered())
            FrameEditPOIs->FileDropTarget->SetDropTarget(FrameEditPOIs->CalyraManagerGridTracks);
    }
    if (Index == 3 && FrameEditSettings)
        FrameEditSettings->TntTreeViewChange(FrameEditSettings->TntTreeView, FrameEditSettings->TntTreeView->GetSelected());
    if (Index == 4 && FrameDownload)
        FrameDownload->UpdateDisplay();
    UpdateTabScrollButtons();
}

void TCalyraManagerMainForm::UpdateTabScrollButtons()
{
    // The scroll buttons are there only while some tab lies outside the strip.
    const bool scrolls = !CalyraManagerMainTab->GetAllTabsVisible();
    const int first = CalyraManagerMainTab->GetFirstVisibleTab();
    CalyraManagerButtonMainTabScrollLeft->SetVisible(scrolls);
    CalyraManagerButtonMainTabScrollRight->SetVisible(scrolls);
    CalyraManagerButtonMainTabScrollLeft->SetEnabled(first > 0);
    // For example, with five tabs, the first visible at 1 and three visible, 1 + 3 < 5 keeps Right
    // enabled; with the first at 2 it is disabled.
    CalyraManagerButtonMainTabScrollRight->SetEnabled(first + CalyraManagerMainTab->GetVisibleTabsCount() <
                                                      CalyraManagerMainTab->GetTabs()->Count());
}

void TCalyraManagerMainForm::CalyraManagerMainTabTabAdded(TObject *, int, const WideString &)
{
    UpdateTabScrollButtons();
}

void TCalyraManagerMainForm::CalyraManagerButtonMainTabScrollLeftClick(TObject *)
{
    // The scroll buttons are disabled at each end by UpdateTabScrollButtons, so a click moves one
    // tab only within range.
    CalyraManagerMainTab->SetFirstVisibleTab(CalyraManagerMainTab->GetFirstVisibleTab() - 1);
}

void TCalyraManagerMainForm::CalyraManagerButtonMainTabScrollRightClick(TObject *)
{
    CalyraManagerMainTab->SetFirstVisibleTab(CalyraManagerMainTab->GetFirstVisibleTab() + 1);
}

void TCalyraManagerMainForm::RouteCountHasChanged(TObject *Sender, int ACount)
{
    if (FrameProjectSummary)
        FrameProjectSummary->RouteCountHasChanged(Sender, ACount);
    if (FrameEditRoutes)
        FrameEditRoutes->RouteCountHasChanged(Sender, ACount);
}

void TCalyraManagerMainForm::POICountHasChanged(TObject *Sender, int ACount)
{
    if (FrameProjectSummary)
        FrameProjectSummary->POICountHasChanged(Sender, ACount);
    if (FrameEditRoutes)
        FrameEditRoutes->POICountHasChanged(Sender, ACount);
}

void TCalyraManagerMainForm::ProjectSizeHasChanged(TObject *Sender, int64_t ASize, int AMissingFiles)
{
    // The status bar shows the size together with the number of missing media files, as formatted
    // by FormatMediaSize.
    StaticTextProjectSize->SetCaption(FormatMediaSize(AMissingFiles, ASize));
    if (FrameProjectSummary)
        FrameProjectSummary->ProjectSizeHasChanged(Sender, ASize, AMissingFiles);
    if (FrameEditRoutes)
        FrameEditRoutes->ProjectSizeHasChanged(Sender, ASize, AMissingFiles);
}

void TCalyraManagerMainForm::ProjectStateHasChanged(TObject *)
{
    RefreshProjectTitle(this);
}

// The file-copy component's events go to the transfer tab.
void TCalyraManagerMainForm::FileCopyManagerDirectoryDone(TObject *Sender)
{
    if (FrameDownload)
        FrameDownload->FileCopyDirectoryDone(Sender);
}

void TCalyraManagerMainForm::FileCopyManagerFileDone(TObject *Sender)
{
    if (FrameDownload)
        FrameDownload->FileCopyFileDone(Sender);
}

void TCalyraManagerMainForm::FileCopyManagerDirectoryError(TObject *Sender, int Code)
{
    if (FrameDownload)
        FrameDownload->FileCopyDirectoryError(Sender, Code);
}

void TCalyraManagerMainForm::FileCopyManagerFileError(TObject *Sender, int Code)
{
    if (FrameDownload)
        FrameDownload->FileCopyFileError(Sender, Code);
}

void TCalyraManagerMainForm::FileCopyManagerFileProgression(TObject *Sender, int64_t Position, int64_t Range)
{
    if (FrameDownload)
        FrameDownload->FileCopyFileProgression(Sender, Position, Range);
}

void TCalyraManagerMainForm::LockMainWindow(bool Import)
{
    // Locking disables refresh, the menu buttons and the tab strip; Help and About stay usable.
    FLocked = true;
    ActionRefreshInfo->SetEnabled(false);
    for (TCalyraManagerButton *b : {CalyraManagerButtonFileMenu, CalyraManagerButtonPortMenu,
                                    CalyraManagerButtonEditMenu, CalyraManagerButtonToolsMenu})
        b->SetEnabled(false);
    CalyraManagerMainTab->SetEnabled(false);
    // The caption buttons follow whether the application is active.
    EnableCaptionButtons(Application->GetActive());
    if (Import) {
        // During an import the tabs all read "ImportingData" and the strip blinks;
        // UnlockMainWindow with the same flag undoes both.
        FImportBlinking = true;
        SetTimer(GetHandle(), kImportBlinkTimer, kImportBlinkMs);
        TTntStringList *tabs = CalyraManagerMainTab->GetTabs();
        for (int i = 0; i < tabs->Count(); ++i)
            tabs->Put(i, TranslateText(u"Progress", u"ImportingData"));
    }
}

void TCalyraManagerMainForm::UnlockMainWindow(bool Import)
{
    FLocked = false;
    ActionRefreshInfo->SetEnabled(true);
    for (TCalyraManagerButton *b : {CalyraManagerButtonFileMenu, CalyraManagerButtonPortMenu,
                                    CalyraManagerButtonEditMenu, CalyraManagerButtonToolsMenu})
        b->SetEnabled(true);
    if (Import) {
        FImportBlinking = false;
        KillTimer(GetHandle(), kImportBlinkTimer);
        // The tab captions are translated again and the strip is shown, since the last blink may
        // have left it hidden.
        SetTabCaptions();
        CalyraManagerMainTab->SetVisible(true);
    }
    CalyraManagerMainTab->SetEnabled(true);
    EnableCaptionButtons(Application->GetActive());
    // The transfer tab redraws to show the end of the transfer or import.
    if (FrameDownload)
        FrameDownload->UpdateDisplay();
}

void TCalyraManagerMainForm::TimerImportMessageBoxTimer(TObject *)
{
    CalyraManagerMainTab->SetVisible(!CalyraManagerMainTab->GetVisible());
}

void TCalyraManagerMainForm::ApplicationEventsMainException(TObject *, const WideString &Message)
{
    ShowMessageBox(this, Message, u"Exception", MB_ICONERROR);
}

void TCalyraManagerMainForm::BringApplicationForward()
{
    QWidget *w = Widget();
    // Only the minimized flag is cleared, so a window that was maximized before comes back
    // maximized.
    if (w->isMinimized())
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    // A window sent to the tray is shown through the tray's own show command.
    if (!GetVisible())
        TrayPopupShowClick(this);
    w->raise();
    w->activateWindow();
}

void TCalyraManagerMainForm::CloseMainWindow()
{
    if (AskToClose())
        CloseAndExit();
}

bool TCalyraManagerMainForm::AskToClose()
{
    // While the window asks whether it may close, and once it has, a project
    // handed over is not opened: it waits, and goes back to its start with
    // the window, unless the person keeps the window.
    FClosing = true;
    bool canClose = true;
    // An exception from the close question, such as a failed save, keeps the window open and is
    // reported.
    try {
        FormCloseQuery(this, canClose);
    } catch (...) {
        FClosing = false;
        HandleApplicationException(this);
        return false;
    }
    // After a refusal FClosing is false again, so queued hand-overs can be opened.
    FClosing = canClose;
    return canClose;
}

void TCalyraManagerMainForm::CloseAndExit()
{
    FormClose(this);
    // exit, not quit: quit first asks every window to close, and a shown
    // about box or splash would refuse (it only hides).
    QCoreApplication::exit(0);
}

LRESULT TCalyraManagerMainForm::OpenHandedOverProject(const WideString &Path)
{
    bool canClose = true;
    // The current project is closed under the same questions as a normal close; a refusal is
    // returned to the start as declined.
    FormCloseQuery(this, canClose);
    if (!canClose)
        return HANDOVER_DECLINED;
    TLoadFailure failure;
    if (OpenProjectFile(Path.ToAnsi(), nullptr, &failure))
        return HANDOVER_OPENED;
    ProjectOpenFailed(Path, failure, u"ProjectError", 0);
    // An open the person refused inside the load counts as declined; every other failure counts as
    // not opened.
    return failure.Declined ? HANDOVER_DECLINED : HANDOVER_NOT_OPENED;
}

bool TCalyraManagerMainForm::WMInstanceOpenFile(WPARAM wParam)
{
    // Once teardown has begun no hand-over is taken, and the message's result is 0.
    if (FDestroyed)
        return false;
    WideString path;
    // A WParam of 0, an unreadable hand-over or an empty path only brings the window forward.
    if (wParam != 0 && instancechannel::ReadHandOverText(path) && !path.IsEmpty()) {
        // Kept and opened from the window's own loop, one at a time and in
        // the order they came: the hand-over is kept at once, also while a
        // dialog is open, the window is closing or another project is being
        // opened, and several that come together are each opened in turn
        // (the last one stays). Its start waits until its project has been
        // opened; should the window go first, it gets its project back.
        const bool waits = IsModalLoopActive() || FClosing || FOpeningHandOver || !FPendingHandOvers.empty();
        // The start is answered at once only when nothing blocks the open: with waits false it is
        // told the project is being opened, otherwise that it waits for a dialog.
        FPendingHandOvers.push_back(
            {path, instancechannel::KeepHandOver(waits ? HANDOVER_AFTER_DIALOG : HANDOVER_OPENING)});
        // The polling timer is started only when it is not already running; CheckPendingHandOver
        // stops it once the queue is empty.
        if (!FHandOverTimerRunning) {
            FHandOverTimerRunning = true;
            SetTimer(GetHandle(), kHandOverTimer, kHandOverCheckMs);
        }
    }
    BringApplicationForward();
    return true;
}

void TCalyraManagerMainForm::CheckPendingHandOver()
{
    // A dialog is open, or the window is closing (the projects then go back
    // to their starts with it), or a project is still being opened: the
    // project is replaced only when that has ended.
    if (IsModalLoopActive() || FClosing || FOpeningHandOver)
        return;
    if (FPendingHandOvers.empty()) {
        KillTimer(GetHandle(), kHandOverTimer);
        FHandOverTimerRunning = false;
        return;
    }
    TPendingHandOver next = std::move(FPendingHandOvers.front());
    FPendingHandOvers.pop_front();
    // A start that was ended meanwhile has given its project up: it is not
    // opened behind its back.
    if (next.Start.IsKept() && !next.Start.SenderWaits())
        return;
    FOpeningHandOver = true;
    // The guard clears FOpeningHandOver when the method leaves, also by an exception.
    struct Opening {
        bool &flag;
        ~Opening() { flag = false; }
    } opening{FOpeningHandOver};
    LRESULT answer = HANDOVER_NOT_OPENED;
    try {
        answer = OpenHandedOverProject(next.Path);
    } catch (...) {
        // A failed save at the close's question: the project was not
        // opened, and the window says why.
        next.Start.Answer(HANDOVER_NOT_OPENED);
        throw;
    }
    // The start is told the outcome: opened, declined or not opened.
    next.Start.Answer(answer);
}

void TCalyraManagerMainForm::Dispatch(TMessage &Message)
{
    try {
        // Messages handled here return without reaching TForm::Dispatch. The tray notification and
        // any unknown timer break out of the switch and reach it as well.
        switch (Message.Msg) {
        case WM_INSTANCE_OPEN_FILE:
            // A result of 1 tells the sending start the hand-over was received; 0 tells it the
            // window is being destroyed.
            Message.Result = WMInstanceOpenFile(Message.WParam) ? 1 : 0;
            return;
        case WM_TRANSFER_STARTED:
            LockMainWindow(false);
            return;
        case WM_TRANSFER_FINISHED:
            UnlockMainWindow(false);
            return;
        case WM_IMPORT_STARTED:
            LockMainWindow(true);
            return;
        case WM_IMPORT_FINISHED:
            UnlockMainWindow(true);
            return;
        case WM_WATCHDOG_PING:
            Message.Result = 1;
            return;
        case WM_SIZE:
            WMSize(Message);
            return;
        case WM_ACTIVATE:
            WMActivate(Message);
            return;
        case WM_NCHITTEST:
            Message.Result = WMNCHitTest(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
            return;
        case WM_NCLBUTTONDBLCLK:
            if (Message.WParam == WPARAM(HTCAPTION)) {
                // A double click on the caption area toggles between maximized and restored.
                if (IsMaximized())
                    RestoreWindow();
                else
                    MaximizeWindow();
            }
            Message.Result = 0;
            return;
        case WM_SYSCOMMAND:
            WMSysCommand(Message);
            return;
        case WM_DEVICECHANGE:
            // Device-change messages are swallowed here and never reach the default handling.
            return;
        case WM_REDUCE_APPLICATION:
            Minimize();
            return;
        case WM_TRAY_ICON_NOTIFY:
            WMTrayIconNotify(Message);
            break;
        case WM_TIMER:
            if (Message.WParam == kImportBlinkTimer) {
                TimerImportMessageBoxTimer(this);
                return;
            }
            if (Message.WParam == kHandOverTimer) {
                CheckPendingHandOver();
                return;
            }
            break;
        case WM_CLOSE:
            // Closing through the system goes through the same questions as the close button; the
            // default close never runs.
            CloseMainWindow();
            return;
        default:
            break;
        }
    } catch (...) {
        // An exception from any handler above is reported, and the message then gets no default
        // processing.
        HandleApplicationException(this);
        return;
    }
    TForm::Dispatch(Message);
}

// ---- Actions, menus and project commands ----

TSecondaryForms &SecondaryForms()
{
    // A function-local static, made on first use and shared by every caller.
    static TSecondaryForms forms;
    return forms;
}

TAction *TCalyraManagerMainForm::MakeAction(const WideString &Name, uint16_t ShortCut,
                                            void (TCalyraManagerMainForm::*Handler)(TObject *))
{
    auto *a = new TAction(this);
    a->SetName(Name);
    a->SetShortCut(ShortCut);
    a->SetActionList(CalyraManagerActionManager);
    // A null Handler leaves OnExecute empty for the caller to set.
    if (Handler)
        a->OnExecute = [this, Handler](TObject *s) { (this->*Handler)(s); };
    return a;
}

void TCalyraManagerMainForm::KeyDown(uint16_t &Key, TShiftState Shift)
{
    TForm::KeyDown(Key, Shift);
}

void TCalyraManagerMainForm::FormKeyDown(TObject *, uint16_t &Key, TShiftState Shift)
{
    // Alt+F6 .. Alt+F11 ask for tabs 0 .. 5; the strip has five, so Alt+F11
    // finds none.
    if (!Shift.Contains(ssAlt) || !CalyraManagerMainTab->GetEnabled())
        return;
    // F6 gives index 0 and F11 index 5; any other key falls outside 0..5 and is ignored.
    const int index = int(Key) - int(VK_F1 + 5);
    if (index < 0 || index > 5)
        return;
    if (index < CalyraManagerMainTab->GetTabs()->Count())
        CalyraManagerMainTab->SetActiveTab(index);
}

TAction *TCalyraManagerMainForm::FileMenuAction(int Tag) const
{
    // The tags are the ones CalyraManagerButtonFileMenuClick gives its items; a tag without an
    // action gives null, and the click then does nothing.
    switch (Tag) {
    case 0: return ActionFileNew;
    case 1: return ActionFileOpen;
    case 2: return ActionFileSave;
    case 3: return ActionFileSaveAs;
    case 4: return ActionFilePrint;
    case 5: return ActionFileQuit;
    case 6: return ActionFileImport;
    default: return nullptr;
    }
}

TAction *TCalyraManagerMainForm::ToolsMenuAction(int Tag) const
{
    // Only tags 2 and 3 have actions, matching the two Tools items.
    switch (Tag) {
    case 2: return ActionToolOnlineUpdate;
    case 3: return ActionToolTranslation;
    default: return nullptr;
    }
}

void TCalyraManagerMainForm::OpenMenu(TCalyraManagerButton *MenuButton, const MenuItemSpec *Items, int Count,
                                      bool Tools)
{
    TCalyraManagerFormPopup *popup = CalyraManagerFormPopup;
    // Without the popup window no menu opens.
    if (!popup)
        return;
    popup->SetAlphaBlendValue(128);
    popup->SetAlphaBlend(PersistentParameters->Transparency);
    // The previous menu's buttons go.
    for (int i = popup->ControlCount() - 1; i >= 0; --i)
        if (auto *b = dynamic_cast<TCalyraManagerButton *>(popup->GetControl(i)))
            delete b;
    int itemHeight = CalyraManagerButtonAbout->GetHeight();
    for (int i = 0; i < Count; ++i) {
        auto *item = new TCalyraManagerButton(popup);
        // Each item copies the About button's look and then gets its own caption, handler and tag.
        item->Assign(CalyraManagerButtonAbout);
        item->SetAnchors(akLeft | akTop);
        item->SetParent(popup);
        item->SetComplexBackground(true);
        if (MenuButton)
            item->HelpKeyword = MenuButton->HelpKeyword;
        item->SetCaption(TranslateText(u"CalyraManagerMainForm", Items[i].Key));
        itemHeight = item->GetHeight();
        // Items stack from top 13, one item height apart. For six items the popup is 6 × height +
        // 16 tall.
        item->SetBounds(8, i * itemHeight + 13, CalyraManagerButtonFileMenu->GetWidth(), itemHeight);
        item->OnClick = Tools ? TNotifyEvent([this](TObject *s) { ToolsMenuItemClick(s); })
                              : TNotifyEvent([this](TObject *s) { FileMenuItemClick(s); });
        item->Tag = Items[i].Tag;
    }
    const int width = CalyraManagerButtonFileMenu->GetWidth() + 10;
    // Both menus open at the same left, just right of the menu column.
    const int left = GetLeft() + CalyraManagerButtonFileMenu->GetWidth() + 16;
    // Each menu opens beside its own button, downwards: its first item lies
    // level with the button.
    TCalyraManagerButton *own = MenuButton ? MenuButton : CalyraManagerButtonFileMenu;
    // The popup's top lies 13 pixels above its button, so its first item, at 13, is level with the
    // button.
    popup->SetBounds(left, GetTop() + own->GetTop() - 13, width, Count * itemHeight + 16);
    // The menu itself has the keyboard, no item: a key typed at once runs
    // nothing until Down or Up highlights an item; Left and Right open the
    // neighbouring menus.
    popup->Show();
    popup->SetFocus();
    popup->Widget()->raise();
    popup->Widget()->activateWindow();
    // FMenuButton records the open menu, so StepMenu knows where Left and Right move from.
    FMenuButton = MenuButton;
    popup->OnStepMenu = [this](TObject *, int Step) { StepMenu(Step); };
}

void TCalyraManagerMainForm::StepMenu(int Step)
{
    std::vector<TCalyraManagerButton *> menus;
    for (TCalyraManagerButton *b : {CalyraManagerButtonFileMenu, CalyraManagerButtonToolsMenu})
        if (b->GetVisible() && b->GetEnabled())
            menus.push_back(b);
    const auto open = std::find(menus.begin(), menus.end(), FMenuButton);
    // When the open menu is not among the visible, enabled menu buttons, Left and Right do
    // nothing.
    if (open == menus.end())
        return;
    const int n = int(menus.size());
    // The index wraps around: with two menus and File open, Step -1 gives (0 + (-1 % 2) + 2) % 2 =
    // 1, which opens Tools.
    TCalyraManagerButton *next = menus[size_t(((open - menus.begin()) + Step % n + n) % n)];
    if (next->OnClick)
        next->OnClick(next);
    // Reached with the keys, the menu starts from its first item.
    if (CalyraManagerFormPopup && CalyraManagerFormPopup->GetVisible())
        CalyraManagerFormPopup->HighlightItem(0);
}

void TCalyraManagerMainForm::CalyraManagerButtonFileMenuClick(TObject *)
{
    static const MenuItemSpec items[] = {{u"FileMenuItemNew", 0},    {u"FileMenuItemOpen", 1},
                                         {u"FileMenuItemImport", 6}, {u"FileMenuItemSave", 2},
                                         {u"FileMenuItemSaveAs", 3}, {u"FileMenuItemQuit", 5}};
    OpenMenu(CalyraManagerButtonFileMenu, items, 6, false);
}

void TCalyraManagerMainForm::CalyraManagerButtonToolsMenuClick(TObject *)
{
    static const MenuItemSpec items[] = {{u"ToolsMenuOnlineUpdate", 2}, {u"ToolsMenuTranslation", 3}};
    OpenMenu(CalyraManagerButtonToolsMenu, items, 2, true);
}

void TCalyraManagerMainForm::FileMenuItemClick(TObject *Sender)
{
    // The menu is hidden before the action runs, so dialogs the action opens are not covered by
    // it.
    if (CalyraManagerFormPopup)
        CalyraManagerFormPopup->Hide();
    auto *item = dynamic_cast<TComponent *>(Sender);
    // Only buttons made by OpenMenu, of class TCalyraManagerButton, run an action.
    if (!item || item->ClassName() != "TCalyraManagerButton")
        return;
    if (TAction *a = FileMenuAction(item->Tag))
        a->Execute();
}

void TCalyraManagerMainForm::ToolsMenuItemClick(TObject *Sender)
{
    if (CalyraManagerFormPopup)
        CalyraManagerFormPopup->Hide();
    auto *item = dynamic_cast<TComponent *>(Sender);
    if (!item || item->ClassName() != "TCalyraManagerButton")
        return;
    if (TAction *a = ToolsMenuAction(item->Tag))
        a->Execute();
}

void TCalyraManagerMainForm::ApplicationEventsMainDeactivate(TObject *)
{
    // The popup hides when the application loses focus.
    if (CalyraManagerFormPopup)
        CalyraManagerFormPopup->Hide();
}

void TCalyraManagerMainForm::CalyraManagerButtonHelpClick(TObject *)
{
    ActionHelp->Execute();
}

void TCalyraManagerMainForm::CalyraManagerButtonAboutClick(TObject *)
{
    TForm *about = SecondaryForms().About;
    if (!about)
        return;
    // A click on About while the box is shown hides it; otherwise the credits start again and the
    // box is shown.
    if (about->GetVisible()) {
        HideFormAnimated(about);
        return;
    }
    if (SecondaryForms().RestartAboutCredits)
        SecondaryForms().RestartAboutCredits();
    ShowFormAnimated(about);
}

void TCalyraManagerMainForm::ActionFileNewExecute(TObject *)
{
    bool canClose = true;
    // The current project is closed under the same questions as the window's own close; a refusal
    // keeps it.
    FormCloseQuery(this, canClose);
    if (!canClose)
        return;
    // The views let go of the old project before ProjectFile->New replaces its content.
    LetGoOfProject();
    ProjectFile->New();
    // A new project starts as product 5 with that product's key map, contrast and fade-out
    // duration. The synchronizer then tells the summary of the product.
    ProjectFile->SetProduct(char(5));
    ProjectFile->SetDefaultKeyMap(5);
    ProjectFile->SetDefaultContrast();
    ProjectFile->SetDefaultFadeOutDuration();
    if (ProjectSynchronizer)
        ProjectSynchronizer->DoProductHasChanged();
    // A product dialog made and translated with the window, never shown.
    ChooseProductForm = new TChooseProductForm(this);
    if (TranslationEngine)
        TranslationEngine->TranslateComponent(ChooseProductForm);
    // The summary tab is brought to front and the title shows the new, unnamed project with a
    // fresh stamp.
    CalyraManagerMainTab->SetActiveTab(0);
    RefreshProjectTitle(this);
}

void TCalyraManagerMainForm::ActionFileSaveExecute(TObject *)
{
    // An unnamed project, or one read from a device configuration (which
    // must not be overwritten by the project file), is named first.
    const WideString name = ProjectFile->GetFileName();
    if (name.IsEmpty() || UpperExtension(name) == u".XML") {
        ActionFileSaveAs->Execute();
        return;
    }
    // A first start whose preferences could not be read names the new
    // project after the default project in the program's folder, which
    // need not exist or take a file: where its first save fails there, the
    // person is asked where to save instead.
    const bool firstDefaultSave = PersistentParameters && !PersistentParameters->DefaultProject.IsEmpty() &&
                                  name == PersistentParameters->DefaultProject.ToWide() &&
                                  !hostpath::IsRegularFile(hostpath::Local(name));
    // Another window of the program, or another program, has written the
    // file since this window read or saved it, or the file is one this
    // window never read nor wrote (the new name of a converted older
    // project meets an earlier conversion): replacing it would lose what it
    // holds, so the person decides.
    const bool changed = ProjectFile->IsFileChangedOnDisk();
    if (changed || ProjectFile->IsOtherFileAtName()) {
        const int answer = ShowMessageBox(this,
                                          TranslateText(u"Warnings", changed ? u"ProjectFileChangedOnDisk"
                                                                             : u"ProjectFileExists") +
                                              u" '" + name + u"'.\r\n\r\n" +
                                              TranslateText(u"Warnings", u"ReplaceChangedProjectFile"),
                                          u"ProjectFileChanged",
                                          MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON3 | MB_HOLDANSWER);
        // No saves under another name; Cancel or a closed box saves nothing.
        if (answer == IDNO) {
            ActionFileSaveAs->Execute();
            return;
        }
        if (answer != IDYES)
            return;
    }
    if (!SaveProjectFile()) {
        if (firstDefaultSave) {
            ActionFileSaveAs->Execute();
            return;
        }
        // The exception goes up to the caller: the close question, the hand-over or the
        // application's exception handler.
        throw Exception(SaveErrorMessage());
    }
    RefreshProjectTitle(this);
}

// A transfer saves the project just as the Save command does, questions included.
void TCalyraManagerMainForm::SaveProjectBeforeTransfer()
{
    ActionFileSaveExecute(this);
}

// "Tour.calyra" and "Tour.CALYRA" stay as they are. "Tour.xml" has its 4 characters of extension
// replaced, giving "Tour.calyra". "Tour" and "Tour.txt" have ".calyra" appended.
WideString TCalyraManagerMainForm::ProjectPathFor(const WideString &Chosen)
{
    if (Chosen.IsEmpty())
        return Chosen;
    const WideString ext = UpperExtension(Chosen);
    if (ext == u".CALYRA")
        return Chosen;
    if (ext == u".XML")
        return WideString(Chosen.str().substr(0, Chosen.str().size() - 4)) + u".calyra";
    return Chosen + u".calyra";
}

void TCalyraManagerMainForm::SaveProjectAs(const WideString &Path)
{
    // An empty path, such as a cancelled dialog's, changes nothing.
    if (Path.IsEmpty())
        return;
    const WideString previous = ProjectFile->GetFileName();
    ProjectFile->SetFileName(Path);
    if (!SaveProjectFile()) {
        const WideString message = SaveErrorMessage();
        // The project keeps the name it could be saved under before.
        ProjectFile->SetFileName(previous);
        RefreshProjectTitle(this);
        throw Exception(message);
    }
}

void TCalyraManagerMainForm::ActionHelpExecute(TObject *)
{
    // Without an engine, the manual for "0x0809" is looked for.
    const WideString language = TranslationEngine ? TranslationEngine->GetHelpLanguage() : WideString(u"0x0809");
    const std::string folder = hostpath::ProgramFile("Help");
    const std::string wanted = language.ToUtf8() + ".pdf";
    // The manual is looked up without regard to case; when none is found, the plain joined path is
    // tested, and its absence gives the missing-file message.
    std::string file = hostpath::FindNoCase(folder, wanted);
    if (file.empty())
        file = hostpath::Join(folder, wanted);
    if (!hostpath::IsRegularFile(file)) {
        ShowMessageBox(this, TranslateText(u"Errors", u"MissingHelpFile"), u"ResourceMissing", 0);
        return;
    }
    // Without a viewer, or with one that fails, the person can still open
    // the manual by hand.
    const WideString shown = hostpath::Shown(WideString::FromUtf8(file));
    // The path is quoted so a folder with spaces reaches the viewer as one argument.
    OpenWithExternalApp(this, ".pdf", AnsiString("\"" + file + "\""), [this, shown](TOpenFailure Why) {
        const WideString where = u"\r\n\r\n" + TranslateText(u"Errors", u"HelpFileLocation") + u" '" + shown + u"'.";
        if (Why == TOpenFailure::NotStarted)
            ShowMessageBox(this, TranslateText(u"Errors", u"MissingPDFViewer") + where, u"ResourceMissing", 0);
        else
            ShowMessageBox(this, TranslateText(u"Errors", u"HelpNotShown") + where, u"ResourceError", 0);
    });
}

void TCalyraManagerMainForm::ActionToolStatisticsExecute(TObject *)
{
    // The statistics viewer opens with no file argument; its two failures get different messages.
    OpenWithExternalApp(this, ".stat", AnsiString(), [this](TOpenFailure Why) {
        if (Why == TOpenFailure::NotStarted)
            ShowMessageBox(this, TranslateText(u"Errors", u"MissingStatisticsViewer"), u"ResourceMissing", 0);
        else
            ShowMessageBox(this, TranslateText(u"Errors", u"StatisticsViewerFailed"), u"ResourceError", 0);
    });
}

void TCalyraManagerMainForm::ActionToolOnlineUpdateExecute(TObject *)
{
    // One dialog at a time: a second one would start a second download.
    if (!SecondaryForms().MakeOnlineUpdateDialog || FOnlineUpdateOpen)
        return;
    // The factory may give no dialog, and the command then ends without one.
    std::unique_ptr<TForm> dialog(SecondaryForms().MakeOnlineUpdateDialog(this));
    if (!dialog)
        return;
    FOnlineUpdateOpen = true;
    struct Shown {
        bool &open;
        ~Shown() { open = false; }
    } shown{FOnlineUpdateOpen};
    if (TranslationEngine)
        TranslationEngine->TranslateComponent(dialog.get());
    ShowModal(dialog.get());
}

void TCalyraManagerMainForm::ActionToolTranslationExecute(TObject *)
{
    try {
        // The language active before the dialog is kept, so a result other than mrOk can restore
        // it.
        const WideString remembered = TranslationEngine ? TranslationEngine->GetCurrentLanguage() : WideString();
        std::unique_ptr<TForm> dialog(SecondaryForms().MakeLanguageDialog
                                          ? SecondaryForms().MakeLanguageDialog(this)
                                          : nullptr);
        if (dialog) {
            if (TranslationEngine)
                TranslationEngine->TranslateComponent(dialog.get());
            if (ShowModal(dialog.get()) != mrOk && TranslationEngine)
                TranslationEngine->SelectLanguage(remembered);
        }
        // The window is translated again in either case, with the dialog or, when there is none,
        // the window as the form passed.
        TranslateApplication(this, dialog ? dialog.get() : static_cast<TForm *>(this));
    } catch (const Exception &e) {
        ShowMessage(e.Message());
    }
}

void TCalyraManagerMainForm::ActionRefreshInfoExecute(TObject *)
{
    int missing = 0;
    // The media size is worked out again for its side effects; the missing count is not used here,
    // since the rebuild notifies the views.
    ProjectFile->GetTotalMediaSize(true, missing);
    if (ProjectSynchronizer)
        ProjectSynchronizer->RebuildViews();
}

void TCalyraManagerMainForm::FileDropTargetDragEnter(TObject *, int, int, TShiftState, TTntStringList *FileList,
                                                     bool &Accept)
{
    // Only a single dragged file with a project path is accepted.
    Accept = FileList && FileList->Count() == 1 && IsProjectFilePath(FileList->Get(0));
}

void TCalyraManagerMainForm::FileDropTargetDragOver(TObject *, int X, int Y, TShiftState, bool &Accept)
{
    // Labels, pictures and shapes (hidden or disabled ones not counted)
    // refuse the drop.
    Accept = ControlAtPos(X, Y, false) == nullptr;
}

void TCalyraManagerMainForm::FileDropTargetDrop(TObject *, int, int, TShiftState, TTntStringList *FileList)
{
    if (!FileList || FileList->Count() < 1)
        return;
    bool canClose = true;
    // The current project is closed under the close questions before the dropped file is opened;
    // only the first file counts.
    FormCloseQuery(this, canClose);
    if (!canClose)
        return;
    OpenProjectOrReport(FileList->Get(0), u"FileError", 0);
}

void TranslateApplication(TComponent *MainForm, TForm *)
{
    // Only the main window gets its tab captions and symbol captions done again. For any other
    // component just the frames and secondary forms are translated.
    auto *form = dynamic_cast<TCalyraManagerMainForm *>(MainForm);
    if (TranslationEngine) {
        if (MainForm)
            TranslationEngine->TranslateComponent(MainForm);
        if (form)
            form->ClearSymbolCaptions();
        for (TForm *f : {SecondaryForms().About, SecondaryForms().Splash})
            if (f)
                TranslationEngine->TranslateComponent(f);
        if (FrameProjectSummary)
            TranslationEngine->TranslateComponent(FrameProjectSummary);
    }
    if (FrameDeviceInformation)
        FrameDeviceInformation->UpdateInformation();
    // The routes tab's start-up entry and selection modes are texts of
    // their own in the combo boxes' lists.
    if (FrameEditRoutes && FrameEditRoutes->TntComboBoxStartupRoute->GetItems()->Count() > 0) {
        FrameEditRoutes->TranslateStartupEntry();
        FrameEditRoutes->FillRouteSelectionModes();
    }
    if (FrameEditPOIs)
        FrameEditPOIs->UpdateTranslation();
    if (FrameEditSettings)
        FrameEditSettings->RefreshCurrentEditor();
    if (!form)
        return;
    form->SetTabCaptions();
    TCalyraManagerTab *strip = form->CalyraManagerMainTab;
    // The posted WM_SIZE, carrying the strip's width and height, makes the strip lay out its new
    // captions once the message is handled.
    PostMessage(strip->GetHandle(), WM_SIZE, 0, MakeMouseLParam(strip->GetWidth(), strip->GetHeight()));
    strip->Invalidate();
    if (ProjectSynchronizer)
        ProjectSynchronizer->RebuildViews();
    // The title is refreshed last, so the default project name appears in the new language.
    form->RefreshProjectTitle(form);
}
