// A copy that replaces a file on a target with little room: it goes beside
// the old file where both fit; in its place where only that fits and the
// caller lets the old file go first (a card); else the old file stays whole
// and the copy fails for want of room. The target is a folder whose room the
// copy's hooks make small.
#include "platform/files/copyfile.h"
#include "platform/win/syserror.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kMB = 1 << 20;

std::string bytes(uint64_t Size, char Seed)
{
    std::string s(Size, '\0');
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = char(Seed + i % 251);
    return s;
}

// Bytes the files below Folder take in blocks of 4 KB; a file with several
// names counts once.
uint64_t usedBytes(const std::string &Folder)
{
    uint64_t used = 0;
    for (const auto &e : fs::directory_iterator(Folder))
        if (e.is_regular_file())
            used += (e.file_size() + 4095) / 4096 * 4096 / e.hard_link_count();
    return used;
}

struct Hooks {
    ~Hooks()
    {
        SetMediumHook(nullptr);
        SetFreeSpaceHook(nullptr);
    }
};

} // namespace

TEST(CopyRoom, AReplacedFileMakesRoomOnlyWhereThatLetsTheCopyFit)
{
    struct Case {
        const char *name;
        TReplaceRule rule;
        uint64_t oldSize, newSize, free;
        bool otherName;  // the old file has a second name on the target
        uint32_t code;
        // During the copy the name held the whole old file (else nothing).
        bool oldKeptDuringCopy;
    };
    constexpr TReplaceRule room = TReplaceRule::MakeRoom, keep = TReplaceRule::KeepOld;
    const Case cases[] = {
        {"room beside the old file", room, 2 * kMB, 2 * kMB, 8 * kMB, false, ERROR_SUCCESS, true},
        {"room only in the old file's place", room, 3 * kMB, 3 * kMB, kMB / 2, false, ERROR_SUCCESS, false},
        {"a larger copy that fits in no way", room, kMB, 4 * kMB, kMB, false, ERROR_DISK_FULL, true},
        {"an old file with another name, which frees nothing", room, 3 * kMB, 3 * kMB, kMB / 2, true,
         ERROR_DISK_FULL, true},
        // The person's own file is never given up for room.
        {"keep: room beside the old file", keep, 2 * kMB, 2 * kMB, 8 * kMB, false, ERROR_SUCCESS, true},
        {"keep: room only in the old file's place", keep, 3 * kMB, 3 * kMB, kMB / 2, false, ERROR_DISK_FULL, true},
        {"keep: a larger copy that fits in no way", keep, kMB, 4 * kMB, kMB, false, ERROR_DISK_FULL, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string card = dir.file("card");
        const std::string oldBytes = bytes(c.oldSize, 'a'), newBytes = bytes(c.newSize, char('b' + ++n));
        const std::string target = dir.write("card/medium.mp3", oldBytes);
        if (c.otherName)
            fs::create_hard_link(target, card + "/other name.mp3");
        const std::string source = dir.write("source.mp3", newBytes);

        // The card holds what is on it and Free bytes more.
        const uint64_t capacity = usedBytes(card) + c.free;
        Hooks hooks;
        SetFreeSpaceHook([&] { return capacity - std::min(capacity, usedBytes(card)); });
        std::atomic<int> whileOld{0}, whileNothing{0}, whileOther{0};
        SetMediumHook([&](const std::atomic<uint32_t> *Cancel) {
            if (!Cancel)
                return 0;
            if (usedBytes(card) > capacity)
                return ENOSPC;
            if (!fs::exists(target))
                ++whileNothing;
            else if (TempDir::read(target) == oldBytes)
                ++whileOld;
            else
                ++whileOther;
            return 0;
        });

        const std::atomic<uint32_t> cancel{0};
        EXPECT_EQ(CopyFileWithProgress(source, target, false, &cancel, nullptr, nullptr, -1, -1, c.rule), c.code);
        EXPECT_EQ(whileOther.load(), 0);
        EXPECT_EQ(whileNothing.load() > 0, !c.oldKeptDuringCopy);
        EXPECT_TRUE(TempDir::read(target) == (c.code == ERROR_SUCCESS ? newBytes : oldBytes));
        for (const auto &e : fs::directory_iterator(card))
            EXPECT_NE(e.path().filename().string().rfind(kPartialCopyPrefix, 0), 0u) << e.path();
    }
}
