// The explorer views: nothing read while inactive, files only and by name
// in the list, linked views following one another, selected paths.
#include "platform/shellviews/shellviews.h"
#include "platform/shellviews/shellviews_qt.h"
#include "platform/vcl/forms.h"
#include "platform/win/messages.h"
#include "tests/support/foldertree.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/tempdir.h"
#include "tests/support/userinput.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTreeView>
#include <QUrl>
#include <QDeadlineTimer>

#include <filesystem>
#include <functional>
#include <memory>

namespace {

// Handles events until the list shows Count files (the model reads folders
// on a thread of its own).
bool WaitForCount(TShellFileList &List, int Count)
{
    QDeadlineTimer deadline(20000);
    while (List.GetItemCount() != Count && !deadline.hasExpired()) {
        ProcessMessages();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return List.GetItemCount() == Count;
}

class ShellViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.write("b.mp3", "b");
        dir.write("A.wav", "a");
        dir.write("c.txt", "c");
        std::filesystem::create_directories(dir.file("sub/inner"));
        dir.write("sub/d.mp3", "d");
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 600, 400);
        combo = new TShellFolderComboBox(form);
        combo->SetParent(form);
        tree = new TShellFolderTree(form);
        tree->SetParent(form);
        list = new TShellFileList(form);
        list->SetParent(form);
        combo->Link(tree);
        tree->Link(list);
        list->Link(combo);
    }
    void TearDown() override { delete form; }

    TempDir dir;
    TForm *form = nullptr;
    TShellFolderComboBox *combo = nullptr;
    TShellFolderTree *tree = nullptr;
    TShellFileList *list = nullptr;
};

} // namespace

TEST_F(ShellViews, InactiveViewsKeepThePathAndReadNothing)
{
    combo->SetPath(WideString::FromUtf8(dir.path()));
    EXPECT_EQ(list->GetPath(), WideString::FromUtf8(dir.path()));
    EXPECT_EQ(tree->GetPath(), WideString::FromUtf8(dir.path()));
    EXPECT_EQ(list->GetItemCount(), 0);
    TTntStringList selected;
    list->GetSelectedPaths(&selected);
    combo->GetSelectedPaths(&selected);
    EXPECT_EQ(selected.Count(), 0);
}

TEST_F(ShellViews, ListShowsFilesOnlyAndFollowsTheOthers)
{
    list->SetActive(true);
    tree->SetActive(true);
    combo->SetActive(true);
    tree->SetPath(WideString::FromUtf8(dir.path()));
    ASSERT_TRUE(WaitForCount(*list, 3));  // b.mp3, A.wav, c.txt; not "sub"
    EXPECT_TRUE(list->SelectPath(WideString::FromUtf8(dir.file("b.mp3"))));
    EXPECT_FALSE(list->SelectPath(WideString::FromUtf8(dir.file("sub"))));
    TTntStringList selected;
    list->GetSelectedPaths(&selected);
    ASSERT_EQ(selected.Count(), 1);
    EXPECT_EQ(selected.Get(0), WideString::FromUtf8(dir.file("b.mp3")));

    // A file's path shows its folder; the combo box follows the list.
    list->SetPath(WideString::FromUtf8(dir.file("sub/d.mp3")));
    EXPECT_EQ(combo->GetPath(), WideString::FromUtf8(dir.file("sub")));
    ASSERT_TRUE(WaitForCount(*list, 1));
    TTntStringList folder;
    combo->GetSelectedPaths(&folder);
    ASSERT_EQ(folder.Count(), 1);
    EXPECT_EQ(folder.Get(0), WideString::FromUtf8(dir.file("sub")));

    list->SetActive(false);
    EXPECT_EQ(list->GetItemCount(), 0);
}

