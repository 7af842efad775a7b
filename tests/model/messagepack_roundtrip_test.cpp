// What a message pack file holds, the program reads back; and the file is
// UTF-16 that another reader (glibc's iconv) takes as it is, reading the same
// characters. Messages are made of every kind of character a message can
// hold, of every length around the 32 units of a field; a small fuzz of
// files of random units checks the reading side the same way.
#include "model/messagepack.h"

#include "platform/vcl/utf16units.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <QString>

#include <iconv.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr size_t kField = TCalyraProjectMessagePack::MessageLength;

// The characters of a UTF-16 little-endian byte run as iconv reads them;
// nothing when iconv refuses the bytes (half a character, a lone half).
std::optional<std::u32string> iconvRead(std::string Bytes)
{
    iconv_t cd = iconv_open("UTF-32LE", "UTF-16LE");
    if (cd == iconv_t(-1))
        return std::nullopt;
    std::string out(Bytes.size() * 2 + 4, '\0');
    char *in = Bytes.data(), *to = out.data();
    size_t inLeft = Bytes.size(), outLeft = out.size();
    const size_t r = iconv(cd, &in, &inLeft, &to, &outLeft);
    iconv_close(cd);
    if (r == size_t(-1) || inLeft != 0)
        return std::nullopt;
    std::u32string chars;
    for (size_t i = 0; i + 4 <= out.size() - outLeft; i += 4)
        chars += char32_t(uint8_t(out[i]) | uint8_t(out[i + 1]) << 8 | uint8_t(out[i + 2]) << 16 |
                          uint32_t(uint8_t(out[i + 3])) << 24);
    return chars;
}

// The bytes of field J of a pack file, up to its first 0 unit.
std::string fieldBytes(const std::string &File, int J)
{
    std::string field = File.substr(size_t(J) * kField * 2, kField * 2);
    for (size_t k = 0; k + 1 < field.size(); k += 2)
        if (field[k] == 0 && field[k + 1] == 0)
            return field.substr(0, k);
    return field;
}

// A message as another reader sees the file: each CR LF shown as "||".
std::u32string withBars(std::u32string Chars)
{
    for (size_t i = 0; i + 1 < Chars.size(); ++i)
        if (Chars[i] == U'\r' && Chars[i + 1] == U'\n') {
            Chars[i] = Chars[i + 1] = U'|';
            ++i;
        }
    return Chars;
}

// The characters of a text of whole characters, as Qt reads it.
std::u32string chars(const std::u16string &Text)
{
    return QString::fromStdU16String(Text).toStdU32String();
}

std::string utf8(const std::u16string &Text)
{
    return QString::fromStdU16String(Text).toStdString();
}

class MessagePackRoundTrip : public ::testing::Test {
protected:
    MessagePackRoundTrip() { std::filesystem::create_directories(program.file("Messages")); }
    std::string packFile(const std::string &Name) const { return program.file("Messages/" + Name + ".lng"); }

    TempDir program;
    ScopedEnv programDir{"CALYRA_PROGRAM_DIR", program.path()};
    std::mt19937 rng{20261214};
};

// Every kind of character a message holds: letters of one unit, signs,
// a combining mark, characters of two units, the bars of a line break and
// lone line ends.
const std::vector<std::u16string> kPieces = {
    u"a", u"Z", u" ", u"|", u"||", u"\r", u"\n", u"\u00E9", u"\u6F22", u"\u0301", u"\u20AC", u"\uFFFD", u"\uE000",
    u"\U0001F600", u"\U0001D11E", u"\U00010000", u"\U0010FFFD",
};

} // namespace

