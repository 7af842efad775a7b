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
#include "mainmessages.h"
#include "model/calyrautils.h"
#include "model/projectfile.h"
#include "platform/files/hostpath.h"
#include "platform/instance/instancechannel.h"
#include "platform/vcl/appexception.h"
#include "settings/frameeditsettings.h"
#include "settings/settingseditorfactory.h"
#include "shell/core/messagebox.h"
#include "shell/startup/winmain.h"
#include "shellseams.h"
#include "transfer/framedeviceinformation.h"
#include "transfer/framedownload.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>

TCalyraManagerMainForm *CalyraManagerMainForm = nullptr;

namespace {

constexpr int kDesignWidth = 975;
constexpr int kDesignHeight = 697;
constexpr int kMinWidth = 800;
constexpr int kMinHeight = 595;
constexpr int kTabCount = 5;
// Window timers of the main window.
constexpr UINT_PTR kImportBlinkTimer = 1;
constexpr UINT_PTR kHandOverTimer = 2;
constexpr UINT kImportBlinkMs = 500;
constexpr UINT kHandOverCheckMs = 100;

TMainFormStepRecorder s_recorder;
TLocalTimeSource s_clock;

// One step of building or freeing the main window: a start-up trace line
// and, for tests, the step's name.
void Step(int Line, const char *Name)
{
    DebugTrace(AnsiString("CalyraManagerMainUnit @ line ") + AnsiString(std::to_string(Line)));
    if (s_recorder)
        s_recorder(Name);
}
#define MAIN_STEP(name) Step(__LINE__, name)

// The file name without folder and extension; both separators count.
WideString BareProjectName(const WideString &FileName)
{
    const std::u16string &s = FileName.str();
    size_t slash = s.find_last_of(u"/\\");
    std::u16string name = slash == std::u16string::npos ? s : s.substr(slash + 1);
    size_t dot = name.find_last_of(u'.');
    if (dot != std::u16string::npos && dot > 0)
        name.erase(dot);
    return WideString(name);
}

bool IsModalLoopActive()
{
    return QApplication::activeModalWidget() != nullptr;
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
    std::snprintf(buf, sizeof buf, "%02d%02d%02d%02d%02d", (Time.tm_year + 1900) % 100, (Time.tm_mon + 1) % 100,
                  Time.tm_mday % 100, Time.tm_hour % 100, Time.tm_min % 100);
    return WideString(buf);
}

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
    SetBounds(0, 0, kDesignWidth, kDesignHeight);
    Widget()->setMinimumSize(kMinWidth, kMinHeight);
    KeyPreview = true;
    SetCaption(WideString());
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
        CalyraManagerMainTab->SetTabs(&designTabs);
    }
    CalyraManagerMainTab->Sound = u".\\Sounds\\Click.wav";

    CalyraManagerButtonFileMenu = MakeButton(u"CalyraManagerButtonFileMenu", u"File");
    CalyraManagerButtonToolsMenu = MakeButton(u"CalyraManagerButtonToolsMenu", u"Tools");
    CalyraManagerButtonHelp = MakeButton(u"CalyraManagerButtonHelp", u"Help");
    CalyraManagerButtonAbout = MakeButton(u"CalyraManagerButtonAbout", u"About");
    CalyraManagerButtonEditMenu = MakeButton(u"CalyraManagerButtonEditMenu", u"Edit");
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
    CalyraManagerButtonRestore->SetVisible(false);
    CalyraManagerButtonClose = MakeButton(u"CalyraManagerButtonClose", u"X");
    CalyraManagerButtonClose->SetHint(u"Close");
    CalyraManagerButtonClose->OnClick = [this](TObject *) { CloseMainWindow(); };
    CalyraManagerButtonMainTabScrollLeft = MakeButton(u"CalyraManagerButtonMainTabScrollLeft", u"<");
    CalyraManagerButtonMainTabScrollLeft->OnClick = [this](TObject *s) { CalyraManagerButtonMainTabScrollLeftClick(s); };
    CalyraManagerButtonMainTabScrollRight = MakeButton(u"CalyraManagerButtonMainTabScrollRight", u">");
    CalyraManagerButtonMainTabScrollRight->OnClick = [this](TObject *s) { CalyraManagerButtonMainTabScrollRightClick(s); };
    // The strip's events go to handlers that use the scroll buttons, so
    // they are bound once those exist.
    CalyraManagerMainTab->OnTabActivated = [this](TObject *s, int i) { CalyraManagerMainTabTabActivated(s, i); };
    CalyraManagerMainTab->OnFirstVisibleTabChanged = [this](TObject *s, int f) {
        CalyraManagerMainTabFirstVisibleTabChanged(s, f);
    };
    CalyraManagerMainTab->OnTabAdded = [this](TObject *s, int i, const WideString &v) {
        CalyraManagerMainTabTabAdded(s, i, v);
    };

    // The status bar's ground, under its texts.
    ZerlinGDIplusImageStatusBar = new TZerlinGDIplusImage(this);
    ZerlinGDIplusImageStatusBar->SetName(u"ZerlinGDIplusImageStatusBar");
    ZerlinGDIplusImageStatusBar->SetParent(this);
    ZerlinGDIplusImageStatusBar->SetStretchX(true);
    ZerlinGDIplusImageStatusBar->SetGDIplusFileName(".\\Resources\\StatusBar.png");
    ZerlinGDIplusImageStatusBar->SetAnchors(akLeft | akRight | akBottom);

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

    ActionFileSave.OnExecute = [this] {
        // Unnamed: the Save as dialog decides; without it the project stays
        // modified and the caller sees that.
        if (ProjectFile->GetFileName().IsEmpty())
            return;
        if (!SaveProjectFile())
            throw Exception("Error while saving project !");
        RefreshProjectTitle(this);
    };
    OnShow = [this](TObject *s) { FormShow(s); };

    // The settings tab and the summary make setting editors through the
    // factory, so it is in place before any frame exists.
    InstallSettingsEditorFactory();

    MAIN_STEP("ProjectFile");
    ProjectFile = new TCalyraProjectFile(this);
    ProjectFile->SetProduct(char(FProductType));
    SetProductWatermark(FProductType);

    MAIN_STEP("PersistentParameters");
    PersistentParameters = new TPersistentParameters(this, "Calyra Manager 5.0\\Main Application");
    PersistentParameters->DefaultProject = AnsiString(hostpath::ProgramFolder() + "/Projects/Default.calyra");
    PersistentParameters->Load();

    MAIN_STEP("TranslationEngine");
    TranslationEngine = CreateTranslationEngine(WideString::FromUtf8(hostpath::ProgramFile("Language Packs")),
                                                PersistentParameters->Language,
                                                PersistentParameters->AutoCorrectDictionary);

    MAIN_STEP("Bounds");
    ApplyNormalBounds();
    PlaceControls();
    StaticTextProjectName->GetFont()->SetColor(TColor(0xF0FFFF));
    StaticTextProjectSize->GetFont()->SetColor(TColor(0xF0FFFF));
    RefreshProjectTitle(this);
    PlaceStatusBar();
    if (PersistentParameters->Maximized)
        MaximizeWindow();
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
    FrameEditRoutes->FillRouteSelectionModes();
    MAIN_STEP("FrameEditPOIs");
    FrameEditPOIs = new TFrameEditPOIs(this);
    place(FrameEditPOIs);
    MAIN_STEP("FrameProjectSummary");
    FrameProjectSummary = new TFrameProjectSummary(this);
    place(FrameProjectSummary);
    MAIN_STEP("FrameEditSettings");
    FrameEditSettings = new TFrameEditSettings(this);
    place(FrameEditSettings);
    MAIN_STEP("FrameDownload");
    FileCopyManager = new TZerlinFileCopy(this);
    FileCopyManager->SetName(u"FileCopyManager");
    FileCopyManager->SetFailIfExists(false);
    FrameDownload = new TFrameDownload(this);
    place(FrameDownload);
    FrameDownload->SetFileCopyManager(FileCopyManager);
    // A project goes onto a card only once saved.
    FrameDownload->OnSaveProject = [this] { ActionFileSave.Execute(); };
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
    ProjectSynchronizer->OnSettingsHaveChanged = [](TObject *s) {
        if (FrameProjectSummary)
            FrameProjectSummary->SettingsHaveChanged(s);
    };
    ProjectSynchronizer->OnProductHasChanged = [](TObject *s, int) {
        if (FrameProjectSummary)
            FrameProjectSummary->ProductHasChanged(s);
    };

    if (PersistentParameters->FirstLaunch) {
        MAIN_STEP("FirstLaunchLanguage");
        ActionToolTranslation.Execute();
    }

    MAIN_STEP("Product");
    FProductType = 1;
    ProjectFile->SetProduct(char(FProductType));
    SetProductWatermark(FProductType);

    MAIN_STEP("Translate");
    if (TranslationEngine)
        TranslationEngine->TranslateComponent(this, nullptr);
    if (FrameDeviceInformation)
        FrameDeviceInformation->UpdateInformation();
    if (FrameEditPOIs)
        FrameEditPOIs->UpdateTranslation();
    if (FrameEditSettings)
        FrameEditSettings->RefreshCurrentEditor();
    SetTabCaptions();
    if (ProjectSynchronizer)
        ProjectSynchronizer->RebuildViews();
    RefreshProjectTitle(this);

    MAIN_STEP("ActiveTab");
    CalyraManagerMainTab->SetActiveTab(PersistentParameters->RememberActiveTab ? PersistentParameters->LastActiveTab : 0);
    CalyraManagerMainTabTabActivated(CalyraManagerMainTab, CalyraManagerMainTab->GetActiveTab());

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
    FormDestroy(this);
    SetApplicationExceptionHandler({});
    if (CalyraManagerMainForm == this)
        CalyraManagerMainForm = nullptr;
}