TEST_F(ShellViews, AnActivatedTreeOpensDownToTheFolderTheOthersShowAndScrollsToIt)
{
    // As after a restart: the folder is set while the views are inactive
    // (the tab is not shown yet), then they are activated.
    form->Show();
    tree->SetBounds(0, 30, 250, 120);
    const QString target = QString::fromStdString(dir.file("sub/inner"));
    combo->SetPath(WideString::FromUtf8(dir.file("sub/inner")));
    combo->SetActive(true);
    tree->SetActive(true);
    list->SetActive(true);
    QTreeView *view = tree->Widget()->findChild<QTreeView *>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(testsupport::WaitForFoldersAbove(view, target));
    EXPECT_TRUE(testsupport::TreeShows(view, target));
    TTntStringList selected;
    tree->GetSelectedPaths(&selected);
    ASSERT_EQ(selected.Count(), 1);
    EXPECT_EQ(selected.Get(0), WideString::FromUtf8(dir.file("sub/inner")));
}

TEST(ShellViewParent, TheFolderAbove)
{
    EXPECT_EQ(TShellView::ParentFolder(u"/"), WideString());
    EXPECT_EQ(TShellView::ParentFolder(WideString()), WideString());
    EXPECT_EQ(TShellView::ParentFolder(u"/home"), WideString(u"/"));
    EXPECT_EQ(TShellView::ParentFolder(u"/home/user/"), WideString(u"/home"));
}

TEST_F(ShellViews, TheEnumerationEventDecidesAndHiddenFilesAreGrey)
{
    dir.write(".hidden.mp3", "h");
    std::vector<std::pair<std::string, bool>> asked;
    list->OnEnumFolder = [&](TObject *, const WideString &path, bool folder, bool &accept) {
        asked.emplace_back(path.ToUtf8(), folder);
        // Music only, and the folder "sub".
        accept = path.ToUtf8().ends_with(".mp3") || folder;
    };
    list->SetActive(true);
    list->SetPath(WideString::FromUtf8(dir.path()));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return list->GetListed(); }));
    ASSERT_TRUE(WaitForCount(*list, 3));  // .hidden.mp3, b.mp3, sub
    bool sawFolder = false;
    for (const auto &[path, folder] : asked)
        sawFolder = sawFolder || (folder && path == dir.file("sub"));
    EXPECT_TRUE(sawFolder);
    QTreeView *view = list->Widget()->findChild<QTreeView *>();
    ASSERT_NE(view, nullptr);
    const QModelIndex root = view->rootIndex();
    int grey = 0;
    for (int r = 0; r < view->model()->rowCount(root); ++r) {
        const QModelIndex i = view->model()->index(r, 0, root);
        const bool hidden = i.data().toString().startsWith(QLatin1Char('.'));
        const QVariant colour = i.data(Qt::ForegroundRole);
        EXPECT_EQ(colour.isValid() && colour.value<QColor>() == QColor(Qt::gray), hidden) << i.data().toString().toStdString();
        grey += hidden;
    }
    EXPECT_EQ(grey, 1);
    // A new rule applies to the listed folder at once.
    list->OnEnumFolder = nullptr;
    list->Refilter();
    EXPECT_EQ(list->GetItemCount(), 4);  // the four files, no folder
}

TEST_F(ShellViews, DragDataDoubleClickAndTypedFolder)
{
    list->SetActive(true);
    combo->SetActive(true);
    combo->SetPath(WideString::FromUtf8(dir.path()));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return list->GetListed(); }));
    EXPECT_EQ(ShellFileListDragData(list), nullptr);  // nothing selected
    ASSERT_TRUE(list->SelectPath(WideString::FromUtf8(dir.file("b.mp3"))));
    std::unique_ptr<QMimeData> data(ShellFileListDragData(list));
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_EQ(data->urls()[0].toLocalFile().toStdString(), dir.file("b.mp3"));

    std::string opened;
    list->OnOpenItem = [&](TObject *, const WideString &p) { opened = p.ToUtf8(); };
    QTreeView *view = list->Widget()->findChild<QTreeView *>();
    emit view->doubleClicked(view->currentIndex());
    EXPECT_EQ(opened, dir.file("b.mp3"));

    // A typed folder is taken when it exists, else the box shows its folder again.
    QComboBox *box = combo->Widget()->findChild<QComboBox *>();
    ASSERT_NE(box, nullptr);
    auto type = [&](const std::string &text) {
        box->lineEdit()->setText(QString::fromStdString(text));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(box->lineEdit(), &enter);
    };
    type(dir.file("sub"));
    EXPECT_EQ(combo->GetPath(), WideString::FromUtf8(dir.file("sub")));
    EXPECT_EQ(list->GetPath(), WideString::FromUtf8(dir.file("sub")));
    type(dir.file("no such folder"));
    EXPECT_EQ(combo->GetPath(), WideString::FromUtf8(dir.file("sub")));
    EXPECT_EQ(box->lineEdit()->text().toStdString(), dir.file("sub"));
}

