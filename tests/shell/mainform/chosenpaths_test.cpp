// A project path that this system gave the window (the save and open
// choosers, a drop, a later start's hand-over, the start's own argument)
// names the file it names, a "\" in it included: Save as and Save write that
// file and never another, and every way of opening reads it.
#include "components/calyramanagergrid.h"
#include "components/calyramanagertab.h"
#include "editors/frameeditpois.h"
#include "editors/frameprojectsummary.h"
#include "editors/projectsynchronizer.h"
#include "model/projectfile.h"
#include "model/projectroute.h"
#include "platform/instance/instancechannel.h"
#include "platform/registry/registry.h"
#include "platform/vcl/stdctrls.h"
#include "services/mainmessages.h"
#include "shell/mainform/calyramanagermainform.h"
#include "shell/startup/winmain.h"
#include "tests/support/dialogdoubles.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/scopedenv.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/tempdir.h"
#include "tests/support/userinput.h"
#include "tests/support/whileserving.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

// The ways a path reaches the window, each with its own branch in OpenBy; SCOPED_TRACE prints a
// way as its number, 0 for Start up to 4 for DropOnGrid.
enum class Way { Start, HandOver, Open, DropOnWindow, DropOnGrid };

// Each test gets a shown main form, a runtime folder and a registry folder of its own, and
// shell.engine as the translation engine; TearDown undoes all of these.
class ChosenPaths : public ::testing::Test {
protected:
    void SetUp() override
    {
        // m_runtimeEnv is declared after m_runtime, so XDG_RUNTIME_DIR already names this folder
        // when SetUp makes it owner-only.
        chmod(m_runtime.path().c_str(), 0700);
        registry::SetFolder(m_config.path());
        build();
    }
    void TearDown() override
    {
        // The form's engine goes back into the global before anything else, so the global never
        // points at shell.engine once the fixture and its members are gone.
        TranslationEngine = m_formEngine;
        delete form;
        registry::SetFolder(std::string());
        // Back to the program name alone, so an argument set by a Start case does not reach the
        // next test's form.
        char program[] = "CalyraManager";
        char *argv[] = {program, nullptr};
        SetCommandLineArguments(1, argv);
    }
    // The form is published in CalyraManagerMainForm, which the static helpers read; the engine
    // the form left in the global is kept, and shell.engine with EchoKey set takes its place, so
    // box texts come out as their keys.
    void build()
    {
        form = new TCalyraManagerMainForm(nullptr);
        CalyraManagerMainForm = form;
        m_formEngine = TranslationEngine;
        shell.engine.EchoKey = true;
        TranslationEngine = &shell.engine;
        form->SetBounds(0, 0, 1280, 860);
        form->Show();
    }
    // As in TearDown, the form's engine is restored before the delete; the new form starts with
    // whatever SetCommandLineArguments last set.
    void rebuild()
    {
        TranslationEngine = m_formEngine;
        delete form;
        build();
    }

    // A saved project of one route, named Label, at Path; the window then
    // holds an empty project again.
    void saveProject(const std::string &Path, const WideString &Label)
    {
        // Both cleared first, so the file holds only this route, at index 0, whatever the window
        // held.
        ProjectSynchronizer->Clear();
        ProjectFile->New();
        ASSERT_EQ(ProjectSynchronizer->AddRoute(Label), 0);
        ASSERT_TRUE(ProjectSynchronizer->AddPOI(0, 0, WideString::FromUtf8(m_files.write("song.mp3", "sound"))));
        ProjectFile->SetFileName(WideString::FromUtf8(Path));
        ASSERT_TRUE(ProjectFile->Save());
        // Emptied again after the save, so FirstRoute gives "(none)" until something is opened.
        ProjectSynchronizer->Clear();
        ProjectFile->New();
    }

    static std::string FirstRoute()
    {
        TCalyraProjectRoute *route = ProjectFile->GetRoute(0);
        // "(none)" for a project without routes, so an open that did nothing fails as a readable
        // mismatch rather than a null dereference.
        return route ? route->GetLabel().ToUtf8() : std::string("(none)");
    }

