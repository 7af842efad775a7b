#include "platform/vcl/utf16units.h"

#include <gtest/gtest.h>

#include <string>

// A cut never ends inside a character: what is kept of a text cut to a
// field's units never ends in the first half of a pair of surrogates.
TEST(Utf16Cut, EndsBetweenCharactersWithinTheUnitsGiven)
{
    const std::u16string e = u"\u00E9";           // é, one unit
    const std::u16string kanji = u"\u6F22";       // 漢, one unit
    const std::u16string smile = u"\U0001F600";   // two units
    const std::u16string acute = u"\u0301";       // a combining mark, one unit
    const std::u16string loneLow = u"\xDC80";     // a byte kept from a host name
    const std::u16string loneHigh = u"\xD83D";
    struct Case {
        const char *what;
        std::u16string text;
        size_t max;
        size_t kept;
    } cases[] = {
        {"short enough", u"abc", 3, 3},
        {"nothing allowed", u"abc", 0, 0},
        {"plain letters", u"abcdef", 4, 4},
        {"letters of one unit each", e + kanji + e, 2, 2},
        {"before a whole pair", u"ab" + smile, 2, 2},
        {"after a whole pair", u"ab" + smile + u"c", 4, 4},
        {"inside a pair", u"ab" + smile + u"c", 3, 2},
        {"inside a pair at the very start", smile + smile, 1, 0},
        {"inside the second of two pairs", smile + smile, 3, 2},
        {"31 letters and a pair, cut at 32", std::u16string(31, u'a') + smile, 32, 31},
        {"30 letters and a pair fit 32", std::u16string(30, u'a') + smile, 32, 32},
        {"a combining mark is a character of its own", u"e" + acute + u"x", 1, 1},
        {"a combining mark kept with its letter", u"e" + acute + u"x", 2, 2},
        {"a byte kept from a host name is one unit", u"a" + loneLow + u"b", 2, 2},
        // A first half without its second is no character: a cut after it
        // leaves it out too.
        {"after a lone first half", u"a" + loneHigh + u"bc", 2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Utf16CutLength(c.text, c.max), c.kept);
        EXPECT_EQ(Utf16Cut(c.text, c.max), c.text.substr(0, c.kept));
    }
}
