#include "components/zerlinfilecopy.h"
#include "platform/files/targetroot.h"
#include "platform/win/syserror.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/shelldoubles.h"
#include "tests/support/childtest.h"
#include "tests/support/fifo.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/heldmedium.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Handles messages until done() holds; the limit only keeps a broken build
// from hanging the run.
using testsupport::PumpUntil;

std::string pattern(size_t size, unsigned seed)
{
    std::string s(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        s[i] = char(x >> 24);
    }
    return s;
}

WideString W(const std::string &s) { return WideString::FromUtf8(s); }

mode_t currentUmask()
{
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

// Records every event of a component as one line each.
struct Recorder {
    std::vector<std::string> log;
    std::vector<std::pair<int64_t, int64_t>> positions;
    int ends = 0;
    // The failing side of the last copy error.
    bool sourceFailed = false;
    std::function<void()> onStart, onPosition, onEnd;

    void attach(TZerlinFileCopy &c)
    {
        c.OnFileStart = [this](TObject *) {
            log.push_back("start");
            if (onStart)
                onStart();
        };
        c.OnFileProgression = [this](TObject *, int64_t p, int64_t r) {
            positions.emplace_back(p, r);
            if (onPosition)
                onPosition();
        };
        c.OnFileDone = [this](TObject *) { end("done"); };
        c.OnFileError = [this, &c](TObject *, int code) {
            sourceFailed = c.GetSourceFailed();
            end("error " + std::to_string(code));
        };
        c.OnDirectoryDone = [this](TObject *) { end("dirdone"); };
        c.OnDirectoryError = [this](TObject *, int code) { end("direrror " + std::to_string(code)); };
    }
    void end(const std::string &what)
    {
        log.push_back(what);
        ++ends;
        if (onEnd)
            onEnd();
    }
    std::string last() const { return log.empty() ? std::string() : log.back(); }
};

class FileCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        copy = std::make_unique<TZerlinFileCopy>(nullptr);
        rec.attach(*copy);
    }
    // Waits for the request's end event and gives its line.
    std::string finish()
    {
        const int before = rec.ends;
        EXPECT_TRUE(PumpUntil([&] { return rec.ends > before || !copy->GetBusy(); }));
        PumpUntil([&] { return rec.ends > before; });
        EXPECT_FALSE(copy->GetBusy());
        return rec.last();
    }
    std::string copyFile(const std::string &from, const std::string &to)
    {
        if (!copy->KsCopyFile(nullptr, W(from), W(to)))
            return "refused";
        return finish();
    }

    TempDir dir;
    Recorder rec;
    std::unique_ptr<TZerlinFileCopy> copy;
};

TEST_F(FileCopyTest, CreatesFoldersWithTheirParents)
{
    const std::string deep = dir.file("a/b/c d/é");
    ASSERT_TRUE(copy->KsCreateDirectory(nullptr, W(deep)));
    EXPECT_TRUE(copy->GetBusy());
    EXPECT_EQ(finish(), "dirdone");
    EXPECT_TRUE(fs::is_directory(deep));

    // An existing folder is done as well; a file in the way is an error.
    ASSERT_TRUE(copy->KsCreateDirectory(nullptr, W(deep + "/")));
    EXPECT_EQ(finish(), "dirdone");
    dir.write("file", "x");
    ASSERT_TRUE(copy->KsCreateDirectory(nullptr, W(dir.file("file"))));
    EXPECT_EQ(finish(), "direrror 183");
    ASSERT_TRUE(copy->KsCreateDirectory(nullptr, W(dir.file("file/sub"))));
    EXPECT_EQ(finish(), "direrror 3");
    EXPECT_TRUE(rec.log.size() == 4 && rec.positions.empty());
}

