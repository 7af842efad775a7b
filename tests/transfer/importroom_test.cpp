// An import into a folder of the person's own that holds an earlier import
// of the card, on a nearly full disk: each medium copied before stays whole
// under its name until its new copy is complete. A new copy that finds no
// room fails naming the file with the system's reason; a card file cut short
// during the copy, a disk filled from outside and a program killed in the
// middle (SIGKILL, SIGTERM) leave the earlier copy as it was, and what a
// killed run left beside it is cleared by the next run. The disk is a real
// 16 MB tmpfs where the system lets a test mount one, and a disk simulated
// through the copy's hooks everywhere.
#include "transfer/framedownload.h"

#include "platform/files/copyfile.h"
#include "tests/support/heldmedium.h"
#include "tests/support/tmpfschild.h"
#include "transferfixture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using namespace transferfixture;

namespace {

constexpr uint64_t kDiskSize = 16 << 20;
constexpr size_t kMediumSize = 9 << 20;

// The temporary files of copies below Folder; a folder that changes while
// it is read (another process copies into it) is read as far as it can be.
std::vector<std::string> partialCopies(const std::string &Folder)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(Folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->path().filename().string().rfind(kPartialCopyPrefix, 0) == 0)
            found.push_back(it->path().string());
    return found;
}

// What goes wrong during the second import's copy of the medium.
enum class Fault { None, CutShort, FilledFromOutside };

class ImportRoom : public FrameTest {
protected:
    std::string card() const { return dir.file("card"); }
    std::string cardMedium() const { return card() + "/app/R/audio/big.mp3"; }
    static std::string copied(const std::string &Out) { return Out + "/app/R/audio/big.mp3"; }

    // One import of the card into Out, to its end within a time limit, as
    // the Import command starts it once the card's configuration is open:
    // one route "R" whose first POI plays the card's medium. The text of
    // the last message.
    std::u16string import(const std::string &Out)
    {
        oneMediumProject(cardMedium());
        ProjectFile->SetFileName(W(card() + "/app/calyra.xml"));
        shell.boxes.clear();
        // The warning that the media may not fit is answered with going on.
        shell.answers = {IDYES, IDYES};
        if (!frame->StartImport(parent, W(Out), W(card())))
            return u"not started";
        endWithin(60000);
        testsupport::PumpUntil([&] { return !frame->IsImportOpen() && !copy->GetBusy(); }, 30000);
        return shell.boxes.empty() ? std::u16string() : shell.boxes.back().Text.str();
    }

    // Out holds a whole import of the card's first recording; the card then
    // holds the second.
    void importTheFirstRecording(const std::string &Out)
    {
        for (const auto &e : fs::directory_iterator(Out))
            fs::remove_all(e.path());
        dir.write("card/app/R/audio/big.mp3", Recording(kMediumSize, 1));
        ASSERT_EQ(import(Out), u"[Info::CFImportSuccess]");
        ASSERT_TRUE(TempDir::read(copied(Out)) == Recording(kMediumSize, 1));
        dir.write("card/app/R/audio/big.mp3", Recording(kMediumSize, 2));
    }

    // After the first chunk of the second import's copy, Fault strikes.
    // Full (when given) runs after every chunk and may fail it with an
    // errno value, as a disk that has no room left would.
    void armFault(Fault F, const std::string &Out, const std::function<int()> &Full)
    {
        auto struck = std::make_shared<std::atomic<bool>>(false);
        const std::string medium = cardMedium(), filler = Out + "/other program's file";
        SetMediumHook([=](const std::atomic<uint32_t> *Cancel) {
            if (!Cancel)
                return 0;
            if (!struck->exchange(true)) {
                if (F == Fault::CutShort)
                    fs::resize_file(medium, kMediumSize / 2);
                if (F == Fault::FilledFromOutside) {
                    // Another program writes until the disk holds no more.
                    std::ofstream f(filler, std::ios::binary);
                    const std::string block(4096, 'x');
                    const uint64_t room = Full ? kDiskSize - std::min(kDiskSize, UsedBytes(Out)) : kDiskSize;
                    for (uint64_t n = 0; n < room && f; n += block.size())
                        f.write(block.data(), std::streamsize(block.size()));
                }
            }
            return Full ? Full() : 0;
        });
    }

    // The table of faults on the disk at Out (16 MB, or simulated so by
    // Full): each time a second import of the card over a first one.
    void secondImportUnderFaults(const std::string &Out, const std::function<int()> &Full)
    {
        const std::u16string noRoom = u"[Errors::FileTransferError] '" + W(copied(Out)).str() +
                                      u"'.\r\n\r\nThere is not enough space on the disk.\r\n";
        struct Row {
            const char *name;
            Fault fault;
            std::u16string message;
        };
        const Row rows[] = {
            {"no room beside the earlier copy", Fault::None, noRoom},
            {"the card's file cut short", Fault::CutShort,
             u"[Errors::FileTransferError] '" + W(cardMedium()).str() + u"'.\r\n\r\n"},
            {"the disk filled from outside", Fault::FilledFromOutside, noRoom},
        };
        for (const Row &r : rows) {
            SCOPED_TRACE(r.name);
            SetMediumHook([Full](const std::atomic<uint32_t> *Cancel) { return Cancel && Full ? Full() : 0; });
            importTheFirstRecording(Out);
            armFault(r.fault, Out, Full);
            const std::u16string message = import(Out);
            SetMediumHook(nullptr);
            // The file named, then the system's reason.
            EXPECT_EQ(WideString(message.substr(0, r.message.size())).ToUtf8(), WideString(r.message).ToUtf8());
            EXPECT_GT(message.size(), r.message.find(u"\r\n\r\n") + 4);
            // The earlier copy is as it was, and nothing is left beside it.
            EXPECT_TRUE(TempDir::read(copied(Out)) == Recording(kMediumSize, 1));
            EXPECT_TRUE(partialCopies(Out).empty());
        }
    }

