// Importing and exporting message packs under faults: a pack, or an
// exported file, appears under its name only when it was copied whole, and
// no temporary file is left behind.
#include "tests/editors/routesfixture.h"

#include "platform/files/copyfile.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stringlist.h"
#include "tests/support/tmpfschild.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using PackImport = RoutesFixture;
using PackExport = RoutesFixture;

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string &Folder)
{
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(Folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The names in the pack folder, sorted.
std::vector<std::string> PackFolder(const TempDir &Folder)
{
    return Names(Folder.file("Messages"));
}

std::vector<std::string> ComboItems(TEditRouteForm &Form)
{
    std::vector<std::string> items;
    TTntStringList *list = Form.ComboBoxExVisitorMessages->GetItems();
    for (int i = 0; i < list->Count(); ++i)
        items.push_back(list->Get(i).ToUtf8());
    return items;
}

// Import chosen through the "..." button's menu.
void ClickImport(TEditRouteForm &Form)
{
    SetPopupMenuBackend([&Form](TPopupMenu *, int, int) { return Form.PopupItemImport; });
    userinput::Click(Form.TntButtonEditMessages);
    SetPopupMenuBackend({});
}

// Export chosen through the "..." button's menu.
void ClickExport(TEditRouteForm &Form)
{
    SetPopupMenuBackend([&Form](TPopupMenu *, int, int) { return Form.PopupItemExport; });
    userinput::Click(Form.TntButtonEditMessages);
    SetPopupMenuBackend({});
}

// Runs Act in a child process that may write at most 16 KiB to any file:
// writing past that ends it at once, as a kill does. True when the child
// was cut off so; a child still running after 10 s fails the test.
bool CutOffMidway(const std::function<void()> &Act)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit size{16 * 1024, 16 * 1024};
        const rlimit core{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &size);
        ::setrlimit(RLIMIT_CORE, &core);
        ::signal(SIGXFSZ, SIG_DFL);
        Act();
        ::_exit(0);
    }
    EXPECT_GT(child, 0);
    if (child <= 0)
        return false;
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 1000 && ended == 0; ++i) {
        ended = ::waitpid(child, &status, WNOHANG);
        if (ended == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        ADD_FAILURE() << "the child did not end within 10 s";
        return false;
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

// Feeds a named pipe whenever someone opens it for reading, until stopped,
// so that a reader that waits for a writer is let go.
class PipeWriter {
public:
    explicit PipeWriter(const std::string &Path)
    {
        EXPECT_EQ(::mkfifo(Path.c_str(), 0600), 0);
        ::signal(SIGPIPE, SIG_IGN);
        m_thread = std::thread([this, Path] {
            while (!m_stop) {
                const int fd = ::open(Path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    (void)!::write(fd, "half a pack", 11);
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~PipeWriter()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

// A source that is not a regular file, or a copy that fails on its way:
// the file is refused with the system's reason, no pack takes its name and
// no temporary file stays behind; the other files are imported.
TEST_F(PackImport, AFailedCopyLeavesNoPackAndNoTemporaryFile)
{
    WritePack("Beta", {u"beta"});
    const std::string good = folder.write("in/Good.lng", PackBytes({u"good"}));
    struct Case {
        const char *name;
        std::function<std::string()> source;
        TMediumHook medium;
    } cases[] = {
        {"Pipe", [this] { return folder.file("in/Pipe.lng"); }, {}},
        // The medium fails after the first chunk of the first file.
        {"Broken", [this] { return folder.write("in/Broken.lng", std::string(64 * 1024, 'b')); },
         [chunks = std::make_shared<int>(0)](const std::atomic<uint32_t> *) { return (*chunks)++ == 0 ? EIO : 0; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = c.source();
        std::unique_ptr<PipeWriter> writer;
        if (std::string(c.name) == "Pipe")
            writer = std::make_unique<PipeWriter>(source);
        ::unlink(folder.file("Messages/Good.lng").c_str());
        dialogs.ChooseFiles({WideString::FromUtf8(source), WideString::FromUtf8(good)});
        shell.boxes.clear();
        TEditRouteForm form(nullptr);
        form.Show();
        SetMediumHook(c.medium);
        ClickImport(form);
        SetMediumHook({});
        writer.reset();

        EXPECT_EQ(ComboItems(form), (std::vector<std::string>{"Beta", "Good"}));
        EXPECT_EQ(PackFolder(folder), (std::vector<std::string>{"Beta.lng", "Good.lng"}));
        EXPECT_EQ(TempDir::read(folder.file("Messages/Good.lng")), PackBytes({u"good"}));
        EXPECT_EQ(shell.boxes.size(), 1u);
        if (shell.boxes.size() != 1u)
            continue;
        const std::string text = shell.boxes[0].Text.ToUtf8();
        const std::string named = "\r\n'" + source + "': ";
        EXPECT_NE(text.find(named), std::string::npos) << text;
        EXPECT_GT(text.size(), text.find(named) + named.size()) << "a reason is given";
    }
}

// An import killed in the middle of a copy leaves no pack under the final
// name; what it left is never listed as a pack, and the next import clears
// it away and imports the file whole.
TEST_F(PackImport, AnImportKilledMidwayLeavesNoPack)
{
    WritePack("Beta", {u"beta"});
    const std::string bytes(256 * 1024, 'L');
    const std::string source = folder.write("in/Large.lng", bytes);
    dialogs.ChooseFiles({WideString::FromUtf8(source)});
    TEditRouteForm form(nullptr);
    form.Show();
    ASSERT_TRUE(CutOffMidway([&form] { ClickImport(form); })) << "the copy was not cut off midway";

    EXPECT_FALSE(std::filesystem::exists(folder.file("Messages/Large.lng")));
    std::vector<WideString> packs;
    ASSERT_TRUE(TEditRouteForm::ListMessagePacks(packs));
    ASSERT_EQ(packs.size(), 1u);
    EXPECT_EQ(packs[0].ToUtf8(), "Beta");

    dialogs.ChooseFiles({WideString::FromUtf8(source)});
    ClickImport(form);
    EXPECT_TRUE(shell.boxes.empty());
    EXPECT_EQ(PackFolder(folder), (std::vector<std::string>{"Beta.lng", "Large.lng"}));
    EXPECT_EQ(TempDir::read(folder.file("Messages/Large.lng")), bytes);
}

// An export that fails on its way, from a pack file that is not a regular
// file, or onto a link: the chosen file stays as it was, no temporary file
// is left beside it, and the box names the file with the system's reason.
TEST_F(PackExport, AFailedExportLeavesTheChosenFileAsItWas)
{
    WritePack("Beta", {u"beta"});
    const std::string out = folder.write("out/x.lng", "old");
    const std::string other = folder.write("out/other.lng", "other");
    struct Case {
        const char *name;
        std::string pack;
        std::string target;
        TMediumHook medium;
    } cases[] = {
        // The medium fails after the first chunk.
        {"Broken", "Beta", out, [](const std::atomic<uint32_t> *) { return EIO; }},
        {"Pipe", "Pipe", out, {}},
        {"Link", "Beta", folder.file("out/link.lng"), {}},
        {"Itself", "Beta", folder.file("Messages/Beta.lng"), {}},
    };
    ASSERT_EQ(::symlink(other.c_str(), folder.file("out/link.lng").c_str()), 0);
    const std::vector<std::string> before = Names(folder.file("out"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.pack == "Pipe")
            WritePack("Pipe");
        TEditRouteForm form(nullptr);
        form.Show();
        ASSERT_TRUE(form.SelectPack(WideString::FromUtf8(c.pack)));
        form.PackSelected();
        // The pack file turns into a pipe after it was listed.
        std::unique_ptr<PipeWriter> writer;
        if (c.pack == "Pipe") {
            ::unlink(folder.file("Messages/Pipe.lng").c_str());
            writer = std::make_unique<PipeWriter>(folder.file("Messages/Pipe.lng"));
        }
        dialogs.ChooseFile(WideString::FromUtf8(c.target));
        const size_t asked = dialogs.choosers.size();
        shell.boxes.clear();
        shell.answers = {IDYES};
        SetMediumHook(c.medium);
        ClickExport(form);
        SetMediumHook({});
        writer.reset();
        ::unlink(folder.file("Messages/Pipe.lng").c_str());

        EXPECT_EQ(dialogs.choosers.size(), asked + 1);

        EXPECT_EQ(TempDir::read(out), "old");
        EXPECT_EQ(TempDir::read(other), "other");
        struct stat st;
        EXPECT_TRUE(::lstat(folder.file("out/link.lng").c_str(), &st) == 0 && S_ISLNK(st.st_mode));
        EXPECT_EQ(Names(folder.file("out")), before);
        EXPECT_EQ(PackFolder(folder), std::vector<std::string>{"Beta.lng"});
        EXPECT_EQ(TempDir::read(folder.file("Messages/Beta.lng")), PackBytes({u"beta"}));
        const std::string text = shell.boxes.empty() ? std::string() : shell.boxes.back().Text.ToUtf8();
        const std::string named = "[Errors::CannotExportMessagePack]\r\n\r\n'" + c.target + "': ";
        EXPECT_EQ(text.rfind(named, 0), 0u) << text;
        EXPECT_GT(text.size(), named.size()) << "a reason is given";
    }
}

// An export killed in the middle of the copy leaves the chosen file as it
// was; the next export into that folder clears away what the killed one
// left and replaces the file whole.
TEST_F(PackExport, AnExportKilledMidwayLeavesTheChosenFileAsItWas)
{
    const std::string bytes(256 * 1024, 'L');
    folder.write("Messages/Large.lng", bytes);
    const std::string out = folder.write("out/x.lng", "old");
    TEditRouteForm form(nullptr);
    form.Show();
    ASSERT_EQ(form.ComboBoxExVisitorMessages->GetText().ToUtf8(), "Large");
    dialogs.ChooseFile(WideString::FromUtf8(out));
    shell.answers = {IDYES};
    ASSERT_TRUE(CutOffMidway([&form] { ClickExport(form); })) << "the copy was not cut off midway";
    EXPECT_TRUE(TempDir::read(out) == "old");

    dialogs.ChooseFile(WideString::FromUtf8(out));
    shell.boxes.clear();
    shell.answers = {IDYES};
    ClickExport(form);
    // Only the question before replacing the file.
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_TRUE(shell.boxes[0].Plain);
    EXPECT_EQ(Names(folder.file("out")), std::vector<std::string>{"x.lng"});
    EXPECT_TRUE(TempDir::read(out) == bytes);
}

namespace {

constexpr uint64_t kDiskSize = 1 << 20;

void WriteFile(const std::string &Path, const std::string &Bytes)
{
    std::ofstream(Path, std::ios::binary | std::ios::trunc).write(Bytes.data(), std::streamsize(Bytes.size()));
}

} // namespace

// A disk of the person's own that has no room for the new copy beside the
// file it replaces (only in its place): the export fails for want of room,
// naming the file, and the file stays as it was. The disk is simulated
// through the copy's hooks.
TEST_F(PackExport, ANearlyFullDiskKeepsTheChosenFileAndSaysWhy)
{
    WritePack("Beta", {u"beta"});
    const std::string out = folder.write("out/x.lng", PackBytes({u"old"}));
    TEditRouteForm form(nullptr);
    form.Show();
    ASSERT_TRUE(form.SelectPack(u"Beta"));
    form.PackSelected();
    SetFreeSpaceHook([] { return uint64_t(0); });
    SetMediumHook([](const std::atomic<uint32_t> *) { return ENOSPC; });
    dialogs.ChooseFile(WideString::FromUtf8(out));
    shell.answers = {IDYES};
    ClickExport(form);
    SetMediumHook({});
    SetFreeSpaceHook({});
    ASSERT_FALSE(shell.boxes.empty());
    EXPECT_EQ(shell.boxes.back().Text.ToUtf8(), "[Errors::CannotExportMessagePack]\r\n\r\n'" + out +
                                                    "': There is not enough space on the disk.");
    EXPECT_TRUE(TempDir::read(out) == PackBytes({u"old"}));
    EXPECT_EQ(Names(folder.file("out")), std::vector<std::string>{"x.lng"});
}

// Run in a child process by the next test, with a 1 MB tmpfs mounted on
// CALYRA_CHILD_DISK in a mount namespace of its own.
TEST_F(PackExport, DISABLED_ExportsOntoTheMountedDisk)
{
    const char *disk = std::getenv("CALYRA_CHILD_DISK");
    ASSERT_TRUE(disk);
    ASSERT_TRUE(IsTmpfsOfSize(disk, kDiskSize));
    const std::string large(256 * 1024, 'L'), older(256 * 1024, 'o');
    folder.write("Messages/Large.lng", large);
    WritePack("Beta", {u"beta"});
    const std::string out = std::string(disk) + "/x.lng";
    const std::string noRoom = "[Errors::CannotExportMessagePack]\r\n\r\n'" + out +
                               "': There is not enough space on the disk.";
    TEditRouteForm form(nullptr);
    form.Show();
    auto exportPack = [&](const char *Pack, bool Killed) {
        EXPECT_TRUE(form.SelectPack(WideString::FromUtf8(Pack)));
        form.PackSelected();
        dialogs.ChooseFile(WideString::FromUtf8(out));
        shell.boxes.clear();
        shell.answers = {IDYES};
        if (Killed)
            return CutOffMidway([&form] { ClickExport(form); });
        ClickExport(form);
        return true;
    };

    {
        SCOPED_TRACE("no room beside the earlier export");
        WriteFile(out, older);
        FillDisk(disk, kDiskSize);
        ASSERT_TRUE(exportPack("Beta", false));
        ASSERT_FALSE(shell.boxes.empty());
        EXPECT_EQ(shell.boxes.back().Text.ToUtf8(), noRoom);
        EXPECT_TRUE(TempDir::read(out) == older);
        EXPECT_EQ(Names(disk), (std::vector<std::string>{"other program's file", "x.lng"}));
    }
    {
        SCOPED_TRACE("killed on the way");
        for (const auto &e : std::filesystem::directory_iterator(disk))
            std::filesystem::remove(e.path());
        WriteFile(out, older);
        FillDisk(disk, kDiskSize, 100 * 1024);
        ASSERT_TRUE(exportPack("Large", true)) << "the copy was not cut off midway";
        EXPECT_TRUE(TempDir::read(out) == older);
        // The next export clears away what the killed one left, and finds
        // no room for its own copy beside the earlier export.
        ASSERT_TRUE(exportPack("Large", false));
        ASSERT_FALSE(shell.boxes.empty());
        EXPECT_EQ(shell.boxes.back().Text.ToUtf8(), noRoom);
        EXPECT_TRUE(TempDir::read(out) == older);
        EXPECT_EQ(Names(disk), (std::vector<std::string>{"other program's file", "x.lng"}));
    }
}

TEST_F(PackExport, ANearlyFullTmpfsKeepsTheChosenFile)
{
    const std::string disk = folder.file("disk");
    std::filesystem::create_directories(disk);
    TmpfsChildTest child("PackExport.DISABLED_ExportsOntoTheMountedDisk",
                         {{"CALYRA_CHILD_DISK", disk}, {"TMPDIR", folder.path()}}, folder.file("child.out"), disk,
                         kDiskSize);
    if (!child.ExpectPassed(60000))
        GTEST_SKIP() << child.WhyNotRun();
}