TEST_F(FileCopyTest, CopiesWithStartProgressAndDone)
{
    const std::string data = pattern((3u << 20) + 12345, 1);  // several chunks
    const std::string src = dir.write("src.bin", data);
    ::chmod(src.c_str(), 0640);
    const std::string dst = dir.file("dst.bin");
    EXPECT_EQ(copyFile(src, dst), "done");
    EXPECT_EQ(TempDir::read(dst), data);
    EXPECT_EQ(rec.log.front(), "start");

    // Positions rise to the size; each names the size as its range.
    ASSERT_FALSE(rec.positions.empty());
    int previous = 0;
    for (auto [p, r] : rec.positions) {
        EXPECT_GT(p, previous);
        EXPECT_EQ(r, int(data.size()));
        previous = p;
    }
    EXPECT_EQ(rec.positions.back().first, int(data.size()));

    struct stat d;
    ASSERT_EQ(::stat(dst.c_str(), &d), 0);
    EXPECT_EQ(d.st_mode & 0777, 0640u & ~currentUmask());
}

TEST_F(FileCopyTest, WithoutAStartHandlerProgressStillComesBeforeDone)
{
    // Set up as the main window sets it up: no start handler.
    copy->OnFileStart = nullptr;
    const std::string data = pattern((5u << 20) + 1, 9);
    const std::string src = dir.write("src", data);
    for (int i = 0; i < 3; ++i) {
        rec.positions.clear();
        size_t positionsAtDone = 0;
        rec.onEnd = [&] { positionsAtDone = rec.positions.size(); };
        EXPECT_EQ(copyFile(src, dir.file("dst" + std::to_string(i))), "done");
        ASSERT_FALSE(rec.positions.empty());
        EXPECT_EQ(positionsAtDone, rec.positions.size());
        EXPECT_EQ(rec.positions.back().first, int(data.size()));
    }
    EXPECT_EQ(std::count(rec.log.begin(), rec.log.end(), "start"), 0);
}

TEST_F(FileCopyTest, EmptyFileIsCopiedWithoutProgress)
{
    const std::string src = dir.write("empty", "");
    EXPECT_EQ(copyFile(src, dir.file("copy")), "done");
    EXPECT_TRUE(fs::exists(dir.file("copy")));
    EXPECT_TRUE(rec.positions.empty());
}

TEST_F(FileCopyTest, FailIfExistsChoosesBetweenErrorAndReplacing)
{
    const std::string src = dir.write("src", "new contents");
    const std::string dst = dir.write("dst", "old contents that are longer");
    ASSERT_TRUE(copy->GetFailIfExists());  // the default
    EXPECT_EQ(copyFile(src, dst), "error 80");
    EXPECT_EQ(TempDir::read(dst), "old contents that are longer");

    copy->SetFailIfExists(false);
    EXPECT_EQ(copyFile(src, dst), "done");
    EXPECT_EQ(TempDir::read(dst), "new contents");
}

TEST_F(FileCopyTest, FailuresEndWithTheSystemErrorCode)
{
    copy->SetFailIfExists(false);
    const std::string src = dir.write("src", pattern(4096, 2));
    ASSERT_TRUE(fs::create_directory(dir.file("folder")));
    struct Case {
        std::string from, to, expected;
    };
    std::vector<Case> cases = {
        {dir.file("missing"), dir.file("out1"), "error 2"},
        {dir.file("nofolder/missing"), dir.file("out2"), "error 3"},
        {src, dir.file("nofolder/out"), "error 3"},
        {dir.file("folder"), dir.file("out3"), "error 5"},
        {src, dir.file("folder"), "error 5"},
    };
    // A device is no file to write over, even one that takes bytes.
    if (fs::exists("/dev/full"))
        cases.push_back({src, "/dev/full", "error 5"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from + " -> " + c.to);
        EXPECT_EQ(copyFile(c.from, c.to), c.expected);
    }
    EXPECT_FALSE(fs::exists(dir.file("out1")));
    EXPECT_FALSE(fs::exists(dir.file("out3")));
}

