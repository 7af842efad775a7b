// A medium that another program cuts short while the transfer copies it:
// the transfer fails naming the medium, and the card holds no short copy of
// it, neither under its name nor under a temporary one.
#include "transfer/framedownload.h"

#include "platform/files/copyfile.h"
#include "transferfixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>

namespace fs = std::filesystem;
using namespace transferfixture;

namespace {

class TransferSource : public FrameTest {
protected:
    void TearDown() override
    {
        SetMediumHook(nullptr);
        FrameTest::TearDown();
    }
};

} // namespace

TEST_F(TransferSource, AMediumThatShrinksWhileCopiedFailsNamingIt)
{
    struct Case {
        const char *name;
        off_t cutTo;       // the medium's size once cut, after the first chunk is copied
        bool oldOnTarget;  // an earlier transfer left the medium on the target
    };
    const Case cases[] = {
        {"cut to nothing", 0, false},
        {"cut in the middle", (3 << 20) / 2, false},
        {"cut in the middle, replacing an earlier copy", (3 << 20) / 2, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = fixture.media(dir, "a.mp3", 4 << 20);
        oneMediumProject(source);
        const std::string out = dir.file("out" + std::to_string(++n));
        const std::string medium = out + "/app/R/audio/a.mp3";
        fs::create_directories(out);
        if (c.oldOnTarget)
            dir.write("out" + std::to_string(n) + "/app/R/audio/a.mp3", "an earlier transfer's copy");

        // Another writer cuts the medium once its first chunk is on the card.
        std::atomic<bool> cut{false};
        SetMediumHook([&](const std::atomic<uint32_t> *Cancel) {
            if (Cancel && !cut.exchange(true))
                return ::truncate(source.c_str(), c.cutTo) == 0 ? 0 : errno;
            return 0;
        });
        shell.boxes.clear();
        ASSERT_TRUE(frame->StartTransfer(frame, W(out), false));
        endWithin(20000);
        SetMediumHook(nullptr);
        EXPECT_TRUE(cut.load());
        ASSERT_EQ(shell.boxes.size(), 1u);
        EXPECT_EQ(shell.boxes.back().Text.str(),
                  u"[Errors::FileTransferError] '" + W(source).str() + u"'.\r\n\r\nReached the end of the file.\r\n");
        EXPECT_EQ(shell.boxes.back().CaptionKey, WideString(u"TransferError"));
        // No short copy anywhere: the name holds what it held before.
        if (c.oldOnTarget) {
            EXPECT_EQ(TempDir::read(medium), "an earlier transfer's copy");
        } else {
            EXPECT_FALSE(fs::exists(medium));
        }
        for (const auto &e : fs::recursive_directory_iterator(out))
            EXPECT_NE(e.path().filename().string().rfind(kPartialCopyPrefix, 0), 0u) << e.path();
        EXPECT_FALSE(fs::exists(out + "/app/calyra.xml"));
        EXPECT_FALSE(frame->TransferInProgress);
    }
}