namespace {

// The rows of a tree view painted highlighted on the screen, as the window
// system was last given them (not painted afresh as a grab would): those
// whose right end is not in the view's base colour.
QStringList PaintedHighlights(QTreeView *View)
{
    QWidget *window = View->window();
    const QImage screen = window->windowHandle()->screen()->grabWindow(window->winId()).toImage();
    auto *model = qobject_cast<QFileSystemModel *>(View->model());
    QWidget *port = View->viewport();
    const QColor base = port->palette().color(QPalette::Base);
    QStringList rows;
    for (int y = 1; y < port->height(); y += View->sizeHintForRow(0)) {
        const QModelIndex i = View->indexAt(QPoint(port->width() / 2, y));
        const QPoint end = port->mapTo(window, QPoint(port->width() - 3, View->visualRect(i).center().y()));
        if (i.isValid() && screen.pixelColor(end) != base)
            rows << model->fileName(i);
    }
    rows.removeDuplicates();
    return rows;
}

// Handles the events of a few rounds, so the views are painted.
void Paint()
{
    for (int i = 0; i < 10; ++i) {
        ProcessMessages();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

} // namespace

// Whatever the user does with the tree, the combo box or the list, the tree
// highlights one folder: the one the views show. The old highlight goes
// from the screen too, not only from the view's state.
TEST_F(ShellViews, TheTreeHighlightsOnlyTheFolderShown)
{
    std::filesystem::create_directories(dir.file("sub2"));
    std::filesystem::create_directories(dir.file("sub3"));
    std::filesystem::create_directories(dir.file(".hid"));
    form->Show();
    combo->SetBounds(0, 0, 600, 24);
    tree->SetBounds(0, 30, 300, 360);
    list->SetBounds(300, 30, 300, 360);
    combo->SetPath(WideString::FromUtf8(dir.path()));
    combo->SetActive(true);
    tree->SetActive(true);
    list->SetActive(true);
    QTreeView *view = userinput::Inner<QTreeView>(tree);
    QComboBox *box = userinput::Inner<QComboBox>(combo);
    ASSERT_TRUE(testsupport::WaitForFoldersAbove(view, QString::fromStdString(dir.file("sub"))));
    auto *model = qobject_cast<QFileSystemModel *>(view->model());
    auto row = [&](const char *name) { return model->index(QString::fromStdString(dir.file(name))); };
    auto centre = [&](const char *name) {
        view->scrollTo(row(name));
        return view->visualRect(row(name)).center();
    };
    QWidget *port = view->viewport();
    auto typeFolder = [&](const char *name) {
        box->lineEdit()->selectAll();
        userinput::Type(box->lineEdit(), QString::fromStdString(dir.file(name)));
        userinput::Key(box->lineEdit(), Qt::Key_Return);
    };

    struct Case {
        const char *label;
        std::function<void()> act;
        const char *shown;  // the folder shown after it, below the test folder
    };
    const std::vector<Case> cases = {
        {"a drag with the left button from one folder up to another",
         [&] {
             const QPoint from = centre("sub3"), to = centre("sub2");
             QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, from);
             for (QPoint p = from; p.y() >= to.y(); p.ry() -= 4) {
                 QMouseEvent move(QEvent::MouseMove, p, port->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                                  Qt::NoModifier);
                 QCoreApplication::sendEvent(port, &move);
             }
             QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, to);
         },
         "sub2"},
        // The row below "sub" is its folder "inner".
        {"Shift+Down", [&] { userinput::Key(view, Qt::Key_Down, Qt::ShiftModifier); }, "sub/inner"},
        {"Ctrl+Down", [&] { userinput::Key(view, Qt::Key_Down, Qt::ControlModifier); }, "sub/inner"},
        {"Ctrl+Space", [&] { userinput::Key(view, Qt::Key_Space, Qt::ControlModifier); }, "sub"},
        {"Ctrl+click on the folder shown",
         [&] { QTest::mouseClick(port, Qt::LeftButton, Qt::ControlModifier, centre("sub")); }, "sub"},
        {"Ctrl+click on another folder",
         [&] { QTest::mouseClick(port, Qt::LeftButton, Qt::ControlModifier, centre("sub2")); }, "sub2"},
        {"the parent folder chosen in the combo box",
         [&] { ASSERT_TRUE(userinput::ChooseItem(box, box->count() - 2)); }, ""},
        {"a folder typed into the combo box", [&] { typeFolder("sub3"); }, "sub3"},
        {"a hidden folder typed into the combo box", [&] { typeFolder(".hid"); }, ".hid"},
        {"the list moved to another folder", [&] { list->SetPath(WideString::FromUtf8(dir.file("sub2"))); }, "sub2"},
    };
    // What the tree shows: its current folder, the folders selected in its
    // state and those painted highlighted on the screen.
    auto state = [&] {
        QStringList selected;
        TTntStringList paths;
        tree->GetSelectedPaths(&paths);
        for (int i = 0; i < paths.Count(); ++i)
            selected << QString::fromStdString(paths.Get(i).ToUtf8()).mid(int(dir.path().size()) + 1);
        const QModelIndex current = view->currentIndex();
        return "current " + (current.isValid() ? model->fileName(current) : QString("none")).toStdString() +
               ", selected [" + selected.join(",").toStdString() + "], painted [" +
               PaintedHighlights(view).join(",").toStdString() + "]";
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Each starts from a click on "sub".
        QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, centre("sub"));
        // The click opens it; its folder "inner" is read on the model's thread.
        ASSERT_TRUE(testsupport::PumpUntil([&] { return model->rowCount(row("sub")) == 1; }, 20000));
        Paint();
        ASSERT_EQ(tree->GetPath().ToUtf8(), dir.file("sub"));
        EXPECT_EQ(state(), "current sub, selected [sub], painted [sub]");
        c.act();
        Paint();
        const std::string shown = *c.shown ? dir.file(c.shown) : dir.path();
        EXPECT_EQ(tree->GetPath().ToUtf8(), shown);
        EXPECT_EQ(list->GetPath().ToUtf8(), shown);
        // A folder the tree does not list (a hidden one) is highlighted
        // nowhere; any other is the one highlighted, in the view's state
        // and on the screen.
        if (std::string(c.shown) == ".hid") {
            EXPECT_EQ(state(), "current none, selected [], painted []");
        } else {
            const std::string name = QFileInfo(QString::fromStdString(shown)).fileName().toStdString();
            EXPECT_EQ(state(), "current " + name + ", selected [" + c.shown + "], painted [" + name + "]");
        }
    }
    EXPECT_EQ(QGuiApplication::keyboardModifiers(), Qt::NoModifier);
    // What the window system was given, after the last choice.
    QDir().mkpath(QString(CALYRA_BINARY_DIR) + "/screenshots");
    QWidget *window = form->Widget()->window();
    window->windowHandle()->screen()->grabWindow(window->winId()).save(QString(CALYRA_BINARY_DIR) +
                                                                      "/screenshots/explorer-tree.png");
}
