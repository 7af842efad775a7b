#include "platform/files/safefile.h"
#include "platform/registry/registry.h"
#include "tests/support/tempdir.h"
#include "tests/support/tmpfschild.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {
// Points the store at a private folder for one test.
struct PrivateStore {
    TempDir dir;
    PrivateStore() { registry::SetFolder(dir.path()); }
    ~PrivateStore() { registry::SetFolder(""); }
    std::string file() const { return dir.file("HKEY_CURRENT_USER.reg"); }
};
} // namespace

TEST(RegistryTest, ValuesKeepTheirTypesAndKeyPathsAcrossObjects)
{
    PrivateStore store;
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Maker\\App\\Options", true));
        reg.WriteString("Name", "Grüße \"quoted\" \\ back\nline");
        reg.WriteInteger("Count", -5);
        reg.WriteBinaryData("Blob", {0x01, 0xFF});
        reg.WriteString("", "default value");
    }
    TRegistry reg;
    // Key paths and value names compare without regard to case.
    ASSERT_TRUE(reg.OpenKey("software\\MAKER\\app\\options", false));
    EXPECT_EQ(reg.GetCurrentPath(), "software\\MAKER\\app\\options");
    EXPECT_EQ(reg.GetDataType("name"), rdString);
    EXPECT_EQ(reg.ReadString("NAME"), "Grüße \"quoted\" \\ back\nline");
    EXPECT_EQ(reg.GetDataType("Count"), rdInteger);
    EXPECT_EQ(reg.ReadInteger("Count"), -5);
    EXPECT_EQ(reg.GetDataType("Blob"), rdBinary);
    EXPECT_EQ(reg.ReadString(""), "default value");
    EXPECT_EQ(reg.GetDataType("Absent"), rdUnknown);
    EXPECT_EQ(reg.ReadString("Absent"), "");
    // Wrong types raise, as the class library's registry does.
    EXPECT_THROW(reg.ReadString("Count"), ERegistryException);
    EXPECT_THROW(reg.ReadInteger("Name"), ERegistryException);
    EXPECT_THROW(reg.ReadInteger("Absent"), ERegistryException);
    // Parents of a stored key exist.
    EXPECT_TRUE(reg.KeyExists("\\Software\\Maker"));
    EXPECT_FALSE(reg.KeyExists("\\Software\\Other"));
    EXPECT_TRUE(reg.DeleteValue("count"));
    EXPECT_FALSE(reg.ValueExists("Count"));
}

TEST(RegistryTest, ReadOnlyObjectsNeitherCreateNorWrite)
{
    PrivateStore store;
    TRegistry ro(KEY_READ);
    EXPECT_FALSE(ro.OpenKey("Software\\New", true));
    EXPECT_FALSE(ro.OpenKeyReadOnly("Software\\New"));
    TRegistry rw;
    ASSERT_TRUE(rw.OpenKey("Software\\New", true));
    ASSERT_TRUE(ro.OpenKeyReadOnly("Software\\New"));
    EXPECT_THROW(ro.WriteString("x", "y"), ERegistryException);
    TRegistry closed;
    EXPECT_THROW(closed.WriteInteger("x", 1), ERegistryException);
}

TEST(RegistryTest, DamagedLinesOfTheStoreAreSkipped)
{
    PrivateStore store;
    store.dir.write("HKEY_CURRENT_USER.reg",
                    "[Software\\A]\r\n"
                    "\"Good\"=\"yes\"\r\n"
                    "\"Unterminated=\"x\n"
                    "\"BadNumber\"=dword:xyz\n"
                    "\"TooLong\"=dword:123456789\n"
                    "garbage line\n"
                    "[Software\\B\n"
                    "\"AfterBrokenHeader\"=\"lost\"\n"
                    "[Software\\C]\n"
                    "\"N\"=dword:0000002a\n");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\A", false));
    EXPECT_EQ(reg.ReadString("Good"), "yes");
    EXPECT_FALSE(reg.ValueExists("BadNumber"));
    EXPECT_FALSE(reg.ValueExists("TooLong"));
    EXPECT_FALSE(reg.ValueExists("AfterBrokenHeader"));
    ASSERT_TRUE(reg.OpenKey("\\Software\\C", false));
    EXPECT_EQ(reg.ReadInteger("N"), 42);
}

