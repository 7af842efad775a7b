// A project that cannot be opened, whichever way the person opens it (the
// start, a later start's hand-over, Ctrl+O, a drop on the window or on the
// points grid): one box names the file and says why, and afterwards every
// view shows the project the window held before, which it still holds.
#include "components/calyramanagergrid.h"
#include "components/calyramanagertab.h"
#include "editors/frameeditpois.h"
#include "editors/frameeditroutes.h"
#include "editors/frameprojectsummary.h"
#include "editors/projectsynchronizer.h"
#include "model/projectfile.h"
#include "platform/instance/instancechannel.h"
#include "platform/registry/registry.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/htmllabel.h"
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

#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Prefix of the key under which the summary label's text is set; build appends
// "::DIHtmlLabelRoutes".
const std::u16string kSummary = u"CalyraManagerMainForm::FrameProjectSummary::ScrollBoxSummary";
// The summary's counters; build writes one dynamic tag for each so Views can read each back by its
// id.
const char16_t *const kSummaryTags[] = {u"DYN_COUNT_ROUTES", u"DYN_COUNT_TOTAL_TRACKS", u"DYN_COUNT_BUTTON_NUMBERS",
                                        u"DYN_TOTAL_MEMORY_SPACE"};

// Start has its own test, since it needs a new form.
enum class Way { HandOver, Open, DropOnWindow, DropOnGrid };

// Label for SCOPED_TRACE; the empty string only for a value outside the enum.
const char *Name(Way W)
{
    switch (W) {
    case Way::HandOver: return "a later start hands it over";
    case Way::Open: return "Ctrl+O";
    case Way::DropOnWindow: return "dropped on the window";
    case Way::DropOnGrid: return "dropped on the points grid";
    }
    return "";
}

// Same setup as at a start, with shell doubles recording every box, so a test can count boxes and
// compare what every view shows before and after a failed open.
class FailedOpen : public ::testing::Test {
protected:
    void SetUp() override
    {
        // m_runtimeEnv, declared after m_runtime, already points XDG_RUNTIME_DIR here; the folder
        // is made owner-only.
        chmod(m_runtime.path().c_str(), 0700);
        registry::SetFolder(m_config.path());
        build();
    }
    void TearDown() override
    {
        // The form's engine is restored before the delete, so the global never points at
        // shell.engine once the fixture is gone; the command line is reset for the next test.
        TranslationEngine = m_formEngine;
        delete form;
        registry::SetFolder(std::string());
        char program[] = "CalyraManager";
        char *argv[] = {program, nullptr};
        SetCommandLineArguments(1, argv);
    }
    // The window, shown as at a start; the summary's labels carry its
    // counters, the boxes' texts are their keys.
    void build()
    {
        form = new TCalyraManagerMainForm(nullptr);
        CalyraManagerMainForm = form;
        m_formEngine = TranslationEngine;
        shell.engine.EchoKey = true;
        TranslationEngine = &shell.engine;
        // The label text becomes four tags, the first being <dynamic
        // id="DYN_COUNT_ROUTES">?</dynamic> and a space, each showing "?" until the form writes
        // its count.
        std::u16string tags;
        for (const char16_t *t : kSummaryTags)
            tags += u"<dynamic id=\"" + std::u16string(t) + u"\">?</dynamic> ";
        shell.engine.Texts[kSummary + u"::DIHtmlLabelRoutes"] = tags;
        // The summary is translated again with shell.engine so its label takes these tags before
        // the window is shown.
        shell.engine.TranslateComponent(FrameProjectSummary);
        form->SetBounds(0, 0, 1280, 860);
        form->Show();
    }