void TCalyraManagerMainForm::ApplyNormalBounds()
{
    // The window is never smaller than its smallest size (stored bounds of
    // 0 x 0 included).
    SetBounds(PersistentParameters->NormalSizeLeft, PersistentParameters->NormalSizeTop,
              std::max(PersistentParameters->NormalSizeWidth, kMinWidth),
              std::max(PersistentParameters->NormalSizeHeight, kMinHeight));
}

void TCalyraManagerMainForm::PlaceControls()
{
    const int cw = GetClientWidth();
    const int ch = GetClientHeight();
    // Caption buttons from the right, at top 16.
    const int bw = 24, bh = 24;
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
    CalyraManagerMainTab->SetBounds(140, 64, cw - 140 - 56, 25);
    CalyraManagerMainTab->SetAnchors(akLeft | akTop | akRight);

    // The work area, above the status bar.
    ShapeContextualFrame->SetBounds(140, 88, cw - 140 - 8, ch - 88 - 8 - 30);
    ShapeContextualFrame->SetAnchors(akLeft | akTop | akRight | akBottom);
    StaticTextProjectRevision->GetFont()->SetColor(TColor(0xF0FFFF));
}

void TCalyraManagerMainForm::PlaceStatusBar()
{
    const int cw = GetClientWidth();
    const int ch = GetClientHeight();
    TZerlinGDIplusImage *bar = ZerlinGDIplusImageStatusBar;
    bar->SetBounds(136, ch - bar->GetHeight() - 6, cw - 144, bar->GetHeight());
    // The three texts share the bar, each on a line centred in its height.
    const int th = 22;
    const int ty = bar->GetTop() + (bar->GetHeight() - th) / 2;
    const int inner = bar->GetWidth() - 16;
    StaticTextProjectName->SetBounds(bar->GetLeft() + 8, ty, inner / 2, th);
    StaticTextProjectRevision->SetBounds(bar->GetLeft() + 8 + inner / 3, ty, inner / 3, th);
    StaticTextProjectSize->SetBounds(bar->GetLeft() + 8 + inner * 2 / 3, ty, inner / 3, th);
    for (TMainStatusText *t : {StaticTextProjectName, StaticTextProjectRevision, StaticTextProjectSize})
        t->SetAnchors(akLeft | akBottom | akRight);
}

