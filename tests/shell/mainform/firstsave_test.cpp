// A first start whose preferences cannot be kept ($XDG_CONFIG_HOME read-only,
// full, or no folder at all): the new project carries the default name in
// the program's Projects folder. Where that folder cannot take the file,
// Ctrl+S asks where to save instead of failing, and the preferences leave
// nothing behind in their folder.
#include "editors/projectsynchronizer.h"
#include "model/projectfile.h"
#include "platform/files/hostpath.h"
#include "platform/registry/registry.h"
#include "shell/mainform/calyramanagermainform.h"
#include "tests/support/dialogdoubles.h"
#include "tests/support/scopedenv.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/tempdir.h"
#include "tests/support/tmpfschild.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <sys/mount.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kDiskSize = 64 << 10;

WideString W(const std::string &s) { return WideString::FromUtf8(s); }

void SendKey(QWidget *Target, int Key, Qt::KeyboardModifiers Modifiers)
{
    QKeyEvent down(QEvent::KeyPress, Key, Modifiers);
    QCoreApplication::sendEvent(Target, &down);
    QKeyEvent up(QEvent::KeyRelease, Key, Modifiers);
    QCoreApplication::sendEvent(Target, &up);
}

// Every file below Folder whose name ends in ".tmp".
std::vector<std::string> temporaryFiles(const std::string &Folder)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(Folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0)
            found.push_back(it->path().string());
    }
    return found;
}

class FirstSave : public ::testing::Test {
protected:
    void TearDown() override { registry::SetFolder(std::string()); }

    // Starts the program over the preferences in ConfigHome, shows the
    // window, makes a new project and presses Ctrl+S, choosing a file when
    // asked; then ends the program.
    void firstSave(const std::string &ConfigHome)
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", ConfigHome);
        registry::SetFolder(std::string());
        const std::string defaultProject = hostpath::ProgramFolder() + "/Projects/Default.calyra";
        ASSERT_FALSE(fs::exists(hostpath::ProgramFolder() + "/Projects"));
        DialogDoubles dialogs;
        const std::string chosen = dir.file("mine.calyra");
        dialogs.ChooseFile(W(chosen));

        auto *form = new TCalyraManagerMainForm(nullptr);
        CalyraManagerMainForm = form;
        TTranslationEngine *formEngine = TranslationEngine;
        shell.engine.EchoKey = true;
        TranslationEngine = &shell.engine;
        form->SetVisible(true);
        ProcessMessages();
        // The preferences could not be read: the project is named after
        // the default project.
        EXPECT_EQ(ProjectFile->GetFileName(), W(defaultProject));
        ASSERT_EQ(ProjectSynchronizer->AddRoute(u"Garden"), 0);
        ASSERT_TRUE(ProjectFile->IsModified());
        shell.boxes.clear();

        SendKey(form->Widget(), Qt::Key_S, Qt::ControlModifier);

        // Asked where to save, without a message; written there.
        std::vector<std::string> texts;
        for (const MessageBoxCall &b : shell.boxes)
            texts.push_back(b.Text.ToUtf8());
        EXPECT_TRUE(texts.empty()) << ::testing::PrintToString(texts);
        ASSERT_EQ(dialogs.choosers.size(), 1u);
        EXPECT_EQ(dialogs.choosers[0].Kind, TChooserRequest::ckSave);
        EXPECT_TRUE(fs::is_regular_file(chosen));
        EXPECT_EQ(ProjectFile->GetFileName(), W(chosen));
        EXPECT_FALSE(ProjectFile->IsModified());
        EXPECT_FALSE(fs::exists(defaultProject));

        // The end stores the preferences, which fails: nothing is left.
        TranslationEngine = formEngine;
        delete form;
        if (fs::is_directory(ConfigHome)) {
            EXPECT_TRUE(temporaryFiles(ConfigHome).empty()) << ::testing::PrintToString(temporaryFiles(ConfigHome));
        }
    }

    TempDir dir;
    ShellDoubles shell;
};

} // namespace

TEST_F(FirstSave, WhereTheConfigurationFolderIsAFileAskWhereToSave)
{
    firstSave(dir.write("config", "not a folder"));
}

// Run in a child process by the next test, with a 64 KB tmpfs mounted on
// CALYRA_CHILD_DISK in a mount namespace of its own, made full or
// read-only as CALYRA_CHILD_HOW says.
TEST_F(FirstSave, DISABLED_OverTheMountedDisk)
{
    const char *disk = std::getenv("CALYRA_CHILD_DISK");
    const char *how = std::getenv("CALYRA_CHILD_HOW");
    ASSERT_TRUE(disk && how);
    if (std::string(how) == "full") {
        FillDisk(disk, kDiskSize);
    } else {
        if (!RemountInChild(disk, MS_RDONLY))
            return;
    }
    firstSave(disk);
}

TEST_F(FirstSave, WhereTheConfigurationFolderIsFullOrReadOnlyAskWhereToSave)
{
    for (const char *how : {"full", "read-only"}) {
        SCOPED_TRACE(how);
        const std::string disk = dir.file(std::string("config-") + how);
        fs::create_directories(disk);
        TmpfsChildTest child("FirstSave.DISABLED_OverTheMountedDisk",
                             {{"CALYRA_CHILD_DISK", disk}, {"CALYRA_CHILD_HOW", how}, {"TMPDIR", dir.path()}},
                             dir.file(std::string("child-") + how + ".out"), disk, kDiskSize);
        if (!child.ExpectPassed(120000))
            GTEST_SKIP() << child.WhyNotRun();
    }
}
