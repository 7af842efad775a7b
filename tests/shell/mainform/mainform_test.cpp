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
    // The first start asks for the language right after the synchronizer.
    if (PersistentParameters->FirstLaunch)
        expected.insert(expected.begin() + 14, "FirstLaunchLanguage");
    EXPECT_EQ(steps, expected);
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
    EXPECT_EQ(shell.boxes[2].Flags, 35);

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
        QDialog dialog;
        dialog.setModal(true);
        QTimer::singleShot(0, [&] {
            WhileServing([&] {
                return instancechannel::SendToRunningInstance(WM_INSTANCE_OPEN_FILE, 1,
                                                              WideString::FromUtf8(project), 4000);
            });
            boxesDuringDialog = shell.boxes.size();
            pendingDuringDialog = form->GetPendingHandOver();
            dialog.accept();
        });
        dialog.exec();
        EXPECT_EQ(boxesDuringDialog, 0u);
        EXPECT_EQ(pendingDuringDialog, WideString::FromUtf8(project));

        // After the dialog the project is opened (it holds no project, so
        // the open fails and says so by the file's name).
        for (int i = 0; i < 200 && shell.boxes.empty(); ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        // One box names the file and says why it is no project.
        for (int i = 0; i < 50; ++i)
            QCoreApplication::processEvents();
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
        auto sendAll = [&] {
            return WhileServing([&] {
                int answered = 0;
                for (const std::string &p : projects)
                    answered += instancechannel::SendToRunningInstance(WM_INSTANCE_OPEN_FILE, 1,
                                                                       WideString::FromUtf8(p), 4000) ==
                                instancechannel::TSendResult::Answered;
                return answered;
            });
        };
        int answered = 0;
        if (duringDialog) {
            QDialog dialog;
            dialog.setModal(true);
            size_t boxesDuringDialog = 99;
            QTimer::singleShot(0, [&] {
                answered = sendAll();
                boxesDuringDialog = shell.boxes.size();
                dialog.accept();
            });
            dialog.exec();
            EXPECT_EQ(boxesDuringDialog, 0u);
        } else {
            answered = sendAll();
        }
        EXPECT_EQ(answered, 3);
        EXPECT_TRUE(testsupport::PumpUntil([&] { return openedInOrder().size() >= 3; }, 10000));
        EXPECT_EQ(openedInOrder(), expected);
        EXPECT_TRUE(form->GetPendingHandOver().IsEmpty());
    }
}

// A project handed over while the window asks whether it may close (the
// person clicked its close button with the project changed) would be opened
// by nobody once the window has closed: it is not taken then, so that its
// start does not end as if it had been, and tries again. Where the person
// keeps the window after all, the try that follows is taken and opened.
TEST_F(MainForm, AHandOverWhileTheWindowAsksToCloseIsTakenOnlyWhereTheWindowStays)
{
    TempDir runtime;
    chmod(runtime.path().c_str(), 0700);
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.path());
    instancechannel::TInstanceServer server(
        HandOverForwarder([this] { return form ? form->GetHandle() : HWND(nullptr); }));
    ASSERT_TRUE(server.Listen());
    const std::string project = runtime.write("tour.calyra", "no project");
    const WideString opened =
        WideString(u"FileOpenError '") + WideString::FromUtf8(project) + u"'.\r\n\r\nProjectFileEncoding";
    auto openedCount = [&] {
        return std::count_if(shell.boxes.begin(), shell.boxes.end(),
                             [&](const MessageBoxCall &b) { return b.Text == opened; });
    };

    // The close is asked by the Close button, or by the online update
    // before it starts its installer.
    std::unique_ptr<TOnlineUpdateForm> update(new TOnlineUpdateForm(form));
    struct Case {
        const char *what;
        bool byUpdate;
        int answer;          // to the close's question
        unsigned timeoutMs;  // of the start's hand-over
        bool stays;
    } cases[] = {
        {"update, Cancel: the window stays", true, IDCANCEL, 4000, true},
        {"update, No: the window is to close for the installer", true, IDNO, 1500, false},
        {"Cancel: the window stays", false, IDCANCEL, 4000, true},
        {"No: the window closes", false, IDNO, 1500, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        shell.boxes.clear();
        ProjectFile->SetModified();
        std::future<instancechannel::TSendResult> start;
        int closeQuestions = 0;
        // The question is a modal box; the start hands its project over
        // while it is open, and the person answers a moment later. A later
        // question (the project's own open) is answered No.
        SetMessageBoxBackend([&](TComponent *, const WideString &Text, const WideString &CaptionKey, int Flags) {
            shell.boxes.push_back({Text, CaptionKey, Flags, false, false});
            if (CaptionKey != WideString(u"ProjectHasChanged") || closeQuestions++ > 0)
                return int(IDNO);
            QDialog box;
            box.setModal(true);
            QTimer::singleShot(0, &box, [&] {
                start = std::async(std::launch::async, [&] {
                    return instancechannel::SendToRunningInstance(WM_INSTANCE_OPEN_FILE, 1,
                                                                  WideString::FromUtf8(project), c.timeoutMs);
                });
            });
            QTimer::singleShot(400, &box, [&] { box.accept(); });
            box.exec();
            return c.answer;
        });
        if (c.byUpdate) {
            EXPECT_EQ(update->OwnerCloseQuery(), !c.stays);
        } else {
            TCalyraManagerButton *close = form->CalyraManagerButtonClose;
            testsupport::ClickAt(close->Widget(), QPointF(close->GetWidth() / 2, close->GetHeight() / 2));
        }
        ASSERT_EQ(closeQuestions, 1);
        ASSERT_TRUE(start.valid());
        ASSERT_TRUE(testsupport::PumpUntil(
            [&] { return start.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000));
        const instancechannel::TSendResult result = start.get();
        if (c.stays) {
            EXPECT_EQ(result, instancechannel::TSendResult::Answered);
            EXPECT_TRUE(testsupport::PumpUntil([&] { return openedCount() == 1; }, 5000));
        } else {
            // Told as not taken, and nothing waits in a window that is gone.
            EXPECT_EQ(result, instancechannel::TSendResult::NoAnswer);
            EXPECT_TRUE(form->GetPendingHandOver().IsEmpty());
        }
        if (c.byUpdate && !c.stays) {
            // The installer did not start: the window stays and takes the
            // next start's project again.
            update->OwnerStays();
            shell.boxes.clear();
            auto again = std::async(std::launch::async, [&] {
                return instancechannel::SendToRunningInstance(WM_INSTANCE_OPEN_FILE, 1, WideString::FromUtf8(project),
                                                              4000);
            });
            ASSERT_TRUE(testsupport::PumpUntil(
                [&] { return again.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000));
            EXPECT_EQ(again.get(), instancechannel::TSendResult::Answered);
            EXPECT_TRUE(testsupport::PumpUntil([&] { return openedCount() == 1; }, 5000));
        }
    }
    // The window asked the application to end; the later event loops of
    // this test program must run again (exec clears the request when it
    // returns).
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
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
