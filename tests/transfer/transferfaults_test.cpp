// A transfer under faults: pipes, devices and links where media belong, a
// target that vanishes or is replaced, a plan that would leave its target,
// links in the target's tree, a medium that cannot be flushed, a source that
// is gone, a configuration file that cannot be written, and a transfer killed
// in the middle. Every wait has a limit, so a hang fails the test.
#include "transfer/framedownload.h"

#include "components/zerlinfilecopy.h"
#include "platform/files/copyfile.h"
#include "platform/vcl/stdctrls.h"
#include "tests/support/childtest.h"
#include "tests/support/fifo.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/heldmedium.h"
#include "transferfixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace fs = std::filesystem;
using namespace transferfixture;

namespace {

using testsupport::PumpUntil;

class TransferFaults : public FrameTest {
protected:
    // One route "R" per label, each with one medium of the given name.
    void project(const std::vector<std::pair<std::u16string, std::string>> &Routes)
    {
        ProjectFile->Clear();
        ProjectFile->SetButtonNumber(0, "1");
        int slot = 0;
        for (const auto &[label, medium] : Routes) {
            auto *route = new TCalyraProjectRoute(ProjectFile, label);
            ProjectFile->SetRoute(slot++, route);
            fixture.poi(route, 0, fixture.media(dir, medium, 3000 + 100 * slot));
        }
    }
    // Runs the transfer to its end within a time limit; a transfer that
    // hangs is stopped, its pipes let go, and the test fails.
    void runWithin(std::vector<Fifo *> pipes = {})
    {
        if (runToEnd(10000))
            return;
        ADD_FAILURE() << "the transfer did not end in time";
        frame->EndTransfer(nullptr);
        for (Fifo *p : pipes)
            p->Unblock();
        PumpUntil([&] { return !copy->GetBusy(); }, 30000);
    }
    std::u16string lastText() const { return shell.boxes.empty() ? u"" : shell.boxes.back().Text.str(); }
    // Every file below Root whose name marks an unfinished copy.
    static std::vector<std::string> partialCopies(const std::string &root)
    {
        std::vector<std::string> out;
        for (const auto &e : fs::recursive_directory_iterator(root))
            if (e.path().filename().string().rfind(kPartialCopyPrefix, 0) == 0)
                out.push_back(e.path().string());
        return out;
    }
    // A whole transfer of the current project into a fresh folder succeeds:
    // nothing of the fault stays behind in the tab or the component.
    void expectAnotherTransferWorks(const std::string &name)
    {
        EXPECT_FALSE(copy->GetBusy());
        const std::string out = dir.file("again-" + name);
        fs::create_directories(out);
        shell.boxes.clear();
        ASSERT_TRUE(frame->StartTransfer(frame, W(out), false));
        runWithin();
        EXPECT_EQ(lastText(), u"[Info::CFTransferSuccess]");
        EXPECT_TRUE(fs::exists(out + "/app/calyra.xml"));
    }
};

} // namespace

TEST_F(TransferFaults, SpecialFilesEndTheTransferNamingTheFile)
{
    // A faulty build would copy the endless device until the disk is full.
    FileSizeLimit limit(64 << 20);
    struct Case {
        const char *name;
        // Put in place of the planned source or target: before the start (in
        // the model), or once the transfer has started (the checks have
        // passed). Gives the file the message must name.
        bool beforeStart;
        std::function<std::string(const std::string &source, const std::string &target)> fault;
    };
    std::unique_ptr<Fifo> pipe;
    const Case cases[] = {
        {"a pipe in place of a medium", false,
         [&](const std::string &source, const std::string &) {
             fs::remove(source);
             pipe = std::make_unique<Fifo>(source);
             return source;
         }},
        {"a pipe at the medium's place on the target", false,
         [&](const std::string &, const std::string &target) {
             fs::create_directories(fs::path(target).parent_path());
             pipe = std::make_unique<Fifo>(target);
             return target;
         }},
        {"a link to an endless device in place of a medium", false,
         [&](const std::string &source, const std::string &) {
             fs::remove(source);
             fs::create_symlink("/dev/zero", source);
             return source;
         }},
        {"a device as a medium", true,
         [&](const std::string &, const std::string &) {
             ProjectFile->GetRoute(0)->GetPOI(0)->GetAudio()->SetFileName(u"/dev/null");
             return std::string("/dev/null");
         }},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        project({{u"R", "a.mp3"}});
        const std::string out = dir.file("out" + std::to_string(++n));
        fs::create_directories(out);
        const std::string source = dir.file("src/a.mp3");
        const std::string target = out + "/app/R/audio/" + (c.beforeStart ? "null" : "a.mp3");
        shell.boxes.clear();
        parentMessages.clear();
        std::string named;
        if (c.beforeStart)
            named = c.fault(source, target);
        ASSERT_TRUE(frame->StartTransfer(frame, W(out), false));
        if (!c.beforeStart)
            named = c.fault(source, target);
        std::vector<Fifo *> pipes;
        if (pipe)
            pipes.push_back(pipe.get());
        runWithin(pipes);
        ASSERT_EQ(shell.boxes.size(), 1u);
        EXPECT_EQ(lastText(), u"[Errors::FileTransferError] '" + W(named).str() + u"'.\r\n\r\nAccess is denied.\r\n");
        EXPECT_EQ(parentMessages, (std::vector<UINT> {WM_TRANSFER_STARTED, WM_TRANSFER_FINISHED}));
        EXPECT_FALSE(fs::exists(out + "/app/calyra.xml"));
        EXPECT_TRUE(partialCopies(out).empty());
        if (pipe) {
            EXPECT_TRUE(fs::is_fifo(pipe->path()));
        }
        pipe.reset();
        // The component is idle again: the next transfer runs.
        fs::remove(source);
        project({{u"R", "a.mp3"}});
        expectAnotherTransferWorks(std::to_string(n));
    }
}