TEST(RegistryTest, IniFileReadsNumbersFromStringsAndRefusesOtherTypes)
{
    PrivateStore store;
    TRegistryIniFile ini("Software\\Maker");
    ini.WriteString("S", "Two", "2");
    ini.WriteString("S", "Word", "abc");
    ini.WriteInteger("S", "Number", 7);
    ini.WriteBool("S", "Flag", true);
    EXPECT_EQ(ini.ReadInteger("S", "Two", 0), 2);
    EXPECT_TRUE(ini.ReadBool("S", "Two", false));
    EXPECT_EQ(ini.ReadInteger("S", "Word", 9), 9);
    EXPECT_EQ(ini.ReadInteger("S", "Number", 0), 7);
    EXPECT_EQ(ini.ReadInteger("Absent", "Number", 3), 3);
    EXPECT_EQ(ini.ReadString("S", "Absent", "dflt"), "dflt");
    EXPECT_THROW(ini.ReadString("S", "Number", ""), ERegistryException);

    // A boolean is the string "1"; an integer over an existing string value
    // is written as decimal text.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Maker\\S", false));
    EXPECT_EQ(reg.GetDataType("Flag"), rdString);
    EXPECT_EQ(reg.ReadString("Flag"), "1");
    ini.WriteInteger("S", "Two", 12);
    ASSERT_TRUE(reg.OpenKey("\\Software\\Maker\\S", false));
    EXPECT_EQ(reg.GetDataType("Two"), rdString);
    EXPECT_EQ(reg.ReadString("Two"), "12");

    {
        TRegistry bin;
        ASSERT_TRUE(bin.OpenKey("Software\\Maker\\S", false));
        bin.WriteBinaryData("Bin", {1, 2});
    }
    EXPECT_THROW(ini.ReadInteger("S", "Bin", 0), ERegistryException);
}