void TCalyraManagerMainForm::FormShow(TObject *)
{
    if (!FFirstShow)
        return;
    Widget()->setWindowOpacity(PersistentParameters->Transparency ? 128.0 / 255.0 : 1.0);
    if (!PersistentParameters->Maximized)
        ApplyNormalBounds();
    AnsiString argument = FirstCommandLineArgument();
    if (!argument.IsEmpty()) {
        if (OpenProject(argument)) {
            ProjectFile->SetFileName(argument.ToWide());
        } else {
            ShowMessageBox(this, TranslateText(u"Errors", u"FileOpenError") + u" '" + argument.ToWide() + u"'.", u"ProjectError", 0);
            ProjectFile->SetFileName(WideString());
            ProjectFile->Clear();
        }
    } else {
        ProjectFile->SetFileName(PersistentParameters->DefaultProject.ToWide());
    }
    RefreshProjectTitle(this);
    FileDropTarget->SetDropTarget(this);
    if (FrameEditPOIs && !PersistentParameters->ExplorerPath.IsEmpty() &&
        hostpath::IsDirectory(hostpath::ToHost(PersistentParameters->ExplorerPath)))
        FrameEditPOIs->VirtualExplorerCombobox->SetPath(PersistentParameters->ExplorerPath.ToWide());
    FFirstShow = false;
}