TEST_F(TransferFaults, ATargetThatIsGoneOrReplacedEndsTheTransfer)
{
    struct Case {
        const char *name;
        // Done at the first progress of the first route's medium; empty: the
        // target is not there from the start.
        std::function<void(const std::string &out)> midway;
        bool starts;
        std::u16string reason;
    };
    const std::u16string notFound = u"The system cannot find the path specified.\r\n";
    const Case cases[] = {
        {"removed between two routes", [](const std::string &out) { fs::remove_all(out); }, true, notFound},
        {"replaced between two routes",
         [&](const std::string &out) {
             fs::rename(out, out + "-moved");
             fs::create_directory(out);
         },
         true, notFound},
        {"missing from the start", nullptr, false, notFound},
        {"a file from the start", nullptr, false, u"The directory name is invalid.\r\n"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        project({{u"First", "first.mp3"}, {u"Second", "second.mp3"}});
        const std::string out = dir.file("out" + std::to_string(++n));
        if (c.starts)
            fs::create_directories(out);
        else if (c.reason != notFound)
            dir.write("out" + std::to_string(n), "a file");
        shell.boxes.clear();
        parentMessages.clear();
        bool done = false;
        onProgress = [&] {
            if (!done && c.midway)
                c.midway(out);
            done = true;
        };
        EXPECT_EQ(frame->StartTransfer(frame, W(out), false), c.starts);
        runWithin();
        onProgress = nullptr;
        ASSERT_EQ(shell.boxes.size(), 1u);
        EXPECT_EQ(lastText(), u"[Errors::TargetFolderError] '" + W(out).str() + u"'.\r\n\r\n" + c.reason);
        EXPECT_EQ(shell.boxes.back().CaptionKey, WideString(u"TransferError"));
        EXPECT_FALSE(parentMessages.empty());
        EXPECT_EQ(parentMessages.back(), UINT(WM_TRANSFER_FINISHED));
        // Nothing was made again where the target was.
        if (std::string(c.name) == "removed between two routes" || std::string(c.name) == "missing from the start") {
            EXPECT_FALSE(fs::exists(out));
        } else if (c.starts) {
            EXPECT_TRUE(fs::is_empty(out));
            // The first route went where the target was at the start; the
            // configuration never came.
            EXPECT_TRUE(fs::exists(out + "-moved/app/First/audio/first.mp3"));
            EXPECT_FALSE(fs::exists(out + "-moved/app/Second"));
            EXPECT_FALSE(fs::exists(out + "-moved/app/calyra.xml"));
        } else {
            EXPECT_EQ(TempDir::read(out), "a file");
        }
    }
}

TEST_F(TransferFaults, APlanLeavingItsTargetIsRefusedBeforeAnythingIsWritten)
{
    // Labels set into the model directly, as no reader would let them in.
    struct Case {
        std::u16string label;
        std::string escape;  // where the media would land, below the test folder
    };
    const Case cases[] = {
        {u"../../../../esc", "a/esc"},
        {u"..\\..\\esc", "a/b/c/esc"},
        {u"R/../../../esc", "a/b/c/esc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(WideString(c.label).ToUtf8());
        project({{u"Fine", "fine.mp3"}, {c.label, "evil.mp3"}});
        ProjectFile->GetSettings()->LogoFile = W(fixture.media(dir, "logo.bmp", 40));
        const std::string out = dir.file("a/b/c/out");
        fs::remove_all(dir.file("a"));
        fs::create_directories(out);
        shell.boxes.clear();
        EXPECT_FALSE(frame->StartTransfer(frame, W(out), false));
        runWithin();
        ASSERT_FALSE(shell.boxes.empty());
        const std::u16string head = u"[Errors::OutsideTarget] '" + W(out).str() + u"/app/";
        EXPECT_EQ(lastText().substr(0, head.size()), head);
        EXPECT_EQ(shell.boxes.back().CaptionKey, WideString(u"TransferError"));
        EXPECT_EQ(shell.boxes.back().Flags, 0x10);
        // Nothing at all was written, inside the target or outside it.
        EXPECT_TRUE(fs::is_empty(out));
        EXPECT_FALSE(fs::exists(dir.file(c.escape)));
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("a")), fs::directory_iterator()), 1);
        EXPECT_FALSE(frame->TransferInProgress);
        EXPECT_EQ(frame->GetQueue()->Count(), 0);
    }
}