    // Sends enter, move and drop as a drag would, each synchronously; the enter must be accepted
    // or the window takes no drop.
    static void Drop(const std::string &File, bool OnGrid)
    {
        QWidget *target = CalyraManagerMainForm->Widget();
        QPoint at(60, 20);
        if (OnGrid) {
            // The grid lies on tab 2; the point is the centre of cell (0, 1), e.g. Left 0, Right
            // 100, Top 20, Bottom 40 gives (50, 30).
            CalyraManagerMainForm->CalyraManagerMainTab->SetActiveTab(2);
            TCalyraManagerGrid *tracks = FrameEditPOIs->CalyraManagerGridTracks;
            const TRect cell = tracks->CellRect(0, 1);
            at = QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
            target = tracks->Widget();
        }
        QMimeData mime;
        // Every byte but unreserved ones and "/" is percent-encoded, so "\" travels as %5C and
        // stays part of the name; the uri-list entry ends with CRLF.
        mime.setData("text/uri-list", "file://" + QByteArray::fromStdString(File).toPercentEncoding("/") + "\r\n");
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
    }

    // Opens File the way W does; true once the opening has ended.
    bool OpenBy(Way W, const std::string &File)
    {
        switch (W) {
        // argv needs non-const char pointers, hence the copy; the new form opens the argument
        // while it is built, so the open has ended on return.
        case Way::Start: {
            std::string argument = File;
            char program[] = "CalyraManager";
            char *argv[] = {program, argument.data(), nullptr};
            SetCommandLineArguments(2, argv);
            rebuild();
            return true;
        }
        case Way::HandOver: {
            // A server in this process stands for the running instance and forwards to the form's
            // handle; the send runs through WhileServing, and only an Answered result counts.
            instancechannel::TInstanceServer server(
                HandOverForwarder([] { return CalyraManagerMainForm->GetHandle(); }));
            if (!server.Listen())
                return false;
            const auto sent = WhileServing([&] {
                return instancechannel::SendToRunningInstance(WM_INSTANCE_OPEN_FILE, 1, WideString::FromUtf8(File),
                                                              4000);
            });
            if (sent != instancechannel::TSendResult::Answered)
                return false;
            // Done when no hand-over is pending and either a box was shown or the project took
            // File's name.
            return testsupport::PumpUntil(
                [&] {
                    return CalyraManagerMainForm->GetPendingHandOver().IsEmpty() &&
                           (!shell.boxes.empty() || ProjectFile->GetFileName().ToUtf8() == File);
                },
                10000);
        }
        case Way::Open: {
            // The chooser double answers with File; Ctrl+O counts only if exactly one chooser was
            // asked.
            DialogDoubles dialogs;
            dialogs.ChooseFile(WideString::FromUtf8(File));
            userinput::Key(form->Widget(), Qt::Key_O, Qt::ControlModifier);
            return dialogs.choosers.size() == 1;
        }
        // sendEvent is synchronous, so the drop has been handled when Drop returns.
        case Way::DropOnWindow:
        case Way::DropOnGrid:
            Drop(File, W == Way::DropOnGrid);
            return true;
        }
        return false;
    }

    TempDir m_runtime;
    ScopedEnv m_runtimeEnv {"XDG_RUNTIME_DIR", m_runtime.path()};
    TempDir m_config;
    ShellDoubles shell;
    TCalyraManagerMainForm *form = nullptr;
    TTranslationEngine *m_formEngine = nullptr;

protected:
    // Where projects and the sound file are written.
    TempDir m_files;
};

} // namespace