TEST_F(FileCopyTest, TheSameFileIsNeverCopiedOntoItself)
{
    const std::string data = pattern(100000, 3);
    const std::string src = dir.write("sub/source.txt", data);
    // The same text is refused at once, without events.
    EXPECT_FALSE(copy->KsCopyFile(nullptr, W(src), W(src)));
    EXPECT_FALSE(copy->GetBusy());

    fs::create_symlink(src, dir.file("link"));
    fs::create_hard_link(src, dir.file("hard"));
    fs::create_directory_symlink(dir.file("sub"), dir.file("alias"));
    copy->SetFailIfExists(false);
    for (const std::string &other : {dir.file("link"), dir.file("hard"), dir.file("alias/source.txt"),
                                     dir.file("sub/./source.txt"), dir.file("sub/../sub/source.txt")}) {
        SCOPED_TRACE(other);
        // A link is never written through: refused whatever it names.
        EXPECT_EQ(copyFile(src, other), other == dir.file("link") ? "error 5" : "error 32");
        EXPECT_EQ(copyFile(other, src), "error 32");
        EXPECT_EQ(TempDir::read(src), data);
    }
    EXPECT_TRUE(fs::is_symlink(dir.file("link")));
}

TEST_F(FileCopyTest, RefusedRequestsChangeNothing)
{
    const std::string src = dir.write("src", "x");
    EXPECT_FALSE(copy->KsCopyFile(nullptr, W(""), W(dir.file("a"))));
    EXPECT_FALSE(copy->KsCopyFile(nullptr, W(src), W("")));
    EXPECT_FALSE(copy->KsCreateDirectory(nullptr, W("")));
    EXPECT_TRUE(copy->KsAbortFileCopy(nullptr));  // idle: nothing to do

    ASSERT_TRUE(copy->KsCopyFile(nullptr, W(src), W(dir.file("a"))));
    // One request at a time: the running one is left alone.
    EXPECT_FALSE(copy->KsCopyFile(nullptr, W(src), W(dir.file("b"))));
    EXPECT_FALSE(copy->KsCreateDirectory(nullptr, W(dir.file("c"))));
    EXPECT_EQ(finish(), "done");
    PumpUntil([] { return false; }, 50);  // nothing else arrives
    EXPECT_EQ(rec.log, (std::vector<std::string>{"start", "done"}));
    EXPECT_FALSE(fs::exists(dir.file("b")));
    EXPECT_FALSE(fs::exists(dir.file("c")));

    // Names that differ only in letter case are two requests' worth: on this
    // file system they are two files.
    EXPECT_EQ(copyFile(src, dir.file("SRC")), "done");
    EXPECT_EQ(TempDir::read(dir.file("SRC")), "x");
}

TEST_F(FileCopyTest, HandlersMayIssueTheNextRequestAtOnce)
{
    // The way a transfer drives it: each end event starts the next request.
    copy->SetFailIfExists(false);
    const std::string src = dir.write("src", pattern(70000, 4));
    std::vector<std::string> queue = {"dir"};
    for (int i = 0; i < 40; ++i)
        queue.push_back("file" + std::to_string(i));
    size_t next = 0;
    bool refused = false;
    auto issue = [&] {
        if (next >= queue.size())
            return;
        const std::string &item = queue[next++];
        bool ok = item == "dir" ? copy->KsCreateDirectory(nullptr, W(dir.file("out/deeper")))
                                : copy->KsCopyFile(nullptr, W(src), W(dir.file("out/deeper/" + item)));
        refused = refused || !ok;
    };
    rec.onEnd = issue;
    issue();
    ASSERT_TRUE(PumpUntil([&] { return rec.ends == int(queue.size()); }));
    EXPECT_FALSE(refused);
    EXPECT_EQ(std::count(rec.log.begin(), rec.log.end(), "done"), 40);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(fs::file_size(dir.file("out/deeper/file" + std::to_string(i))), 70000u);
}

