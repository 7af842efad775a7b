// The main window: the order in which it builds and frees its object graph,
// the project's title, modified mark and revision, tabs and frames, the
// lock and unlock messages, the close query and a hand-over that arrives
// while a dialog is open.
#include "components/calyramanagerbutton.h"
#include "components/calyramanagertab.h"
#include "components/calyrasplitter.h"
#include "components/droptargets.h"
#include "components/zerlingdiplusimage.h"
#include "components/calyramanagergrid.h"
#include "editors/frameeditpois.h"
#include "editors/frameeditroutes.h"
#include "platform/shellviews/shellviews.h"
#include "editors/frameprojectsummary.h"
#include "model/projectfile.h"
#include "platform/instance/instancechannel.h"
#include "platform/registry/registry.h"
#include "platform/vcl/actnlist.h"
#include "platform/vcl/appexception.h"
#include "platform/sound/sound.h"
#include "settings/frameeditsettings.h"
#include "services/persistentparameters.h"
#include "settings/framesettingslogo.h"
#include "shell/mainform/calyramanagermainform.h"
#include "components/zerlinfilecopy.h"
#include "services/mainmessages.h"
#include "shell/appforms/onlineupdateform.h"
#include "shell/mainform/shellseams.h"
#include "shell/startup/winmain.h"
#include "tests/support/foldertree.h"
#include "tests/support/mouseclick.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"
#include "tests/support/userinput.h"
#include "tests/support/whileserving.h"
#include "tests/support/pumpuntil.h"
#include "transfer/framedownload.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QThread>
#include <QTreeView>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <atomic>
#include <future>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

class MainForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Preferences of the tests' own, never the user's.
        registry::SetFolder(m_config.path());
        SetMainFormStepRecorder([this](const char *s) { steps.push_back(s); });
        SetRevisionClock([] {
            std::tm t {};
            t.tm_year = 2024 - 1900;
            t.tm_mon = 2;
            t.tm_mday = 7;
            t.tm_hour = 9;
            t.tm_min = 5;
            return t;
        });
        form = new TCalyraManagerMainForm(nullptr);
        CalyraManagerMainForm = form;
        // Texts by their keys, whatever language pack lies beside the tests.
        m_formEngine = TranslationEngine;
        shell.engine.EchoKey = true;
        TranslationEngine = &shell.engine;
    }
    void TearDown() override
    {
        if (form)
            TranslationEngine = m_formEngine;
        delete form;
        SetMainFormStepRecorder({});
        SetRevisionClock({});
        registry::SetFolder(std::string());
    }
    // Frees the window (which stores its preferences), runs Between and
    // builds the window again over the stored preferences.
    void rebuild(const std::function<void()> &Between)
    {
        TranslationEngine = m_formEngine;
        delete form;
        Between();
        form = new TCalyraManagerMainForm(nullptr);
        CalyraManagerMainForm = form;
        m_formEngine = TranslationEngine;
        TranslationEngine = &shell.engine;
    }
    std::vector<std::string> stepsFrom(const std::string &first) const
    {
        auto it = std::find(steps.begin(), steps.end(), first);
        return std::vector<std::string>(it, steps.end());
    }

    TempDir m_config;
    ShellDoubles shell;
    std::vector<std::string> steps;
    TCalyraManagerMainForm *form = nullptr;
    TTranslationEngine *m_formEngine = nullptr;
};

// A press of the left button at client (X, Y) of the strip, as the window
// system delivers it.
void ClickStrip(TCalyraManagerTab *Strip, int X, int Y)
{
    testsupport::ClickAt(Strip->Widget(), QPointF(X, Y));
}

void PressKey(TCalyraManagerTab *Strip, int Key)
{
    QKeyEvent down(QEvent::KeyPress, Key, Qt::NoModifier);
    QCoreApplication::sendEvent(Strip->Widget(), &down);
    QKeyEvent up(QEvent::KeyRelease, Key, Qt::NoModifier);
    QCoreApplication::sendEvent(Strip->Widget(), &up);
}

// The middle of tab Index's caption.
int TabCentre(TCalyraManagerTab *Strip, int Index)
{
    TTabStripGeometry g = Strip->Geometry();
    return (g.TabLeft(Index) + g.TabRight(Index)) / 2 + Strip->GetHeight() / 2;
}

} // namespace

TEST_F(MainForm, BuildsItsObjectGraphInOrder)
{
    std::vector<std::string> expected {"Form", "ProjectFile", "FrameSettingsEditorLogo", "InitialProduct",
                                       "PersistentParameters", "TranslationEngine", "Bounds", "FrameEditRoutes", "FrameEditPOIs", "FrameProjectSummary",
                                       "FrameEditSettings", "FrameDownload", "FrameDeviceInformation",
                                       "ProjectSynchronizer", "Product", "Translate", "ActiveTab"};
    // The first start (the store is new) asks for the language right after
    // the synchronizer, and stores the answer at once.
    expected.insert(expected.begin() + 14, "FirstLaunchLanguage");
    EXPECT_EQ(steps, expected);
    EXPECT_FALSE(PersistentParameters->FirstLaunch);
    EXPECT_NE(ProjectFile, nullptr);
    EXPECT_NE(PersistentParameters, nullptr);
    EXPECT_NE(TranslationEngine, nullptr);
    EXPECT_EQ(form->GetCaption(), WideString());
    // The first model, until the translation's rebuild reports the
    // project's product through the summary.
    EXPECT_EQ(form->GetProductType(), 5);
    // Every frame lies 1 pixel inside the work area.
    TRect area = form->ShapeContextualFrame->GetBoundsRect();
    EXPECT_EQ(FrameDownload->GetLeft(), area.Left + 1);
    EXPECT_EQ(FrameDownload->GetTop(), area.Top + 1);
    EXPECT_EQ(FrameDownload->GetWidth(), area.Right - area.Left - 2);
    ASSERT_NE(form->FileCopyManager, nullptr);
    EXPECT_EQ(form->FileCopyManager, FrameDownload->GetFileCopyManager());
    EXPECT_EQ(static_cast<TComponent *>(form->FileCopyManager)->GetOwner(), form);
    // The media editor the window keeps: its own, without settings, never shown.
    ASSERT_NE(FrameSettingsEditorLogo, nullptr);
    EXPECT_EQ(FrameSettingsEditorLogo->GetOwner(), form);
    EXPECT_EQ(FrameSettingsEditorLogo->FSettings, nullptr);
    EXPECT_EQ(FrameSettingsEditorLogo->GetParent(), nullptr);
    EXPECT_FALSE(FrameSettingsEditorLogo->Widget()->isVisible());
}