TEST_F(ChosenPaths, SaveAsWritesTheChosenFileAndNeverTheOneAFolderOfThatNameHolds)
{
    // A folder "sa" holds another project; the person saves as "sa\victim".
    const std::string victim = m_files.write("sa/victim.calyra", "another project, kept as it is");
    // file() only builds a path: "sa\victim.calyra" is one name in m_files, while victim lies
    // inside the folder "sa", e.g. <dir>/sa\victim.calyra beside <dir>/sa/victim.calyra.
    const std::string chosen = m_files.file("sa\\victim.calyra");
    ASSERT_EQ(ProjectSynchronizer->AddRoute(u"Garden"), 0);
    // Marked modified, so IsModified turning false afterwards shows the save happened.
    ProjectFile->SetModified();
    // What adding the route said (no message pack here) is no part of it.
    shell.boxes.clear();
    {
        DialogDoubles dialogs;
        dialogs.ChooseFile(WideString::FromUtf8(chosen));
        // Ctrl+Shift+S is Save as, which must ask one chooser.
        userinput::Key(form->Widget(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_EQ(dialogs.choosers.size(), 1u);
    }
    // Nothing was there to ask about, nothing went wrong.
    EXPECT_TRUE(shell.boxes.empty()) << shell.boxes.front().Text.ToUtf8();
    EXPECT_EQ(TempDir::read(victim), "another project, kept as it is");
    EXPECT_TRUE(std::filesystem::is_regular_file(chosen));
    EXPECT_EQ(ProjectFile->GetFileName().ToUtf8(), chosen);
    EXPECT_FALSE(ProjectFile->IsModified());
    // The status shows the full path; the summary shows the name without folder or extension, in
    // quotes, its backslash kept.
    EXPECT_EQ(form->StaticTextProjectName->GetCaption().ToUtf8(), chosen);
    EXPECT_EQ(FrameProjectSummary->GetProjectName().ToUtf8(), "\"sa\\victim\"");

    // Ctrl+S writes the same file again.
    ASSERT_EQ(ProjectSynchronizer->AddRoute(u"Castle"), 1);
    ProjectFile->SetModified();
    shell.boxes.clear();
    userinput::Key(form->Widget(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(shell.boxes.empty()) << shell.boxes.front().Text.ToUtf8();
    EXPECT_FALSE(ProjectFile->IsModified());
    EXPECT_EQ(TempDir::read(victim), "another project, kept as it is");
    // A separate project object reads the file back; two routes prove Ctrl+S wrote chosen.
    TCalyraProjectFile reread(nullptr);
    reread.SetFileName(WideString::FromUtf8(chosen));
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.GetRouteCount(), 2);

    // The open chooser starts in the project's folder with its name.
    DialogDoubles dialogs;
    // Cancelled, so the chooser's settings can be checked without opening anything.
    dialogs.CancelChooser();
    userinput::Key(form->Widget(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(dialogs.choosers.size(), 1u);
    // The folder is m_files, and the name stays whole with its backslash rather than split at it.
    EXPECT_EQ(dialogs.choosers[0].InitialDir.ToUtf8(), m_files.path());
    EXPECT_EQ(dialogs.choosers[0].FileName.ToUtf8(), "sa\\victim.calyra");
}

TEST_F(ChosenPaths, EveryWayOfOpeningReadsTheFileANameHoldingABackslashNames)
{
    const std::string wanted = m_files.file("back\\slash.calyra");
    saveProject(wanted, u"Garden");
    // Where "\" read as a separator leads: a file that holds no project.
    m_files.write("back/slash.calyra", "not a project");
    // Reopened before each way, so an open that failed or did nothing shows as "Castle" rather
    // than "Garden".
    const std::string before = m_files.file("before.calyra");
    saveProject(before, u"Castle");
    for (Way way : {Way::Start, Way::HandOver, Way::Open, Way::DropOnWindow, Way::DropOnGrid}) {
        SCOPED_TRACE(int(way));
        ASSERT_TRUE(form->OpenProject(AnsiString(before)));
        ASSERT_EQ(FirstRoute(), "Castle");
        shell.boxes.clear();
        // For Start this replaces the form; form and the globals then name the new one.
        ASSERT_TRUE(OpenBy(way, wanted));
        EXPECT_TRUE(shell.boxes.empty()) << shell.boxes.front().Text.ToUtf8();
        EXPECT_EQ(ProjectFile->GetFileName().ToUtf8(), wanted);
        EXPECT_EQ(FirstRoute(), "Garden");
        // The project name in the summary keeps its backslash for every way.
        EXPECT_EQ(FrameProjectSummary->GetProjectName().ToUtf8(), "\"back\\slash\"");
    }
}