TEST_F(FileCopyTest, PathsLongerThanTheOldLimitWork)
{
    std::string deep = dir.path();
    while (deep.size() < 700)
        deep += "/" + std::string(60, 'd');
    ASSERT_TRUE(copy->KsCreateDirectory(nullptr, W(deep)));
    EXPECT_EQ(finish(), "dirdone");
    const std::string src = dir.write("src", "long");
    const std::string dst = deep + "/" + std::string(200, 'f');
    EXPECT_EQ(copyFile(src, dst), "done");
    EXPECT_EQ(TempDir::read(dst), "long");
}

TEST_F(FileCopyTest, AbortMidCopyEndsWithDoneAndRemovesThePartialTarget)
{
    HeldMedium medium;
    const std::string big = dir.write("big", pattern(6 << 20, 5));
    rec.onPosition = [&] {
        if (rec.positions.size() == 1) {
            EXPECT_TRUE(copy->KsAbortFileCopy(nullptr));
        }
    };
    const std::string dst = dir.file("partial");
    EXPECT_EQ(copyFile(big, dst), "done");
    EXPECT_FALSE(rec.positions.empty());
    EXPECT_LT(rec.positions.back().first, int64_t(6 << 20));
    EXPECT_FALSE(fs::exists(dst));
    for (const auto &e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().rfind(kPartialCopyPrefix, 0), std::string::npos) << e.path();

    // The abort was for that request only: the next copy runs to its end.
    medium.Release();
    const std::string src = dir.write("src", pattern(5000, 6));
    EXPECT_EQ(copyFile(src, dst), "done");
    EXPECT_EQ(fs::file_size(dst), 5000u);
}

TEST_F(FileCopyTest, AbortRightAfterTheRequestIsNotLost)
{
    const std::string src = dir.write("src", pattern(3 << 20, 7));
    for (int i = 0; i < 20; ++i) {
        const std::string dst = dir.file("never" + std::to_string(i));
        ASSERT_TRUE(copy->KsCopyFile(nullptr, W(src), W(dst)));
        EXPECT_TRUE(copy->KsAbortFileCopy(nullptr));
        EXPECT_EQ(finish(), "done");
        EXPECT_FALSE(fs::exists(dst));
    }
    // An abort of a folder request does not leak into the next copy.
    ASSERT_TRUE(copy->KsCreateDirectory(nullptr, W(dir.file("folder"))));
    EXPECT_TRUE(copy->KsAbortFileCopy(nullptr));
    EXPECT_EQ(finish(), "dirdone");
    EXPECT_EQ(copyFile(src, dir.file("folder/kept")), "done");
    EXPECT_EQ(fs::file_size(dir.file("folder/kept")), size_t(3 << 20));
}

TEST_F(FileCopyTest, DestructionWhileCopyingCancelsAndWaits)
{
    // Only the cancelled copy lets the held medium go on.
    HeldMedium medium;
    const std::string big = dir.write("big", pattern(8 << 20, 10));
    const std::string dst = dir.file("partial");
    bool late = false;
    ASSERT_TRUE(copy->KsCopyFile(nullptr, W(big), W(dst)));
    // A chunk's progress is told before the medium holds it: wait for both.
    ASSERT_TRUE(PumpUntil([&] { return !rec.positions.empty() && medium.Chunks() > 0; }));
    rec.onEnd = [&] { late = true; };
    const int held = medium.Chunks();
    copy.reset();
    ProcessMessages();
    EXPECT_FALSE(late && rec.ends > 1);
    EXPECT_FALSE(fs::exists(dst));
    // The worker went with the component: no chunk follows.
    EXPECT_EQ(medium.Chunks(), held);
}

TEST_F(FileCopyTest, DestructionRightAfterARequestNeverHangs)
{
    const std::string src = dir.write("src", pattern(200000, 8));
    for (int i = 0; i < 25; ++i) {
        auto c = std::make_unique<TZerlinFileCopy>(nullptr);
        c->SetFailIfExists(false);
        ASSERT_TRUE(c->KsCopyFile(nullptr, W(src), W(dir.file("out"))));
        if (i % 2)
            ProcessMessages();
        c.reset();
    }
    ProcessMessages();
    // Whatever was left is either a whole copy or nothing.
    if (fs::exists(dir.file("out"))) {
        EXPECT_EQ(fs::file_size(dir.file("out")), 200000u);
    }
}