TEST_F(TransferFaults, LinksInTheTargetAreNeverWrittenThrough)
{
    struct Case {
        const char *name;
        std::string link;  // below the target
        bool toFolder;
        bool settingsOnly;
        std::u16string message;  // start of the message; empty: the transfer succeeds
    };
    const Case cases[] = {
        {"the app folder", "app", true, false, u"[Errors::DirectoryCreationError] '"},
        {"a route folder", "app/R", true, false, u"[Errors::DirectoryCreationError] '"},
        {"a media folder", "app/R/audio", true, false, u"[Errors::DirectoryCreationError] '"},
        {"a medium", "app/R/audio/a.mp3", false, false, u"[Errors::FileTransferError] '"},
        // The configuration replaces a link at its name.
        {"the configuration", "app/calyra.xml", false, true, u""},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        project({{u"R", "a.mp3"}});
        const std::string out = dir.file("out" + std::to_string(++n));
        const std::string elsewhere = dir.file("elsewhere" + std::to_string(n));
        fs::create_directories(elsewhere);
        dir.write("elsewhere" + std::to_string(n) + "/victim", "not the card's");
        fs::create_directories(fs::path(out + "/" + c.link).parent_path());
        if (c.toFolder)
            fs::create_directory_symlink(elsewhere, out + "/" + c.link);
        else
            fs::create_symlink(elsewhere + "/victim", out + "/" + c.link);
        shell.boxes.clear();
        const bool started = c.settingsOnly ? frame->StartSettingsTransfer(frame, W(out), false)
                                            : frame->StartTransfer(frame, W(out), false);
        ASSERT_TRUE(started);
        runWithin();
        ASSERT_EQ(shell.boxes.size(), 1u);
        if (c.message.empty()) {
            EXPECT_EQ(lastText(), u"[Info::CFTransferSuccess]");
            EXPECT_FALSE(fs::is_symlink(out + "/" + c.link));
        } else {
            const std::u16string head = c.message + W(out + "/" + c.link).str();
            EXPECT_EQ(lastText().substr(0, head.size()), head);
            EXPECT_NE(lastText().find(u"Access is denied."), std::u16string::npos);
            EXPECT_TRUE(fs::is_symlink(out + "/" + c.link));
        }
        // What the links name is as it was.
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(elsewhere))
            names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string> {"victim"});
        EXPECT_TRUE(TempDir::read(elsewhere + "/victim") == "not the card's");
    }
}

TEST_F(TransferFaults, AFailingFlushGivesTheSystemsReasonForTheFolder)
{
    struct Case {
        int Errno;
        std::u16string reason;
    };
    const Case cases[] = {
        {EIO, u"The request could not be performed because of an I/O device error.\r\n"},
        {ENOSPC, u"There is not enough space on the disk.\r\n"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Errno);
        project({{u"R", "a.mp3"}});
        const std::string out = dir.file("out" + std::to_string(++n));
        fs::create_directories(out);
        shell.boxes.clear();
        SetMediumHook([&c](const std::atomic<uint32_t> *Cancel) { return Cancel ? 0 : c.Errno; });
        ASSERT_TRUE(frame->StartTransfer(frame, W(out), false));
        runWithin();
        SetMediumHook(nullptr);
        ASSERT_EQ(shell.boxes.size(), 1u);
        EXPECT_EQ(lastText(), u"[Errors::TargetFolderError] '" + W(out).str() + u"'.\r\n\r\n" + c.reason);
        // The media could not be made safe: no configuration names them.
        EXPECT_TRUE(fs::exists(out + "/app/R/audio/a.mp3"));
        EXPECT_FALSE(fs::exists(out + "/app/calyra.xml"));
    }
}