TEST_F(MainForm, FreesItsObjectGraphInOrder)
{
    steps.clear();
    TranslationEngine = m_formEngine;
    delete form;
    form = nullptr;
    const std::vector<std::string> expected {"StorePreferences", "FreeProjectSynchronizer", "FreeFrameDownload",
                                             "FreeFrameEditRoutes",
                                             "FreeFrameEditPOIs", "FreeFrameEditSettings",
                                             "FreeFrameProjectSummary", "FreeProjectFile",
                                             "FreeFrameSettingsEditorLogo", "SavePreferences",
                                             "FreePreferences", "FreeTranslationEngine"};
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(ProjectFile, nullptr);
    EXPECT_EQ(FrameSettingsEditorLogo, nullptr);
    EXPECT_EQ(FrameDownload, nullptr);
    EXPECT_EQ(PersistentParameters, nullptr);
    EXPECT_EQ(TranslationEngine, nullptr);
    EXPECT_EQ(CalyraManagerMainForm, nullptr);
}

TEST_F(MainForm, TitleShowsNameModifiedMarkAndRevision)
{
    // Unnamed: the default name, a fresh stamp stored as the revision.
    form->RefreshProjectTitle(form);
    EXPECT_EQ(form->StaticTextProjectName->GetCaption(), WideString(u"DefaultProject"));
    EXPECT_EQ(FrameProjectSummary->GetProjectName(), WideString(u"\"DefaultProject\""));
    EXPECT_EQ(form->StaticTextProjectRevision->GetCaption(), WideString(u"Version: 2403070905"));
    EXPECT_EQ(ProjectFile->GetRevision(), WideString(u"2403070905"));

    // Named and unchanged: the stored revision stays.
    ProjectFile->SetFileName(u"/home/anna/Tours/Old Town.calyra");
    ProjectFile->SetRevision(u"2301011200");
    form->RefreshProjectTitle(form);
    EXPECT_EQ(form->StaticTextProjectName->GetCaption(), WideString(u"/home/anna/Tours/Old Town.calyra"));
    EXPECT_EQ(FrameProjectSummary->GetProjectName(), WideString(u"\"Old Town\""));
    EXPECT_EQ(form->StaticTextProjectRevision->GetCaption(), WideString(u"Version: 2301011200"));

    // A change: the mark and a new stamp, through the project-state relay.
    ProjectFile->SetModified();
    form->ProjectStateHasChanged(nullptr);
    EXPECT_EQ(form->StaticTextProjectName->GetCaption(), WideString(u"/home/anna/Tours/Old Town.calyra *"));
    EXPECT_EQ(form->StaticTextProjectRevision->GetCaption(), WideString(u"Version: 2403070905"));
    EXPECT_EQ(ProjectFile->GetRevision(), WideString(u"2403070905"));
}

TEST_F(MainForm, ProjectSizeReachesTheStatusBar)
{
    form->ProjectSizeHasChanged(nullptr, 0, 2);
    EXPECT_NE(form->StaticTextProjectSize->GetCaption().Pos(u"MissingFiles"), 0);
    EXPECT_EQ(form->StaticTextProjectSize->GetCaption().SubString(1, 2), WideString(u"2 "));
}

TEST_F(MainForm, EachTabShowsItsOwnFrame)
{
    struct Case {
        int tab;
        TFrame *shown;
    };
    for (int tab = 0; tab < 5; ++tab) {
        form->CalyraManagerMainTab->SetActiveTab(tab);
        EXPECT_EQ(FrameDownload->GetVisible(), tab == 4) << tab;
        EXPECT_EQ(FrameProjectSummary->GetVisible(), tab == 0) << tab;
    }
    // An index beyond the last tab shows the last one.
    form->CalyraManagerMainTab->SetActiveTab(9);
    EXPECT_EQ(form->CalyraManagerMainTab->GetActiveTab(), 4);
    EXPECT_TRUE(FrameDownload->GetVisible());
}

TEST_F(MainForm, TransferAndImportLockAndUnlockMenusAndTabs)
{
    HWND h = form->GetHandle();
    SendMessage(h, WM_TRANSFER_STARTED, 0, 0);
    EXPECT_TRUE(form->IsLocked());
    EXPECT_FALSE(form->ActionRefreshInfo->GetEnabled());
    EXPECT_FALSE(form->CalyraManagerButtonFileMenu->GetEnabled());
    EXPECT_FALSE(form->CalyraManagerButtonToolsMenu->GetEnabled());
    EXPECT_FALSE(form->CalyraManagerMainTab->GetEnabled());
    EXPECT_TRUE(form->CalyraManagerButtonHelp->GetEnabled());
    SendMessage(h, WM_TRANSFER_FINISHED, 0, 0);
    EXPECT_FALSE(form->IsLocked());
    EXPECT_TRUE(form->ActionRefreshInfo->GetEnabled());
    EXPECT_TRUE(form->CalyraManagerButtonFileMenu->GetEnabled());
    EXPECT_TRUE(form->CalyraManagerMainTab->GetEnabled());

    SendMessage(h, WM_IMPORT_STARTED, 0, 0);
    EXPECT_TRUE(form->IsImportBlinking());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(form->CalyraManagerMainTab->GetTabs()->Get(i), WideString(u"ImportingData"));
    // The blink hides the strip; the end always shows it again.
    form->TimerImportMessageBoxTimer(nullptr);
    EXPECT_FALSE(form->CalyraManagerMainTab->GetVisible());
    SendMessage(h, WM_IMPORT_FINISHED, 0, 0);
    EXPECT_FALSE(form->IsImportBlinking());
    EXPECT_TRUE(form->CalyraManagerMainTab->GetVisible());
    EXPECT_TRUE(form->CalyraManagerMainTab->GetEnabled());
    EXPECT_EQ(form->CalyraManagerMainTab->GetTabs()->Get(3), WideString(u"TabStrings[3]"));
    // The watchdog's ping is answered.
    EXPECT_EQ(SendMessage(h, WM_WATCHDOG_PING, 0, 0), 1);
}

