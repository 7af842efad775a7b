#include "platform/vcl/ustring.h"

#include <gtest/gtest.h>

TEST(WideStringTest, Utf8RoundTripKeepsEveryCharacter)
{
    const std::string samples[] = {"", "abc", "Grüße", "日本語", "emoji \xF0\x9F\x8E\xB5 note", "Ĳ Ω Жж"};
    for (const auto &s : samples) {
        WideString w = WideString::FromUtf8(s);
        EXPECT_EQ(w.ToUtf8(), s);
    }
    EXPECT_EQ(WideString::FromUtf8("\xF0\x9F\x8E\xB5").Length(), 2);  // surrogate pair
}

TEST(WideStringTest, BytesThatAreNoUtf8AreKeptOneUnitEachAndComeBackUnchanged)
{
    // A byte that is no part of valid UTF-8 (a Latin-1 file name, a cut or
    // overlong sequence, an encoded surrogate) becomes the lone unit
    // U+DC00 + byte, and turns back into that byte.
    struct Case { std::string in; std::u16string out; } cases[] = {
        {"\xFF", u"\xDCFF"},
        {"caf\xE9.calyra", u"caf\xDCE9.calyra"},
        {"a\xC3", u"a\xDCC3"},                      // truncated sequence at the end
        {"\xC3(", u"\xDCC3("},                      // lead byte without its follower
        {"\xC0\x80", u"\xDCC0\xDC80"},               // overlong
        {"\xED\xB3\xA9", u"\xDCED\xDCB3\xDCA9"},     // U+DCE9 encoded: no clash with the byte E9
        {"\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},  // above U+10FFFF
        {"\xEF\xBF\xBD", u"\xFFFD"},                // a real replacement character stays one
        {"G\xC3\xBC\xE9\xF0\x9F\x8E\xB5", u"G\u00FC\xDCE9\xD83C\xDFB5"},
    };
    for (const auto &c : cases) {
        const WideString w = WideString::FromUtf8(c.in);
        EXPECT_EQ(w.str(), c.out) << c.in;
        EXPECT_EQ(w.ToUtf8(), c.in) << c.in;
        EXPECT_EQ(AnsiString(w).str(), c.in) << c.in;
        EXPECT_EQ(AnsiString(c.in).ToWide(), w) << c.in;
    }
}

TEST(WideStringTest, EveryByteStringSurvivesTheRoundTrip)
{
    // Every single byte and pair, then pseudo-random strings.
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            const std::string s {char(a), char(b)};
            ASSERT_EQ(WideString::FromUtf8(s).ToUtf8(), s) << a << " " << b;
        }
    uint32_t seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        std::string s;
        const int n = int(seed % 9);
        for (int k = 0; k < n; ++k) {
            seed = seed * 1664525u + 1013904223u;
            s += char(seed >> 24);
        }
        seed = seed * 1664525u + 1013904223u;
        ASSERT_EQ(WideString::FromUtf8(s).ToUtf8(), s);
    }
}

TEST(WideStringTest, LoneSurrogatesOutsideTheByteRangeBecomeReplacementCharacters)
{
    struct Case { std::u16string in; std::string out; } cases[] = {
        {u"\xD800", "\xEF\xBF\xBD"},
        {u"a\xDC7F", "a\xEF\xBF\xBD"},
        {u"\xDD00" u"b", "\xEF\xBF\xBD" "b"},
        {u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},  // a pair is a character
    };
    for (const auto &c : cases)
        EXPECT_EQ(WideString(c.in).ToUtf8(), c.out);
}

TEST(WideStringTest, OneBasedSubStringAndPosClampToTheText)
{
    WideString w(u"Hello");
    EXPECT_EQ(w.SubString(1, 2), WideString(u"He"));
    EXPECT_EQ(w.SubString(4, 10), WideString(u"lo"));
    EXPECT_EQ(w.SubString(6, 1), WideString(u""));
    EXPECT_EQ(w.SubString(0, 2), WideString(u"H"));
    EXPECT_EQ(w.SubString(-5, 2), WideString(u""));
    EXPECT_EQ(w[1], u'H');
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(w[6], 0);
    EXPECT_EQ(w.Pos(u"llo"), 3);
    EXPECT_EQ(w.Pos(u"x"), 0);
    EXPECT_EQ(w.Pos(u""), 0);
}

TEST(WideStringTest, UpperCaseKeepsLength)
{
    EXPECT_EQ(WideString(u"abc éß ÿ ž").UpperCase(), WideString(u"ABC Éß ÿ Ž"));
    EXPECT_EQ(WideString(u"ABC ÉŽ").LowerCase(), WideString(u"abc éž"));
    EXPECT_EQ(WideString(u"  x y \t\r\n").Trim(), WideString(u"x y"));
}

TEST(WideStringTest, StrToIntDefRejectsAnythingButADecimalNumber)
{
    struct Case { const char16_t *in; int def; int out; } cases[] = {
        {u"42", -1, 42}, {u" -7 ", 0, -7}, {u"+3", 0, 3}, {u"", 5, 5}, {u"12a", 5, 5},
        {u"-", 5, 5}, {u"2147483647", 0, 2147483647}, {u"2147483648", 9, 9}, {u"-2147483648", 0, -2147483647 - 1},
        {u"99999999999999999999999", 1, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StrToIntDef(c.in, c.def), c.out) << WideString(c.in).ToUtf8();
}
