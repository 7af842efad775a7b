/*
 * Checks the file and memory streams. A file in a temporary folder is created, written, flushed
 * and closed, then reopened to test seeking and short reads. Bad paths must throw open or create
 * errors. The memory stream must overwrite in place, grow past its end and refuse a negative seek.
 */
#include "platform/vcl/streams.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(Streams, FileStreamCreatesWritesSeeksAndReads)
{
    TempDir dir;
    const WideString name = WideString(dir.file("a b.bin"));
    {
        TFileStream f(name, fmCreate);
        EXPECT_EQ(f.Write("hello", 5), 5);
        EXPECT_EQ(f.GetSize(), 5);
        EXPECT_TRUE(f.FlushToDisk());
        EXPECT_TRUE(f.Close());
        // Once closed, a write stores nothing and returns 0.
        EXPECT_EQ(f.Write("x", 1), 0);
    }
    TFileStream r(name, fmOpenRead);
    char buf[8] = {};
    EXPECT_EQ(r.Seek(1, soBeginning), 1);
    // From position 1 only 4 of the 5 bytes remain, so an 8-byte request returns 4.
    EXPECT_EQ(r.Read(buf, 8), 4);
    EXPECT_EQ(std::string(buf, 4), "ello");
    EXPECT_EQ(r.Read(buf, 8), 0);
    EXPECT_EQ(r.GetPosition(), 5);
}

TEST(Streams, FileStreamRefusesMissingFilesFoldersAndBadPaths)
{
    TempDir dir;
    EXPECT_THROW(TFileStream(WideString(dir.file("missing")), fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(WideString(dir.path()), fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(WideString(dir.file("no/such/folder/x")), fmCreate), EFCreateError);
    EXPECT_THROW(TFileStream(WideString(u""), fmCreate), EFCreateError);
    try {
        TFileStream(WideString(dir.file("missing")), fmOpenRead);
    } catch (const EFOpenError &e) {
        EXPECT_NE(e.Message().Pos(u"missing"), 0);
    }
}

TEST(Streams, MemoryStreamGrowsAndSeeks)
{
    TMemoryStream m;
    EXPECT_EQ(m.Write("abc", 3), 3);
    EXPECT_EQ(m.Seek(1, soBeginning), 1);
    EXPECT_EQ(m.Write("XYZ", 3), 3);
    EXPECT_EQ(m.Data(), "aXYZ");
    EXPECT_EQ(m.Seek(-1, soBeginning), -1);
    EXPECT_EQ(m.Seek(0, soBeginning), 0);
    char b[10];
    EXPECT_EQ(m.Read(b, 10), 4);
    EXPECT_EQ(m.GetSize(), 4);
}