    // What every view shows of the project.
    static std::vector<std::string> Views()
    {
        // One line per fact, compared as a whole vector, so a failure prints exactly which view
        // changed.
        std::vector<std::string> v;
        TListItems *routes = FrameEditRoutes->TntListViewRoutes->GetItems();
        v.push_back("routes list: " + std::to_string(routes->Count()));
        for (int i = 0; i < routes->Count(); ++i)
            v.push_back("  route " + routes->GetItem(i)->GetCaption().ToUtf8());
        TCalyraManagerGrid *tracks = FrameEditPOIs->CalyraManagerGridTracks;
        v.push_back("tracks columns: " + std::to_string(tracks->GetColCount()));
        for (int c = 0; c < tracks->GetColCount(); ++c)
            v.push_back("  column " + tracks->GetCells(c, 0).ToUtf8() + " row 1 " + tracks->GetCells(c, 1).ToUtf8());
        TCalyraManagerGrid *numbers = FrameEditPOIs->CalyraManagerGridNumbers;
        // Rows 1 to 3 of column 1, one more than the two numbers openAProject sets.
        for (int r = 1; r <= 3; ++r)
            v.push_back("number row " + std::to_string(r) + ": " + numbers->GetCells(1, r).ToUtf8());
        for (const char16_t *t : kSummaryTags)
            v.push_back(WideString(t).ToUtf8() + ": " +
                        FrameProjectSummary->DIHtmlLabelRoutes->GetDynamicTag(t).str());
        v.push_back("summary name: " + FrameProjectSummary->GetProjectName().ToUtf8());
        v.push_back("status name: " + CalyraManagerMainForm->StaticTextProjectName->GetCaption().ToUtf8());
        v.push_back("status size: " + CalyraManagerMainForm->StaticTextProjectSize->GetCaption().ToUtf8());
        v.push_back("project: " + std::to_string(ProjectFile->GetRouteCount()) + " routes, " +
                    std::to_string(ProjectFile->GetPOICount()) + " POIs, file '" +
                    ProjectFile->GetFileName().ToUtf8() + "'");
        return v;
    }

    // A saved project of two routes with numbered POIs, opened: every view
    // shows it.
    void openAProject()
    {
        // Made afresh, whatever the window holds.
        ProjectSynchronizer->Clear();
        // Two routes, a POI at route 0 slot 0 and one at route 1 slot 1, numbered "12" and "13".
        ProjectFile->New();
        ASSERT_EQ(ProjectSynchronizer->AddRoute(u"Garden"), 0);
        ASSERT_EQ(ProjectSynchronizer->AddRoute(u"Castle"), 1);
        ASSERT_TRUE(ProjectSynchronizer->AddPOI(0, 0, WideString::FromUtf8(m_files.write("song.mp3", "sound"))));
        ASSERT_TRUE(ProjectSynchronizer->AddPOI(1, 1, WideString::FromUtf8(m_files.write("tale.mp3", "story"))));
        ASSERT_TRUE(ProjectSynchronizer->SetButtonNumber(0, "12"));
        ASSERT_TRUE(ProjectSynchronizer->SetButtonNumber(1, "13"));
        const std::string path = m_files.file("Tour.calyra");
        ProjectFile->SetFileName(WideString::FromUtf8(path));
        ASSERT_TRUE(ProjectFile->Save());
        // Cleared after the save and opened again through OpenProject, so the window holds a
        // project it opened from a file.
        ProjectFile->New();
        ProjectSynchronizer->Clear();
        ASSERT_TRUE(form->OpenProject(AnsiString(path)));
        // Must differ from the empty window, or comparing with held later would prove nothing.
        ASSERT_NE(Views(), m_empty);
        // Boxes from building or opening are dropped, so the count after the failed open counts
        // only its own box.
        shell.boxes.clear();
    }

