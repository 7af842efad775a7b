#include "platform/files/safefile.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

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
