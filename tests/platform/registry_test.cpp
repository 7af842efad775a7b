#include "platform/registry/registry.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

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