    // Drops File on the window's own ground, or on the first POI cell of
    // the points grid, as the window system delivers a drop.
    static void Drop(const std::string &File, bool OnGrid)
    {
        QWidget *target = CalyraManagerMainForm->Widget();
        QPoint at(60, 20);
        if (OnGrid) {
            // Tab 2 holds the points grid; the point is the centre of cell (0, 1), e.g. Left 0,
            // Right 100, Top 20, Bottom 40 gives (50, 30).
            CalyraManagerMainForm->CalyraManagerMainTab->SetActiveTab(2);
            TCalyraManagerGrid *tracks = FrameEditPOIs->CalyraManagerGridTracks;
            const TRect cell = tracks->CellRect(0, 1);
            at = QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
            target = tracks->Widget();
        }
        QMimeData mime;
        // Everything but unreserved bytes and "/" is percent-encoded; the uri-list entry ends with
        // CRLF.
        mime.setData("text/uri-list", "file://" + QByteArray::fromStdString(File).toPercentEncoding("/") + "\r\n");
        // An enter that is not accepted means the window takes no drop, and the test stops here.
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
        // A server in this process stands for the running instance and forwards to the form's
        // handle; only an Answered send counts.
        case Way::HandOver: {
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
            // Opened from the window's loop once taken.
            return testsupport::PumpUntil([] { return CalyraManagerMainForm->GetPendingHandOver().IsEmpty(); },
                                          10000) &&
                   testsupport::PumpUntil([&] { return !shell.boxes.empty(); }, 10000);
        }
        // The chooser double answers with File; Ctrl+O counts only if exactly one chooser was
        // asked.
        case Way::Open: {
            DialogDoubles dialogs;
            dialogs.ChooseFile(WideString::FromUtf8(File));
            userinput::Key(form->Widget(), Qt::Key_O, Qt::ControlModifier);
            return dialogs.choosers.size() == 1;
        }
        case Way::DropOnWindow:
        case Way::DropOnGrid:
            // The boxes are counted right after, so the error box must come while the sent events
            // are handled.
            Drop(File, W == Way::DropOnGrid);
            return true;
        }
        return false;
    }

    TempDir m_runtime;
    ScopedEnv m_runtimeEnv {"XDG_RUNTIME_DIR", m_runtime.path()};
    TempDir m_config;
    TempDir m_files;
    ShellDoubles shell;
    TCalyraManagerMainForm *form = nullptr;
    TTranslationEngine *m_formEngine = nullptr;
    // What the views of a window that holds no project show.
    std::vector<std::string> m_empty;
};

} // namespace

TEST_F(FailedOpen, EveryWayLeavesOneBoxAndTheProjectTheWindowHeld)
{
    // Taken in the freshly built window, before anything is opened.
    m_empty = Views();
    const std::string damaged = m_files.write("Damaged.calyra", "not a project");
    const std::string missing = m_files.file("Gone.calyra");
    const std::string notes = m_files.write("notes.txt", "not a project either");
    const std::string folder = m_files.file("Folder.calyra");
    // A folder whose name ends in .calyra; mkdir gives 0 on success.
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // why follows the quoted name, e.g. damaged expects "FileOpenError '<path>'." then a blank
    // line and "ProjectFileEncoding".
    struct Case {
        const char *what;
        std::string file;
        std::u16string why;  // after the file's name
        bool dropped;        // a drag can carry it (only project names can)
        bool chosen;         // the open dialog can give it (only files)
    } cases[] = {
        {"a file that holds no project", damaged, u"\r\n\r\nProjectFileEncoding", true, true},
        {"a file that is not there", missing, u"\r\n\r\nFileNotFound", true, true},
        {"a file that is not a project file", notes, u"\r\n\r\nUnsupportedFileFormat", false, true},
        {"a folder named as a project", folder, u"\r\n\r\nUnsupportedFileFormat", true, false},
    };
    // Four ways by four cases, less notes on the two drops and the folder on Ctrl+O: 16 - 2 - 1 =
    // 13 runs.
    for (Way way : {Way::HandOver, Way::Open, Way::DropOnWindow, Way::DropOnGrid}) {
        for (const Case &c : cases) {
            if (!c.dropped && (way == Way::DropOnWindow || way == Way::DropOnGrid))
                continue;
            if (!c.chosen && way == Way::Open)
                continue;
            SCOPED_TRACE(std::string(Name(way)) + ", " + c.what);
            // Reopened on each run, so one run's outcome does not carry into the next, and held is
            // what this run starts from.
            openAProject();
            const std::vector<std::string> held = Views();
            ASSERT_TRUE(OpenBy(way, c.file));
            ASSERT_EQ(shell.boxes.size(), 1u) << shell.boxes.front().Text.ToUtf8() << "\n"
                                              << shell.boxes.back().Text.ToUtf8();
            EXPECT_EQ(shell.boxes[0].Text.str(), u"FileOpenError '" + WideString::FromUtf8(c.file).str() + u"'." + c.why);
            // A hand-over's box is captioned ProjectError; one the person started is captioned
            // FileError.
            EXPECT_EQ(shell.boxes[0].CaptionKey.str(), way == Way::HandOver ? u"ProjectError" : u"FileError");
            EXPECT_EQ(shell.boxes[0].Flags, 0);
            EXPECT_EQ(Views(), held);
            // Tab 0 with the summary shown, even after a grid drop switched to tab 2 before
            // dropping.
            EXPECT_EQ(form->CalyraManagerMainTab->GetActiveTab(), 0);
            EXPECT_TRUE(FrameProjectSummary->GetVisible());
            // A failed open leaves the held project unmodified.
            EXPECT_FALSE(ProjectFile->IsModified());
        }
    }
}