void TCalyraManagerMainForm::FormCloseQuery(TObject *, bool &CanClose)
{
    CanClose = true;
    if (FrameDownload) {
        if (FrameDownload->TransferInProgress &&
            ShowMessageBox(this, TranslateText(u"Warnings", u"AbortTransferConfirmation"), u"TransferInProgress",
                           MB_YESNO | MB_ICONQUESTION) == IDNO) {
            CanClose = false;
            return;
        }
        FrameDownload->EndTransfer();
    }
    if (ProjectFile && ProjectFile->IsModified()) {
        int answer = ShowMessageBox(this, TranslateText(u"Warnings", u"ProjectNotSaved"), u"ProjectHasChanged",
                                    MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL) {
            CanClose = false;
        } else if (answer == IDYES) {
            ActionFileSave.Execute();
            if (ProjectFile->IsModified())
                CanClose = false;
        }
    }
}

void TCalyraManagerMainForm::FormDestroy(TObject *)
{
    if (FDestroyed)
        return;
    FDestroyed = true;
    KillTimer(GetHandle(), kImportBlinkTimer);
    KillTimer(GetHandle(), kHandOverTimer);

    MAIN_STEP("StorePreferences");
    if (PersistentParameters) {
        if (ProjectFile) {
            WideString name = ProjectFile->GetFileName();
            if (name.IsEmpty() || hostpath::IsRegularFile(hostpath::ToHost(name)))
                PersistentParameters->DefaultProject = AnsiString();
        }
        PersistentParameters->LastActiveTab = CalyraManagerMainTab->GetActiveTab();
        PersistentParameters->Language = CurrentLanguage(TranslationEngine);
        if (FrameEditPOIs)
            PersistentParameters->ExplorerPath = FrameEditPOIs->VirtualExplorerCombobox->GetPath().ToAnsi();
    }

    FileCopyManager = nullptr;
    auto release = [](const char *name, auto *&global) {
        if (global) {
            MAIN_STEP(name);
            delete global;
            global = nullptr;
        }
    };
    release("FreeProjectSynchronizer", ProjectSynchronizer);
    release("FreeFrameDownload", FrameDownload);
    release("FreeFrameEditRoutes", FrameEditRoutes);
    release("FreeFrameEditPOIs", FrameEditPOIs);
    release("FreeFrameEditSettings", FrameEditSettings);
    release("FreeFrameProjectSummary", FrameProjectSummary);
    release("FreeProjectFile", ProjectFile);
    if (PersistentParameters) {
        MAIN_STEP("SavePreferences");
        PersistentParameters->Save();
    }
    release("FreePreferences", PersistentParameters);
    release("FreeTranslationEngine", TranslationEngine);
}