// A medium is named as this system spells it, also where the project holds
// its path with the "\" that a project file's folder leaves in it: in the
// tab while it is copied, and when it is missing.
TEST_F(TransferFaults, AMissingSourceIsNamed)
{
    const std::string medium = dir.file("src/a.mp3");
    int n = 0;
    for (const std::string &held : {medium, dir.file("src") + "\\a.mp3"}) {
        SCOPED_TRACE(held);
        project({{u"R", "a.mp3"}});
        ProjectFile->GetRoute(0)->GetPOI(0)->GetAudio()->SetFileName(W(held));
        const std::string copied = dir.file("copied" + std::to_string(++n)), out = dir.file("out" + std::to_string(n));
        fs::create_directories(copied);
        fs::create_directories(out);
        std::u16string from;
        onProgress = [&] { from = frame->StaticTextFile->GetCaption().str(); };
        shell.boxes.clear();
        ASSERT_TRUE(frame->StartTransfer(frame, W(copied), false));
        runWithin();
        onProgress = nullptr;
        EXPECT_EQ(lastText(), u"[Info::CFTransferSuccess]");
        EXPECT_EQ(WideString(from).ToUtf8(), "[Download::From] '" + medium + "'");

        ASSERT_TRUE(frame->StartTransfer(frame, W(out), false));
        fs::rename(medium, medium + ".kept");
        runWithin();
        fs::rename(medium + ".kept", medium);
        EXPECT_EQ(WideString(lastText()).ToUtf8(),
                  "[Errors::FileTransferError] '" + medium + "'.\r\n\r\nThe system cannot find the file specified.\r\n");
    }
}

TEST_F(TransferFaults, TheConfigurationFileThatFailsIsNamed)
{
    for (const char *name : {"calyra.xml", "calyra_bak.xml"}) {
        SCOPED_TRACE(name);
        project({{u"R", "a.mp3"}});
        const std::string out = dir.file(std::string("out-") + name);
        // A folder holds the name: no file can be written there.
        fs::create_directories(out + "/app/" + name + "/x");
        shell.boxes.clear();
        ASSERT_TRUE(frame->StartSettingsTransfer(frame, W(out), false));
        runWithin();
        ASSERT_EQ(shell.boxes.size(), 1u);
        const std::u16string head = u"[Errors::FileTransferError] '" + W(out + "/app/" + name).str() + u"'.\r\n\r\n";
        EXPECT_EQ(lastText().substr(0, head.size()), head);
        EXPECT_GT(lastText().size(), head.size());
    }
}

// The media of a card's audio folder: how many lie under their final names,
// and whether one lies under a temporary name (a copy on its way). Read by
// the copy thread of a child too: a folder not made yet holds none.
struct AudioFolder {
    int finals = 0;
    bool partial = false;
    explicit AudioFolder(const std::string &Audio)
    {
        std::error_code ec;
        for (fs::directory_iterator it(Audio, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->path().filename().string().rfind(kPartialCopyPrefix, 0) == 0)
                partial = true;
            else
                ++finals;
        }
    }
};