TEST_F(MainForm, CloseQueryProtectsATransferAndUnsavedChanges)
{
    bool canClose = true;
    FrameDownload->TransferInProgress = true;
    shell.answers = {IDNO};
    form->FormCloseQuery(form, canClose);
    EXPECT_FALSE(canClose);
    EXPECT_TRUE(FrameDownload->TransferInProgress);
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(u"TransferInProgress"));
    EXPECT_EQ(shell.boxes[0].Flags, 36);

    // Yes ends the transfer (the window is unlocked), then the changes are asked about.
    SendMessage(form->GetHandle(), WM_TRANSFER_STARTED, 0, 0);
    ProjectFile->SetModified();
    shell.answers = {IDYES, IDCANCEL};
    form->FormCloseQuery(form, canClose);
    EXPECT_FALSE(canClose);
    EXPECT_FALSE(FrameDownload->TransferInProgress);
    EXPECT_FALSE(form->IsLocked());
    ASSERT_EQ(shell.boxes.size(), 3u);
    EXPECT_EQ(shell.boxes[2].CaptionKey, WideString(u"ProjectHasChanged"));
    // No drops the changes: held in its first moments.
    EXPECT_EQ(shell.boxes[2].Flags, MB_YESNOCANCEL | MB_ICONQUESTION | MB_HOLDANSWER);

    // No: close without saving.
    shell.answers = {IDNO};
    form->FormCloseQuery(form, canClose);
    EXPECT_TRUE(canClose);
    // Yes on an unnamed project whose saving did not happen: the window stays.
    shell.answers = {IDYES};
    form->FormCloseQuery(form, canClose);
    EXPECT_FALSE(canClose);
}

TEST_F(MainForm, OpenProjectRefusesMissingFilesSilentlyAndOtherExtensionsWithAMessage)
{
    TempDir dir;
    EXPECT_FALSE(form->OpenProject(AnsiString(dir.file("missing.calyra"))));
    EXPECT_TRUE(shell.boxes.empty());
    std::string txt = dir.write("notes.txt", "x");
    EXPECT_FALSE(form->OpenProject(AnsiString(txt)));
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(u"FileError"));
    EXPECT_EQ(shell.boxes[0].Flags, 16);
}

namespace {

// A later start's hand-over, on a thread of its own: the note it was told
// while kept (-1 when none) and, once it has ended, its answer.
struct StartOnThread {
    StartOnThread(const std::string &Project, unsigned TimeoutMs = 4000)
    {
        result = std::async(std::launch::async, [this, Project, TimeoutMs] {
            return instancechannel::SendToRunningInstance(WM_INSTANCE_OPEN_FILE, 1, WideString::FromUtf8(Project),
                                                          TimeoutMs, &answer, [this](LRESULT Note) { note = Note; });
        });
    }
    bool Ended() { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    std::atomic<LRESULT> note {-1};
    LRESULT answer = -1;
    std::future<instancechannel::TSendResult> result;
};

} // namespace

// A project handed over while a dialog is open is kept: its start is told
// that it waits for the dialog, and nothing is opened while the dialog
// shows. Once the dialog has ended the project is opened, and only then is
// the start answered (the file holds no project: it is told so).
TEST_F(MainForm, AHandOverDuringADialogOpensTheProjectOnlyAfterTheDialog)
{
    TempDir runtime;
    chmod(runtime.path().c_str(), 0700);
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.path());
    {
        instancechannel::TInstanceServer server(
            [this](UINT Msg, WPARAM w) {
                SendMessage(form->GetHandle(), Msg, w, 0);
                return true;
            });
        ASSERT_TRUE(server.Listen());
        std::string project = runtime.write("tour.calyra", "no project");

        size_t boxesDuringDialog = 99;
        WideString pendingDuringDialog;
        bool endedDuringDialog = true;
        LRESULT noteDuringDialog = -1;
        std::unique_ptr<StartOnThread> start;
        QDialog dialog;
        dialog.setModal(true);
        QTimer::singleShot(0, [&] {
            start = std::make_unique<StartOnThread>(project);
            testsupport::PumpUntil([&] { return start->note != -1; }, 10000);
            noteDuringDialog = start->note;
            boxesDuringDialog = shell.boxes.size();
            pendingDuringDialog = form->GetPendingHandOver();
            endedDuringDialog = start->Ended();
            dialog.accept();
        });
        dialog.exec();
        EXPECT_EQ(noteDuringDialog, LRESULT(HANDOVER_AFTER_DIALOG));
        EXPECT_EQ(boxesDuringDialog, 0u);
        EXPECT_EQ(pendingDuringDialog, WideString::FromUtf8(project));
        EXPECT_FALSE(endedDuringDialog);

        // After the dialog the project is opened (it holds no project, so
        // the open fails and says so by the file's name); the start hears of
        // it only once the box has been answered.
        size_t boxesWhenEnded = 0;
        ASSERT_TRUE(testsupport::PumpUntil([&] {
            boxesWhenEnded = shell.boxes.size();
            return start->Ended();
        }, 10000));
        EXPECT_EQ(start->result.get(), instancechannel::TSendResult::Answered);
        EXPECT_EQ(start->answer, LRESULT(HANDOVER_NOT_OPENED));
        // One box names the file and says why it is no project.
        ASSERT_EQ(boxesWhenEnded, 1u);
        ASSERT_EQ(shell.boxes.size(), 1u);
        EXPECT_EQ(shell.boxes.back().Text, WideString(u"FileOpenError '") + WideString::FromUtf8(project) +
                                               u"'.\r\n\r\nProjectFileEncoding");
        EXPECT_EQ(shell.boxes.back().CaptionKey, WideString(u"ProjectError"));
        EXPECT_TRUE(form->GetPendingHandOver().IsEmpty());
        EXPECT_TRUE(ProjectFile->GetFileName().IsEmpty());
    }
}

