// The explorer's file list after many folder changes in a row: each folder
// chosen in the tree or the combo box lists its files, each with a type
// named, every time; also on a desktop whose data folders hold no MIME
// type database, where no file type has a name of its own.
#include "platform/shellviews/shellviews.h"
#include "platform/vcl/forms.h"
#include "platform/win/messages.h"
#include "tests/support/childtest.h"
#include "tests/support/tempdir.h"
#include "tests/support/userinput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTreeView>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The Type column of every row the list shows; empty when it shows none.
std::vector<std::string> ListedTypes(TShellFileList *List)
{
    auto *view = userinput::Inner<QTreeView>(List);
    std::vector<std::string> types;
    for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
        types.push_back(view->model()->index(r, 2, view->rootIndex()).data().toString().toStdString());
    return types;
}

// 200 folder changes, by the tree and the combo box in turn; each folder
// lists its files within 5 s. The last one is saved as the picture Shot.
void ExpectEveryFolderListed(const char *Shot)
{
    // Files with and without a suffix, a hidden one; folders are not listed.
    TempDir dir;
    const std::vector<std::vector<std::string>> contents = {
        {"a.mp3"},
        {"a.mp3", "b.wav"},
        {"notes", ".hidden.mp3", "c.jpg"},
        {"d.mp3", "sub/"},
        {"e.ogg", "f.mp3", "g.txt", "inner/"},
    };
    std::vector<std::pair<std::string, int>> folders;
    for (size_t f = 0; f < contents.size(); ++f) {
        const std::string folder = dir.file("folder" + std::to_string(f));
        std::filesystem::create_directories(folder);
        int files = 0;
        for (const std::string &name : contents[f]) {
            if (name.ends_with('/')) {
                std::filesystem::create_directories(folder + "/" + name);
            } else {
                dir.write("folder" + std::to_string(f) + "/" + name, "x");
                ++files;
            }
        }
        folders.emplace_back(folder, files);
    }
    TForm form(nullptr);
    form.SetBounds(0, 0, 700, 400);
    auto *combo = new TShellFolderComboBox(&form);
    combo->SetParent(&form);
    combo->SetBounds(0, 0, 700, 24);
    auto *tree = new TShellFolderTree(&form);
    tree->SetParent(&form);
    tree->SetBounds(0, 30, 250, 360);
    auto *list = new TShellFileList(&form);
    list->SetParent(&form);
    list->SetBounds(250, 30, 450, 360);
    combo->Link(tree);
    tree->Link(list);
    list->Link(combo);
    form.Show();
    combo->SetActive(true);
    tree->SetActive(true);
    list->SetActive(true);

    std::string untyped;  // the first folder listing a file without a type
    for (int round = 0; round < 200; ++round) {
        const auto &[folder, files] = folders[round % folders.size()];
        TShellView *chooser = round % 2 ? static_cast<TShellView *>(combo) : tree;
        chooser->SetPath(WideString::FromUtf8(folder));
        QDeadlineTimer deadline(5000);
        while (list->GetItemCount() != files && !deadline.hasExpired()) {
            ProcessMessages();
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
        ASSERT_EQ(list->GetItemCount(), files)
            << "round " << round << ": " << folder << " chosen in the " << (round % 2 ? "combo box" : "tree");
        for (const std::string &type : ListedTypes(list))
            if (type.empty() && untyped.empty())
                untyped = folder + " in round " + std::to_string(round);
    }
    EXPECT_EQ(untyped, "") << "a file listed without a type";
    QDir().mkpath(QString(CALYRA_BINARY_DIR) + "/screenshots");
    form.Widget()->grab().save(QString(CALYRA_BINARY_DIR) + "/screenshots/" + Shot);
}

} // namespace

TEST(ShellFileListFolderChanges, EveryFolderChosenListsItsFiles)
{
    ExpectEveryFolderListed("explorer-folder-changes.png");
}

// Run by the next test in a child process whose desktop has no MIME type
// database.
TEST(ShellFileListFolderChangesChild, DISABLED_WithoutTypeDatabase)
{
    if (QMimeDatabase().mimeTypeForFile(QFileInfo(QStringLiteral("/a.mp3"))).isValid())
        GTEST_SKIP() << "Qt carries a MIME type database of its own";
    ExpectEveryFolderListed("explorer-folder-changes-no-types.png");
}

TEST(ShellFileListFolderChanges, WithoutAFileTypeDatabaseEveryFolderChosenListsItsFiles)
{
    TempDir desktop;
    ChildTest child("ShellFileListFolderChangesChild.DISABLED_WithoutTypeDatabase",
                    {{"XDG_DATA_HOME", desktop.path()}, {"XDG_DATA_DIRS", desktop.path()}},
                    desktop.file("child.out"));
    ASSERT_TRUE(child.WaitFor(120000)) << "the child did not end";
    EXPECT_TRUE(child.Succeeded()) << child.Output();
    EXPECT_NE(child.Output().find("[  PASSED  ] 1 test"), std::string::npos) << child.Output();
}