    // Out holds the first recording's import; a second import in a child
    // process is killed by Signal in the middle of the medium's copy. Then
    // the next import here.
    void killedSecondImport(const std::string &Out, int Signal)
    {
        importTheFirstRecording(Out);
        {
            ChildTest child("ImportRoom.DISABLED_SecondImportHeldInTheMiddle",
                            {{"CALYRA_CHILD_CARD", card()}, {"CALYRA_CHILD_OUT", Out}, {"TMPDIR", dir.path()}},
                            dir.file("grandchild.out"));
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!child.WaitFor(0) && partialCopies(Out).empty() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ASSERT_FALSE(partialCopies(Out).empty()) << "the copy was not held in the middle\n" << child.Output();
            ASSERT_EQ(::kill(child.Pid(), Signal), 0);
            ASSERT_TRUE(child.WaitFor(30000));
            ASSERT_TRUE(WIFSIGNALED(child.Status()) && WTERMSIG(child.Status()) == Signal) << child.Output();
        }
        // The earlier copy is whole under its name; the killed copy lies
        // beside it under a temporary name.
        EXPECT_TRUE(TempDir::read(copied(Out)) == Recording(kMediumSize, 1));
        EXPECT_FALSE(partialCopies(Out).empty());
        // The next run clears it away; its own copy finds no room beside
        // the earlier one and leaves that as it was.
        EXPECT_EQ(WideString(import(Out)).ToUtf8(),
                  WideString(u"[Errors::FileTransferError] '" + W(copied(Out)).str() +
                             u"'.\r\n\r\nThere is not enough space on the disk.\r\n")
                      .ToUtf8());
        EXPECT_TRUE(TempDir::read(copied(Out)) == Recording(kMediumSize, 1));
        EXPECT_TRUE(partialCopies(Out).empty());
    }
};

} // namespace

TEST_F(ImportRoom, AnEarlierImportStaysWholeOnASimulatedNearlyFullDisk)
{
    const std::string out = dir.file("Import");
    fs::create_directories(out);
    // The disk holds 16 MB: a write beyond fails, and the free space the
    // copy is told is what is left.
    SetFreeSpaceHook([out] { return kDiskSize - std::min(kDiskSize, UsedBytes(out)); });
    secondImportUnderFaults(out, [out] { return UsedBytes(out) > kDiskSize ? ENOSPC : 0; });
}

// Run in a grandchild process by the kill rows below: the second import of
// the card, its medium's copy held after its first chunk until the process
// is killed.
TEST_F(ImportRoom, DISABLED_SecondImportHeldInTheMiddle)
{
    const char *cardFolder = std::getenv("CALYRA_CHILD_CARD");
    const char *out = std::getenv("CALYRA_CHILD_OUT");
    ASSERT_TRUE(cardFolder && out);
    HeldMedium medium(true);
    oneMediumProject(std::string(cardFolder) + "/app/R/audio/big.mp3");
    ProjectFile->SetFileName(W(std::string(cardFolder) + "/app/calyra.xml"));
    shell.answers = {IDYES, IDYES};
    ASSERT_TRUE(frame->StartImport(parent, W(out), W(cardFolder)));
    runToEnd(60000);
}

// Run in a child process by the next test, with a 16 MB tmpfs mounted on
// CALYRA_CHILD_DISK in a mount namespace of its own.
TEST_F(ImportRoom, DISABLED_ImportsOntoTheMountedDisk)
{
    const char *disk = std::getenv("CALYRA_CHILD_DISK");
    ASSERT_TRUE(disk);
    ASSERT_TRUE(IsTmpfsOfSize(disk, kDiskSize));
    secondImportUnderFaults(disk, nullptr);
    for (int signal : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(signal == SIGKILL ? "SIGKILL" : "SIGTERM");
        killedSecondImport(disk, signal);
    }
}

TEST_F(ImportRoom, AnEarlierImportStaysWholeOnANearlyFullTmpfs)
{
    const std::string disk = dir.file("disk");
    fs::create_directories(disk);
    TmpfsChildTest child("ImportRoom.DISABLED_ImportsOntoTheMountedDisk",
                         {{"CALYRA_CHILD_DISK", disk}, {"TMPDIR", dir.path()}}, dir.file("child.out"), disk,
                         kDiskSize);
    if (!child.ExpectPassed(180000))
        GTEST_SKIP() << child.WhyNotRun();
}