// Messages of every kind and of lengths around the field's 32 units: each
// reads back as its first 32 units, cut between characters, and the file
// holds nothing but whole characters, the same ones another reader reads.
TEST_F(MessagePackRoundTrip, WrittenMessagesReadBackAsTheFileHoldsThem)
{
    for (int round = 0; round < 300; ++round) {
        TCalyraProjectMessagePack pack(nullptr, u"Fuzz");
        for (int j = 0; j < TCalyraProjectMessagePack::MessageCount; ++j) {
            const size_t length = rng() % 2 ? 28 + rng() % 8 : rng() % 41;
            std::u16string m;
            while (m.size() < length) {
                const std::u16string &piece = kPieces[rng() % kPieces.size()];
                // A CR LF of its own is no text of a message: in memory a
                // line break is "||".
                if (!(piece == u"\n" && !m.empty() && m.back() == u'\r'))
                    m += piece;
            }
            pack.Messages.push_back(WideString(m));
        }
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(pack.SaveToFile(u"Fuzz"));
        const std::string file = TempDir::read(packFile("Fuzz"));
        ASSERT_EQ(file.size(), 512u);
        TCalyraProjectMessagePack back(nullptr, u"");
        ASSERT_TRUE(back.LoadFromFile(u"Fuzz"));
        ASSERT_EQ(back.Messages.size(), 8u);
        std::vector<std::pair<int, WideString>> changed;
        for (int j = 0; j < TCalyraProjectMessagePack::MessageCount; ++j) {
            const std::u16string &m = pack.Messages[size_t(j)].str();
            const std::u16string &read = back.Messages[size_t(j)].str();
            SCOPED_TRACE(utf8(m));
            EXPECT_EQ(read, Utf16Cut(m, kField));
            const std::optional<std::u32string> other = iconvRead(fieldBytes(file, j));
            ASSERT_TRUE(other.has_value());
            EXPECT_EQ(withBars(*other), chars(read));
            if (read != m)
                changed.emplace_back(j, WideString(read));
        }
        // What a copied pack's box lists is what the file holds.
        EXPECT_EQ(pack.MessagesChangedByFile(), changed);
        EXPECT_EQ(pack.IsSameAsFile(u"Fuzz"), changed.empty());
    }
}

// Files of random units, halves of characters among them: every message
// read ends between characters and within its field; where another reader
// takes a field, the program reads the same characters; and what the
// program reads, it writes and reads back the same.
TEST_F(MessagePackRoundTrip, AnyFileReadsAsTextsThatWriteBackTheSame)
{
    const char16_t units[] = {0, u'a', u'|', u'\r', u'\n', 0xD83D, 0xDE00, 0xDC80, 0x00E9, 0x0301, 0xFFFF};
    for (int round = 0; round < 300; ++round) {
        std::string file;
        for (int k = 0; k < 256; ++k) {
            const char16_t u = rng() % 4 ? units[1 + rng() % (std::size(units) - 1)]
                                         : rng() % 8 ? char16_t(rng()) : char16_t(0);
            file += char(u & 0xFF);
            file += char(u >> 8);
        }
        SCOPED_TRACE("round " + std::to_string(round));
        program.write("Messages/Random.lng", file);
        TCalyraProjectMessagePack pack(nullptr, u"");
        ASSERT_TRUE(pack.LoadFromFile(u"Random"));
        ASSERT_EQ(pack.Messages.size(), 8u);
        for (int j = 0; j < TCalyraProjectMessagePack::MessageCount; ++j) {
            const std::u16string &read = pack.Messages[size_t(j)].str();
            EXPECT_LE(read.size(), kField);
            EXPECT_FALSE(!read.empty() && IsHighSurrogate(read.back()));
            const std::string field = fieldBytes(file, j);
            if (const std::optional<std::u32string> other = iconvRead(field)) {
                EXPECT_EQ(withBars(*other), chars(read));
            } else if (const std::optional<std::u32string> cut = iconvRead(field.substr(0, field.size() - 2));
                       cut && IsHighSurrogate(char16_t(uint8_t(field[field.size() - 2]) | uint8_t(field.back()) << 8))) {
                EXPECT_EQ(withBars(*cut), chars(read));  // a first half ended the field
            }
        }
        ASSERT_TRUE(pack.SaveToFile(u"Again"));
        TCalyraProjectMessagePack again(nullptr, u"");
        ASSERT_TRUE(again.LoadFromFile(u"Again"));
        EXPECT_EQ(again.Messages, pack.Messages);
        EXPECT_TRUE(pack.IsSameAsFile(u"Again"));
    }
}