TEST_F(MainForm, HandOversThatComeTogetherAreEachOpenedInTheirTurn)
{
    TempDir runtime;
    chmod(runtime.path().c_str(), 0700);
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.path());
    instancechannel::TInstanceServer server([this](UINT Msg, WPARAM w) {
        SendMessage(form->GetHandle(), Msg, w, 0);
        return true;
    });
    ASSERT_TRUE(server.Listen());
    // None holds a project, so each open names its file when it fails.
    std::vector<std::string> projects;
    for (const char *name : {"a.calyra", "b.calyra", "c.calyra"})
        projects.push_back(runtime.write(name, "no project"));
    auto openedInOrder = [&] {
        std::vector<std::string> opened;
        for (const auto &box : shell.boxes)
            if (box.CaptionKey == WideString(u"ProjectError"))
                opened.push_back(box.Text.ToUtf8());
        return opened;
    };
    std::vector<std::string> expected;
    for (const std::string &p : projects)
        expected.push_back("FileOpenError '" + p + "'.\r\n\r\nProjectFileEncoding");

    // While a dialog is open, and while the window is free.
    for (bool duringDialog : {true, false}) {
        SCOPED_TRACE(duringDialog ? "during a dialog" : "window free");
        shell.boxes.clear();
        // The starts come one after the other, each once the one before is
        // kept, so that the order is theirs.
        std::vector<std::unique_ptr<StartOnThread>> starts;
        auto startAll = [&] {
            for (const std::string &p : projects) {
                starts.push_back(std::make_unique<StartOnThread>(p));
                testsupport::PumpUntil([&] { return starts.back()->note != -1; }, 10000);
            }
        };
        if (duringDialog) {
            QDialog dialog;
            dialog.setModal(true);
            size_t boxesDuringDialog = 99;
            int endedDuringDialog = -1;
            QTimer::singleShot(0, [&] {
                startAll();
                boxesDuringDialog = shell.boxes.size();
                endedDuringDialog = int(std::count_if(starts.begin(), starts.end(), [](auto &s) { return s->Ended(); }));
                dialog.accept();
            });
            dialog.exec();
            EXPECT_EQ(boxesDuringDialog, 0u);
            EXPECT_EQ(endedDuringDialog, 0);
        } else {
            startAll();
        }
        ASSERT_EQ(starts.size(), 3u);
        EXPECT_TRUE(testsupport::PumpUntil(
            [&] { return std::all_of(starts.begin(), starts.end(), [](auto &s) { return s->Ended(); }); }, 20000));
        for (auto &s : starts) {
            if (!s->Ended())
                continue;
            EXPECT_EQ(s->result.get(), instancechannel::TSendResult::Answered);
            EXPECT_EQ(s->answer, LRESULT(HANDOVER_NOT_OPENED));
        }
        EXPECT_EQ(openedInOrder(), expected);
        EXPECT_TRUE(form->GetPendingHandOver().IsEmpty());
    }
}