// Run in a child process by the next test: a whole transfer of the media in
// CALYRA_CHILD_SRC into CALYRA_CHILD_ROOT. Where CALYRA_CHILD_HOLD_AT names
// a medium (counting from 0), the transfer is held in the middle of its copy
// (after its first chunk, the media before it whole under their names), and
// the child says so by a byte through the named pipe CALYRA_CHILD_HELD; it
// stays there until the parent kills it.
TEST_F(TransferFaults, DISABLED_ChildTransfer)
{
    const char *src = std::getenv("CALYRA_CHILD_SRC");
    const char *root = std::getenv("CALYRA_CHILD_ROOT");
    ASSERT_TRUE(src && root);
    if (const char *holdAt = std::getenv("CALYRA_CHILD_HOLD_AT")) {
        const char *held = std::getenv("CALYRA_CHILD_HELD");
        ASSERT_TRUE(held);
        const int medium = std::stoi(holdAt);
        const std::string audio = std::string(root) + "/app/R/audio", pipe = held;
        SetMediumHook([medium, audio, pipe](const std::atomic<uint32_t> *Cancel) {
            const AudioFolder now(audio);
            if (!Cancel || now.finals < medium || !now.partial)
                return 0;
            const int fd = ::open(pipe.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0) {
                [[maybe_unused]] const ssize_t told = ::write(fd, "h", 1);
                ::close(fd);
            }
            // Held: the parent kills the process (bounded, so that a faulty
            // test cannot hang the run).
            std::this_thread::sleep_for(std::chrono::seconds(60));
            return 0;
        });
    }
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(src))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    auto *route = new TCalyraProjectRoute(ProjectFile, u"R");
    ProjectFile->SetRoute(0, route);
    for (size_t k = 0; k < names.size(); ++k) {
        ProjectFile->SetButtonNumber(int(k), AnsiString(std::to_string(k + 1)));
        fixture.poi(route, int(k), std::string(src) + "/" + names[k]);
    }
    ASSERT_TRUE(frame->StartTransfer(frame, W(root), false));
    runToEnd();
    SetMediumHook(nullptr);
}

TEST_F(TransferFaults, AKilledTransferLeavesNoCutFileAndNoConfigurationBeforeTheMedia)
{
    const int count = 6;
    for (int k = 0; k < count; ++k)
        fixture.media(dir, "m" + std::to_string(k) + ".mp3", (3 << 20) + 1000 * k);
    const std::string root = dir.file("card");
    // The media under their final names, each read back: whole or a fault.
    auto whole = [&](const std::string &audio) {
        int n = 0;
        if (!fs::exists(audio))
            return 0;
        for (const auto &e : fs::directory_iterator(audio)) {
            const std::string name = e.path().filename().string();
            if (name.rfind(kPartialCopyPrefix, 0) == 0)
                continue;
            EXPECT_TRUE(TempDir::read(e.path().string()) == fixture.content.at(name)) << name << " is cut";
            ++n;
        }
        return n;
    };
    // Killed while the k-th medium is on its way, each run into a card of
    // its own; then a run to the end on the first card.
    for (int k = 0; k <= count; ++k) {
        SCOPED_TRACE(k);
        const std::string card = k < count ? root + std::to_string(k) : root + "0";
        fs::create_directories(card);
        const std::string audio = card + "/app/R/audio";
        ChildTest::TEnvironment env = {
            {"CALYRA_CHILD_SRC", dir.file("src")}, {"CALYRA_CHILD_ROOT", card}, {"TMPDIR", dir.path()}};
        if (k < count) {
            // The child says through the pipe when it holds the copy.
            Fifo pipe(dir.file("held" + std::to_string(k)));
            const int told = ::open(pipe.path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(told, 0);
            env.push_back({"CALYRA_CHILD_HOLD_AT", std::to_string(k)});
            env.push_back({"CALYRA_CHILD_HELD", pipe.path()});
            ChildTest child("TransferFaults.DISABLED_ChildTransfer", env, dir.file("child.out"));
            // Until the child says it holds the copy, or ends without.
            const int ended = int(::syscall(SYS_pidfd_open, child.Pid(), 0));
            pollfd waits[] = {{told, POLLIN, 0}, {ended, POLLIN, 0}};
            const int ready = ::poll(waits, ended >= 0 ? 2 : 1, 60000);
            const bool held = ready > 0 && (waits[0].revents & POLLIN);
            child.Kill();
            ::close(told);
            if (ended >= 0)
                ::close(ended);
            ASSERT_TRUE(held) << "the child did not hold its copy\n" << child.Output();
            // Killed with k media whole and the next one on its way.
            const AudioFolder left(audio);
            EXPECT_EQ(left.finals, k);
            EXPECT_TRUE(left.partial);
        } else {
            ChildTest child("TransferFaults.DISABLED_ChildTransfer", env, dir.file("child.out"));
            EXPECT_TRUE(child.WaitFor(60000));
            EXPECT_TRUE(child.Succeeded()) << child.Output();
        }
    // Whatever lies under a final name is whole; the configuration is
        // there only when every medium is.
        const int n = whole(audio);
        if (fs::exists(card + "/app/calyra.xml")) {
            EXPECT_EQ(n, count);
        }
        if (k == count) {
            // The run to the end removed what the killed one left half-done.
            EXPECT_TRUE(partialCopies(card).empty());
            EXPECT_EQ(n, count);
            EXPECT_TRUE(fs::exists(card + "/app/calyra.xml"));
        }
    }
}
