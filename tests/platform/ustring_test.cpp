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

TEST(WideStringTest, InvalidUtf8BecomesReplacementCharacter)
{
    struct Case { std::string in; std::u16string out; } cases[] = {
        {"\xFF", u"\xFFFD"},
        {"a\xC3", u"a\xFFFD"},            // truncated sequence at the end
        {"\xC0\x80", u"\xFFFD\xFFFD"},     // overlong
        {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},  // encoded surrogate
    };
    for (const auto &c : cases)
        EXPECT_EQ(WideString::FromUtf8(c.in).str(), c.out) << c.in;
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
