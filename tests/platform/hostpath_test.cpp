#include "platform/files/hostpath.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

TEST(HostPathTest, BackslashesBecomeSlashes)
{
    EXPECT_EQ(hostpath::ToHost(WideString(u".\\Audio\\Grüße.mp3")), "./Audio/Grüße.mp3");
    EXPECT_EQ(hostpath::ToHost(WideString(u"")), "");
    EXPECT_EQ(hostpath::Join("/a/", "/b"), "/a/b");
    EXPECT_EQ(hostpath::Join("/a", "b"), "/a/b");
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
}
