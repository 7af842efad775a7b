#include "model/messagepack.h"

#include "platform/files/hostpath.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// 16-bit little-endian bytes of a UTF-16 text.
std::string le(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text) {
        out += char(c & 0xFF);
        out += char(c >> 8);
    }
    return out;
}

// A pack file as the players expect it: each message in its 64-byte field.
std::string packBytes(std::initializer_list<std::u16string_view> fields)
{
    std::string out;
    for (auto f : fields) {
        std::string field = le(f);
        field.resize(64, '\0');
        out += field;
    }
    out.resize(512, '\0');
    return out;
}

class MessagePackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char *old = std::getenv("CALYRA_PROGRAM_DIR"))
            m_oldProgramDir = old;
        setenv("CALYRA_PROGRAM_DIR", m_dir.path().c_str(), 1);
        std::filesystem::create_directories(messages());
        SetMessagePackClock([] { return TMessagePackClockTime{2026, 12, 10, 20, 45}; });
    }
    void TearDown() override
    {
        SetMessagePackClock({});
        if (m_oldProgramDir.empty())
            unsetenv("CALYRA_PROGRAM_DIR");
        else
            setenv("CALYRA_PROGRAM_DIR", m_oldProgramDir.c_str(), 1);
    }

    std::string messages() const { return m_dir.file("Messages"); }
    std::string packFile(const std::string &name) const { return messages() + "/" + name + ".lng"; }
    std::string writePack(const std::string &name, const std::string &bytes) const
    {
        return m_dir.write("Messages/" + name + ".lng", bytes);
    }

    TempDir m_dir;
    std::string m_oldProgramDir;
};

TEST_F(MessagePackTest, SaveWritesEightFieldsByteByByte)
{
    TCalyraProjectMessagePack pack(nullptr, u"Guide");
    pack.Messages = {u"Welcome", u"Line one||Line two", u"", u"Ende", u"x", u"\u00e9t\u00e9", u"7", u"last"};
    ASSERT_TRUE(pack.SaveToFile(u"Guide"));

    const std::string expected = packBytes(
        {u"Welcome", u"Line one\r\nLine two", u"", u"Ende", u"x", u"\u00e9t\u00e9", u"7", u"last"});
    EXPECT_EQ(TempDir::read(packFile("Guide")), expected);

    TCalyraProjectMessagePack back(nullptr, u"Other");
    ASSERT_TRUE(back.LoadFromFile(u"Guide"));
    EXPECT_EQ(back.Name, WideString(u"Other"));
    ASSERT_EQ(back.Messages.size(), 8u);
    EXPECT_EQ(back.Messages[1], WideString(u"Line one||Line two"));
    EXPECT_EQ(back.Messages[5], WideString(u"\u00e9t\u00e9"));
    EXPECT_TRUE(pack.IsSameAsFile(u"Guide"));
}

TEST_F(MessagePackTest, LongMessagesAreCutBeforeLineBreaksAreStored)
{
    const std::u16string forty(40, u'a');
    const std::u16string thirtyOne(31, u'b');
    TCalyraProjectMessagePack pack(nullptr, u"Cut");
    pack.Messages = {forty, thirtyOne + u"||c", std::u16string(30, u'd') + u"||"};
    ASSERT_TRUE(pack.SaveToFile(u"Cut"));

    // The cut leaves a single bar of a split pair; a full 32-unit field has
    // no terminator.
    const std::string expected =
        packBytes({std::u16string(32, u'a'), thirtyOne + u"|", std::u16string(30, u'd') + u"\r\n", u"", u"", u"", u"", u""});
    EXPECT_EQ(TempDir::read(packFile("Cut")), expected);

    TCalyraProjectMessagePack back(nullptr, u"");
    ASSERT_TRUE(back.LoadFromFile(u"Cut"));
    EXPECT_EQ(back.Messages[0], WideString(std::u16string(32, u'a')));
    EXPECT_EQ(back.Messages[1], WideString(thirtyOne + u"|"));
    EXPECT_EQ(back.Messages[2], WideString(std::u16string(30, u'd') + u"||"));
    EXPECT_FALSE(pack.IsSameAsFile(u"Cut"));  // the 40-character message never equals its file
}

