// The property editor of the points-of-interest tab after the window's
// project gave way to another - opened with Ctrl+O, dropped on the window or
// on the points grid, handed over by a later start, or a new one: it shows
// no POI of the project that went, and what the person then types reaches
// the project now open, where the person chose it. A typing that waited for
// its end goes with the project it was typed for, as the question whether
// to save that project decided.
#include "components/calyramanagergrid.h"
#include "components/calyramanagertab.h"
#include "components/calyravalueeditor.h"
#include "editors/frameeditpois.h"
#include "editors/frameeditroutes.h"
#include "editors/poiproperties.h"
#include "editors/projectsynchronizer.h"
#include "model/calyrasettings.h"
#include "model/nativerecords.h"
#include "model/projectfile.h"
#include "model/projectpoi.h"
#include "model/projectroute.h"
#include "platform/instance/instancechannel.h"
#include "platform/registry/registry.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/stringlist.h"
#include "services/mainmessages.h"
#include "settings/frameeditsettings.h"
#include "settings/framesettingslogo.h"
#include "shell/mainform/calyramanagermainform.h"
#include "shell/mainform/calyramanagerpopup.h"
#include "shell/startup/winmain.h"
#include "tests/support/dialogdoubles.h"
#include "tests/support/mouseclick.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/scopedenv.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/tempdir.h"
#include "tests/support/userinput.h"
#include "tests/support/whileserving.h"
#include "tests/support/windowkeys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

enum class Way { Open, DropOnWindow, DropOnGrid, HandOver, New };

const char *Name(Way W)
{
    switch (W) {
    case Way::Open: return "Ctrl+O";
    case Way::DropOnWindow: return "dropped on the window";
    case Way::DropOnGrid: return "dropped on the points grid";
    case Way::HandOver: return "a later start hands it over";
    case Way::New: return "Ctrl+N";
    }
    return "";
}

