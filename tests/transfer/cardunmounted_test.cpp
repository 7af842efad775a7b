// A card unmounted while a transfer writes onto it: a lazy unmount leaves the
// card's file system reachable through what the transfer holds open, but no
// longer at the path that was chosen. The transfer stops before its next
// copy, with the message that names the target; nothing more is written into
// the unmounted file system nor into whatever lies at the path now. The cards
// are real tmpfs mounts in a mount namespace of a child process; the card
// goes between two copies, at the copy component's "file done" event.
#include "transfer/framedownload.h"

#include "tests/support/tmpfschild.h"
#include "transferfixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace fs = std::filesystem;
using namespace transferfixture;

namespace {

constexpr uint64_t kCardSize = 8 << 20;
constexpr int kMedia = 4;

class CardUnmounted : public FrameTest {
protected:
    // The project: one route "R" with kMedia media of 200 KB, one a row.
    void project()
    {
        ProjectFile->Clear();
        auto *route = new TCalyraProjectRoute(ProjectFile, u"R");
        ProjectFile->SetRoute(0, route);
        for (int k = 0; k < kMedia; ++k) {
            ProjectFile->SetButtonNumber(k, std::to_string(k + 1).c_str());
            const std::string name = std::string("m").append(std::to_string(k)).append(".mp3");
            fixture.poi(route, k, fixture.media(dir, name, 200 << 10));
        }
    }
    static bool mountCard(const std::string &Folder)
    {
        fs::create_directories(Folder);
        return ::mount("calyra-test-card", Folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                       std::string("size=").append(std::to_string(kCardSize)).c_str()) == 0;
    }
    // The media files below Folder/app/R/audio.
    static int mediaBelow(const std::string &Folder)
    {
        const std::string audio = Folder + "/app/R/audio";
        int n = 0;
        std::error_code ec;
        for (const auto &e : fs::directory_iterator(audio, ec))
            n += e.is_regular_file() ? 1 : 0;
        return n;
    }
};

} // namespace

// Run in a child process by the next test, in a mount namespace of its own
// where it may mount and unmount.
TEST_F(CardUnmounted, DISABLED_TransferStopsAtTheNextCopy)
{
    struct Case {
        const char *name;
        // The target below the card ("" for the card's root).
        const char *below;
        // Done once the card is unmounted; false when it failed.
        std::function<bool(const std::string &card)> then;
    };
    const Case cases[] = {
        {"the mount point left empty", "", [](const std::string &) { return true; }},
        {"another card mounted in its place", "", [this](const std::string &card) { return mountCard(card); }},
        {"a folder on the card as the target", "/guide", [](const std::string &) { return true; }},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        project();
        const std::string card = dir.file("card" + std::to_string(++n));
        ASSERT_TRUE(mountCard(card)) << std::strerror(errno);
        const std::string target = card + c.below;
        fs::create_directories(target);
        // The card's file system as the transfer sees it, held from here on.
        const int held = ::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        const std::string unmounted = "/proc/self/fd/" + std::to_string(held);

        shell.boxes.clear();
        parentMessages.clear();
        int done = 0;
        bool pulled = false;
        copy->OnFileDone = [&](TObject *s) {
            if (++done == 1) {
                pulled = ::umount2(card.c_str(), MNT_DETACH) == 0 && c.then(card);
            }
            frame->FileCopyFileDone(s);
        };
        ASSERT_TRUE(frame->StartTransfer(frame, W(target), false));
        endWithin(30000);
        copy->OnFileDone = [this](TObject *s) { frame->FileCopyFileDone(s); };
        ASSERT_TRUE(pulled);

        // The copy that ran when the card went is all that reached it.
        EXPECT_EQ(done, 1);
        EXPECT_EQ(mediaBelow(unmounted), 1);
        EXPECT_FALSE(fs::exists(unmounted + "/app/calyra.xml"));
        // Nothing was written where the card was.
        EXPECT_FALSE(fs::exists(card + c.below + "/app"));
        ASSERT_EQ(shell.boxes.size(), 1u);
        EXPECT_EQ(shell.boxes[0].Text.str(), u"[Errors::TargetFolderError] '" + W(target).str() +
                                                 u"'.\r\n\r\nThe system cannot find the path specified.\r\n");
        EXPECT_EQ(shell.boxes[0].CaptionKey, WideString(u"TransferError"));
        EXPECT_EQ(parentMessages, (std::vector<UINT> {WM_TRANSFER_STARTED, WM_TRANSFER_FINISHED}));
        EXPECT_FALSE(frame->TransferInProgress);
        EXPECT_EQ(frame->GetQueue()->Count(), 0);
        ::close(held);
        ::umount2(card.c_str(), MNT_DETACH);
    }
}

TEST_F(CardUnmounted, ATransferStopsAtTheFirstCopyAfterTheCardIsUnmounted)
{
    const std::string card = dir.file("card");
    fs::create_directories(card);
    TmpfsChildTest child("CardUnmounted.DISABLED_TransferStopsAtTheNextCopy", {{"TMPDIR", dir.path()}},
                         dir.file("child.out"), card, kCardSize);
    if (!child.ExpectPassed(120000))
        GTEST_SKIP() << MountChildTest::kCannotMount;
}