// A project handed over while the window asks whether it may close (the
// person clicked its close button with the project changed, or the online
// update asks before it starts its installer) is kept: where the person
// keeps the window, or the installer does not start, it is opened then and
// its start answered; where the window closes, the start waits, unanswered,
// until the window has gone, and then gets its project back (here nobody
// listens any more: it would take the first place and open it itself).
TEST_F(MainForm, AHandOverWhileTheWindowAsksToCloseIsOpenedWhereTheWindowStaysAndGivenBackWhereItGoes)
{
    TempDir runtime;
    chmod(runtime.path().c_str(), 0700);
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.path());
    const std::string project = runtime.write("tour.calyra", "no project");
    const WideString opened =
        WideString(u"FileOpenError '") + WideString::FromUtf8(project) + u"'.\r\n\r\nProjectFileEncoding";
    auto openedCount = [&] {
        return std::count_if(shell.boxes.begin(), shell.boxes.end(),
                             [&](const MessageBoxCall &b) { return b.Text == opened; });
    };

    // Between the cases the boxes are only recorded.
    auto recordOnly = [this] {
        SetMessageBoxBackend([this](TComponent *, const WideString &Text, const WideString &CaptionKey, int Flags) {
            shell.boxes.push_back({Text, CaptionKey, Flags, false, false});
            return DefaultMessageBoxResult(Flags);
        });
    };
    enum class By { Update, CloseButton };
    enum class Then { Nothing, InstallerFails, InstallerStarts };
    struct Case {
        const char *what;
        By by;
        int answer;  // to the close's question
        Then then;   // what the update does after the question
        bool stays;
    } cases[] = {
        {"update, Cancel: the window stays", By::Update, IDCANCEL, Then::Nothing, true},
        {"update, No, the installer does not start: the window stays", By::Update, IDNO, Then::InstallerFails, true},
        {"update, No, the installer starts: the window closes", By::Update, IDNO, Then::InstallerStarts, false},
        {"Close, Cancel: the window stays", By::CloseButton, IDCANCEL, Then::Nothing, true},
        {"Close, No: the window closes", By::CloseButton, IDNO, Then::Nothing, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto server = std::make_unique<instancechannel::TInstanceServer>(
            HandOverForwarder([this] { return form ? form->GetHandle() : HWND(nullptr); }));
        ASSERT_TRUE(server->Listen());
        std::unique_ptr<TOnlineUpdateForm> update(new TOnlineUpdateForm(form));
        shell.boxes.clear();
        ProjectFile->SetModified();
        std::unique_ptr<StartOnThread> start;
        LRESULT noteAtQuestion = -1;
        int closeQuestions = 0;
        // The question is a modal box; the start hands its project over
        // while it is open, and the person answers once it is kept. A later
        // question (the project's own open) is answered No.
        SetMessageBoxBackend([&](TComponent *, const WideString &Text, const WideString &CaptionKey, int Flags) {
            shell.boxes.push_back({Text, CaptionKey, Flags, false, false});
            if (CaptionKey != WideString(u"ProjectHasChanged") || closeQuestions++ > 0)
                return int(IDNO);
            QDialog box;
            box.setModal(true);
            QTimer::singleShot(0, &box, [&] {
                start = std::make_unique<StartOnThread>(project);
                testsupport::PumpUntil([&] { return start->note != -1; }, 10000);
                noteAtQuestion = start->note;
                box.accept();
            });
            box.exec();
            return c.answer;
        });
        if (c.by == By::Update) {
            EXPECT_EQ(update->OwnerCloseQuery(), !c.stays || c.then == Then::InstallerFails);
            if (c.then == Then::InstallerFails)
                update->OwnerStays();
            else if (c.then == Then::InstallerStarts)
                update->CloseOwner();
        } else {
            TCalyraManagerButton *close = form->CalyraManagerButtonClose;
            testsupport::ClickAt(close->Widget(), QPointF(close->GetWidth() / 2, close->GetHeight() / 2));
        }
        ASSERT_EQ(closeQuestions, 1);
        ASSERT_TRUE(start);
        EXPECT_EQ(noteAtQuestion, LRESULT(HANDOVER_AFTER_DIALOG));
        if (c.stays) {
            // Opened, then answered.
            ASSERT_TRUE(testsupport::PumpUntil([&] { return start->Ended(); }, 10000));
            EXPECT_EQ(start->result.get(), instancechannel::TSendResult::Answered);
            EXPECT_EQ(start->answer, LRESULT(HANDOVER_NOT_OPENED));
            EXPECT_EQ(openedCount(), 1);
            recordOnly();
            continue;
        }
        // The window has closed: nothing is opened, and the start still
        // waits for the window that keeps its project.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        EXPECT_FALSE(start->Ended());
        EXPECT_EQ(openedCount(), 0);
        EXPECT_EQ(form->GetPendingHandOver(), WideString::FromUtf8(project));
        // The program ends as it does after its loop: the channel closes,
        // the windows go, and with them the project goes back to its start.
        instancechannel::TInstanceLock place = server->Close();
        server.reset();
        update.reset();
        recordOnly();
        rebuild([] {});
        ASSERT_TRUE(testsupport::PumpUntil([&] { return start->Ended(); }, 10000));
        EXPECT_EQ(start->result.get(), instancechannel::TSendResult::NoInstance);
        EXPECT_EQ(openedCount(), 0);
        // The window asked the application to end; the later event loops of
        // this test program must run again (exec clears the request when it
        // returns).
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
}

TEST_F(MainForm, TheTabStripOfTheWindowShowsTheFrameOfTheClickedTab)
{
    RecordingSoundService sounds;
    ISoundService *previousSounds = SetSoundService(&sounds);
    TCalyraManagerTab *strip = form->CalyraManagerMainTab;
    ASSERT_EQ(strip->GetTabs()->Count(), 5);
    EXPECT_TRUE(FrameProjectSummary->GetVisible());

    const int y = strip->GetHeight() / 2;
    ClickStrip(strip, TabCentre(strip, 3), y);
    EXPECT_EQ(strip->GetActiveTab(), 3);
    EXPECT_TRUE(FrameEditSettings->GetVisible());
    EXPECT_FALSE(FrameProjectSummary->GetVisible());
    // A change by the user plays the strip's click sound.
    ASSERT_EQ(sounds.Played.size(), 1u);

    PressKey(strip, Qt::Key_Right);
    EXPECT_EQ(strip->GetActiveTab(), 4);
    EXPECT_TRUE(FrameDownload->GetVisible());
    EXPECT_FALSE(FrameEditSettings->GetVisible());

    // Locked by a transfer: the strip takes no clicks.
    SendMessage(form->GetHandle(), WM_TRANSFER_STARTED, 0, 0);
    ClickStrip(strip, TabCentre(strip, 1), y);
    EXPECT_EQ(strip->GetActiveTab(), 4);
    EXPECT_TRUE(FrameDownload->GetVisible());
    SendMessage(form->GetHandle(), WM_TRANSFER_FINISHED, 0, 0);
    ClickStrip(strip, TabCentre(strip, 1), y);
    EXPECT_EQ(strip->GetActiveTab(), 1);
    EXPECT_TRUE(FrameEditRoutes->GetVisible());
    SetSoundService(previousSounds);
}

TEST_F(MainForm, ScrollButtonsFollowTheEndsOfANarrowStrip)
{
    auto savedTicks = TCalyraManagerTab::TickSource;
    uint32_t now = 0;
    TCalyraManagerTab::TickSource = [&now] { return now += 1000; };  // each animation step ends at once
    TCalyraManagerTab *strip = form->CalyraManagerMainTab;
    // All five tabs fit at the window's size.
    EXPECT_FALSE(form->CalyraManagerButtonMainTabScrollLeft->GetEnabled());
    EXPECT_FALSE(form->CalyraManagerButtonMainTabScrollRight->GetEnabled());

    // Narrowed to about two tabs: the strip's resize runs the handler.
    strip->SetWidth(strip->GetHeight() + 2 * (strip->GetWidth() - strip->GetHeight()) / 5);
    const int visible = strip->GetVisibleTabsCount();
    ASSERT_GE(visible, 1);
    ASSERT_LT(visible, 5);
    EXPECT_FALSE(form->CalyraManagerButtonMainTabScrollLeft->GetEnabled());
    EXPECT_TRUE(form->CalyraManagerButtonMainTabScrollRight->GetEnabled());

    for (int i = 0; i < 5 - visible; ++i)
        form->CalyraManagerButtonMainTabScrollRight->OnClick(form->CalyraManagerButtonMainTabScrollRight);
    EXPECT_EQ(strip->GetFirstVisibleTab(), 5 - visible);
    EXPECT_TRUE(form->CalyraManagerButtonMainTabScrollLeft->GetEnabled());
    EXPECT_FALSE(form->CalyraManagerButtonMainTabScrollRight->GetEnabled());
    // Beyond the end the strip clamps.
    form->CalyraManagerButtonMainTabScrollRight->OnClick(form->CalyraManagerButtonMainTabScrollRight);
    EXPECT_EQ(strip->GetFirstVisibleTab(), 5 - visible);

    // Activating the first tab brings it into view and the buttons follow.
    strip->SetActiveTab(0);
    EXPECT_EQ(strip->GetFirstVisibleTab(), 0);
    EXPECT_FALSE(form->CalyraManagerButtonMainTabScrollLeft->GetEnabled());
    EXPECT_TRUE(form->CalyraManagerButtonMainTabScrollRight->GetEnabled());
    TCalyraManagerTab::TickSource = savedTicks;
}

TEST_F(MainForm, ScrollButtonsShowTheirArrowsOnlyWhileATabLiesOutsideTheStrip)
{
    auto savedTicks = TCalyraManagerTab::TickSource;
    uint32_t now = 0;
    TCalyraManagerTab::TickSource = [&now] { return now += 1000; };
    form->Show();
    TCalyraManagerTab *strip = form->CalyraManagerMainTab;
    TCalyraManagerButton *left = form->CalyraManagerButtonMainTabScrollLeft;
    TCalyraManagerButton *right = form->CalyraManagerButtonMainTabScrollRight;
    const int wide = strip->GetWidth();
    const int narrow = strip->GetHeight() + 2 * (wide - strip->GetHeight()) / 5;
    ASSERT_TRUE(strip->GetAllTabsVisible());

    const struct {
        const char *state;
        int width;
        bool shown;
    } states[] = {{"every tab fits", wide, false}, {"narrowed", narrow, true}, {"wide again", wide, false}};
    for (const auto &st : states) {
        SCOPED_TRACE(st.state);
        strip->SetWidth(st.width);
        EXPECT_EQ(left->GetVisible(), st.shown);
        EXPECT_EQ(right->GetVisible(), st.shown);
        if (!st.shown)
            continue;
        // Each shows its arrow, pale on the face (red while it can scroll,
        // grey at an end), pointing its own way.
        const QImage l = left->Widget()->grab().toImage(), r = right->Widget()->grab().toImage();
        const QColor face = r.pixelColor(r.width() / 2, 2);
        EXPECT_GT(face.red(), face.green() + 40);
        for (const QImage *shot : {&l, &r})
            EXPECT_GT(qGray(shot->pixel(10, 11)), 200);
        EXPECT_GT(qGray(l.pixel(12, 7)), 200);  // the left arrow's back
        EXPECT_LT(qGray(r.pixel(12, 7)), 200);
        EXPECT_GT(qGray(r.pixel(8, 7)), 200);  // the right arrow's back
        EXPECT_LT(qGray(l.pixel(8, 7)), 200);
        // A click of the right button scrolls the strip by one tab.
        QTest::mouseClick(right->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 11));
        EXPECT_EQ(strip->GetFirstVisibleTab(), 1);
        EXPECT_TRUE(left->GetEnabled());
        QTest::mouseClick(left->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 11));
        EXPECT_EQ(strip->GetFirstVisibleTab(), 0);
    }
    TCalyraManagerTab::TickSource = savedTicks;
}