TEST_F(FileCopyTest, WorkerExceptionIsShownByTheUserInterfaceThread)
{
    ShellDoubles shell;
    // With its window gone the worker cannot report: that is its exception.
    DeallocateHWnd(copy->GetHandle());
    ASSERT_TRUE(copy->KsCreateDirectory(nullptr, W(dir.file("made"))));
    ASSERT_TRUE(PumpUntil([&] { return !shell.boxes.empty(); }));
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_TRUE(shell.boxes[0].Plain);
    EXPECT_EQ(shell.boxes[0].CaptionKey, WideString("CALYRA MANAGER EXCEPTION"));
    EXPECT_EQ(shell.boxes[0].Flags, MB_OK | MB_ICONERROR);
    EXPECT_EQ(shell.boxes[0].Text.ToUtf8(),
              "Exception raised in file copy thread:\r\n\r\n"
              "Cannot post WM_ZERLIN_FILE_NOTIFY_DIRECTORY_DONE !\r\n"
              "[GetLastError()==1400] - Invalid window handle.\r\n"
              "\r\n[GetLastError()==1400] - Invalid window handle.\r\n");
    EXPECT_TRUE(fs::is_directory(dir.file("made")));
    // The worker takes no more commands; the component stays busy.
    EXPECT_TRUE(copy->GetBusy());
    EXPECT_FALSE(copy->KsCreateDirectory(nullptr, W(dir.file("again"))));
    EXPECT_TRUE(rec.log.empty());
    copy.reset();  // and still goes cleanly
}

TEST_F(FileCopyTest, PriorityIsKeptAndApplied)
{
    EXPECT_EQ(copy->GetPriority(), tpNormal);
    copy->SetPriority(tpLower);
    EXPECT_EQ(copy->GetPriority(), tpLower);
    const std::string src = dir.write("src", "p");
    EXPECT_EQ(copyFile(src, dir.file("dst")), "done");
}

// ---------------------------------------------------------------------------
// Files under faults: pipes, devices and links where files belong, a medium
// that fails or stops answering, copies cut off in the middle, a target root.

// Names of the temporary files of copies in Folder.
std::vector<std::string> partialCopies(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind(kPartialCopyPrefix, 0) == 0)
            names.push_back(e.path().filename().string());
    return names;
}

class FileCopyFaults : public FileCopyTest {
protected:
    // The request's end within a time limit. A copy that hangs fails the
    // test: it is cancelled and the pipes' blocked opens are let go, so that
    // the test ends.
    std::string copyWithin(const std::string &from, const std::string &to, std::vector<Fifo *> pipes = {})
    {
        if (!copy->KsCopyFile(nullptr, W(from), W(to)))
            return "refused";
        const int before = rec.ends;
        if (PumpUntil([&] { return rec.ends > before; }, 5000))
            return rec.last();
        copy->KsAbortFileCopy(nullptr);
        for (Fifo *p : pipes)
            p->Unblock();
        PumpUntil([&] { return rec.ends > before; }, 30000);
        return "hung";
    }
};