bool TCalyraManagerMainForm::OpenProject(const AnsiString &FileName)
{
    std::string host = hostpath::ToHost(FileName);
    if (!hostpath::IsRegularFile(host))
        return false;
    WideString ext = WideString(FileName.ToWide());
    const std::u16string &s = ext.str();
    size_t dot = s.find_last_of(u'.');
    size_t slash = s.find_last_of(u"/\\");
    WideString upper = dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)
                           ? WideString()
                           : WideString(s.substr(dot)).UpperCase();
    if (!(upper == u".CALYRA" || upper == u".XML")) {
        ShowMessageBox(this, TranslateText(u"Errors", u"UnsupportedFileFormat"), u"FileError", MB_ICONERROR);
        return false;
    }
    CalyraManagerMainTab->SetActiveTab(0);
    if (FrameProjectSummary)
        FrameProjectSummary->SetVisible(false);
    if (ProjectSynchronizer)
        ProjectSynchronizer->Clear();
    ProjectFile->SetFileName(FileName.ToWide());
    if (!LoadProjectFile()) {
        if (FrameProjectSummary)
            FrameProjectSummary->SetVisible(true);
        return false;
    }
    if (ProjectSynchronizer)
        ProjectSynchronizer->RebuildViews();
    CalyraManagerMainTab->SetActiveTab(0);
    if (FrameProjectSummary)
        FrameProjectSummary->SetVisible(true);
    RefreshProjectTitle(this);
    return true;
}

void TCalyraManagerMainForm::RefreshProjectTitle(TComponent *)
{
    if (!ProjectFile)
        return;
    WideString fileName = ProjectFile->GetFileName();
    bool modified = ProjectFile->IsModified();
    WideString defaultName = TranslateText(u"Messages", u"DefaultProject");
    if (FrameProjectSummary)
        FrameProjectSummary->SetProjectName(fileName.IsEmpty() ? defaultName : BareProjectName(fileName));
    StaticTextProjectName->SetCaption((fileName.IsEmpty() ? defaultName : fileName) +
                                      (modified ? WideString(u" *") : WideString()));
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
}

void TCalyraManagerMainForm::CalyraManagerMainTabTabActivated(TObject *, int Index)
{
    TFrame *frames[] = {FrameProjectSummary, FrameEditRoutes, FrameEditPOIs, FrameEditSettings, FrameDownload,
                        FrameDeviceInformation};
    for (int i = 0; i < 6; ++i)
        if (frames[i])
            frames[i]->SetVisible(i == Index);
    if (Index == 1 && FrameEditRoutes)
        FrameEditRoutes->TntListViewRoutesResize(FrameEditRoutes);
    if (Index == 2 && FrameEditPOIs) {
        FrameEditPOIs->ActivateExplorer();
        if (!FrameEditPOIs->FileDropTarget->GetRegistered())
            FrameEditPOIs->FileDropTarget->SetDropTarget(FrameEditPOIs->CalyraManagerGridTracks);
    }
    if (Index == 3 && FrameEditSettings)
        FrameEditSettings->TntTreeViewChange(FrameEditSettings->TntTreeView, FrameEditSettings->TntTreeView->GetSelected());
    if (Index == 4 && FrameDownload)
        FrameDownload->UpdateDisplay();
    CalyraManagerMainTabFirstVisibleTabChanged(CalyraManagerMainTab, CalyraManagerMainTab->GetFirstVisibleTab());
}

void TCalyraManagerMainForm::CalyraManagerMainTabFirstVisibleTabChanged(TObject *, int First)
{
    CalyraManagerButtonMainTabScrollLeft->SetEnabled(First > 0);
    CalyraManagerButtonMainTabScrollRight->SetEnabled(First + CalyraManagerMainTab->GetVisibleTabsCount() <
                                                      CalyraManagerMainTab->GetTabs()->Count());
}

void TCalyraManagerMainForm::CalyraManagerMainTabTabAdded(TObject *, int, const WideString &)
{
    CalyraManagerMainTabFirstVisibleTabChanged(CalyraManagerMainTab, CalyraManagerMainTab->GetFirstVisibleTab());
}