TEST_F(MainForm, LongerTabCaptionsBringTheScrollButtons)
{
    form->Show();
    EXPECT_FALSE(form->CalyraManagerButtonMainTabScrollRight->GetVisible());
    for (int i = 0; i < 5; ++i)
        shell.engine.Texts[u"Tabs::TabStrings[" + std::u16string(1, char16_t(u'0' + i)) + u"]"] =
            u"A rather long caption for a tab";
    form->SetTabCaptions();
    EXPECT_FALSE(form->CalyraManagerMainTab->GetAllTabsVisible());
    EXPECT_TRUE(form->CalyraManagerButtonMainTabScrollRight->GetVisible());
    EXPECT_TRUE(form->CalyraManagerButtonMainTabScrollRight->GetEnabled());
}

TEST_F(MainForm, TabsAddedBeyondTheStripBringTheScrollButtons)
{
    form->Show();
    TCalyraManagerTab *strip = form->CalyraManagerMainTab;
    ASSERT_TRUE(strip->GetAllTabsVisible());
    EXPECT_FALSE(form->CalyraManagerButtonMainTabScrollRight->GetVisible());
    for (int i = 0; strip->GetAllTabsVisible() && i < 20; ++i)
        ASSERT_TRUE(strip->AddTab(strip, WideString(u"Extra " + std::u16string(1, char16_t(u'A' + i)))));
    ASSERT_FALSE(strip->GetAllTabsVisible());
    EXPECT_TRUE(form->CalyraManagerButtonMainTabScrollLeft->GetVisible());
    EXPECT_TRUE(form->CalyraManagerButtonMainTabScrollRight->GetVisible());
    EXPECT_FALSE(form->CalyraManagerButtonMainTabScrollLeft->GetEnabled());
    EXPECT_TRUE(form->CalyraManagerButtonMainTabScrollRight->GetEnabled());
}

