// The main window's keys work wherever the keyboard is inside it: every
// list, grid, tree and field of the tabs, given the keyboard by a click,
// passes F1, Ctrl+O and Alt+F6..F10 on to the window once, and keeps the
// keys it needs itself (arrows, Ctrl+A, typing) without running a command.
// Also after the route dialog, opened by a double click, was closed.
#include "components/calyramanagergrid.h"
#include "components/calyramanagertab.h"
#include "components/calyravalueeditor.h"
#include "editors/editrouteform.h"
#include "editors/frameeditpois.h"
#include "editors/frameeditroutes.h"
#include "editors/poiproperties.h"
#include "editors/projectsynchronizer.h"
#include "model/projectfile.h"
#include "platform/process/launcher.h"
#include "platform/registry/registry.h"
#include "platform/shellviews/shellviews.h"
#include "platform/vcl/actnlist.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/grids.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/treeview.h"
#include "settings/frameeditsettings.h"
#include "shell/mainform/calyramanagermainform.h"
#include "tests/support/dialogdoubles.h"
#include "tests/support/modalrun.h"
#include "tests/support/mouseclick.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/scopedenv.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/tempdir.h"
#include "tests/support/userinput.h"
#include "tests/support/windowkeys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>
#include <string>
#include <vector>

namespace {

// A click on the middle of a cell of a grid.
void ClickCell(TCustomGrid *Grid, int Col, int Row)
{
    const TRect r = Grid->CellRect(Col, Row);
    testsupport::ClickAt(Grid->Widget(), QPointF((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
}

class MainFormKeys : public ::testing::Test {
public:
    void SetUp() override
    {
        registry::SetFolder(m_config.path());
        // A desktop without a PDF viewer, whose programs are never started:
        // Help answers with its box.
        SetStartProgramBackend([this](const std::string &Program, const std::vector<std::string> &) {
            started.push_back(Program);
            return true;
        });
        form = new TCalyraManagerMainForm(nullptr);
        CalyraManagerMainForm = form;
        m_formEngine = TranslationEngine;
        shell.engine.EchoKey = true;
        TranslationEngine = &shell.engine;
        // Every command the window runs is recorded, then run.
        for (int i = 0; i < form->CalyraManagerActionManager->ActionCount(); ++i) {
            TAction *a = form->CalyraManagerActionManager->GetAction(i);
            if (a->OnExecute)
                a->OnExecute = [this, a, run = a->OnExecute](TObject *s) {
                    ran.push_back(a->GetName().ToUtf8());
                    run(s);
                };
        }

        // Two routes, a POI, saved (so that Open asks nothing first); a
        // folder of two files for the explorer.
        ASSERT_EQ(ProjectSynchronizer->AddRoute(u"R0"), 0);
        ASSERT_EQ(ProjectSynchronizer->AddRoute(u"R1"), 1);
        ASSERT_TRUE(ProjectSynchronizer->AddPOI(0, 0, WideString::FromUtf8(m_files.write("a.mp3", "aaaa"))));
        m_files.write("b.mp3", "bbbb");

        form->Show();
        form->Widget()->activateWindow();
        QApplication::setActiveWindow(form->Widget());
        ProcessMessages();
        ProjectFile->SetFileName(WideString::FromUtf8(m_files.file("Tour.calyra")));
        ASSERT_TRUE(ProjectFile->Save());
        shell.boxes.clear();
    }
    void TearDown() override
    {
        EXPECT_EQ(QGuiApplication::keyboardModifiers(), Qt::NoModifier) << "a modifier key was left held";
        SetEditRouteFormHook(nullptr);
        TranslationEngine = m_formEngine;
        delete form;
        SetStartProgramBackend({});
        registry::SetFolder(std::string());
    }

    void ShowTab(int Index)
    {
        form->CalyraManagerMainTab->SetActiveTab(Index);
        ProcessMessages();
    }
    int ActiveTab() const { return form->CalyraManagerMainTab->GetActiveTab(); }

    static bool HasKeyboard(TWinControl *Control)
    {
        QWidget *focus = QApplication::focusWidget();
        return focus && Control->Widget()->isAncestorOf(focus);
    }

    // The explorer shows the test's folder, its files listed.
    void ShowFilesInExplorer()
    {
        FrameEditPOIs->VirtualExplorerTreeview->SetPath(WideString::FromUtf8(m_files.path()));
        ASSERT_TRUE(testsupport::PumpUntil(
            [] {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                return FrameEditPOIs->VirtualExplorerEasyListview->GetItemCount() >= 2;
            },
            20000));
    }

    // Runs each route dialog's real modal loop; Act closes it.
    void RunRouteDialogs(std::function<void(TEditRouteForm *)> Act)
    {
        SetEditRouteFormHook([this, Act](TEditRouteForm *f) {
            ++dialogsShown;
            return testsupport::RunModalActing(f, [f, Act] { Act(f); });
        });
    }

    // F1, Ctrl+O and Alt+F<6 + Tab> reach the window's commands once each,
    // from the control that has the keyboard.
    void ExpectTheWindowsKeys(TWinControl *Control, int Tab)
    {
        ASSERT_TRUE(HasKeyboard(Control));
        DialogDoubles dialogs;
        ran.clear();
        shell.boxes.clear();
        windowkeys::Key(Qt::Key_F1);
        ProcessMessages();
        EXPECT_EQ(ran, std::vector<std::string>{"ActionHelp"});
        ASSERT_EQ(shell.boxes.size(), 1u);
        EXPECT_EQ(shell.boxes[0].Text.str().rfind(u"MissingPDFViewer", 0), 0u) << shell.boxes[0].Text.ToUtf8();
        EXPECT_TRUE(started.empty());

        ran.clear();
        windowkeys::Key(Qt::Key_O, Qt::ControlModifier);
        ProcessMessages();
        EXPECT_EQ(ran, std::vector<std::string>{"ActionFileOpen"});
        ASSERT_EQ(dialogs.choosers.size(), 1u);
        EXPECT_EQ(dialogs.choosers[0].Kind, TChooserRequest::ckOpen);
        EXPECT_EQ(shell.boxes.size(), 1u);

        ran.clear();
        EXPECT_EQ(ActiveTab(), Tab);
        const int next = (Tab + 1) % 5;
        windowkeys::Key(Qt::Key(Qt::Key_F6 + next), Qt::AltModifier);
        ProcessMessages();
        EXPECT_EQ(ActiveTab(), next);
        EXPECT_TRUE(ran.empty());
    }

    TempDir m_config;
    TempDir m_files;
    TempDir m_desktop;
    ScopedEnv m_dataHome{"XDG_DATA_HOME", m_desktop.path()};
    ScopedEnv m_dataDirs{"XDG_DATA_DIRS", m_desktop.path()};
    ScopedEnv m_configHome{"XDG_CONFIG_HOME", m_desktop.path()};
    ScopedEnv m_configDirs{"XDG_CONFIG_DIRS", m_desktop.path()};
    ScopedEnv m_path{"PATH", m_desktop.path()};
    ShellDoubles shell;
    TCalyraManagerMainForm *form = nullptr;
    TTranslationEngine *m_formEngine = nullptr;
    std::vector<std::string> ran;
    std::vector<std::string> started;
    int dialogsShown = 0;
};

// A control of a tab given the keyboard by a click, and a key of its own
// with what it does there.
struct KeyCase {
    const char *name;
    int tab;
    // Clicks the control (after any set-up a user does first) and returns it.
    std::function<TWinControl *(MainFormKeys &)> click;
    Qt::Key ownKey;
    Qt::KeyboardModifiers ownModifiers;
    // The state the own key changes, read before and after it.
    std::function<std::string(TWinControl *)> state;
};

std::string TreeCurrent(TWinControl *c)
{
    auto *view = c->Widget()->findChild<QAbstractItemView *>();
    return view ? std::to_string(view->currentIndex().row()) + "/" + view->currentIndex().data().toString().toStdString()
                : std::string("no view");
}

std::string GridState(TWinControl *c)
{
    const TGridRect s = static_cast<TCustomGrid *>(c)->GetSelection();
    return std::to_string(s.Left) + "," + std::to_string(s.Top) + "," + std::to_string(s.Right) + "," +
           std::to_string(s.Bottom);
}

std::string FieldText(TWinControl *c)
{
    auto *edit = c->Widget()->findChild<QLineEdit *>();
    return edit ? edit->text().toStdString() : std::string("no field");
}

// The visible string grid inside Control; null when none.
TTntStringGrid *ShownStringGrid(TWinControl *Control)
{
    for (int i = 0; i < Control->ControlCount(); ++i) {
        auto *w = dynamic_cast<TWinControl *>(Control->GetControl(i));
        if (!w || !w->IsShowing())
            continue;
        if (auto *g = dynamic_cast<TTntStringGrid *>(w))
            return g;
        if (TTntStringGrid *g = ShownStringGrid(w))
            return g;
    }
    return nullptr;
}

void PrintTo(const KeyCase &c, std::ostream *os) { *os << c.name; }

class EveryList : public MainFormKeys, public ::testing::WithParamInterface<KeyCase> {};

const KeyCase kCases[] = {
    {"RouteList", 1,
     [](MainFormKeys &) -> TWinControl * {
         TTntListView *list = FrameEditRoutes->TntListViewRoutes;
         userinput::ClickRow(userinput::Inner<QTreeWidget>(list), 0);
         return list;
     },
     Qt::Key_Down, Qt::NoModifier, TreeCurrent},
    {"NumbersGrid", 2,
     [](MainFormKeys &) -> TWinControl * {
         TCalyraManagerGrid *g = FrameEditPOIs->CalyraManagerGridNumbers;
         ClickCell(g, 1, 1);
         return g;
     },
     Qt::Key_Down, Qt::NoModifier, GridState},
    {"TracksGrid", 2,
     [](MainFormKeys &) -> TWinControl * {
         TCalyraManagerGrid *g = FrameEditPOIs->CalyraManagerGridTracks;
         ClickCell(g, 0, 1);
         return g;
     },
     Qt::Key_A, Qt::ControlModifier, GridState},
    {"PropertyField", 2,
     [](MainFormKeys &) -> TWinControl * {
         ClickCell(FrameEditPOIs->CalyraManagerGridTracks, 0, 1);
         ProcessMessages();
         TCalyraValueEditor *ed = FrameEditPOIs->ValueEditor;
         const int rh = ed->GetRowHeight();
         userinput::Click(ed, QPoint(20, prTitle * rh + rh / 2));
         userinput::Click(ed->TextBox());
         return ed->TextBox();
     },
     Qt::Key_Q, Qt::NoModifier, FieldText},
    {"ExplorerFolders", 2,
     [](MainFormKeys &f) -> TWinControl * {
         f.ShowFilesInExplorer();
         TShellFolderTree *tree = FrameEditPOIs->VirtualExplorerTreeview;
         auto *view = userinput::Inner<QTreeView>(tree);
         userinput::ClickIndex(view, view->currentIndex());
         return tree;
     },
     Qt::Key_Up, Qt::NoModifier, TreeCurrent},
    {"ExplorerFiles", 2,
     [](MainFormKeys &f) -> TWinControl * {
         f.ShowFilesInExplorer();
         TShellFileList *list = FrameEditPOIs->VirtualExplorerEasyListview;
         auto *view = userinput::Inner<QTreeView>(list);
         userinput::ClickIndex(view, view->model()->index(0, 0, view->rootIndex()));
         return list;
     },
     Qt::Key_Down, Qt::NoModifier, TreeCurrent},
    {"SettingsCategories", 3,
     [](MainFormKeys &) -> TWinControl * {
         TTntTreeView *tree = FrameEditSettings->TntTreeView;
         userinput::ClickRow(userinput::Inner<QTreeWidget>(tree), 0);
         return tree;
     },
     Qt::Key_Down, Qt::NoModifier, TreeCurrent},
    {"KeysMappingGrid", 3,
     [](MainFormKeys &) -> TWinControl * {
         // A click on a category opens it: the page's closed categories
         // clicked, then the page.
         auto *tree = userinput::Inner<QTreeWidget>(FrameEditSettings->TntTreeView);
         QTreeWidgetItem *page = userinput::FindItem(tree, QStringLiteral("Keys mapping"));
         if (!page)
             return nullptr;
         std::vector<QTreeWidgetItem *> branches;
         for (QTreeWidgetItem *up = page->parent(); up; up = up->parent())
             branches.insert(branches.begin(), up);
         for (QTreeWidgetItem *branch : branches)
             if (!branch->isExpanded()) {
                 userinput::ClickItem(tree, branch);
                 ProcessMessages();
             }
         userinput::ClickItem(tree, page);
         ProcessMessages();
         TTntStringGrid *g = ShownStringGrid(FrameEditSettings);
         if (!g)
             return nullptr;
         ClickCell(g, 1, 1);
         return g;
     },
     Qt::Key_Down, Qt::NoModifier, GridState},
};

} // namespace

TEST_P(EveryList, PassesTheWindowsKeysOnAndKeepsItsOwn)
{
    const KeyCase &c = GetParam();
    ShowTab(c.tab);
    TWinControl *control = c.click(*this);
    ProcessMessages();
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(HasKeyboard(control)) << "the click gave it no keyboard";

    // Its own key: it acts there, and the window runs nothing.
    ran.clear();
    shell.boxes.clear();
    const std::string before = c.state(control);
    windowkeys::Key(c.ownKey, c.ownModifiers, c.ownKey == Qt::Key_Q ? QStringLiteral("q") : QString());
    ProcessMessages();
    EXPECT_NE(c.state(control), before);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(ActiveTab(), c.tab);
    EXPECT_TRUE(HasKeyboard(control));

    // Saved again (a typed title changes the project), so that Open asks
    // nothing first.
    ASSERT_TRUE(ProjectFile->Save());
    ExpectTheWindowsKeys(control, c.tab);
}

INSTANTIATE_TEST_SUITE_P(Tabs, EveryList, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The route dialog opened with a double click and closed with Escape or
// Cancel leaves the keyboard where the window's keys work.
TEST_F(MainFormKeys, AfterTheRouteDialogTheWindowsKeysWork)
{
    const struct {
        const char *name;
        std::function<void(TEditRouteForm *)> close;
    } closes[] = {
        {"Escape", [](TEditRouteForm *) { windowkeys::Key(Qt::Key_Escape); }},
        {"Cancel", [](TEditRouteForm *f) { userinput::Click(f->CalyraManagerButtonCancel); }},
    };
    for (const auto &close : closes) {
        SCOPED_TRACE(close.name);
        ShowTab(1);
        dialogsShown = 0;
        RunRouteDialogs(close.close);
        userinput::DoubleClickRow(userinput::Inner<QTreeWidget>(FrameEditRoutes->TntListViewRoutes), 0);
        ProcessMessages();
        ASSERT_EQ(dialogsShown, 1);
        QApplication::setActiveWindow(form->Widget());
        ProcessMessages();
        // The window as the dialog left it, kept in the build's screenshot folder.
        QDir().mkpath(CALYRA_SCREENSHOT_DIR);
        EXPECT_TRUE(form->Widget()->grab().save(QString(CALYRA_SCREENSHOT_DIR) + "/mainform-after-route-dialog-" +
                                                close.name + ".png"));
        ExpectTheWindowsKeys(FrameEditRoutes->TntListViewRoutes, 1);
    }
}