TEST_F(FileCopyFaults, OnlyRegularFilesAreCopiedAndNoOpenWaits)
{
    copy->SetFailIfExists(false);
    const std::string src = dir.write("src", pattern(3000, 11));
    Fifo pipeIn(dir.file("pipe-in")), pipeOut(dir.file("pipe-out"));
    fs::create_symlink("/dev/zero", dir.file("zero-link"));
    const std::string other = dir.write("other", "someone else's");
    fs::create_symlink(other, dir.file("out-link"));
    // A faulty build would copy the endless device until the disk is full.
    FileSizeLimit limit(64 << 20);
    struct Case {
        const char *name;
        std::string from, to;
        bool sourceFailed;
    };
    const Case cases[] = {
        {"a pipe as the source", pipeIn.path(), dir.file("out1"), true},
        {"a pipe as the target", src, pipeOut.path(), false},
        {"a device as the source", "/dev/null", dir.file("out2"), true},
        {"a link to an endless device", dir.file("zero-link"), dir.file("out3"), true},
        {"a device as the target", src, "/dev/null", false},
        {"a link as the target", src, dir.file("out-link"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(copyWithin(c.from, c.to, {&pipeIn, &pipeOut}), "error 5");
        EXPECT_EQ(rec.sourceFailed, c.sourceFailed);
        EXPECT_FALSE(copy->GetBusy());
    }
    for (const char *out : {"out1", "out2", "out3"})
        EXPECT_FALSE(fs::exists(dir.file(out))) << out;
    EXPECT_TRUE(fs::is_fifo(pipeOut.path()));
    EXPECT_TRUE(fs::is_symlink(dir.file("out-link")));
    EXPECT_TRUE(TempDir::read(other) == "someone else's");
    EXPECT_TRUE(partialCopies(dir.path()).empty());
    EXPECT_TRUE(rec.positions.empty());
}

TEST_F(FileCopyFaults, ACopyTakesItsNameOnlyWhenWhole)
{
    copy->SetFailIfExists(false);
    HeldMedium medium;
    const std::string data = pattern(4 << 20, 12);
    const std::string src = dir.write("src", data);
    const std::string dst = dir.write("dst", "the old file");
    ::chmod(dst.c_str(), 0604);
    ASSERT_TRUE(copy->KsCopyFile(nullptr, W(src), W(dst)));
    // Held in the middle: the old file is whole under its name, the new one
    // grows beside it.
    ASSERT_TRUE(PumpUntil([&] { return !rec.positions.empty(); }, 10000));
    EXPECT_TRUE(TempDir::read(dst) == "the old file");
    EXPECT_EQ(partialCopies(dir.path()).size(), 1u);
    medium.Release();
    EXPECT_EQ(finish(), "done");
    EXPECT_TRUE(TempDir::read(dst) == data);
    EXPECT_TRUE(partialCopies(dir.path()).empty());
    struct stat st;
    ASSERT_EQ(::stat(dst.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);  // a replaced file keeps its own bits
}

TEST_F(FileCopyFaults, AFailingMediumEndsWithItsReasonAndLeavesTheOldFile)
{
    copy->SetFailIfExists(false);
    const std::string src = dir.write("src", pattern(3 << 20, 13));
    const std::string dst = dir.write("dst", "kept");
    struct Case {
        int Errno;
        const char *expected;
    };
    for (const Case &c : {Case {ENOSPC, "error 112"}, Case {EIO, "error 1117"}}) {
        SCOPED_TRACE(c.expected);
        SetMediumHook([&c](const std::atomic<uint32_t> *Cancel) { return Cancel ? c.Errno : 0; });
        EXPECT_EQ(copyFile(src, dst), c.expected);
        SetMediumHook(nullptr);
        EXPECT_FALSE(rec.sourceFailed);
        EXPECT_TRUE(TempDir::read(dst) == "kept");
        EXPECT_TRUE(partialCopies(dir.path()).empty());
    }
}

// On a target with room for the new copy only in the old file's place, the
// old file goes first only for requests made while the requester allowed it
// (a card being written); by default it stays whole and the copy fails for
// want of room.
TEST_F(FileCopyFaults, OnlyARequesterThatAllowsItLetsTheOldFileGoForRoom)
{
    copy->SetFailIfExists(false);
    const std::string newer = pattern(3 << 20, 14), older = pattern(3 << 20, 15);
    const std::string src = dir.write("src", newer);
    const std::string dst = dir.write("out/dst", older);
    // The target holds what is on it and half a megabyte more.
    auto used = [&] {
        uint64_t n = 0;
        for (const auto &e : fs::directory_iterator(dir.file("out")))
            n += (e.file_size() + 4095) / 4096 * 4096;
        return n;
    };
    const uint64_t capacity = used() + (512 << 10);
    SetFreeSpaceHook([&] { return capacity - std::min(capacity, used()); });
    SetMediumHook([&](const std::atomic<uint32_t> *Cancel) { return Cancel && used() > capacity ? ENOSPC : 0; });
    struct Row {
        const char *name;
        std::function<void()> set;
        const char *end;
    };
    const Row rows[] = {
        {"by default", [] {}, "error 112"},
        {"keep", [&] { copy->KsSetReplaceRule(TReplaceRule::KeepOld); }, "error 112"},
        // A request keeps the rule it was made with.
        {"make room, then keep", [&] {
             copy->KsSetReplaceRule(TReplaceRule::MakeRoom);
             ASSERT_TRUE(copy->KsCopyFile(nullptr, W(src), W(dst)));
             copy->KsSetReplaceRule(TReplaceRule::KeepOld);
         }, "done"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        dir.write("out/dst", older);
        EXPECT_EQ(copy->GetReplaceRule(), TReplaceRule::KeepOld);
        r.set();
        const std::string end = copy->GetBusy() ? finish() : copyFile(src, dst);
        EXPECT_EQ(end, r.end);
        EXPECT_TRUE(TempDir::read(dst) == (end == "done" ? newer : older));
        EXPECT_TRUE(partialCopies(dir.file("out")).empty());
    }
    SetMediumHook(nullptr);
    SetFreeSpaceHook(nullptr);
}

TEST_F(FileCopyFaults, AFolderRequestRemovesWhatInterruptedCopiesLeft)
{
    const std::string folder = dir.file("card/app/Tour/audio");
    const std::string stale = std::string(kPartialCopyPrefix) + "x1y2z3w4-Hall.mp3";
    dir.write("card/app/Tour/audio/" + stale, "half a file");
    dir.write("card/app/Tour/audio/Hall.mp3", "a whole file");
    fs::create_directories(folder + "/" + kPartialCopyPrefix + "not-a-file");
    ASSERT_TRUE(copy->KsCreateDirectory(nullptr, W(folder)));
    EXPECT_EQ(finish(), "dirdone");
    EXPECT_FALSE(fs::exists(folder + "/" + stale));
    EXPECT_EQ(TempDir::read(folder + "/Hall.mp3"), "a whole file");
    EXPECT_TRUE(fs::is_directory(folder + "/" + kPartialCopyPrefix + "not-a-file"));
}

TEST_F(FileCopyFaults, BelowATargetRootNothingIsMadeOutsideItOrThroughALink)
{
    copy->SetFailIfExists(false);
    const std::string root = dir.file("card");
    const std::string outside = dir.file("outside");
    fs::create_directories(root + "/app");
    fs::create_directories(outside);
    fs::create_directory_symlink(outside, root + "/app/Tour");
    fs::create_directory_symlink(outside, root + "/linked");
    const std::string src = dir.write("src", "media");
    uint32_t error = 0;
    std::shared_ptr<TTargetRoot> target = TTargetRoot::Open(root, error);
    ASSERT_TRUE(target);
    copy->KsSetTargetRoot(target);

    struct Case {
        const char *name;
        std::string from, to;  // from empty: a folder request for `to`
        const char *expected;
    };
    const Case cases[] = {
        {"a folder that is a link", "", root + "/app/Tour", "direrror 5"},
        {"a folder below a link", "", root + "/app/Tour/audio", "direrror 5"},
        {"a copy into a linked folder", src, root + "/linked/a.mp3", "error 5"},
        {"a copy into a missing folder", src, root + "/app/missing/a.mp3", "error 3"},
        {"a folder climbing out", "", root + "/app/../../escape", "refused"},
        {"a copy climbing out", src, root + "/app/../../escape.mp3", "refused"},
        {"another folder", "", outside + "/x", "refused"},
        {"the root itself", "", root + "/", "dirdone"},
        {"folders below the root", "", root + "//app/./Tour 2/audio/", "dirdone"},
        {"a copy below the root", src, root + "/app/Tour 2/audio/a.mp3", "done"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.from.empty()) {
            if (!copy->KsCreateDirectory(nullptr, W(c.to))) {
                EXPECT_STREQ(c.expected, "refused");
                continue;
            }
            EXPECT_EQ(finish(), c.expected);
        } else {
            EXPECT_EQ(copyFile(c.from, c.to), c.expected);
        }
    }
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_FALSE(fs::exists(dir.file("escape")));
    EXPECT_FALSE(fs::exists(dir.file("escape.mp3")));
    EXPECT_EQ(TempDir::read(root + "/app/Tour 2/audio/a.mp3"), "media");

    // The root is never made, and a request made before the root went keeps
    // writing nowhere else.
    fs::rename(root, dir.file("moved"));
    EXPECT_EQ(target->Check(), uint32_t(ERROR_PATH_NOT_FOUND));
    ASSERT_TRUE(copy->KsCreateDirectory(nullptr, W(root + "/app/Tour 3")));
    EXPECT_EQ(finish(), "dirdone");
    EXPECT_FALSE(fs::exists(root));
    EXPECT_TRUE(fs::is_directory(dir.file("moved/app/Tour 3")));
    copy->KsSetTargetRoot(nullptr);
}

// Run by the next two tests in a child process: a copy that cannot go on
// (CALYRA_CHILD_STALL: a medium that no longer answers), then the component
// destroyed and the process ended. It says when it began destroying.
TEST(FileCopyChild, DISABLED_DestroyDuringACopy)
{
    const char *from = std::getenv("CALYRA_CHILD_FROM");
    const char *to = std::getenv("CALYRA_CHILD_TO");
    ASSERT_TRUE(from && to);
    const bool stall = std::getenv("CALYRA_CHILD_STALL") != nullptr;
    std::unique_ptr<HeldMedium> medium;
    if (stall)
        medium = std::make_unique<HeldMedium>(true);
    auto copy = std::make_unique<TZerlinFileCopy>(nullptr);
    copy->SetFailIfExists(false);
    ASSERT_TRUE(copy->KsCopyFile(nullptr, W(from), W(to)));
    PumpUntil([] { return false; }, 300);  // the worker is in its copy
    std::printf("destroying at %lld\n",
                (long long)std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count());
    std::fflush(stdout);
    copy.reset();
    std::printf("destroyed\n");
    std::fflush(stdout);
    if (stall)
        ::_exit(0);  // the stuck worker is left to the end of the process
}

TEST_F(FileCopyFaults, DestroyingTheComponentDuringABlockedCopyEndsTheProcessInTime)
{
    Fifo pipe(dir.file("pipe"));
    const std::string big = dir.write("big", pattern(4 << 20, 14));
    struct Case {
        const char *name;
        std::string from;
        bool stall;
    };
    const Case cases[] = {
        {"a pipe nobody writes", pipe.path(), false},
        {"a medium that stopped answering", big, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, std::string>> env = {{"CALYRA_CHILD_FROM", c.from},
                                                                {"CALYRA_CHILD_TO", dir.file("out")}};
        if (c.stall)
            env.emplace_back("CALYRA_CHILD_STALL", "1");
        ChildTest child("FileCopyChild.DISABLED_DestroyDuringACopy", env, dir.file("child.out"));
        const bool ended = child.WaitFor(20000);
        const auto endedAt = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
        if (!ended)
            child.Kill();
        const std::string out = child.Output();
        ASSERT_TRUE(ended) << out;
        EXPECT_TRUE(child.Succeeded()) << out;
        EXPECT_NE(out.find("destroyed"), std::string::npos) << out;
        const size_t at = out.find("destroying at ");
        ASSERT_NE(at, std::string::npos) << out;
        const long long began = std::atoll(out.c_str() + at + 14);
        EXPECT_LT(endedAt - began, 2500) << out;
        pipe.Unblock();
    }
}

} // namespace
