#include "platform/files/hostpath.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

TEST(HostPathTest, BackslashesBecomeSlashes)
{
    EXPECT_EQ(hostpath::ToHost(WideString(u".\\Audio\\Grüße.mp3")), "./Audio/Grüße.mp3");
    EXPECT_EQ(hostpath::ToHost(WideString(u"")), "");
    EXPECT_EQ(hostpath::Join("/a/", "/b"), "/a/b");
    EXPECT_EQ(hostpath::Join("/a", "b"), "/a/b");
}

// A path this system gave is taken as it stands: "\\" is part of a name,
// the folder ends at the last "/".
TEST(HostPathTest, LocalPathsKeepTheirBackslashes)
{
    struct Case {
        std::u16string path;
        std::string host;
        std::u16string folder, name;
    } cases[] = {
        {u"/tmp/sa\\victim.calyra", "/tmp/sa\\victim.calyra", u"/tmp/", u"sa\\victim.calyra"},
        {u"/a\\b/c\\", "/a\\b/c\\", u"/a\\b/", u"c\\"},
        {u"Gr\u00fc\u00dfe.calyra", "Grüße.calyra", u"", u"Gr\u00fc\u00dfe.calyra"},
        {u"/", "/", u"/", u""},
        {u"", "", u"", u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(WideString(c.path).ToUtf8());
        EXPECT_EQ(hostpath::Local(WideString(c.path)), c.host);
        EXPECT_EQ(hostpath::Local(AnsiString(c.host)), c.host);
        EXPECT_EQ(hostpath::LocalFolder(WideString(c.path)).str(), c.folder);
        EXPECT_EQ(hostpath::LocalName(WideString(c.path)).str(), c.name);
    }
}

TEST(HostPathTest, ProgramFilesAreFoundWithoutRegardToCase)
{
    TempDir dir;
    dir.write("language packs/0X0809.txt", "x");
    setenv("CALYRA_PROGRAM_DIR", dir.path().c_str(), 1);
    EXPECT_EQ(hostpath::ProgramFolder(), dir.path());
    EXPECT_EQ(hostpath::ProgramFile("Language Packs/0x0809.txt"), dir.file("language packs/0X0809.txt"));
    // A missing file keeps the spelling asked for.
    EXPECT_EQ(hostpath::ProgramFile("Sounds/Click.wav"), dir.file("Sounds/Click.wav"));
    unsetenv("CALYRA_PROGRAM_DIR");
}

TEST(HostPathTest, DirectoryIsNotARegularFile)
{
    TempDir dir;
    std::string f = dir.write("a.mp3", "abc");
    EXPECT_TRUE(hostpath::IsRegularFile(f));
    EXPECT_FALSE(hostpath::IsRegularFile(dir.path()));
    EXPECT_TRUE(hostpath::IsDirectory(dir.path()));
    EXPECT_FALSE(hostpath::IsRegularFile(dir.file("missing")));
    // Either is there; a name of nothing, or an empty one, is not.
    EXPECT_TRUE(hostpath::Exists(f));
    EXPECT_TRUE(hostpath::Exists(dir.path()));
    EXPECT_FALSE(hostpath::Exists(dir.file("missing")));
    EXPECT_FALSE(hostpath::Exists(""));
}

TEST(HostPathTest, AUriListGivesTheLocalPathsByTheirOwnBytes)
{
    struct Case {
        std::string list;
        std::vector<std::string> paths;
    } cases[] = {
        {"file:///tmp/a%20b.mp3\r\nfile:///tmp/c.mp3\r\n", {"/tmp/a b.mp3", "/tmp/c.mp3"}},
        // Bytes that are no UTF-8 stay as they are; so do UTF-8 ones.
        {"file:///m/Caf%E9.mp3\r\nfile:///m/Gr%C3%BC%C3%9Fe.mp3", {"/m/Caf\xE9.mp3", "/m/Gr\xC3\xBC\xC3\x9F" "e.mp3"}},
        {"file://localhost/x.calyra\n", {"/x.calyra"}},
        {"FILE:/y.calyra", {"/y.calyra"}},
        // Comments, other machines, other schemes and relative forms are left out.
        {"# dragged\r\nfile://elsewhere/x.mp3\r\nhttp://h/x.mp3\r\nfile:x.mp3\r\n\r\nfile:///z.mp3",
         {"/z.mp3"}},
        // A query or fragment is no part of the name; an encoded "#" is.
        {"file:///q.mp3?v=1\r\nfile:///r%23s.mp3#t", {"/q.mp3", "/r#s.mp3"}},
        // A "%" without two hex digits is kept.
        {"file:///100%.mp3\r\nfile:///p%zz.mp3\r\nfile:///e%4", {"/100%.mp3", "/p%zz.mp3", "/e%4"}},
        {"", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hostpath::FromUriList(c.list), c.paths) << c.list;
}