namespace {

constexpr uint64_t kDiskSize = 64 << 10;

// Names in Folder, sorted.
std::vector<std::string> namesIn(const std::string &Folder)
{
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(Folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Run in a child process by the next test, with a 64 KB tmpfs mounted on
// CALYRA_CHILD_DISK in a mount namespace of its own: the store is written
// there, then the disk fills up or becomes read-only.
TEST(RegistryTest, DISABLED_WritesOntoTheMountedDisk)
{
    const char *how = std::getenv("CALYRA_CHILD_HOW");
    ASSERT_TRUE(how);
    // The store refuses a folder on whose way lies one of another account,
    // as the system's folders seem in a user namespace: the disk becomes
    // the root, every folder of the store's path then the test user's.
    ASSERT_TRUE(std::getenv("CALYRA_CHILD_DISK"));
    if (!RootAtInChild(std::getenv("CALYRA_CHILD_DISK")))
        return;
    const std::string disk = "/";
    const std::string folder = "/calyra-registry";
    registry::SetFolder(folder);
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Maker\\App", true));
        reg.WriteString("Kept", "the old value");
    }
    const std::string store = folder + "/HKEY_CURRENT_USER.reg";
    const std::string before = TempDir::read(store);
    ASSERT_FALSE(before.empty());
    if (std::string(how) == "full") {
        FillDisk(disk, kDiskSize);
    } else {
        if (!RemountInChild(disk, MS_RDONLY))
            return;
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Maker\\App", false));
    EXPECT_THROW(reg.WriteString("New", std::string(8192, 'n')), ERegistryException);
    EXPECT_FALSE(reg.OpenKey("Software\\Maker\\Other", true));
    // The old store is as it was, and nothing is left beside it.
    EXPECT_EQ(TempDir::read(store), before);
    EXPECT_EQ(namesIn(folder), std::vector<std::string> {"HKEY_CURRENT_USER.reg"});
    registry::SetFolder("");
}

TEST(RegistryTest, AStoreThatCannotBeWrittenStaysAsItWasWithNothingBesideIt)
{
    for (const char *how : {"full", "read-only"}) {
        SCOPED_TRACE(how);
        TempDir dir;
        const std::string disk = dir.file("disk");
        std::filesystem::create_directories(disk);
        TmpfsChildTest child("RegistryTest.DISABLED_WritesOntoTheMountedDisk",
                             {{"CALYRA_CHILD_DISK", disk}, {"CALYRA_CHILD_HOW", how}, {"TMPDIR", dir.path()}},
                             dir.file("child.out"), disk, kDiskSize);
        if (!child.ExpectPassed(60000))
            GTEST_SKIP() << child.WhyNotRun();
    }
}

namespace {

// Passes the first write on to the store's file, then tells the test and
// waits to be killed.
class HeldWrite : public TStream {
public:
    HeldWrite(TStream *Inner, int Ready) : m_inner(Inner), m_ready(Ready) {}
    int64_t Read(void *b, int64_t n) override { return m_inner->Read(b, n); }
    int64_t Write(const void *b, int64_t n) override
    {
        const int64_t written = m_inner->Write(b, n);
        (void)!::write(m_ready, "1", 1);
        for (;;)
            ::pause();
        return written;
    }
    int64_t Seek(int64_t o, TSeekOrigin w) override { return m_inner->Seek(o, w); }

private:
    TStream *m_inner;
    int m_ready;
};

} // namespace

// A run killed while it wrote the store leaves its temporary file beside
// it; the next write of the store removes it, and the store holds what was
// written before and since.
TEST(RegistryTest, TheNextWriteRemovesWhatAKilledWriteLeft)
{
    PrivateStore store;
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Maker\\App", true));
        reg.WriteString("Kept", "the old value");
    }
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t writer = ::fork();
    if (writer == 0) {
        ::close(ready[0]);
        TSafeFileWriter::SetStreamFilter([&](TStream *File) { return std::make_unique<HeldWrite>(File, ready[1]); });
        try {
            TRegistry reg;
            if (reg.OpenKey("Software\\Maker\\App", false))
                reg.WriteString("Lost", "half written");
        } catch (...) {
        }
        // The write was not held: it did not go through the safe writer.
        (void)!::write(ready[1], "0", 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    pollfd p{ready[0], POLLIN, 0};
    char held = 0;
    const bool told = ::poll(&p, 1, 10000) == 1 && ::read(ready[0], &held, 1) == 1;
    ::close(ready[0]);
    ::kill(writer, SIGKILL);
    int status = 0;
    ::waitpid(writer, &status, 0);
    ASSERT_TRUE(told) << "the writer did not start";
    ASSERT_EQ(held, '1') << "the store's write could not be held in the middle";
    const std::vector<std::string> left = namesIn(store.dir.path());
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].rfind(".HKEY_CURRENT_USER.reg.tmp-" + std::to_string(writer) + "-", 0), 0u) << left[0];

    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Maker\\App", false));
    reg.WriteString("New", "the new value");
    EXPECT_EQ(namesIn(store.dir.path()), std::vector<std::string>{"HKEY_CURRENT_USER.reg"});
    TRegistry again;
    ASSERT_TRUE(again.OpenKey("Software\\Maker\\App", false));
    EXPECT_EQ(again.ReadString("Kept").str(), "the old value");
    EXPECT_EQ(again.ReadString("New").str(), "the new value");
    EXPECT_FALSE(again.ValueExists("Lost"));
}

// The store is the program's own file: one that the account made read-only
// (or that a copy from elsewhere left so) is written all the same, as ever,
// and keeps its mode; nothing is left beside it.
TEST(RegistryTest, AStoreMadeReadOnlyIsWrittenAllTheSame)
{
    for (const mode_t mode : {mode_t(0400), mode_t(0444), mode_t(0600)}) {
        SCOPED_TRACE("mode 0" + std::to_string(mode >> 6) + std::to_string((mode >> 3) & 7) + std::to_string(mode & 7));
        PrivateStore store;
        {
            TRegistry reg;
            ASSERT_TRUE(reg.OpenKey("Software\\Maker\\App", true));
            reg.WriteString("Kept", "the old value");
        }
        ASSERT_EQ(::chmod(store.file().c_str(), mode), 0);
        {
            TRegistry reg;
            ASSERT_TRUE(reg.OpenKey("Software\\Maker\\App", false));
            EXPECT_NO_THROW(reg.WriteString("New", "the new value"));
        }
        TRegistry again;
        ASSERT_TRUE(again.OpenKey("Software\\Maker\\App", false));
        EXPECT_EQ(again.ReadString("Kept").str(), "the old value");
        EXPECT_EQ(again.ReadString("New").str(), "the new value");
        struct stat st {};
        ASSERT_EQ(::stat(store.file().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(namesIn(store.dir.path()), std::vector<std::string>{"HKEY_CURRENT_USER.reg"});
    }
}