// A start whose project cannot be opened shows the window with an empty,
// unnamed project, after one box.
TEST_F(FailedOpen, AStartWhoseProjectCannotBeOpenedSaysSoOnce)
{
    m_empty = Views();
    const std::string damaged = m_files.write("Damaged.calyra", "not a project");
    // The form is replaced by hand, its engine restored first as TearDown does, so the new one
    // starts with the damaged file as its argument.
    TranslationEngine = m_formEngine;
    delete form;
    // argv needs non-const char pointers, hence the copy.
    std::string argument = damaged;
    char program[] = "CalyraManager";
    char *argv[] = {program, argument.data(), nullptr};
    SetCommandLineArguments(2, argv);
    build();
    // The start runs inside build, so its one box is already there.
    ASSERT_EQ(shell.boxes.size(), 1u) << shell.boxes.back().Text.ToUtf8();
    EXPECT_EQ(shell.boxes[0].Text.str(),
              u"FileOpenError '" + WideString::FromUtf8(damaged).str() + u"'.\r\n\r\nProjectFileEncoding");
    // Captioned as for a hand-over, not FileError.
    EXPECT_EQ(shell.boxes[0].CaptionKey.str(), u"ProjectError");
    // Nothing was opened, so every view, the name included, matches the empty window.
    EXPECT_EQ(Views(), m_empty);
}

// Where the person declines the conversion of an old project at the load's
// question, the question was the one box: nothing more is said, and the
// window holds the project it held.
TEST_F(FailedOpen, DecliningAnOldProjectsConversionSaysNothingMore)
{
    m_empty = Views();
    // UTF-16 with the FF FE mark, each unit low byte first, e.g. "<" (0x003C) gives 3C 00.
    std::string bytes = "\xFF\xFE";
    for (char16_t c : std::u16string(u"<CALYRA_PROJECT><VER>4.3.0.0</VER></CALYRA_PROJECT>")) {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    const std::string old = m_files.write("Old.calyra", bytes);
    openAProject();
    const std::vector<std::string> held = Views();
    // The first box, the conversion question, is answered with IDCANCEL.
    shell.answers = {IDCANCEL};
    ASSERT_TRUE(OpenBy(Way::Open, old));
    // The question is the only box; declining adds no error box after it.
    ASSERT_EQ(shell.boxes.size(), 1u) << shell.boxes.back().Text.ToUtf8();
    EXPECT_EQ(shell.boxes[0].Text, WideString(u"FileConversionNeeded"));
    EXPECT_EQ(Views(), held);
}