// A character of two units (an emoji) that the 32 units of a field cannot
// hold whole is left out whole: the file never holds half of it, and the
// message reads back as the file holds it. The changed messages say so.
TEST_F(MessagePackTest, ACharacterOfTwoUnitsIsKeptWholeOrLeftOut)
{
    const std::u16string smile = u"\U0001F600", clef = u"\U0001D11E";
    const std::u16string a31(31, u'a'), a30(30, u'a'), a29(29, u'a');
    auto emoji = [&](int Count) {
        std::u16string s;
        for (int i = 0; i < Count; ++i)
            s += i % 2 ? smile : clef;
        return s;
    };
    struct Case {
        const char *what;
        std::u16string message;
        std::u16string field;  // the units the file holds
        std::u16string read;   // the message read back
    } cases[] = {
        {"31 letters and an emoji", a31 + smile, a31, a31},
        {"30 letters and an emoji fill the field", a30 + smile, a30 + smile, a30 + smile},
        {"31 letters, an emoji and more", a31 + smile + u"bc", a31, a31},
        {"sixteen emoji fill the field, a seventeenth goes", emoji(17), emoji(16), emoji(16)},
        {"a line break, then an emoji across the end", a29 + u"||" + smile, a29 + u"\r\n", a29 + u"||"},
        {"a line break split by the end keeps one bar", a31 + u"||", a31 + u"|", a31 + u"|"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TCalyraProjectMessagePack pack(nullptr, u"Two");
        pack.Messages = {u"first", c.message};
        ASSERT_TRUE(pack.SaveToFile(u"Two"));
        EXPECT_EQ(TempDir::read(packFile("Two")), packBytes({u"first", c.field}));
        TCalyraProjectMessagePack back(nullptr, u"");
        ASSERT_TRUE(back.LoadFromFile(u"Two"));
        EXPECT_EQ(back.Messages[1].str(), c.read);
        const auto changed = pack.MessagesChangedByFile();
        if (c.read == c.message) {
            EXPECT_TRUE(changed.empty());
        } else {
            ASSERT_EQ(changed.size(), 1u);
            EXPECT_EQ(changed[0].first, 1);
            EXPECT_EQ(changed[0].second.str(), c.read);
        }
    }
}

// A field whose last unit is the first half of a character, its second
// half cut off by the end of the field or by a 0 (a file written by hand or
// by an earlier version), reads without that half; so do first halves
// alone, however many end it. Other units stay as the file holds them.
TEST_F(MessagePackTest, AFirstHalfThatEndsAFieldIsNotRead)
{
    const std::u16string a31(31, u'a');
    writePack("Cut", packBytes({a31 + u"\xD83D", u"ab\xD83D", u"\xD83D", u"a\xD83D" u"b", u"a\xDE00" u"b",
                                u"\xD83D\xDE00", u"ab\xD83D\xD83D"}));
    TCalyraProjectMessagePack pack(nullptr, u"Cut");
    ASSERT_TRUE(pack.LoadFromFile(u"Cut"));
    EXPECT_EQ(pack.Messages[0].str(), a31);
    EXPECT_EQ(pack.Messages[1].str(), u"ab");
    EXPECT_EQ(pack.Messages[2].str(), u"");
    EXPECT_EQ(pack.Messages[3].str(), u"a\xD83D" u"b");
    EXPECT_EQ(pack.Messages[4].str(), u"a\xDE00" u"b");
    EXPECT_EQ(pack.Messages[5].str(), u"\U0001F600");
    EXPECT_EQ(pack.Messages[6].str(), u"ab");
    // Read back as it is written.
    ASSERT_TRUE(pack.SaveToFile(u"Again"));
    TCalyraProjectMessagePack again(nullptr, u"Again");
    ASSERT_TRUE(again.LoadFromFile(u"Again"));
    EXPECT_EQ(again.Messages, pack.Messages);
    EXPECT_TRUE(pack.IsSameAsFile(u"Again"));
}

TEST_F(MessagePackTest, FewerOrMoreThanEightMessages)
{
    TCalyraProjectMessagePack three(nullptr, u"Three");
    three.Messages = {u"a", u"b", u"c"};
    ASSERT_TRUE(three.SaveToFile(u"Three"));
    EXPECT_EQ(TempDir::read(packFile("Three")), packBytes({u"a", u"b", u"c"}));
    // The messages a pack lacks count as empty: a pack of 3 is the file of 3
    // and 5 empty fields, and no file whose fourth message is not empty.
    EXPECT_TRUE(three.IsSameAsFile(u"Three"));
    writePack("Four", packBytes({u"a", u"b", u"c", u"d"}));
    EXPECT_FALSE(three.IsSameAsFile(u"Four"));
    TCalyraProjectMessagePack none(nullptr, u"None");
    writePack("Empty", packBytes({}));
    EXPECT_TRUE(none.IsSameAsFile(u"Empty"));

    TCalyraProjectMessagePack ten(nullptr, u"Ten");
    ten.Messages = {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10"};
    ASSERT_TRUE(ten.SaveToFile(u"Ten"));
    EXPECT_EQ(TempDir::read(packFile("Ten")), packBytes({u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8"}));
    EXPECT_TRUE(ten.IsSameAsFile(u"Ten"));  // only the first eight are compared
}

TEST_F(MessagePackTest, IsSameAsFileComparesExactly)
{
    writePack("Same", packBytes({u"Hello", u"", u"", u"", u"", u"", u"", u"Bye"}));
    TCalyraProjectMessagePack pack(nullptr, u"Same");
    pack.Messages = {u"Hello", u"", u"", u"", u"", u"", u"", u"Bye"};
    EXPECT_TRUE(pack.IsSameAsFile(u"Same"));
    pack.Messages[0] = u"hello";
    EXPECT_FALSE(pack.IsSameAsFile(u"Same"));
    pack.Messages[0] = u"Hello";
    EXPECT_FALSE(pack.IsSameAsFile(u"Missing"));
    EXPECT_FALSE(pack.IsSameAsFile(u""));
}

// Files of any length: the first 512 bytes count, missing bytes are zero.
struct LengthCase {
    size_t length;
    std::u16string first;
    std::u16string second;
    std::u16string eighth;
    friend void PrintTo(const LengthCase &c, std::ostream *os) { *os << c.length << " bytes"; }
};

class MessagePackLengthTest : public MessagePackTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(MessagePackLengthTest, ReadsThePresentBytesOnly)
{
    // Field 0 is full (32 units, no terminator); field 1 is 'B' then 'b's;
    // field 7 ends the 512 bytes; after them comes text that must be ignored.
    std::string bytes = le(std::u16string(32, u'A'));
    bytes += le(u"B" + std::u16string(31, u'b'));
    bytes.resize(448, '\0');
    bytes += le(u"Z" + std::u16string(31, u'z'));
    bytes += le(std::u16string(50, u'!'));  // beyond the pack: ignored
    ASSERT_GE(bytes.size(), 600u);
    bytes.resize(GetParam().length);
    writePack("Len", bytes);

    TCalyraProjectMessagePack pack(nullptr, u"Len");
    ASSERT_TRUE(pack.LoadFromFile(u"Len"));
    ASSERT_EQ(pack.Messages.size(), 8u);
    EXPECT_EQ(pack.Messages[0], WideString(GetParam().first));
    EXPECT_EQ(pack.Messages[1], WideString(GetParam().second));
    for (int j = 2; j < 7; ++j)
        EXPECT_TRUE(pack.Messages[size_t(j)].IsEmpty()) << j;
    EXPECT_EQ(pack.Messages[7], WideString(GetParam().eighth));
}

INSTANTIATE_TEST_SUITE_P(Lengths, MessagePackLengthTest,
    ::testing::Values(
        LengthCase{0, u"", u"", u""},
        LengthCase{1, u"A", u"", u""},                       // half a unit: the high byte counts as 0
        LengthCase{63, std::u16string(31, u'A') + u"A", u"", u""},
        LengthCase{100, std::u16string(32, u'A'), u"B" + std::u16string(17, u'b'), u""},
        LengthCase{101, std::u16string(32, u'A'), u"B" + std::u16string(18, u'b'), u""},
        LengthCase{511, std::u16string(32, u'A'), u"B" + std::u16string(31, u'b'), u"Z" + std::u16string(30, u'z') + u"z"},
        LengthCase{512, std::u16string(32, u'A'), u"B" + std::u16string(31, u'b'), u"Z" + std::u16string(31, u'z')},
        LengthCase{600, std::u16string(32, u'A'), u"B" + std::u16string(31, u'b'), u"Z" + std::u16string(31, u'z')}));

TEST_F(MessagePackTest, LoneLineEndsStayAndOnlyPairsBecomeBars)
{
    writePack("Ends", packBytes({u"a\rb\nc\r", u"\r\r\n", u"\n\r\n\r", u"\r\n\r\n", u"", u"", u"", u"end\r"}));
    TCalyraProjectMessagePack pack(nullptr, u"Ends");
    ASSERT_TRUE(pack.LoadFromFile(u"Ends"));
    EXPECT_EQ(pack.Messages[0], WideString(u"a\rb\nc\r"));
    EXPECT_EQ(pack.Messages[1], WideString(u"\r||"));
    EXPECT_EQ(pack.Messages[2], WideString(u"\n||\r"));
    EXPECT_EQ(pack.Messages[3], WideString(u"||||"));
    EXPECT_EQ(pack.Messages[7], WideString(u"end\r"));
}

TEST_F(MessagePackTest, FailedLoadKeepsTheMessages)
{
    TCalyraProjectMessagePack pack(nullptr, u"Keep");
    pack.Messages = {u"one", u"two"};
    EXPECT_FALSE(pack.LoadFromFile(u"Nowhere"));
    EXPECT_FALSE(pack.LoadFromFile(u""));
    std::filesystem::create_directories(packFile("Folder"));  // a directory named like a pack
    EXPECT_FALSE(pack.LoadFromFile(u"Folder"));
    EXPECT_FALSE(pack.SaveToFile(u"Folder"));
    ASSERT_EQ(pack.Messages.size(), 2u);
    EXPECT_EQ(pack.Messages[1], WideString(u"two"));

    pack.Clear();
    EXPECT_TRUE(pack.Name.IsEmpty());
    EXPECT_TRUE(pack.Messages.empty());
}

TEST_F(MessagePackTest, WithoutMessagesFolderEverythingFails)
{
    std::filesystem::remove_all(messages());
    TCalyraProjectMessagePack pack(nullptr, u"Any");
    pack.Messages = {u"x"};
    EXPECT_FALSE(pack.SaveToFile(u"Any"));
    EXPECT_FALSE(pack.LoadFromFile(u"Any"));
    EXPECT_FALSE(pack.IsSameAsFile(u"Any"));
    EXPECT_FALSE(std::filesystem::exists(messages()));
}

TEST_F(MessagePackTest, FolderAndFileAreFoundWithoutRegardToCase)
{
    std::filesystem::rename(messages(), m_dir.file("messages"));
    m_dir.write("messages/GUIDE.lng", packBytes({u"found"}));
    TCalyraProjectMessagePack pack(nullptr, u"Guide");
    ASSERT_TRUE(pack.LoadFromFile(u"Guide"));
    EXPECT_EQ(pack.Messages[0], WideString(u"found"));
    EXPECT_EQ(pack.GetFreeName(), WideString(u"Guide 202612102045"));
}

// Names become file names only when they cannot leave the folder.
struct NameCase {
    std::u16string name;
    bool valid;
    friend void PrintTo(const NameCase &c, std::ostream *os) { *os << WideString(c.name).ToUtf8(); }
};

class MessagePackNameTest : public MessagePackTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(MessagePackNameTest, UnusableNamesAreRefused)
{
    const WideString name(GetParam().name);
    EXPECT_EQ(IsValidMessagePackName(name), GetParam().valid);

    // A file the name would reach if it were used as a path.
    m_dir.write("escape.lng", packBytes({u"outside"}));
    m_dir.write("Messages/sub/inner.lng", packBytes({u"inner"}));

    TCalyraProjectMessagePack pack(nullptr, name);
    pack.Messages = {u"written"};
    EXPECT_EQ(pack.SaveToFile(name), GetParam().valid);
    TCalyraProjectMessagePack back(nullptr, u"");
    EXPECT_EQ(back.LoadFromFile(name), GetParam().valid);
    // The file just written holds the one message and seven empty ones.
    EXPECT_EQ(pack.IsSameAsFile(name), GetParam().valid);
    if (GetParam().valid) {
        EXPECT_EQ(back.Messages[0], WideString(u"written"));
        EXPECT_TRUE(std::filesystem::exists(packFile(name.ToUtf8())));
    } else {
        EXPECT_TRUE(MessagePackFilePath(name).empty());
        EXPECT_TRUE(pack.GetFreeName().IsEmpty());
    }
    // Nothing outside the pack files was touched.
    EXPECT_EQ(TempDir::read(m_dir.file("escape.lng")), packBytes({u"outside"}));
    EXPECT_EQ(TempDir::read(m_dir.file("Messages/sub/inner.lng")), packBytes({u"inner"}));
}

INSTANTIATE_TEST_SUITE_P(Names, MessagePackNameTest,
    ::testing::Values(
        NameCase{u"", false},
        NameCase{u".", false},
        NameCase{u"..", false},
        NameCase{u"../escape", false},
        NameCase{u"..\\escape", false},
        NameCase{u"sub/inner", false},
        NameCase{u"sub\\inner", false},
        NameCase{u"C:escape", false},
        NameCase{std::u16string(u"a\0b", 3), false},
        NameCase{u"English (System)", true},
        NameCase{u"...", true},
        NameCase{u"Guide 2", true},
        NameCase{u"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac", true},
        NameCase{u"\u65e5\u672c\u8a9e", true}));

TEST_F(MessagePackTest, UnicodeNamesKeepEveryCharacter)
{
    const WideString name(u"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u65e5\u672c");
    TCalyraProjectMessagePack pack(nullptr, name);
    pack.Messages = {u"a"};
    ASSERT_TRUE(pack.SaveToFile(name));
    EXPECT_TRUE(std::filesystem::exists(packFile(name.ToUtf8())));
    // A name that a lossy 8-bit copy would turn into the same text is a
    // different pack.
    TCalyraProjectMessagePack other(nullptr, u"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03b1 \u65e5\u672c");
    EXPECT_FALSE(other.LoadFromFile(other.Name));
    EXPECT_EQ(other.GetFreeName(), other.Name);
    EXPECT_EQ(pack.GetFreeName(), WideString(u"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u65e5\u672c 202612102045"));
}

TEST_F(MessagePackTest, ReadOnlyPackIsNotOverwritten)
{
    const std::string original = packBytes({u"keep me"});
    const std::string path = writePack("Locked", original);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_TRUE(IsMessagePackFileReadOnly(u"Locked"));

    TCalyraProjectMessagePack pack(nullptr, u"Locked");
    pack.Messages = {u"changed"};
    EXPECT_FALSE(pack.SaveToFile(u"Locked"));
    EXPECT_EQ(TempDir::read(path), original);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);

    // The owner-write bit alone decides: group and others may not write, the
    // owner may.
    ASSERT_EQ(::chmod(path.c_str(), 0200 | 0444), 0);
    EXPECT_FALSE(IsMessagePackFileReadOnly(u"Locked"));
    EXPECT_TRUE(pack.SaveToFile(u"Locked"));
    EXPECT_EQ(TempDir::read(path), packBytes({u"changed"}));
    EXPECT_FALSE(IsMessagePackFileReadOnly(u"Missing"));
}

TEST_F(MessagePackTest, FreeNameUsesStemStampAndCounter)
{
    TCalyraProjectMessagePack pack(nullptr, u"Guide2");
    EXPECT_EQ(pack.GetFreeName(), WideString(u"Guide2"));  // no file yet

    writePack("Guide2", packBytes({}));
    EXPECT_EQ(pack.GetFreeName(), WideString(u"Guide 202612102045"));
    writePack("Guide 202612102045", packBytes({}));
    EXPECT_EQ(pack.GetFreeName(), WideString(u"Guide 2026121020451"));
    writePack("Guide 2026121020451", packBytes({}));
    EXPECT_EQ(pack.GetFreeName(), WideString(u"Guide 2026121020452"));

    writePack("2024", packBytes({}));
    TCalyraProjectMessagePack digits(nullptr, u"2024");
    EXPECT_EQ(digits.GetFreeName(), WideString(u"2 202612102045"));

    // One blank before the stamp: a name whose digits stood after a blank
    // keeps that one.
    writePack("Deutsch Texte", packBytes({}));
    writePack("Tour 2", packBytes({}));
    EXPECT_EQ(TCalyraProjectMessagePack(nullptr, u"Deutsch Texte").GetFreeName(),
              WideString(u"Deutsch Texte 202612102045"));
    EXPECT_EQ(TCalyraProjectMessagePack(nullptr, u"Tour 2").GetFreeName(), WideString(u"Tour 202612102045"));
    writePack("Tour 202612102045", packBytes({}));
    EXPECT_EQ(TCalyraProjectMessagePack(nullptr, u"Tour 202612102045").GetFreeName(),
              WideString(u"Tour 2026121020451"));

    TCalyraProjectMessagePack empty(nullptr, u"");
    EXPECT_TRUE(empty.GetFreeName().IsEmpty());
}

TEST_F(MessagePackTest, FreeNameStampHasFixedWidths)
{
    SetMessagePackClock([] { return TMessagePackClockTime{2027, 1, 5, 3, 7}; });
    writePack("Tour", packBytes({}));
    TCalyraProjectMessagePack pack(nullptr, u"Tour");
    EXPECT_EQ(pack.GetFreeName(), WideString(u"Tour 202701050307"));
}

} // namespace
