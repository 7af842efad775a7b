// Importing message packs under faults: a pack appears under its name only
// when it was copied whole, and nothing else is left in the pack folder.
#include "tests/editors/routesfixture.h"

#include "platform/files/copyfile.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stringlist.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using PackImport = RoutesFixture;

// The names in the pack folder, sorted.
std::vector<std::string> PackFolder(const TempDir &Folder)
{
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(Folder.file("Messages")))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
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
    const pid_t child = ::fork();
    if (child == 0) {
        // Writing past 16 KiB ends the process at once, as a kill does.
        const rlimit size{16 * 1024, 16 * 1024};
        const rlimit core{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &size);
        ::setrlimit(RLIMIT_CORE, &core);
        ::signal(SIGXFSZ, SIG_DFL);
        ClickImport(form);
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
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
        FAIL() << "the import did not end within 10 s";
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the copy was not cut off midway";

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
