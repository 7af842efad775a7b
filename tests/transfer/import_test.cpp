// The transfer tab's side of an import: the plan, the messages around it,
// the end that opens and names the copy, and a copy that cannot be flushed.
#include "transfer/framedownload.h"

#include "components/zerlinfilecopy.h"
#include "model/projectfile.h"
#include "platform/process/launcher.h"
#include "platform/volumes/foldervolumes.h"
#include "services/mainmessages.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/scopedenv.h"
#include "tests/support/shelldoubles.h"
#include "transferfixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace transferfixture;
using testsupport::PumpUntil;

namespace {

// Adds to FrameTest a way to run an import until it has wholly ended.
class FrameImportTest : public FrameTest {
protected:
    bool runToEnd()
    {
        // Waits for two conditions together: the transfer has stopped and the import is closed.
        // Callers assert the pump's result, so an import that never ends fails the test.
        return PumpUntil([this] { return !frame->TransferInProgress && !frame->IsImportOpen(); });
    }
};

} // namespace

TEST_F(FrameImportTest, PlannedAsAWholeTransferIntoTheFolderAndOpenedAtTheEnd)
{
    fixture.build(ProjectFile, dir);
    // Without a gap between routes (a load closes it, with a warning).
    ProjectFile->GetRoute(2)->MoveTo(1, false);
    const std::string out = dir.file("Import");
    fs::create_directories(out);
    // Starting sets up the whole import at once. It stores the folder and the destination kind,
    // marks a transfer and an open import, sends exactly one started message to the parent, and
    // sizes the project as the fixture planned.
    ASSERT_TRUE(frame->StartImport(parent, W(out)));
    EXPECT_EQ(frame->FImportFolder, W(out));
    EXPECT_EQ(frame->DownloadDestination, ddFromImportFile);
    EXPECT_TRUE(frame->TransferInProgress);
    EXPECT_TRUE(frame->IsImportOpen());
    EXPECT_EQ(parentMessages, std::vector<UINT> {WM_IMPORT_STARTED});
    EXPECT_EQ(frame->FProjectSize, fixture.plannedBytes());

    // The intro media first, the explorer command last (never run).
    // Read and put back in order.
    std::vector<std::pair<int, std::string>> plan;
    // Pop removes each command from the queue. The items are held in unique_ptrs until they are
    // added back.
    std::vector<std::unique_ptr<TDownloadCommandItem>> items;
    TDownloadCommandItem *item = nullptr;
    while (frame->GetQueue()->Pop(&item)) {
        plan.emplace_back(item->GetKind(), item->GetTarget().ToUtf8());
        items.emplace_back(item);
    }
    // Adding the items back in pop order leaves the queue as it was, so the run below works
    // through the same plan. Without this step the queue would be empty.
    for (auto &i : items)
        frame->GetQueue()->Add(i.release());
    // At least three entries are needed so that the first two and the last are separate commands.
    ASSERT_GE(plan.size(), 3u);
    EXPECT_EQ(plan[0], std::make_pair(int(dcCreateDirectory), out + "/app/_INTRO_/"));
    EXPECT_EQ(plan[1], std::make_pair(int(dcCopyFile), out + "/app/_INTRO_/my logo.bmp"));
    EXPECT_EQ(plan.back(), std::make_pair(int(dcRunProgram), out));

    ASSERT_TRUE(runToEnd());
    // The final run-program command targets the folder but launches nothing.
    EXPECT_TRUE(launches.empty());
    // A successful import tells the parent three things, in this order: started, transfer
    // finished, import finished.
    EXPECT_EQ(parentMessages, (std::vector<UINT> {WM_IMPORT_STARTED, WM_TRANSFER_FINISHED, WM_IMPORT_FINISHED}));
    ASSERT_EQ(shell.boxes.size(), 1u) << shell.boxes[0].Text.ToUtf8();
    EXPECT_EQ(shell.boxes[0].Text, WideString(u"[Info::CFImportSuccess]"));
    EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(u"Import"));
    EXPECT_EQ(shell.boxes[0].Flags, 0x40);
    // The copy is the project, named and written beside its configuration.
    EXPECT_EQ(ProjectFile->GetFileName(), W(out + "/app/calyra.calyra"));
    EXPECT_TRUE(fs::is_regular_file(out + "/app/calyra.calyra"));
    EXPECT_FALSE(ProjectFile->IsModified());
    EXPECT_EQ(ProjectFile->GetRoute(0)->GetLabel(), WideString(u"Tour 1"));
    // A second import may start afterwards.
    EXPECT_FALSE(frame->IsImportOpen());
}