class ProjectChange : public ::testing::Test {
protected:
    void SetUp() override
    {
        chmod(m_runtime.path().c_str(), 0700);
        registry::SetFolder(m_config.path());
        CalyraManagerFormPopup = new TCalyraManagerFormPopup(nullptr);
        form = new TCalyraManagerMainForm(nullptr);
        CalyraManagerMainForm = form;
        m_formEngine = TranslationEngine;
        shell.engine.EchoKey = true;
        TranslationEngine = &shell.engine;
        form->SetBounds(0, 0, 1280, 860);
        form->Show();
        form->Widget()->activateWindow();
        QApplication::setActiveWindow(form->Widget());
        Settle();
        // Two projects of the same layout: a route of two points, whose
        // titles tell the projects apart.
        a = MakeProject("A.calyra", " STALE");
        b = MakeProject("B.calyra", "");
        m_aBytes = TempDir::read(a);
        m_bBytes = TempDir::read(b);
        shell.boxes.clear();
    }
    void TearDown() override
    {
        EXPECT_EQ(QGuiApplication::keyboardModifiers(), Qt::NoModifier) << "a modifier key was left held";
        TranslationEngine = m_formEngine;
        delete form;
        delete CalyraManagerFormPopup;
        CalyraManagerFormPopup = nullptr;
        registry::SetFolder(std::string());
    }
    void Settle()
    {
        ProcessMessages();
        while (FrameEditPOIs && FrameEditPOIs->RefreshPending())
            ProcessMessages();
    }
    std::string MakeProject(const std::string &File, const std::string &Suffix)
    {
        ProjectFile->New();
        ProjectSynchronizer->Clear();
        EXPECT_EQ(ProjectSynchronizer->AddRoute(u"Garden"), 0);
        const char *titles[] = {"Arch", "Bell"};
        for (int slot = 0; slot < 2; ++slot) {
            EXPECT_TRUE(ProjectSynchronizer->AddPOI(0, slot, WideString()));
            TCalyraProjectPOI *poi = ProjectSynchronizer->GetPOI(0, slot);
            poi->GetAudio()->SetFileName(WideString::FromUtf8(m_files.write(std::string(titles[slot]) + ".mp3", "s")));
            poi->SetTitle(WideString::FromUtf8(titles[slot] + Suffix));
        }
        const std::string path = m_files.file(File);
        ProjectFile->SetFileName(WideString::FromUtf8(path));
        EXPECT_TRUE(ProjectFile->Save());
        ProjectFile->New();
        ProjectSynchronizer->Clear();
        return path;
    }
    // The titles of the route's two points in the file Path, as a fresh
    // project reads them.
    static std::string SavedTitles(const std::string &Path)
    {
        TCalyraProjectFile saved(nullptr);
        saved.SetFileName(WideString::FromUtf8(Path));
        if (!saved.Load())
            return "(not read)";
        std::string s;
        for (int slot = 0; slot < 2; ++slot) {
            const TCalyraProjectPOI *poi = saved.GetRoute(0) ? saved.GetRoute(0)->GetPOI(slot) : nullptr;
            s += (poi ? poi->GetTitle().ToUtf8() : std::string("-")) + "|";
        }
        return s;
    }
    TCalyraValueEditor *Editor() const { return FrameEditPOIs->ValueEditor; }
    void ClickCell(int c, int r)
    {
        TCalyraManagerGrid *g = FrameEditPOIs->CalyraManagerGridTracks;
        const TRect rc = g->CellRect(c, r);
        testsupport::ClickAt(g->Widget(), QPointF((rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2));
        Settle();
    }
    // In the points tab: the first point clicked (and the one below with
    // Shift+Down when Both), the Title row clicked and a click into its
    // field.
    void ClickIntoTitle(bool Both = false)
    {
        form->CalyraManagerMainTab->SetActiveTab(2);
        Settle();
        ClickCell(0, 1);
        if (Both) {
            windowkeys::Key(Qt::Key_Down, Qt::ShiftModifier);
            Settle();
        }
        TCalyraValueEditor *ed = Editor();
        ASSERT_TRUE(ed->GetVisible());
        userinput::Click(ed, QPoint(20, prTitle * ed->GetRowHeight() + ed->GetRowHeight() / 2));
        Settle();
        ASSERT_EQ(ed->GetSelectedIndex(), prTitle);
        userinput::Click(ed->TextBox());
        Settle();
        ASSERT_TRUE(ed->TextBox()->Focused());
    }
    // What the property editor shows: nothing, or every row as the POIs
    // chosen in the tracks grid of the open project hold it.
    void ExpectTheEditorShowsTheOpenProject()
    {
        TCalyraValueEditor *ed = Editor();
        TTntStringList *values = ed->GetValues();
        for (int i = 0; i < values->Count(); ++i)
            EXPECT_EQ(values->Get(i).ToUtf8().find("STALE"), std::string::npos) << "row " << i;
        if (!ed->GetVisible())
            return;
        const TGridRect sel = FrameEditPOIs->CalyraManagerGridTracks->GetSelection();
        std::vector<WideString> titles;
        for (int r = std::max(sel.Top, 1); r <= sel.Bottom; ++r)
            for (int c = std::max(sel.Left, 0); c <= sel.Right; ++c)
                if (TCalyraProjectPOI *poi = ProjectSynchronizer->GetPOI(c, r - 1))
                    titles.push_back(poi->GetTitle());
        ASSERT_FALSE(titles.empty()) << "the editor shows points the grid does not choose";
        const bool same = std::all_of(titles.begin(), titles.end(), [&](const WideString &t) { return t == titles[0]; });
        EXPECT_EQ(values->Get(prTitle).ToUtf8(), same ? titles[0].ToUtf8() : std::string("(...)"));
    }

    // Drops File on the window's own ground, or on the first POI cell of
    // the points grid, as the window system delivers a drop.
    static void Drop(const std::string &File, bool OnGrid)
    {
        QWidget *target = CalyraManagerMainForm->Widget();
        QPoint at(60, 20);
        if (OnGrid) {
            CalyraManagerMainForm->CalyraManagerMainTab->SetActiveTab(2);
            TCalyraManagerGrid *tracks = FrameEditPOIs->CalyraManagerGridTracks;
            const TRect cell = tracks->CellRect(0, 1);
            at = QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
            target = tracks->Widget();
        }
        QMimeData mime;
        mime.setData("text/uri-list", "file://" + QByteArray::fromStdString(File).toPercentEncoding("/") + "\r\n");
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
    }

    // Replaces the project the way W does (File for all but New); true once
    // that has ended.
    bool ReplaceBy(Way W, const std::string &File)
    {
        switch (W) {
        case Way::Open: {
            DialogDoubles dialogs;
            dialogs.ChooseFile(WideString::FromUtf8(File));
            windowkeys::Key(Qt::Key_O, Qt::ControlModifier);
            Settle();
            return dialogs.choosers.size() == 1;
        }
        case Way::DropOnWindow:
        case Way::DropOnGrid:
            Drop(File, W == Way::DropOnGrid);
            Settle();
            return true;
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
            const bool opened = testsupport::PumpUntil(
                [] { return CalyraManagerMainForm->GetPendingHandOver().IsEmpty(); }, 10000);
            Settle();
            return opened;
        }
        case Way::New:
            windowkeys::Key(Qt::Key_N, Qt::ControlModifier);
            Settle();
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
    std::string a, b;
    std::string m_aBytes, m_bBytes;
};

} // namespace

// Project A open, a point of it chosen and the keyboard in its Title field;
// then the project gives way to B (or to a new one). The editor shows no
// point of A; a point of B chosen then shows B's title, and what is typed
// into it is B's, saved into B; A's file keeps its titles.
TEST_F(ProjectChange, TheEditorFollowsTheProjectEveryWayItChanges)
{
    for (Way way : {Way::Open, Way::DropOnWindow, Way::DropOnGrid, Way::HandOver, Way::New}) {
        SCOPED_TRACE(Name(way));
        ASSERT_TRUE(form->OpenProject(AnsiString(a)));
        ClickIntoTitle();
        ASSERT_EQ(Editor()->TextBox()->GetText().ToUtf8(), "Arch STALE");
        shell.boxes.clear();

        ASSERT_TRUE(ReplaceBy(way, b));
        EXPECT_TRUE(shell.boxes.empty()) << shell.boxes.front().Text.ToUtf8();
        EXPECT_FALSE(Editor()->IsEditing());
        ExpectTheEditorShowsTheOpenProject();
        if (way == Way::Open) {
            QDir().mkpath(CALYRA_SCREENSHOT_DIR);
            EXPECT_TRUE(FrameEditPOIs->Widget()->grab().save(QString(CALYRA_SCREENSHOT_DIR) +
                                                             "/poi-tab-after-another-project.png"));
        }
        if (way == Way::New) {
            EXPECT_EQ(ProjectFile->GetRouteCount(), 0);
            EXPECT_FALSE(Editor()->GetVisible());
            continue;
        }
        ASSERT_EQ(ProjectFile->GetFileName().ToUtf8(), b);

        // The person chooses B's first point and types after its title.
        ClickIntoTitle();
        EXPECT_EQ(Editor()->TextBox()->GetText().ToUtf8(), "Arch");
        windowkeys::Key(Qt::Key_End);
        windowkeys::Type(QStringLiteral("Z"));
        windowkeys::Key(Qt::Key_Return);
        Settle();
        EXPECT_EQ(ProjectSynchronizer->GetPOI(0, 0)->GetTitle().ToUtf8(), "ArchZ");
        EXPECT_TRUE(ProjectFile->IsModified());
        windowkeys::Key(Qt::Key_S, Qt::ControlModifier);
        Settle();
        EXPECT_EQ(SavedTitles(b), "ArchZ|Bell|");
        EXPECT_EQ(SavedTitles(a), "Arch STALE|Bell STALE|");
        // B as it was, for the next way.
        m_files.write("B.calyra", m_bBytes);
    }
}

// A title typed for both points of A waits for the end of the typing. Ctrl+O
// or a later start's hand-over of B ends it into A, where the question
// whether to save A finds it: Yes saves it with A, No drops it with A. B
// opens as it was, and the editor shows nothing of A.
TEST_F(ProjectChange, ATypingThatWaitsEndsWithTheProjectItWasTypedFor)
{
    for (Way way : {Way::Open, Way::HandOver}) {
        for (int answer : {IDYES, IDNO}) {
            SCOPED_TRACE(std::string(Name(way)) + (answer == IDYES ? ", Yes" : ", No"));
            ASSERT_TRUE(form->OpenProject(AnsiString(a)));
            ClickIntoTitle(true);
            ASSERT_EQ(Editor()->TextBox()->GetText().ToUtf8(), "(...)");
            windowkeys::Key(Qt::Key_End);
            windowkeys::Type(QStringLiteral("Nave"));
            Settle();
            ASSERT_TRUE(Editor()->IsEditing());
            shell.boxes.clear();
            shell.answers = {answer};

            ASSERT_TRUE(ReplaceBy(way, b));
            ASSERT_EQ(shell.boxes.size(), 1u);
            EXPECT_EQ(shell.boxes[0].Text, WideString(u"ProjectNotSaved"));
            EXPECT_EQ(SavedTitles(a), answer == IDYES ? "Nave|Nave|" : "Arch STALE|Bell STALE|");
            ASSERT_EQ(ProjectFile->GetFileName().ToUtf8(), b);
            EXPECT_EQ(ProjectSynchronizer->GetPOI(0, 0)->GetTitle().ToUtf8(), "Arch");
            EXPECT_EQ(ProjectSynchronizer->GetPOI(0, 1)->GetTitle().ToUtf8(), "Bell");
            EXPECT_FALSE(ProjectFile->IsModified());
            EXPECT_FALSE(Editor()->IsEditing());
            ExpectTheEditorShowsTheOpenProject();
            for (int i = 0; i < Editor()->GetValues()->Count(); ++i)
                EXPECT_NE(Editor()->GetValues()->Get(i).ToUtf8(), "Nave") << "row " << i;
            // A as it was, for the next case.
            m_files.write("A.calyra", m_aBytes);
        }
    }
}

// A typing in the other fields that keep one until it ends - a button number
// typed into the numbers grid, a route's name after F2, the path of a
// start-up medium - when the project gives way to another. The typing ends
// with project A, before the question whether to save A: Yes saves it with
// A (a path that names no file is refused there, with its message, and A's
// medium stays), No drops it with A, Cancel leaves it in A, which stays.
// Nothing of it reaches B or a new project, and no field still shows it.
TEST_F(ProjectChange, EveryTypingEndsWithTheProjectItWasTypedFor)
{
    const std::string jingle =
        m_files.write("jingle.wav", std::string("RIFF\x24\0\0\0WAVEfmt ", 16) + std::string(984, '\0'));
    ASSERT_TRUE(form->OpenProject(AnsiString(a)));
    ProjectFile->GetSettings()->JingleFile = WideString::FromUtf8(jingle);
    ProjectFile->GetSettings()->Contents->Record->CustomJingle = 1;
    ASSERT_TRUE(ProjectFile->Save());
    m_aBytes = TempDir::read(a);

    TCalyraManagerGrid *numbers = FrameEditPOIs->CalyraManagerGridNumbers;
    TTntListView *routes = FrameEditRoutes->TntListViewRoutes;
    auto numberEditor = [numbers] { return numbers->Widget()->findChild<QLineEdit *>(); };
    auto jingleEditor = [this]() -> TFrameSettingsEditorLogo * {
        form->CalyraManagerMainTab->SetActiveTab(3);
        Settle();
        auto *tree = userinput::Inner<QTreeWidget>(FrameEditSettings->TntTreeView);
        QTreeWidgetItem *item = userinput::FindItem(tree, QStringLiteral("Custom Logo"));
        if (!item)
            return nullptr;
        for (QTreeWidgetItem *up = item->parent(); up; up = up->parent())
            up->setExpanded(true);
        userinput::ClickItem(tree, item);
        Settle();
        return dynamic_cast<TFrameSettingsEditorLogo *>(FrameEditSettings->GetCurrentEditor());
    };
    enum Field { Number, RouteName, MediumPath };
    const struct {
        Field field;
        const char *what;
        // What project A holds of the field, as its file is read back.
        std::function<std::string(const TCalyraProjectFile &)> held;
        std::string typed;  // what A holds of it once saved with Yes
    } fields[] = {
        {Number, "a button number", [](const TCalyraProjectFile &p) { return std::string(p.GetButtonNumber(0).c_str()); }, "7"},
        {RouteName, "a route's name",
         [](const TCalyraProjectFile &p) { return p.GetRoute(0) ? p.GetRoute(0)->GetLabel().ToUtf8() : "-"; },
         "GardenX"},
        {MediumPath, "the path of the start-up jingle",
         [](const TCalyraProjectFile &p) { return p.GetSettings()->JingleFile.ToUtf8(); }, jingle},
    };
    const struct {
        Way way;
        int answer;
    } changes[] = {{Way::Open, IDYES},
                   {Way::Open, IDCANCEL},
                   {Way::DropOnWindow, IDNO},
                   {Way::HandOver, IDYES},
                   {Way::New, IDNO}};
    for (const auto &f : fields) {
        for (const auto &c : changes) {
            SCOPED_TRACE(std::string(f.what) + ", " + Name(c.way) +
                         (c.answer == IDYES ? ", Yes" : c.answer == IDNO ? ", No" : ", Cancel"));
            ASSERT_TRUE(form->OpenProject(AnsiString(a)));
            ASSERT_FALSE(ProjectFile->IsModified());
            switch (f.field) {
            case Number: {
                form->CalyraManagerMainTab->SetActiveTab(2);
                Settle();
                const TRect rc = numbers->CellRect(1, 1);
                testsupport::ClickAt(numbers->Widget(), QPointF((rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2));
                Settle();
                windowkeys::Type(QStringLiteral("7"));
                Settle();
                ASSERT_TRUE(numbers->GetEditorMode());
                break;
            }
            case RouteName:
                form->CalyraManagerMainTab->SetActiveTab(1);
                Settle();
                userinput::ClickRow(userinput::Inner<QTreeWidget>(routes), 0);
                windowkeys::Key(Qt::Key_F2);
                windowkeys::Key(Qt::Key_End);
                windowkeys::Type(QStringLiteral("X"));
                Settle();
                ASSERT_TRUE(routes->IsEditing());
                break;
            case MediumPath: {
                TFrameSettingsEditorLogo *logo = jingleEditor();
                ASSERT_NE(logo, nullptr);
                ASSERT_EQ(logo->TntEditAudio->GetText().ToUtf8(), jingle);
                userinput::Click(logo->TntEditAudio);
                windowkeys::Key(Qt::Key_A, Qt::ControlModifier);
                windowkeys::Key(Qt::Key_Delete);
                windowkeys::Type(QStringLiteral("/nowhere"));
                Settle();
                break;
            }
            }
            shell.boxes.clear();
            // A path that names no file is refused with a message first.
            shell.answers = {c.answer};
            if (f.field == MediumPath)
                shell.answers.push_front(IDOK);

            std::vector<std::string> asked = {"ProjectNotSaved"};
            if (f.field == MediumPath)
                asked.insert(asked.begin(), "CustomMediumNotFound '/nowhere'.");
            auto boxes = [this] {
                std::vector<std::string> texts;
                for (const MessageBoxCall &box : shell.boxes)
                    texts.push_back(box.Text.ToUtf8());
                return texts;
            };
            if (c.answer == IDCANCEL) {
                // A stays open, holding what was typed (a path that names no
                // file given back), and no field still holds the typing.
                DialogDoubles dialogs;
                dialogs.ChooseFile(WideString::FromUtf8(b));
                windowkeys::Key(Qt::Key_O, Qt::ControlModifier);
                Settle();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                EXPECT_TRUE(dialogs.choosers.empty());
                EXPECT_EQ(boxes(), asked);
                ASSERT_EQ(ProjectFile->GetFileName().ToUtf8(), a);
                EXPECT_EQ(f.held(*ProjectFile), f.typed);
                EXPECT_TRUE(ProjectFile->IsModified());
                EXPECT_EQ(TempDir::read(a), m_aBytes);
                EXPECT_FALSE(numbers->GetEditorMode());
                EXPECT_FALSE(routes->IsEditing());
                continue;
            }
            ASSERT_TRUE(ReplaceBy(c.way, b));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(boxes(), asked);
            TCalyraProjectFile savedA(nullptr);
            savedA.SetFileName(WideString::FromUtf8(a));
            ASSERT_TRUE(savedA.Load());
            if (c.answer == IDYES)
                EXPECT_EQ(f.held(savedA), f.typed);
            else
                EXPECT_EQ(TempDir::read(a), m_aBytes);

            // The project now open holds nothing of the typing, and no field
            // holds it any longer.
            EXPECT_FALSE(ProjectFile->IsModified());
            if (c.way == Way::New) {
                EXPECT_EQ(ProjectFile->GetRouteCount(), 0);
            } else {
                ASSERT_EQ(ProjectFile->GetFileName().ToUtf8(), b);
                EXPECT_EQ(std::string(ProjectFile->GetButtonNumber(0).c_str()), "");
                EXPECT_EQ(ProjectFile->GetRoute(0)->GetLabel().ToUtf8(), "Garden");
                EXPECT_EQ(routes->GetItems()->GetItem(0)->GetCaption().ToUtf8(), "Garden");
            }
            EXPECT_TRUE(ProjectFile->GetSettings()->JingleFile.IsEmpty());
            EXPECT_FALSE(routes->IsEditing());
            form->CalyraManagerMainTab->SetActiveTab(2);
            Settle();
            EXPECT_FALSE(numbers->GetEditorMode());
            EXPECT_FALSE(numberEditor() && numberEditor()->isVisible()) << numberEditor()->text().toStdString();
            EXPECT_EQ(numbers->GetCells(1, 1).ToUtf8(), "");
            if (f.field == Number && c.way == Way::Open) {
                QDir().mkpath(CALYRA_SCREENSHOT_DIR);
                EXPECT_TRUE(FrameEditPOIs->Widget()->grab().save(QString(CALYRA_SCREENSHOT_DIR) +
                                                                 "/poi-tab-number-typed-before-open.png"));
            }
            TFrameSettingsEditorLogo *logo = jingleEditor();
            ASSERT_NE(logo, nullptr);
            EXPECT_EQ(logo->TntEditAudio->GetText().ToUtf8(), "");
            EXPECT_FALSE(ProjectFile->IsModified());
            // A as it was, for the next case.
            m_files.write("A.calyra", m_aBytes);
        }
    }
}