TEST_F(MainForm, ThePointsTabStaysUsableWhenTheWindowIsMadeSmallAgain)
{
    TempDir files;
    for (int i = 0; i < 12; ++i)
        files.write("clip" + std::to_string(i) + ".mp3", "x");
    form->Show();
    // Maximised on a screen of 1280 x 900, the user gives the media area
    // most of the height.
    form->SetBounds(0, 0, 1280, 900);
    form->CalyraManagerMainTab->SetActiveTab(2);
    TFrameEditPOIs *pois = FrameEditPOIs;
    pois->VirtualExplorerEasyListview->SetPath(WideString::FromUtf8(files.path()));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return pois->VirtualExplorerEasyListview->GetItemCount() == 12; }));
    QWidget *bar = pois->CalyraSplitterMain->Widget();
    const QPoint grip(bar->width() / 2, pois->CalyraSplitterMain->Layout().Bar() + 2);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, grip);
    QTest::mouseMove(bar, QPoint(grip.x(), 40));
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(grip.x(), 40));
    ASSERT_LT(pois->CalyraPaneCommentaries->GetHeight(), 400);
    const int mediaHeight = pois->CalyraPaneMediaControl->GetHeight();

    // Whole lines of a list's view that lie fully on view.
    auto wholeLines = [](TWinControl *View) {
        auto *tree = userinput::Inner<QTreeView>(View);
        int n = 0;
        for (int r = 0; tree && r < tree->model()->rowCount(tree->rootIndex()); ++r)
            n += tree->viewport()->rect().contains(tree->visualRect(tree->model()->index(r, 0, tree->rootIndex())));
        return n;
    };
    const QSize least = form->Widget()->minimumSize();
    EXPECT_GE(least.width(), 800);
    EXPECT_GE(least.height(), 595);
    EXPECT_LE(least.height(), 900);
    const struct {
        const char *size;
        int width, height;
    } sizes[] = {{"restored", 975, 697}, {"smallest", least.width(), least.height()}, {"maximised", 1280, 900}};
    for (const auto &sz : sizes) {
        SCOPED_TRACE(sz.size);
        form->SetBounds(0, 0, sz.width, sz.height);
        ProcessMessages();
        EXPECT_GE(pois->CalyraManagerGridNumbers->VisibleRowCount(), 8);
        EXPECT_GE(pois->CalyraManagerGridTracks->VisibleRowCount(), 8);
        EXPECT_GE(wholeLines(pois->VirtualExplorerEasyListview), 8);
        // The player's controls all lie inside its pane.
        TCalyraPane *player = pois->CalyraPaneMediaPlayer;
        for (int i = 0; i < player->ControlCount(); ++i) {
            const TControl *c = player->GetControl(i);
            EXPECT_LE(c->GetTop() + c->GetHeight(), player->GetHeight()) << c->GetName().ToUtf8();
            EXPECT_LE(c->GetLeft() + c->GetWidth(), player->GetWidth()) << c->GetName().ToUtf8();
        }
    }
    // Back at the large size, the media area has again what the user gave it.
    EXPECT_EQ(pois->CalyraPaneMediaControl->GetHeight(), mediaHeight);
}

TEST_F(MainForm, AnExceptionOfAnEventHandlerEndsInTheMessageBox)
{
    try {
        throw Exception("Error while saving project !");
    } catch (...) {
        HandleApplicationException(form);
    }
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].Text, WideString(u"Error while saving project !"));
    EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(u"Exception"));
    EXPECT_EQ(shell.boxes[0].Flags, MB_OK | MB_ICONERROR);

    // A failed save in the close query: the close is abandoned and the
    // message shown.
    TempDir dir;
    ProjectFile->SetFileName(WideString::FromUtf8(dir.file("no such folder/tour.calyra")));
    ProjectFile->SetModified();
    shell.answers = {IDYES};
    SendMessage(form->GetHandle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(ProjectFile->IsModified());
    ASSERT_EQ(shell.boxes.size(), 3u);
    EXPECT_EQ(shell.boxes[1].CaptionKey, WideString(u"ProjectHasChanged"));
    EXPECT_EQ(shell.boxes[2].CaptionKey, WideString(u"Exception"));
    EXPECT_EQ(shell.boxes[2].Text.ToUtf8(), "Error while saving project ! '" + dir.file("no such folder/tour.calyra") +
                                                "'.\r\n\r\nThe system cannot find the path specified.\r\n");
}

TEST_F(MainForm, StatusBarPictureAndDropTargetOfTheFirstShowing)
{
    // The status bar's picture lies along the bottom, under the texts.
    TZerlinGDIplusImage *bar = form->ZerlinGDIplusImageStatusBar;
    EXPECT_TRUE(bar->HasPicture());
    EXPECT_EQ(bar->GetLeft(), 136);
    EXPECT_EQ(bar->GetWidth(), form->GetClientWidth() - 144);
    EXPECT_EQ(bar->GetTop(), form->GetClientHeight() - bar->GetHeight() - 6);
    for (TMainStatusText *t : {form->StaticTextProjectName, form->StaticTextProjectRevision,
                               form->StaticTextProjectSize}) {
        EXPECT_GE(t->GetTop(), bar->GetTop());
        EXPECT_LE(t->GetTop() + t->GetHeight(), bar->GetTop() + bar->GetHeight());
    }

    // Project files can be dropped on the window once it is shown.
    EXPECT_FALSE(form->FileDropTarget->GetRegistered());
    form->Show();
    EXPECT_TRUE(form->FileDropTarget->GetRegistered());
    EXPECT_EQ(form->FileDropTarget->GetTargetControl(), form);
    form->Hide();
}

TEST_F(MainForm, TheRememberedTabIsShownAtStart)
{
    struct Case {
        bool remember;
        int stored;
        int shown;
    } cases[] = {{true, 4, 4}, {true, 9, 4}, {true, 2, 2}, {false, 3, 0}};
    for (const Case &c : cases) {
        rebuild([&] {
            TPersistentParameters stored(nullptr, "Calyra Manager 5.0\\Main Application");
            stored.Load();
            stored.RememberActiveTab = c.remember;
            stored.LastActiveTab = c.stored;
            ASSERT_TRUE(stored.Save());
        });
        EXPECT_EQ(form->CalyraManagerMainTab->GetActiveTab(), c.shown) << c.stored;
        EXPECT_EQ(FrameDownload->GetVisible(), c.shown == 4) << c.stored;
        EXPECT_EQ(FrameProjectSummary->GetVisible(), c.shown == 0) << c.stored;
    }
}