TEST_F(FrameImportTest, ACopyThatCannotBeFlushedEndsTheImportWithoutOpeningIt)
{
    ProjectFile->SetButtonNumber(0, "1");
    auto *route = new TCalyraProjectRoute(ProjectFile, u"R");
    ProjectFile->SetRoute(0, route);
    fixture.poi(route, 0, fixture.media(dir, "a.mp3", 100));
    ProjectFile->SetFileName(u"card.xml");
    const std::string out = dir.file("Import");
    fs::create_directories(out);
    // Moving the output folder away during the transfer leaves no target folder for the copy to be
    // written into.
    onProgress = [&] { fs::rename(out, dir.file("moved")); };
    ASSERT_TRUE(frame->StartImport(parent, W(out)));
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(shell.boxes.size(), 1u);
    // Only the head of the message is compared: the error key and the quoted target folder. The
    // text after it is not fixed by this test.
    const std::u16string head = u"[Errors::TargetFolderError] '" + W(out).str() + u"'.\r\n\r\n";
    EXPECT_EQ(shell.boxes[0].Text.str().substr(0, head.size()), head);
    EXPECT_EQ(parentMessages, (std::vector<UINT> {WM_IMPORT_STARTED, WM_TRANSFER_FINISHED, WM_IMPORT_FINISHED}));
    // A failed end leaves the project with its old name and its one route.
    EXPECT_EQ(ProjectFile->GetFileName(), WideString(u"card.xml"));
    EXPECT_EQ(ProjectFile->GetRouteCount(), 1);
}

TEST_F(FrameImportTest, RefusedWhileATransferRunsAndQuietWhenNoneWasStarted)
{
    // A transfer already running makes StartImport return false. No message is sent and nothing is
    // queued.
    frame->TransferInProgress = true;
    EXPECT_FALSE(frame->StartImport(parent, W(dir.file("Import"))));
    EXPECT_TRUE(parentMessages.empty());
    EXPECT_EQ(frame->GetQueue()->Count(), 0);
    frame->TransferInProgress = false;
    // An end with no import open tells only the transfer's end.
    frame->EndTransfer(nullptr);
    EXPECT_EQ(parentMessages, std::vector<UINT> {WM_TRANSFER_FINISHED});
}

TEST_F(FrameImportTest, AnImportReadsOnlyFromItsCard)
{
    // One case: the source card under the test folder, whether StartImport should return true, and
    // the expected box text. An empty message means success.
    struct Row {
        const char *name;
        std::string card;  // below the test folder
        bool starts;
        // The message, given the medium's path; "" for the success.
        std::function<std::u16string(const std::string &medium)> message;
    };
    const Row rows[] = {
        {"the medium on the card", "src", true, [](const std::string &) { return u""; }},
        {"the medium outside the card", "card", true,
         [](const std::string &medium) {
             return u"[Errors::FileTransferError] '" + W(medium).str() + u"'.\r\n\r\nAccess is denied.\r\n";
         }},
        {"no card", "gone", false,
         [this](const std::string &) {
             return u"[Errors::FileTransferError] '" + W(dir.file("gone")).str() +
                    u"'.\r\n\r\nThe system cannot find the path specified.\r\n";
         }},
    };
    // Only "card" is created. "gone" never exists, so the third row starts with a missing card.
    fs::create_directories(dir.file("card"));
    int n = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // Clearing rebuilds the same one-route, one-medium project for each row.
        ProjectFile->Clear();
        ProjectFile->SetButtonNumber(0, "1");
        auto *route = new TCalyraProjectRoute(ProjectFile, u"R");
        ProjectFile->SetRoute(0, route);
        const std::string medium = fixture.media(dir, "a.mp3", 100);
        fixture.poi(route, 0, medium);
        ProjectFile->SetFileName(u"card.xml");
        // Each row gets its own output folder, so a file copied by an earlier row cannot satisfy a
        // later check.
        const std::string out = dir.file("Import" + std::to_string(++n));
        fs::create_directories(out);
        // The box and message records are reset so each row sees only its own.
        shell.boxes.clear();
        parentMessages.clear();
        EXPECT_EQ(frame->StartImport(parent, W(out), W(dir.file(r.card))), r.starts);
        ASSERT_TRUE(runToEnd());
        ASSERT_EQ(shell.boxes.size(), 1u);
        const std::u16string message = r.message(medium);
        if (message.empty()) {
            EXPECT_EQ(shell.boxes[0].Text, WideString(u"[Info::CFImportSuccess]"));
            // On success the medium's bytes arrive under the route's audio folder.
            EXPECT_EQ(TempDir::read(out + "/app/R/audio/a.mp3"), fixture.content.at("a.mp3"));
            continue;
        }
        EXPECT_EQ(shell.boxes[0].Text.ToUtf8(), WideString(message).ToUtf8());
        EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(u"TransferError"));
        EXPECT_FALSE(fs::exists(out + "/app/R/audio/a.mp3"));
        // A refused start sends no import messages. The parent hears only the transfer's end.
        EXPECT_EQ(parentMessages, r.starts ? (std::vector<UINT> {WM_IMPORT_STARTED, WM_TRANSFER_FINISHED,
                                                                 WM_IMPORT_FINISHED})
                                           : std::vector<UINT> {WM_TRANSFER_FINISHED});
    }
}