void TCalyraManagerMainForm::CalyraManagerButtonMainTabScrollLeftClick(TObject *)
{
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
    FLocked = true;
    ActionRefreshInfo.Enabled = false;
    for (TCalyraManagerButton *b : {CalyraManagerButtonFileMenu, CalyraManagerButtonPortMenu,
                                    CalyraManagerButtonEditMenu, CalyraManagerButtonToolsMenu})
        b->SetEnabled(false);
    CalyraManagerMainTab->SetEnabled(false);
    if (Import) {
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
    ActionRefreshInfo.Enabled = true;
    for (TCalyraManagerButton *b : {CalyraManagerButtonFileMenu, CalyraManagerButtonPortMenu,
                                    CalyraManagerButtonEditMenu, CalyraManagerButtonToolsMenu})
        b->SetEnabled(true);
    if (Import) {
        FImportBlinking = false;
        KillTimer(GetHandle(), kImportBlinkTimer);
        SetTabCaptions();
        CalyraManagerMainTab->SetVisible(true);
    }
    CalyraManagerMainTab->SetEnabled(true);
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

void TCalyraManagerMainForm::SetProductWatermark(int ProductType)
{
    FProductType = ProductType;
    Invalidate();
}

void TCalyraManagerMainForm::MaximizeWindow()
{
    PersistentParameters->Maximized = true;
    CalyraManagerButtonRestore->SetVisible(true);
    CalyraManagerButtonMaximize->SetVisible(false);
}

void TCalyraManagerMainForm::TrayPopupShowClick(TObject *)
{
    Show();
    Widget()->raise();
    Widget()->activateWindow();
}

void TCalyraManagerMainForm::BringApplicationForward()
{
    QWidget *w = Widget();
    if (w->isMinimized())
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    if (!GetVisible())
        TrayPopupShowClick(this);
    w->raise();
    w->activateWindow();
}

void TCalyraManagerMainForm::CloseMainWindow()
{
    bool canClose = true;
    try {
        FormCloseQuery(this, canClose);
    } catch (...) {
        HandleApplicationException(this);
        return;
    }
    if (!canClose)
        return;
    Hide();
    QCoreApplication::quit();
}

void TCalyraManagerMainForm::OpenHandedOverProject(const WideString &Path)
{
    bool canClose = true;
    FormCloseQuery(this, canClose);
    if (!canClose)
        return;
    if (!OpenProject(Path.ToAnsi())) {
        ShowMessageBox(this, TranslateText(u"Errors", u"FileOpenError") + u" '" + Path + u"'.", u"ProjectError", 0);
        ProjectFile->New();
        RefreshProjectTitle(this);
    }
}

void TCalyraManagerMainForm::WMInstanceOpenFile(WPARAM wParam)
{
    WideString path;
    if (wParam != 0 && instancechannel::ReadHandOverText(path) && !path.IsEmpty()) {
        if (IsModalLoopActive()) {
            // A dialog is open: the project is replaced only when it has
            // ended; until then the window only comes forward.
            FPendingHandOver = path;
            if (!FHandOverTimerRunning) {
                FHandOverTimerRunning = true;
                SetTimer(GetHandle(), kHandOverTimer, kHandOverCheckMs);
            }
        } else {
            OpenHandedOverProject(path);
        }
    }
    BringApplicationForward();
}

void TCalyraManagerMainForm::CheckPendingHandOver()
{
    if (IsModalLoopActive())
        return;
    KillTimer(GetHandle(), kHandOverTimer);
    FHandOverTimerRunning = false;
    WideString path = FPendingHandOver;
    FPendingHandOver = WideString();
    if (!path.IsEmpty())
        OpenHandedOverProject(path);
}

void TCalyraManagerMainForm::Paint()
{
    TCanvas *canvas = GetCanvas();
    canvas->Brush()->Color = clWhite;
    canvas->FillRect(GetClientRect());
}

void TCalyraManagerMainForm::Dispatch(TMessage &Message)
{
    try {
        switch (Message.Msg) {
        case WM_INSTANCE_OPEN_FILE:
            WMInstanceOpenFile(Message.WParam);
            Message.Result = 0;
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
            CloseMainWindow();
            return;
        default:
            break;
        }
    } catch (...) {
        HandleApplicationException(this);
        return;
    }
    TForm::Dispatch(Message);
}
