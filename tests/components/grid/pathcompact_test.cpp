// Shortening paths to a width.
#include "platform/win/pathcompact.h"

#include <gtest/gtest.h>

namespace {

// Every character 1 pixel wide: widths are lengths.
int Chars(const WideString &s) { return s.Length(); }

// One row of the table: a path, the width it must fit in, the result PathCompactPath should
// return, and the text expected in the string afterwards.
struct CompactCase {
    const char *path;
    int width;
    bool ok;
    // In every row whose result is false this equals the path as given, so a refusal leaves the
    // string unchanged.
    const char *shown;
};

class PathCompactTable : public ::testing::TestWithParam<CompactCase> {};

TEST_P(PathCompactTable, Shortens)
{
    const CompactCase &c = GetParam();
    WideString p(c.path);
    // PathCompactPath rewrites p in place and measures text with Chars, so each width is a count
    // of UTF-16 code units and an emoji counts as 2.
    EXPECT_EQ(PathCompactPath(p, c.width, Chars), c.ok);
    EXPECT_EQ(p.ToUtf8(), c.shown);
}

// Worked row: at width 20, "C:\Tour" (7) plus "..." (3) plus "\intro.mp3" (10) is exactly 20. At
// 13 only "...\intro.mp3" fits, and at 12 nothing fits.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathCompactTable,
    ::testing::Values(CompactCase{"C:\\Tour\\audio\\intro.mp3", 100, true, "C:\\Tour\\audio\\intro.mp3"},
                      CompactCase{"C:\\Tour\\audio\\intro.mp3", 20, true, "C:\\Tour...\\intro.mp3"},
                      CompactCase{"C:\\Tour\\audio\\intro.mp3", 13, true, "...\\intro.mp3"},
                      CompactCase{"C:\\Tour\\audio\\intro.mp3", 12, false, "C:\\Tour\\audio\\intro.mp3"},
                      CompactCase{"/home/guide/intro.mp3", 16, true, "/ho.../intro.mp3"},
                      CompactCase{"averyveryverylongname.mp3", 10, true, "averyve..."},
                      CompactCase{"name.mp3", 2, false, "name.mp3"},
                      CompactCase{"", 0, true, ""},
                      // A character of two code units (an emoji) that the cut
                      // would halve goes whole.
                      CompactCase{"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80.mp3", 6, true,
                                  "\xF0\x9F\x98\x80..."},
                      CompactCase{"/\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80/a.mp3",
                                  11, true, "/.../a.mp3"},
                      CompactCase{"/\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80/a.mp3",
                                  12, true, "/\xF0\x9F\x98\x80.../a.mp3"}));

TEST(PathCompact, WorksOnPathsBeyond260Characters)
{
    std::string longPath = "C:";
    for (int i = 0; i < 300; ++i)
        longPath += "\\folder" + std::to_string(i);
    longPath += "\\Rock & Roll.mp3";
    WideString p(longPath);
    ASSERT_TRUE(PathCompactPath(p, 40, Chars));
    EXPECT_LE(p.Length(), 40);
    EXPECT_EQ(p.SubString(p.Length() - 15, 16).ToUtf8(), "\\Rock & Roll.mp3");
    EXPECT_EQ(p.Pos(WideString("...\\Rock")) > 0, true);
    EXPECT_EQ(p.SubString(1, 3).ToUtf8(), "C:\\");
}

TEST(PathCompact, FileNameIsTheTextAfterTheLastDelimiter)
{
    EXPECT_EQ(ExtractPathFileName(WideString("C:\\a\\b.mp3")).ToUtf8(), "b.mp3");
    EXPECT_EQ(ExtractPathFileName(WideString("./a/b.mp3")).ToUtf8(), "b.mp3");
    EXPECT_EQ(ExtractPathFileName(WideString("b.mp3")).ToUtf8(), "b.mp3");
    // A path ending in a delimiter has an empty file name.
    EXPECT_EQ(ExtractPathFileName(WideString("C:\\a\\")).ToUtf8(), "");
}

}  // namespace
