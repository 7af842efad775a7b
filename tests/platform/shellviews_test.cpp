// The explorer views: nothing read while inactive, files only and by name
// in the list, linked views following one another, selected paths.
#include "platform/shellviews/shellviews.h"
#include "platform/vcl/forms.h"
#include "platform/win/messages.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <filesystem>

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
