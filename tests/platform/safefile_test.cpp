#include "platform/files/safefile.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Passes everything on to the file; from write FailAt on it takes nothing,
// and the flush to disk can be made to fail.
class FaultyFilter : public TStream {
public:
    FaultyFilter(TStream *inner, int failAt, bool failFlush) : m_inner(inner), m_failAt(failAt), m_failFlush(failFlush) {}
    int64_t Read(void *b, int64_t n) override { return m_inner->Read(b, n); }
    int64_t Write(const void *b, int64_t n) override
    {
        if (m_failAt > 0 && ++m_writes >= m_failAt)
            return 0;
        return m_inner->Write(b, n);
    }
    int64_t Seek(int64_t o, TSeekOrigin w) override { return m_inner->Seek(o, w); }
    bool FlushToDisk() override { return !m_failFlush && m_inner->FlushToDisk(); }

private:
    TStream *m_inner;
    int m_failAt;
    bool m_failFlush;
    int m_writes = 0;
};

size_t EntriesIn(const std::string &folder)
{
    size_t n = 0;
    for ([[maybe_unused]] auto &e : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

} // namespace

TEST(SafeFileWriter, ReplacesTheFileOnlyOnCommit)
{
    TempDir dir;
    const std::string target = dir.write("p.calyra", "old");
    TSafeFileWriter w{WideString(target)};
    ASSERT_TRUE(w.Open());
    ASSERT_EQ(w.GetStream()->Write("new content", 11), 11);
    EXPECT_EQ(TempDir::read(target), "old");
    ASSERT_TRUE(w.Commit());
    EXPECT_EQ(TempDir::read(target), "new content");
    EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(SafeFileWriter, FailuresLeaveTheOldFileAndNoTemporaryFile)
{
    struct Case {
        int failAt;
        bool failFlush;
    } cases[] = {{1, false}, {2, false}, {0, true}};
    for (const auto &c : cases) {
        TempDir dir;
        const std::string target = dir.write("p.calyra", "old bytes");
        TSafeFileWriter::SetStreamFilter(
            [&](TStream *file) { return std::make_unique<FaultyFilter>(file, c.failAt, c.failFlush); });
        {
            TSafeFileWriter w{WideString(target)};
            ASSERT_TRUE(w.Open());
            const bool wrote = w.GetStream()->Write("a", 1) == 1 && w.GetStream()->Write("b", 1) == 1;
            if (wrote) {
                EXPECT_FALSE(w.Commit());
            }
        }
        TSafeFileWriter::SetStreamFilter(nullptr);
        EXPECT_EQ(TempDir::read(target), "old bytes");
        EXPECT_EQ(EntriesIn(dir.path()), 1u);
    }
}

TEST(SafeFileWriter, RefusesMissingFoldersAndReadOnlyFiles)
{
    TempDir dir;
    TSafeFileWriter missing{WideString(dir.file("no/such/p.calyra"))};
    EXPECT_FALSE(missing.Open());
    const std::string target = dir.write("ro.calyra", "keep");
    ::chmod(target.c_str(), 0444);
    TSafeFileWriter ro{WideString(target)};
    EXPECT_FALSE(ro.Open());
    EXPECT_EQ(TempDir::read(target), "keep");
}

TEST(SafeFileWriter, KeepsTheModeOfTheReplacedFile)
{
    TempDir dir;
    const std::string target = dir.write("p.calyra", "old");
    ::chmod(target.c_str(), 0640);
    TSafeFileWriter w{WideString(target)};
    ASSERT_TRUE(w.Open());
    w.GetStream()->Write("x", 1);
    ASSERT_TRUE(w.Commit());
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

namespace {

// The process id of a child that has already ended and been reaped.
pid_t EndedProcess()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

// Starts a save of Target in a child process and kills it once its
// temporary file holds "half a document": the temporary file it left (empty
// when the save did not get so far, with Failure telling why).
std::string KilledSave(const std::string &Target, pid_t &Saver, std::string &Failure)
{
    int ready[2];
    if (::pipe(ready) != 0) {
        Failure = "no pipe";
        return std::string();
    }
    Saver = ::fork();
    if (Saver == 0) {
        ::close(ready[0]);
        TSafeFileWriter w{WideString(Target)};
        const bool ok = w.Open() && w.WriteAll("half a document", 15);
        (void)!::write(ready[1], ok ? "1" : "0", 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    // The saver is killed however the wait below ends.
    struct Killer {
        pid_t pid;
        ~Killer() { Kill(); }
        void Kill()
        {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                int status = 0;
                ::waitpid(pid, &status, 0);
                pid = 0;
            }
        }
    } killer{Saver};
    pollfd p{ready[0], POLLIN, 0};
    const int polled = ::poll(&p, 1, 10000);
    char ok = 0;
    const bool got = polled == 1 && ::read(ready[0], &ok, 1) == 1;
    ::close(ready[0]);
    killer.Kill();
    if (!got || ok != '1') {
        Failure = got ? "the saver could not open its temporary file" : "the saver did not start";
        return std::string();
    }
    // The killed saver's temporary file, whatever its counter stood at.
    const std::string folder = std::filesystem::path(Target).parent_path().string();
    const std::string mark = ".tmp-" + std::to_string(Saver) + "-";
    for (auto &e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().find(mark) != std::string::npos)
            return e.path().string();
    Failure = "no temporary file";
    return std::string();
}

} // namespace

// A save killed between creating its temporary file and renaming it leaves
// the temporary file; the next save of the same file removes it, and only
// temporary files whose process is gone.
TEST(SafeFileWriter, TheNextSaveRemovesTemporaryFilesOfKilledSaves)
{
    TempDir dir;
    const std::string target = dir.write("p.calyra", "old");
    pid_t saver = 0;
    std::string failure;
    const std::string killed = KilledSave(target, saver, failure);
    ASSERT_FALSE(killed.empty()) << failure;
    EXPECT_EQ(std::filesystem::path(killed).filename().string().rfind(".p.calyra.tmp-" + std::to_string(saver) + "-", 0),
              0u);
    EXPECT_EQ(TempDir::read(killed), "half a document");

    const std::string dead = std::to_string(EndedProcess());
    const std::string alive = std::to_string(::getppid());
    const std::string self = std::to_string(::getpid());
    struct Planted {
        std::string name;
        bool removed;
    } planted[] = {
        {".p.calyra.tmp-" + dead + "-12", true},
        {".p.calyra.tmp-" + alive + "-0", false},     // a save still running elsewhere
        {".p.calyra.tmp-" + self + "-4000", false},   // this process's own writers clean up
        {".q.calyra.tmp-" + dead + "-0", false},      // another file's: its next save
        {".p.calyra.tmp-" + dead + "-0x", false},     // not a name this writer gives
        {".p.calyra.tmp-" + dead, false},
        {".p.calyra.tmp--" + dead + "-0", false},
        {"p.calyra.tmp-" + dead + "-0", false},
    };
    for (const Planted &f : planted)
        dir.write(f.name, "left over");

    TSafeFileWriter w{WideString(target)};
    ASSERT_TRUE(w.Open());
    ASSERT_TRUE(w.WriteAll("whole", 5));
    ASSERT_TRUE(w.Commit());
    EXPECT_EQ(TempDir::read(target), "whole");
    EXPECT_FALSE(std::filesystem::exists(killed));
    for (const Planted &f : planted)
        EXPECT_EQ(std::filesystem::exists(dir.file(f.name)), !f.removed) << f.name;
}

// Every name the file system takes can be saved, up to its 255 bytes, in
// letters or in characters of three bytes; the temporary file carries the
// start of the name (whole characters), and the next save removes one a
// killed save left, in that form or in the whole-name form of earlier runs,
// and nothing else that begins like it.
TEST(SafeFileWriter, NamesUpToTheFileSystemsLimitAreSavedAndTheirKilledSavesRemoved)
{
    std::string cjk;
    for (int i = 0; i < 80; ++i)
        cjk += "\u4E2D";
    const std::string names[] = {
        std::string(238, 'a') + ".calyra",  // 245 bytes
        cjk + ".calyra",                     // 247 bytes
        std::string(248, 'b') + ".calyra",  // 255 bytes
        std::string(193, 'c') + ".calyra",  // 200 bytes: its temporary name could hold it whole
        "Messages " + std::string(242, 'd') + ".lng",
    };
    for (const std::string &name : names) {
        SCOPED_TRACE(name.size());
        TempDir dir;
        const std::string target = dir.file(name);
        pid_t saver = 0;
        std::string failure;
        const std::string killed = KilledSave(target, saver, failure);
        ASSERT_FALSE(killed.empty()) << failure;
        EXPECT_EQ(TempDir::read(killed), "half a document");
        // The start of the name, cut before a whole character.
        const std::string left = std::filesystem::path(killed).filename().string();
        const std::string mark = ".tmp-" + std::to_string(saver) + "-";
        const std::string start = left.substr(1, left.find(mark) - 1);
        EXPECT_EQ(name.rfind(start, 0), 0u) << left;
        EXPECT_GE(start.size(), std::min<size_t>(name.size(), 158));
        EXPECT_LE(start.size(), 160u);
        // Whole characters: no byte of a split one kept as it is.
        const WideString decoded = WideString::FromUtf8(start);
        for (const char16_t c : decoded.str())
            EXPECT_FALSE(c >= 0xDC80 && c <= 0xDCFF) << left;
        EXPECT_FALSE(std::filesystem::exists(target));

        const std::string dead = std::to_string(EndedProcess());
        const std::string alive = std::to_string(::getppid());
        struct Planted {
            std::string name;
            bool removed;
        } planted[] = {
            {"." + start + ".tmp-" + dead + "-7", true},
            {"." + name + ".tmp-" + dead + "-0", true},  // an earlier run's, where it fits
            {"." + start + ".tmp-" + alive + "-0", false},
            {"." + start + ".tmp-notes", false},
            {"." + start + ".tmp-" + dead + "-0.bak", false},
            {"." + start + "x.tmp-" + dead + "-0", false},
            {start + ".tmp-" + dead + "-0", false},
            {"." + start, false},
        };
        for (const Planted &f : planted)
            if (f.name.size() <= 255)
                dir.write(f.name, "left over");

        TSafeFileWriter w{WideString(target)};
        ASSERT_TRUE(w.Open()) << w.GetErrorText().ToUtf8();
        ASSERT_TRUE(w.WriteAll("whole", 5));
        ASSERT_TRUE(w.Commit()) << w.GetErrorText().ToUtf8();
        EXPECT_EQ(TempDir::read(target), "whole");
        EXPECT_FALSE(std::filesystem::exists(killed));
        for (const Planted &f : planted) {
            if (f.name.size() > 255)
                continue;
            EXPECT_EQ(std::filesystem::exists(dir.file(f.name)), !f.removed) << f.name;
        }
        // Nothing else is left beside the file.
        size_t entries = 0;
        for (const Planted &f : planted)
            entries += f.name.size() <= 255 && !f.removed;
        EXPECT_EQ(EntriesIn(dir.path()), entries + 1);
    }
}

// A symbolic link at the path is replaced by the new file; the file or
// folder it names is left as it was, whatever it is.
TEST(SafeFileWriter, ALinkAtThePathIsReplacedNotWrittenThrough)
{
    struct Case {
        const char *what;
        bool file;       // the link names a file (else a folder)
        bool readOnly;   // that file is read-only
        bool dangling;   // the link names nothing
    } cases[] = {
        {"link to a file", true, false, false},
        {"link to a read-only file", true, true, false},
        {"link to a folder", false, false, false},
        {"dangling link", true, false, true},
    };
    for (const Case &c : cases) {
        TempDir dir, elsewhere;
        const std::string named = c.file ? elsewhere.file("real.calyra") : elsewhere.path();
        if (c.file && !c.dangling)
            elsewhere.write("real.calyra", "precious");
        if (c.readOnly)
            ::chmod(named.c_str(), 0444);
        const std::string target = dir.file("p.calyra");
        ASSERT_EQ(::symlink(named.c_str(), target.c_str()), 0);
        TSafeFileWriter w{WideString(target)};
        ASSERT_TRUE(w.Open()) << c.what;
        ASSERT_TRUE(w.WriteAll("new", 3));
        ASSERT_TRUE(w.Commit()) << c.what;
        struct stat st;
        ASSERT_EQ(::lstat(target.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << c.what;
        EXPECT_EQ(TempDir::read(target), "new") << c.what;
        if (c.file && !c.dangling) {
            EXPECT_EQ(TempDir::read(named), "precious") << c.what;
        }
        if (c.dangling) {
            EXPECT_FALSE(std::filesystem::exists(named)) << c.what;
        }
        if (!c.file) {
            EXPECT_TRUE(std::filesystem::is_directory(named)) << c.what;
            EXPECT_EQ(EntriesIn(named), 0u) << c.what;
        }
        EXPECT_EQ(EntriesIn(dir.path()), 1u) << c.what;
    }
}
