// A whole transfer through the main window: the send button with left Ctrl
// held writes the project into a folder; the main window hands its file-copy
// component's events to the tab, is locked while the transfer runs and
// unlocked at its end.
#include "components/zerlinfilecopy.h"
#include "model/projectfile.h"
#include "platform/process/launcher.h"
#include "platform/registry/registry.h"
#include "platform/vcl/dialogs.h"
#include "platform/volumes/foldervolumes.h"
#include "platform/win/keystate.h"
#include "shell/mainform/calyramanagermainform.h"
#include "tests/support/scopedenv.h"
#include "tests/support/shelldoubles.h"
#include "tests/transfer/transferfixture.h"
#include "transfer/framedownload.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

using namespace transferfixture;

TEST(MainFormTransfer, LeftCtrlWritesTheProjectIntoAFolder)
{
    TempDir config;
    TempDir dir;
    ShellDoubles shell;
    // The registry reads and writes in a temporary folder; the empty path at the end sets this
    // back.
    registry::SetFolder(config.path());
    auto *form = new TCalyraManagerMainForm(nullptr);
    CalyraManagerMainForm = form;
    // The form's translation engine is kept and swapped for the test double, so the message boxes
    // checked below hold keys in brackets; it is put back before the form is deleted.
    TTranslationEngine *formEngine = TranslationEngine;
    TranslationEngine = &shell.engine;

    const std::string opener = dir.write("bin/xdg-open", "#!/bin/sh\n");
    ::chmod(opener.c_str(), 0755);
    // PATH names only this folder, whose xdg-open is a script that does nothing; the launch itself
    // is recorded by the start-program backend below.
    ScopedEnv path("PATH", dir.file("bin"));
    std::vector<std::vector<std::string>> launches;
    SetStartProgramBackend([&](const std::string &, const std::vector<std::string> &a) {
        launches.push_back(a);
        return true;
    });
    // Only left Ctrl reads as held, which is the case that turns sending into writing a folder.
    SetKeyStateBackend([](int key) { return key == VKS_LCONTROL; });
    const std::string out = dir.file("out");
    // The chooser answers with the single path out, which becomes the transfer's destination.
    SetChooserBackend([&](const TChooserRequest &, TChooserAnswer &a) {
        a.Files = {W(out)};
        return true;
    });
    volumes::SetBackend(std::make_shared<TFolderVolumeBackend>(dir.file("cards")));

    Fixture fixture;
    fixture.build(ProjectFile, dir);
    // The click starts the transfer and returns at once, so the flag and the lock are already set
    // here and are cleared only once the message loop has run.
    FrameDownload->CalyraManagerButtonSendToFlashClick(FrameDownload);
    EXPECT_TRUE(FrameDownload->TransferInProgress);
    EXPECT_TRUE(form->IsLocked());
    QElapsedTimer t;
    t.start();
    // Messages are pumped for up to 60 seconds; the checks after the loop fail if the transfer has
    // not finished.
    while (FrameDownload->TransferInProgress && t.elapsed() < 60000) {
        ProcessMessages();
        std::this_thread::yield();
    }
    EXPECT_FALSE(FrameDownload->TransferInProgress);
    EXPECT_FALSE(form->IsLocked());

    auto tree = Fixture::tree(out);
    // The backup of the configuration must equal the configuration; both are then dropped so the
    // rest compares with the fixture's expected tree.
    EXPECT_EQ(tree["app/calyra_bak.xml"], tree["app/calyra.xml"]);
    tree.erase("app/calyra.xml");
    tree.erase("app/calyra_bak.xml");
    EXPECT_EQ(tree, fixture.expected());
    // The progress relays counted every planned byte.
    EXPECT_EQ(FrameDownload->FBytesDone, FrameDownload->FProjectSize);
    EXPECT_EQ(FrameDownload->FProjectSize, fixture.plannedBytes());
    ASSERT_EQ(launches.size(), 1u);
    // The finished folder is opened once, with out as the only argument.
    EXPECT_EQ(launches[0], std::vector<std::string> {out});
    ASSERT_EQ(shell.boxes.size(), 2u);
    EXPECT_EQ(shell.boxes[0].Text, WideString(u"[Warnings::OnDirectory]"));
    EXPECT_EQ(shell.boxes[1].Text, WideString(u"[Info::CFTransferSuccess]"));

    // Every backend and global is set back so later tests start from the defaults.
    volumes::SetBackend(nullptr);
    SetChooserBackend({});
    SetKeyStateBackend({});
    SetStartProgramBackend(nullptr);
    TranslationEngine = formEngine;
    delete form;
    registry::SetFolder(std::string());
}
