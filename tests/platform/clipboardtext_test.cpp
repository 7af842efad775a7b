#include "platform/clipboard/clipboard.h"

#include <gtest/gtest.h>

#include <string>

// The clipboard's text is read up to a number of code units, and never up
// to half a character: a character of two units (an emoji) that the limit
// would halve is left out whole.
TEST(ClipboardText, IsReadUpToTheLimitBetweenCharacters)
{
    TMemoryClipboard memory;
    IClipboardBackend *previous = SetClipboardBackend(&memory);
    const std::u16string smile = u"\U0001F600";
    struct Case {
        const char *what;
        std::u16string held;
        size_t most;
        std::u16string read;
    } cases[] = {
        {"shorter than the limit", u"ab" + smile, 10, u"ab" + smile},
        {"cut between letters", u"abcdef", 4, u"abcd"},
        {"an emoji that fits", u"ab" + smile + u"c", 4, u"ab" + smile},
        {"an emoji the limit would halve", u"ab" + smile + u"c", 3, u"ab"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ClipboardSetText(WideString(c.held)));
        WideString text;
        ASSERT_TRUE(ClipboardGetText(text, c.most));
        EXPECT_EQ(text.str(), c.read);
    }
    SetClipboardBackend(previous);
}
