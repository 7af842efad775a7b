// Whether a folder lies on a root held open (a card being read), however
// the folder's path is spelt, and also where the card's file system is
// reached through another mount of it.
#include "platform/files/targetroot.h"
#include "tests/support/tempdir.h"
#include "tests/support/tmpfschild.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::shared_ptr<TTargetRoot> OpenRoot(const std::string &Path)
{
    uint32_t error = 0;
    std::shared_ptr<TTargetRoot> root = TTargetRoot::Open(Path, error);
    EXPECT_TRUE(root) << Path << " " << error;
    return root;
}

} // namespace

TEST(TargetRoot, HoldsItsOwnFoldersHoweverTheyAreSpelt)
{
    TempDir dir;
    fs::create_directories(dir.file("card/app/Tour 1"));
    fs::create_directories(dir.file("card2"));
    fs::create_directory_symlink(dir.file("card/app"), dir.file("into the card"));
    const std::shared_ptr<TTargetRoot> card = OpenRoot(dir.file("card"));
    ASSERT_TRUE(card);
    struct Row {
        std::string folder;
        bool held;
    };
    const Row rows[] = {
        {dir.file("card"), true},
        {dir.file("card/"), true},
        {dir.file("card/app/Tour 1"), true},
        {dir.file("card2/../card//app/./"), true},
        {dir.file("into the card"), true},
        {dir.file("into the card/Tour 1"), true},
        // A name that begins as the card's, the folder above it, the top.
        {dir.file("card2"), false},
        {dir.path(), false},
        {"/", false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.folder);
        const std::shared_ptr<TTargetRoot> folder = OpenRoot(r.folder);
        ASSERT_TRUE(folder);
        EXPECT_EQ(card->Holds(*folder), r.held);
    }
}

// Run in a child process by the next test, with a tmpfs (the card) mounted
// on CALYRA_CHILD_CARD in a mount namespace of its own.
TEST(TargetRoot, DISABLED_HoldsWhatAnotherMountOfItsFileSystemShows)
{
    const char *cardPath = std::getenv("CALYRA_CHILD_CARD");
    const char *other = std::getenv("CALYRA_CHILD_OTHER");
    ASSERT_TRUE(cardPath && other);
    const std::string card = cardPath;
    fs::create_directories(card + "/app/Tour 1");
    // The card's app folder shown a second time elsewhere.
    if (!BindInChild(card + "/app", other))
        return;
    const std::shared_ptr<TTargetRoot> root = OpenRoot(card);
    ASSERT_TRUE(root);
    for (const std::string &folder : {card + "/app", std::string(other), std::string(other) + "/Tour 1"}) {
        SCOPED_TRACE(folder);
        const std::shared_ptr<TTargetRoot> f = OpenRoot(folder);
        ASSERT_TRUE(f);
        EXPECT_TRUE(root->Holds(*f));
    }
    // The folder that holds the card's mount is not on the card.
    const std::shared_ptr<TTargetRoot> above = OpenRoot(fs::path(card).parent_path().string());
    ASSERT_TRUE(above);
    EXPECT_FALSE(root->Holds(*above));
}

TEST(TargetRoot, HoldsWhatAnotherMountOfItsFileSystemShows)
{
    TempDir dir;
    fs::create_directories(dir.file("card"));
    fs::create_directories(dir.file("other"));
    TmpfsChildTest child("TargetRoot.DISABLED_HoldsWhatAnotherMountOfItsFileSystemShows",
                         {{"CALYRA_CHILD_CARD", dir.file("card")}, {"CALYRA_CHILD_OTHER", dir.file("other")}},
                         dir.file("child.out"), dir.file("card"), 1 << 20);
    if (!child.ExpectPassed(60000))
        GTEST_SKIP() << child.WhyNotRun();
}
