// A second transfer onto a target that holds the first: each medium is
// replaced whole, never cut under its name, and a card too full to hold a
// new copy beside the old one takes the transfer all the same, as it took
// the first. The small card is a real 16 MB tmpfs where the system lets a
// test mount one, and a card simulated through the copy's hooks everywhere.
#include "transfer/framedownload.h"

#include "platform/files/copyfile.h"
#include "tests/support/tmpfschild.h"
#include "transferfixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace fs = std::filesystem;
using namespace transferfixture;

namespace {

constexpr uint64_t kCardSize = 16 << 20;
constexpr size_t kMediumSize = 9 << 20;

class TransferReplace : public FrameTest {
protected:
    // What the medium's final name on the card held after each chunk of the
    // second transfer's copy.
    struct Seen {
        std::atomic<int> oldFile{0};
        std::atomic<int> nothing{0};
        std::atomic<int> other{0};
    };

    // One transfer of the project onto Card, to its end within a time limit.
    void transfer(const std::string &Card)
    {
        shell.boxes.clear();
        ASSERT_TRUE(frame->StartTransfer(frame, W(Card), false));
        endWithin(60000);
        ASSERT_FALSE(shell.boxes.empty());
        EXPECT_EQ(shell.boxes.back().Text.str(), u"[Info::CFTransferSuccess]");
    }

    // A project of one route with one 9 MB medium, transferred onto Card,
    // then recorded again and transferred a second time. Full (when given)
    // runs after every chunk copied and may fail it with an errno value, as
    // a card that has no room left would.
    void transferTwice(const std::string &Card, Seen &Watched, const std::function<int()> &Full = nullptr)
    {
        const std::string first = Recording(kMediumSize, 1), second = Recording(kMediumSize, 2);
        const std::string source = dir.write("src/big.mp3", first);
        oneMediumProject(source);
        const std::string medium = Card + "/app/R/audio/big.mp3";

        SetMediumHook([Full](const std::atomic<uint32_t> *Cancel) { return Cancel && Full ? Full() : 0; });
        transfer(Card);
        ASSERT_TRUE(TempDir::read(medium) == first);

        dir.write("src/big.mp3", second);
        SetMediumHook([&, Full](const std::atomic<uint32_t> *Cancel) {
            if (!Cancel)
                return 0;
            if (const int err = Full ? Full() : 0)
                return err;
            if (!fs::exists(medium))
                ++Watched.nothing;
            else if (TempDir::read(medium) == first)
                ++Watched.oldFile;
            else
                ++Watched.other;
            return 0;
        });
        // The warning that the media may not fit is answered with going on.
        shell.answers = {IDYES};
        transfer(Card);
        SetMediumHook(nullptr);
        shell.answers.clear();
        EXPECT_TRUE(TempDir::read(medium) == second);
        EXPECT_TRUE(fs::exists(Card + "/app/calyra.xml"));
        for (const auto &e : fs::recursive_directory_iterator(Card))
            EXPECT_NE(e.path().filename().string().rfind(kPartialCopyPrefix, 0), 0u) << e.path();
        // Whatever the final name held during the copy was a whole file.
        EXPECT_EQ(Watched.other.load(), 0);
    }
};

} // namespace

TEST_F(TransferReplace, ASecondTransferReplacesTheMediumWholeAndNeedsNoMoreRoomThanIt)
{
    struct Case {
        const char *name;
        bool nearlyFull;  // a simulated 16 MB card, else this computer's disk
    };
    const Case cases[] = {
        {"a 16 MB card", true},
        {"a target with plenty of room", false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string card = dir.file("card" + std::to_string(++n));
        fs::create_directories(card);
        std::function<int()> full;
        if (c.nearlyFull) {
            // The card holds 16 MB: a write beyond fails, and the free space
            // the copy is told is what is left.
            full = [card] { return UsedBytes(card) > kCardSize ? ENOSPC : 0; };
            SetFreeSpaceHook([card] { return kCardSize - std::min(kCardSize, UsedBytes(card)); });
        }
        Seen seen;
        transferTwice(card, seen, full);
        SetFreeSpaceHook(nullptr);
        if (c.nearlyFull) {
            // No room beside the old file: it went before the new one came.
            EXPECT_GT(seen.nothing.load(), 0);
            EXPECT_EQ(seen.oldFile.load(), 0);
        } else {
            // The old file stays whole under its name until the new one replaces it.
            EXPECT_GT(seen.oldFile.load(), 0);
            EXPECT_EQ(seen.nothing.load(), 0);
        }
    }
}

// Run in a child process by the next test, with a 16 MB tmpfs mounted on
// CALYRA_CHILD_CARD in a mount namespace of its own.
TEST_F(TransferReplace, DISABLED_TransferTwiceOntoTheMountedCard)
{
    const char *card = std::getenv("CALYRA_CHILD_CARD");
    ASSERT_TRUE(card);
    ASSERT_TRUE(IsTmpfsOfSize(card, kCardSize));
    Seen seen;
    transferTwice(card, seen);
    EXPECT_GT(seen.nothing.load(), 0);
    EXPECT_EQ(seen.oldFile.load(), 0);
}

TEST_F(TransferReplace, ASecondTransferOntoANearlyFullTmpfsCardSucceeds)
{
    const std::string card = dir.file("card");
    fs::create_directories(card);
    TmpfsChildTest child("TransferReplace.DISABLED_TransferTwiceOntoTheMountedCard",
                         {{"CALYRA_CHILD_CARD", card}, {"TMPDIR", dir.path()}}, dir.file("child.out"), card,
                         kCardSize);
    if (!child.ExpectPassed(120000))
        GTEST_SKIP() << child.WhyNotRun();
}
