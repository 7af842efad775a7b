#include "platform/vcl/utf8units.h"

#include <gtest/gtest.h>

#include <string>

// A cut never ends inside a character: a name cut for a temporary file, or
// a decoder's translated name cut for an error text, stays UTF-8.
TEST(Utf8Cut, EndsBetweenCharactersWithinTheBytesGiven)
{
    const std::string e = "\xC3\xA9";          // é, 2 bytes
    const std::string kanji = "\xE6\xBC\xA2";  // 漢, 3 bytes
    const std::string clef = "\xF0\x9D\x84\x9E";  // 𝄞, 4 bytes
    struct Case {
        const char *what;
        std::string text;
        size_t max;
        size_t kept;
    } cases[] = {
        {"short enough", "abc", 3, 3},
        {"nothing allowed", "abc", 0, 0},
        {"plain letters", "abcdef", 4, 4},
        {"before a whole 2-byte character", "ab" + e, 2, 2},
        {"inside a 2-byte character", "ab" + e + "c", 3, 2},
        {"inside a 3-byte character, after its first byte", "a" + kanji, 2, 1},
        {"inside a 3-byte character, after its second byte", "a" + kanji, 3, 1},
        {"after a whole 3-byte character", "a" + kanji + "b", 4, 4},
        {"inside a 4-byte character, after its third byte", clef + clef, 7, 4},
        {"a cut character at the very start", kanji, 2, 0},
        // Not UTF-8: a run of more than three continuation bytes is cut
        // where the limit falls.
        {"bytes of no character", "a\x80\x80\x80\x80\x80", 5, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Utf8CutLength(c.text, c.max), c.kept);
    }
}