TEST_F(MainForm, ThePOITabActivatesItsExplorerAndDropTargetAndTakesTheStoredFolder)
{
    ASSERT_NE(FrameEditPOIs, nullptr);
    EXPECT_FALSE(FrameEditPOIs->FileDropTarget->GetRegistered());
    EXPECT_FALSE(FrameEditPOIs->VirtualExplorerTreeview->GetActive());
    form->CalyraManagerMainTab->SetActiveTab(2);
    EXPECT_TRUE(FrameEditPOIs->GetVisible());
    EXPECT_TRUE(FrameEditPOIs->VirtualExplorerCombobox->GetActive());
    EXPECT_TRUE(FrameEditPOIs->VirtualExplorerTreeview->GetActive());
    EXPECT_TRUE(FrameEditPOIs->VirtualExplorerEasyListview->GetActive());
    EXPECT_TRUE(FrameEditPOIs->FileDropTarget->GetRegistered());
    EXPECT_EQ(FrameEditPOIs->FileDropTarget->GetTargetControl(),
              static_cast<TWinControl *>(FrameEditPOIs->CalyraManagerGridTracks));

    TempDir folder;
    PersistentParameters->ExplorerPath = AnsiString(folder.path());
    form->Show();
    EXPECT_EQ(FrameEditPOIs->VirtualExplorerCombobox->GetPath(), WideString::FromUtf8(folder.path()));
    EXPECT_EQ(FrameEditPOIs->VirtualExplorerEasyListview->GetPath(), WideString::FromUtf8(folder.path()));
    form->Hide();
}

TEST_F(MainForm, AfterARestartTheExplorerTreeOpensDownToTheStoredFolder)
{
    TempDir folder;
    ::mkdir(folder.file("music").c_str(), 0755);
    ::mkdir(folder.file("music/tour").c_str(), 0755);
    const std::string stored = folder.file("music/tour");
    rebuild([&] {
        TPersistentParameters p(nullptr, "Calyra Manager 5.0\\Main Application");
        p.Load();
        p.ExplorerPath = AnsiString(stored);
        p.Save();
    });
    form->SetBounds(0, 0, 1280, 900);
    form->Show();
    // The user opens the points-of-interest tab.
    ClickStrip(form->CalyraManagerMainTab, TabCentre(form->CalyraManagerMainTab, 2), 10);
    ASSERT_TRUE(FrameEditPOIs->GetVisible());
    EXPECT_EQ(FrameEditPOIs->VirtualExplorerCombobox->GetPath(), WideString::FromUtf8(stored));
    QTreeView *view = FrameEditPOIs->VirtualExplorerTreeview->Widget()->findChild<QTreeView *>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(testsupport::WaitForFoldersAbove(view, QString::fromStdString(stored)));
    EXPECT_TRUE(testsupport::TreeShows(view, QString::fromStdString(stored)));
    form->Hide();
}

TEST_F(MainForm, TheStatusBarStaysInsideTheWindowAtEverySize)
{
    form->Show();
    form->CalyraManagerMainTab->SetActiveTab(2);
    ProcessMessages();
    // The bar and its texts inside the window's client area, the tab above it.
    auto expectInside = [&] {
        const QRect client = form->Widget()->rect();
        TZerlinGDIplusImage *bar = form->ZerlinGDIplusImageStatusBar;
        const QRect barRect(bar->GetLeft(), bar->GetTop(), bar->GetWidth(), bar->GetHeight());
        EXPECT_TRUE(client.contains(barRect)) << barRect.bottom() << " in " << client.height();
        // Along the bottom edge, as designed.
        EXPECT_EQ(barRect.top(), client.height() - barRect.height() - 6);
        // The texts share the bar's width at every size: the name its first
        // half, the revision its middle third, the size its last third.
        const int inner = barRect.width() - 16;
        EXPECT_EQ(form->StaticTextProjectName->GetWidth(), inner / 2);
        EXPECT_EQ(form->StaticTextProjectRevision->GetWidth(), inner / 3);
        EXPECT_EQ(form->StaticTextProjectSize->GetLeft() + form->StaticTextProjectSize->GetWidth(),
                  barRect.left() + 8 + inner * 2 / 3 + inner / 3);
        for (TMainStatusText *t : {form->StaticTextProjectName, form->StaticTextProjectRevision,
                                   form->StaticTextProjectSize})
            EXPECT_TRUE(client.contains(QRect(t->GetLeft(), t->GetTop(), t->GetWidth(), t->GetHeight())))
                << t->GetName().ToUtf8();
        EXPECT_LE(form->ShapeContextualFrame->GetBoundsRect().Bottom, barRect.top());
        EXPECT_LE(FrameEditPOIs->GetTop() + FrameEditPOIs->GetHeight(), barRect.top());
    };
    // The panes as designed, then each splitter turned (which asks a larger
    // least size of the window).
    for (bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "splitters turned" : "splitters as designed");
        if (turned) {
            // Turned while the window is at its least size, which then grows.
            form->Widget()->resize(form->Widget()->minimumSize());
            ProcessMessages();
            for (TCalyraSplitter *s : {FrameEditPOIs->CalyraSplitterMain, FrameEditPOIs->CalyraSplitterCommentaries,
                                       FrameEditPOIs->CalyraSplitterExplorer, FrameEditPOIs->CalyraSplitterMediaControl})
                s->SetOrientation(s->GetOrientation() == osVertical ? osHorizontal : osVertical);
            FrameEditPOIs->OnMinimumSizeChanged();
            ProcessMessages();
            expectInside();
        }
        const QSize least = form->Widget()->minimumSize();
        for (const QSize size : {QSize(975, 697), least, QSize(1280, 900)}) {
            SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
            // As the window system sizes it, never below its least size.
            form->Widget()->resize(size);
            ProcessMessages();
            expectInside();
        }
        // Asked for less than its least size (a stored size, the program's
        // own sizing), the window takes its least size, the bar at its bottom.
        for (const QSize size : {least, QSize(1280, 900)}) {
            form->Widget()->resize(size);
            form->SetBounds(0, 0, least.width() - 100, least.height() - 100);
            ProcessMessages();
            EXPECT_EQ(form->Widget()->size(), least);
            EXPECT_EQ(QSize(form->GetWidth(), form->GetHeight()), least);
            expectInside();
        }
        if (const char *dir = std::getenv("CALYRA_SHOT_DIR"))
            form->Widget()->grab().save(QString::fromUtf8(dir) + (turned ? "/least-turned.png" : "/least.png"));
    }
}
