/*
 * Tests the model helpers that the rest of the model uses to show sizes, handle paths, check
 * names, filter number fields, read error texts and time traces. Sizes are spelled with unit words
 * taken from the translation engine in ShellDoubles. SetSizeWords fills known keys, and a key left
 * unset comes back as "[Section::Key]", which shows which key was looked up. The path helpers turn
 * a ".\\"-prefixed path into one below a project folder and back. The debug-trace tests swap in a
 * scripted tick source and an output sink, and restore the real ones afterwards so later traces
 * are not affected.
 */
#include "model/calyrautils.h"

#include "platform/win/syserror.h"

#include "tests/support/shelldoubles.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Unit words that show which key was asked for.
void SetSizeWords(RecordingTranslationEngine &engine)
{
    // Keys are "Section::Name". The words are short and distinct, so the expected strings show
    // which key each size used.
    engine.Texts[u"Messages::Byte"] = u"Byte";
    engine.Texts[u"Messages::Bytes"] = u"Bytes";
    engine.Texts[u"Messages::KiloByte"] = u"KB";
    engine.Texts[u"Messages::MegaByte"] = u"MB";
    engine.Texts[u"Messages::GigaByte"] = u"GB";
    engine.Texts[u"Errors::MissingFile"] = u"Missing file";
    engine.Texts[u"Errors::MissingFiles"] = u"missing files";
    engine.Texts[u"Errors::GenericError"] = u"Error";
}

// size is the byte count handed to FormatByteSize; text is the exact string expected back.
struct ByteSizeCase {
    int64_t size;
    const char16_t *text;
};

class FormatByteSizeTest : public ::testing::TestWithParam<ByteSizeCase> {};

} // namespace

TEST_P(FormatByteSizeTest, GivesScaledValueAndEveryDigit)
{
    // A fresh ShellDoubles per test, so words set here do not carry over to other tests.
    ShellDoubles shell;
    SetSizeWords(shell.engine);
    EXPECT_EQ(FormatByteSize(GetParam().size).ToUtf8(), WideString(GetParam().text).ToUtf8());
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FormatByteSizeTest,
    ::testing::Values(
        ByteSizeCase{-1, u"???"},
        ByteSizeCase{-2, u"???"},
        ByteSizeCase{0, u"0 Byte"},
        ByteSizeCase{1, u"1 Bytes"},
        ByteSizeCase{999, u"999 Bytes"},
        ByteSizeCase{1000, u"1,000 Bytes"},
        ByteSizeCase{1023, u"1,023 Bytes"},
        ByteSizeCase{1024, u"1KB (1,024 Bytes)"},
        ByteSizeCase{1536, u"1.5KB (1,536 Bytes)"},
        ByteSizeCase{1048575, u"1024KB (1,048,575 Bytes)"},
        ByteSizeCase{1048576, u"1MB (1,048,576 Bytes)"},
        ByteSizeCase{1000000000, u"953.7MB (1,000,000,000 Bytes)"},
        ByteSizeCase{1073741824, u"1GB (1,073,741,824 Bytes)"},
        ByteSizeCase{1610612736, u"1.5GB (1,610,612,736 Bytes)"},
        ByteSizeCase{1000000000000, u"931.3GB (1,000,000,000,000 Bytes)"},
        ByteSizeCase{123456789012345, u"114978.1GB (123,456,789,012,345 Bytes)"},
        ByteSizeCase{INT64_MAX, u"8589934592GB (9,223,372,036,854,775,807 Bytes)"}));

TEST(FormatMediaSizeTest, MissingFilesComeBeforeTheSize)
{
    ShellDoubles shell;
    SetSizeWords(shell.engine);
    // A missing-file count is reported instead of the size: 1 gives the singular text alone, and
    // more than 1 gives the count followed by the plural text.
    EXPECT_EQ(FormatMediaSize(1, 5000), WideString(u"Missing file"));
    EXPECT_EQ(FormatMediaSize(3, 5000), WideString(u"3 missing files"));
    EXPECT_EQ(FormatMediaSize(3, -1), WideString(u"3 missing files"));
    // With nothing missing and a negative size, or a negative count, the generic error text is
    // shown. Only a zero count with a real size falls through to FormatByteSize.
    EXPECT_EQ(FormatMediaSize(0, -1), WideString(u"Error"));
    EXPECT_EQ(FormatMediaSize(-4, -1), WideString(u"Error"));
    EXPECT_EQ(FormatMediaSize(0, 1536), WideString(u"1.5KB (1,536 Bytes)"));
}

TEST(FormatByteSizeTest, AsksForTheWordsInTheMessagesSection)
{
    ShellDoubles shell;
    // No words are set here, so the engine returns the bracketed key names. 2048 / 1024 = 2.0,
    // shown as "2".
    EXPECT_EQ(FormatByteSize(2048), WideString(u"2[Messages::KiloByte] (2,048 [Messages::Bytes])"));
}

// Only a ".\\" prefix is resolved against the base. "./", "..\\", absolute, empty and "." paths
// come back unchanged. A trailing separator on the base is not doubled. Below a base spelled with
// "/", the backslashes of the relative part become "/".
TEST(PathTest, RelativePathsResolveAgainstTheBaseFolder)
{
    struct Case {
        const char16_t *path, *base, *expected;
    } cases[] = {
        {u".\\a\\b.mp3", u"C:\\P", u"C:\\P\\a\\b.mp3"},
        {u".\\a\\b.mp3", u"C:\\P\\", u"C:\\P\\a\\b.mp3"},
        {u"./a.mp3", u"C:\\P", u"./a.mp3"},
        {u"..\\a.mp3", u"C:\\P", u"..\\a.mp3"},
        {u"D:\\x.mp3", u"C:\\P", u"D:\\x.mp3"},
        {u"", u"C:\\P", u""},
        {u".", u"C:\\P", u"."},
        // Below a host folder the result is spelled as the host spells it.
        {u".\\a\\b.mp3", u"/home/u/P", u"/home/u/P/a/b.mp3"},
        {u".\\a\\b.mp3", u"/home/u/P/", u"/home/u/P/a/b.mp3"},
        {u"/data/x.mp3", u"/home/u/P", u"/data/x.mp3"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RelativeToAbsolutePath(c.path, c.base), WideString(c.expected))
            << WideString(c.path).ToUtf8() << " against " << WideString(c.base).ToUtf8();
}

// Drive paths are compared without regard to case. A path outside the base, or one that only
// shares a spelling prefix like "C:\\PX", gives an empty result. A path that is already relative
// comes back as it is. Host paths come back in the ".\\" backslash form.
TEST(PathTest, AbsolutePathsBelowTheBaseFolderBecomeRelative)
{
    struct Case {
        const char16_t *path, *base, *expected;
    } cases[] = {
        {u"c:\\p\\A.mp3", u"C:\\P\\", u".\\A.mp3"},
        {u"c:\\p\\A.mp3", u"C:\\P", u".\\A.mp3"},
        {u"C:\\P\\sub\\B.mp3", u"c:\\p", u".\\sub\\B.mp3"},
        {u"D:\\x.mp3", u"C:\\P\\", u""},
        {u"C:\\PX\\a.mp3", u"C:\\P", u""},
        {u"", u"C:\\P", u""},
        {u".\\already.mp3", u"C:\\P", u".\\already.mp3"},
        {u"/home/u/P/sub/a.mp3", u"/home/u/P", u".\\sub\\a.mp3"},
        {u"/home/u/P/a.mp3", u"/home/u/P/", u".\\a.mp3"},
        {u"/home/u/Q/a.mp3", u"/home/u/P", u""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AbsoluteToRelativePath(c.path, c.base), WideString(c.expected))
            << WideString(c.path).ToUtf8() << " against " << WideString(c.base).ToUtf8();
}

TEST(PathTest, RelativeAndAbsoluteFormsRoundTripOnTheHost)
{
    const WideString base(u"/home/user/Projects/Tour");
    const WideString file(u"/home/user/Projects/Tour/audio/01 Entrée.mp3");
    // Non-ASCII letters in the file name survive both directions unchanged.
    const WideString relative = AbsoluteToRelativePath(file, base);
    EXPECT_EQ(relative, WideString(u".\\audio\\01 Entrée.mp3"));
    EXPECT_EQ(RelativeToAbsolutePath(relative, base), file);
}

// 42 is a sentinel. A failed lookup must leave the size untouched, and a success must overwrite
// it, including with 0 for an empty file.
TEST(FileSizeTest, MeasuresRegularFilesOnly)
{
    TempDir dir;
    const std::string path = dir.write("sub/data.bin", std::string(3000, 'x'));
    int64_t size = 42;
    ASSERT_TRUE(GetFileSize64(WideString::FromUtf8(path), size));
    EXPECT_EQ(size, 3000);

    // A model path with "\" separators reaches the same file.
    std::string modelPath = path;
    for (auto &c : modelPath)
        if (c == '/')
            c = '\\';
    size = 42;
    ASSERT_TRUE(GetFileSize64(WideString::FromUtf8(modelPath), size));
    EXPECT_EQ(size, 3000);

    size = 42;
    dir.write("empty.bin", "");
    ASSERT_TRUE(GetFileSize64(WideString::FromUtf8(dir.file("empty.bin")), size));
    EXPECT_EQ(size, 0);

    size = 42;
    EXPECT_FALSE(GetFileSize64(WideString::FromUtf8(dir.file("none.bin")), size));
    // A folder is not measured: only regular files answer true.
    EXPECT_FALSE(GetFileSize64(WideString::FromUtf8(dir.file("sub")), size));
    EXPECT_FALSE(GetFileSize64(WideString(), size));
    EXPECT_EQ(size, 42);
}

TEST(ForbiddenCharTest, RefusesTheTableAndNothingElse)
{
    const std::u16string forbidden = u"\"#$%&'()*./:<=>?@[\\]^`{|}~";
    ASSERT_EQ(forbidden.size(), 26u);
    // Across all of ASCII, only the 26 table characters are refused; control characters, space,
    // letters, digits and the other signs pass.
    for (char16_t c = 0; c < 128; ++c)
        EXPECT_EQ(IsForbiddenFileNameChar(c), forbidden.find(c) != std::u16string::npos) << int(c);
    // Letters and signs beyond ASCII are name characters, typed or pasted:
    // half-width katakana and hangul (U+FF80, U+FFB5, U+FFA3...) and the
    // signs € ¨ £ ¤ µ § alike.
    for (char16_t c : {0xFF80, 0xFFA8, 0xFFA3, 0xFFA4, 0xFFB5, 0xFFA7, 0x80, 0xA8, 0xA3, 0xA4, 0xB5, 0xA7, 0x20AC,
                       0xFFFF, 0xFF24})
        EXPECT_FALSE(IsForbiddenFileNameChar(c)) << int(c);
    // Removing forbidden characters from text that has none returns it unchanged, so nothing above
    // U+007F is stripped.
    EXPECT_EQ(RemoveForbiddenFileNameChars(u"\uFF80\uFF9C\uFF70 \uFFB5 \u20AC\u00A7"),
              WideString(u"\uFF80\uFF9C\uFF70 \uFFB5 \u20AC\u00A7"));
}

// The characters a message names when it refuses a name: each once, in the
// order met.
TEST(ForbiddenCharTest, NamesEachForbiddenCharacterOnce)
{
    // Each forbidden character is listed once, in the order it first appears, separated by single
    // spaces: "a.b.c/d*" gives ". / *".
    EXPECT_EQ(ForbiddenFileNameChars(u"English (Kids)"), WideString(u"( )"));
    EXPECT_EQ(ForbiddenFileNameChars(u"a.b.c/d*"), WideString(u". / *"));
    EXPECT_EQ(ForbiddenFileNameChars(u"Tour 1 - \u20AC"), WideString());
    EXPECT_EQ(ForbiddenFileNameChars(u""), WideString());
}

TEST(ForbiddenCharTest, FindsAForbiddenCharacterAnywhereInTheText)
{
    EXPECT_FALSE(HasForbiddenFileNameChar(u""));
    EXPECT_FALSE(HasForbiddenFileNameChar(u"Tour_1 - Entrée!"));
    EXPECT_TRUE(HasForbiddenFileNameChar(u"Tour.1"));
    EXPECT_TRUE(HasForbiddenFileNameChar(u"$"));
    EXPECT_TRUE(HasForbiddenFileNameChar(u"abc~"));
}

// Names of one folder on a card: letter case and blanks against underscores
// make no difference; every other character does.
TEST(CardNameKeyTest, NamesOfOneCardFolderShareTheirKey)
{
    // Case folding covers non-ASCII letters too ("Café" / "CAFÉ"). A trailing blank, a missing
    // blank, a hyphen in place of an underscore, or an extra letter all give different keys.
    struct Case {
        const char16_t *a;
        const char16_t *b;
        bool same;
    } cases[] = {
        {u"Tour 1", u"tour_1", true},      {u"Tour", u"TOUR", true},          {u"Café", u"CAFÉ", true},
        {u"A B_C", u"a_b c", true},        {u"Tour", u"Tour ", false},        {u"Tour1", u"Tour 1", false},
        {u"Tour-1", u"Tour_1", false},     {u"", u"", true},                  {u"Tour", u"Tours", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CardNameKey(c.a) == CardNameKey(c.b), c.same) << WideString(c.a).ToUtf8() << " / "
                                                                << WideString(c.b).ToUtf8();
}

// A field that holds a whole number keeps of an edit what the number can
// hold: of the characters the edit put in (typed, pasted), each that the
// number can hold with it; an edit of which nothing can be held, or a
// deletion that leaves what the number cannot hold, is refused whole, and
// what was selected or deleted stays. The caret is "|" in the table.
TEST(KeptIntegerTextTest, KeepsWhatTheNumberCanHoldOfAnEdit)
{
    // before is the text before the edit and typed is the text after it. min and max bound the
    // number, kept is the text that results, and value is what IntegerTextValue reads from it.
    // Examples: "32768" exceeds 32767, so the typed 8 is dropped and "3276" stays. Inserting 4 in
    // front of "0000" would make 40000, so it is refused and the caret goes back to where the
    // insertion began. In 1..100, an empty field may stay empty even though 0 is below the
    // minimum, while deleting the 1 of "10" is refused because it leaves 0.
    struct Case {
        const char16_t *before;
        const char16_t *typed;  // with "|" at the caret
        int64_t min, max;
        const char16_t *kept;  // with "|" at the caret
        int64_t value;
    } cases[] = {
        {u"1500", u"1500.|", -32768, 32767, u"1500|", 1500},
        {u"", u"-|", -32768, 32767, u"-|", 0},
        {u"5", u"|", -32768, 32767, u"|", 0},
        {u"-2", u"-25|", -32768, 32767, u"-25|", -25},
        {u"25", u"-|25", -32768, 32767, u"-|25", -25},
        {u"4000", u"40000|", -32768, 32767, u"4000|", 4000},
        {u"3276", u"32768|", -32768, 32767, u"3276|", 3276},
        {u"-3276", u"-32768|", -32768, 32767, u"-32768|", -32768},
        {u"-3276", u"-32769|", -32768, 32767, u"-3276|", -3276},
        {u"0000", u"4|0000", -32768, 32767, u"|0000", 0},
        {u"000000", u"0000001|", -32768, 32767, u"000000|", 0},
        {u"12", u"12-|", -32768, 32767, u"12|", 12},
        {u"-5", u"--|5", -32768, 32767, u"-|5", -5},
        {u"5", u"-|5", 0, 100, u"|5", 5},
        {u"3", u"1a2 b|3", -32768, 32767, u"12|3", 123},  // a paste in front
        {u"", u"(...)7|", -32768, 32767, u"7|", 7},
        {u"37", u"370|", 1, 100, u"37|", 37},
        {u"", u"0|", 1, 100, u"|", 0},
        {u"10", u"100|", 1, 100, u"100|", 100},
        {u"214748364", u"2147483647|", INT32_MIN, INT32_MAX, u"2147483647|", 2147483647},
        {u"214748364", u"2147483648|", INT32_MIN, INT32_MAX, u"214748364|", 214748364},
        {u"-214748364", u"-2147483648|", INT32_MIN, INT32_MAX, u"-2147483648|", INT32_MIN},
        {u"", u"99999999999999999999999|", INT32_MIN, INT32_MAX, u"999999999|", 999999999},
        // Typed over a selection: a refused character leaves what was
        // selected; a paste keeps what the number holds of it.
        {u"32000", u"39|000", -32768, 32767, u"3|2000", 32000},
        {u"1500", u"x|", -32768, 32767, u"|1500", 1500},
        {u"1500", u"7|", -32768, 32767, u"7|", 7},
        {u"1500", u"-1,2|", -32768, 32767, u"-12|", -12},
        {u"100", u"0|", 1, 100, u"|100", 100},
        // A deletion that leaves what the number cannot hold is refused.
        {u"-32768", u"|32768", -32768, 32767, u"|-32768", -32768},
        {u"10", u"|0", 1, 100, u"|10", 10},
        {u"1000", u"|000", -32768, 32767, u"|000", 0},
        // A text the field cannot hold before the edit counts as empty.
        {u"abc", u"abc5|", -32768, 32767, u"5|", 5},
    };
    for (const Case &c : cases) {
        // The "|" marks the caret. It is removed from the text and its index becomes the caret,
        // which KeptIntegerText reads and moves.
        std::u16string typed = c.typed;
        const size_t bar = typed.find(u'|');
        typed.erase(bar, 1);
        int caret = int(bar);
        const WideString kept = KeptIntegerText(WideString(c.before), WideString(typed), caret, c.min, c.max);
        std::u16string shown = kept.str();
        // The moved caret is put back as "|", so the table can give text and caret in one string.
        shown.insert(size_t(caret), u"|");
        EXPECT_EQ(WideString(shown), WideString(c.kept)) << WideString(c.typed).ToUtf8();
        EXPECT_EQ(IntegerTextValue(kept), c.value) << WideString(c.typed).ToUtf8();
    }
    // Text that is not a whole signed number reads as 0; leading zeros are accepted.
    EXPECT_EQ(IntegerTextValue(u"12x"), 0);
    EXPECT_EQ(IntegerTextValue(u"1-2"), 0);
    EXPECT_EQ(IntegerTextValue(u"007"), 7);
}

TEST(IsPathLikeTest, RecognisesDrivesRelativeNetworkAndHostPaths)
{
    struct Case {
        const char16_t *text;
        bool pathLike;
    } cases[] = {
        {u"C:", false},          {u"C:\\", true},        {u"ab:\\c", false},     {u".\\a", true},
        {u"..\\a", true},        {u"\\\\server\\share", true}, {u"\\a\\b", false}, {u"/home/u/a.mp3", true},
        {u"/a", false},          {u"Title", false},      {u"", false},           {u"x:\\y:\\", true},
        {u"./a.mp3", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsPathLike(c.text), c.pathLike) << WideString(c.text).ToUtf8();
}

TEST(SystemErrorTextTest, GivesTheSystemTextOfErrorCodes)
{
    // Texts keep their trailing CRLF. errno values are mapped to system codes first, so ENOENT
    // gives the file-not-found text.
    EXPECT_EQ(GetSystemErrorText(ERROR_DISK_FULL), WideString(u"There is not enough space on the disk.\r\n"));
    EXPECT_EQ(GetSystemErrorText(ErrorCodeFromErrno(ENOENT)),
              WideString(u"The system cannot find the file specified.\r\n"));

    // 0 stands for the thread's last error.
    SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_EQ(GetSystemErrorText(0), WideString(u"Access is denied.\r\n"));
    // The last error is cleared again so no later test sees it.
    SetLastError(ERROR_SUCCESS);

    // Negative and unknown codes give the fixed fallback text instead of an empty string.
    EXPECT_EQ(GetSystemErrorText(-5), WideString(u"Cannot retrieve last error"));
    EXPECT_EQ(GetSystemErrorText(99999), WideString(u"Cannot retrieve last error"));
}

TEST(HtmlEntitiesTest, EscapesEveryCodeUnitFrom128Up)
{
    EXPECT_EQ(NonAsciiToHtmlEntities(u""), AnsiString(""));
    // Only code units from 128 up are escaped, as decimal entities. Markup characters and 0x7F
    // pass through raw.
    EXPECT_EQ(NonAsciiToHtmlEntities(u"a<b>&c"), AnsiString("a<b>&c"));
    EXPECT_EQ(NonAsciiToHtmlEntities(u"Entrée \u20AC"), AnsiString("Entr&#233;e &#8364;"));
    EXPECT_EQ(NonAsciiToHtmlEntities(u"\u0080\u007F"), AnsiString("&#128;\x7F"));
    // A character outside the basic plane: each surrogate by itself.
    EXPECT_EQ(NonAsciiToHtmlEntities(u"\U0001F600"), AnsiString("&#55357;&#56832;"));
}

namespace {

class ScriptedClock : public TTickSource {
public:
    // Returns whatever the test last stored in now, so every delta is chosen by the test.
    uint32_t GetTickCount() override { return now; }
    uint32_t now = 0;
};

// Resets the trace and installs the clock and the sink on construction, then undoes them in
// reverse on destruction, so the real tick source is back for the next test.
struct TraceCapture {
    TraceCapture()
    {
        ResetDebugTrace();
        SetDebugTraceClock(&clock);
        SetDebugOutputSink([this](const AnsiString &line) { lines.push_back(line.str()); });
    }
    ~TraceCapture()
    {
        SetDebugOutputSink({});
        SetDebugTraceClock(nullptr);
        ResetDebugTrace();
    }
    ScriptedClock clock;
    std::vector<std::string> lines;
};

} // namespace

TEST(DebugTraceTest, FirstLineIsMarkedAndLaterLinesCarryDeltaAndTotal)
{
    TraceCapture trace;
    trace.clock.now = 5000;
    DebugTrace("Main.cpp @ line 10");
    trace.clock.now = 5040;
    DebugTrace("Main.cpp @ line 20");
    trace.clock.now = 5100;
    DebugTrace("Main.cpp @ line 30");
    ASSERT_EQ(trace.lines.size(), 3u);
    EXPECT_EQ(trace.lines[0], "Main.cpp @ line 10 [First]");
    // Delta is the time since the previous line and Total the time since the first line, separated
    // by three spaces: 5040 - 5000 = 40.
    EXPECT_EQ(trace.lines[1], "Main.cpp @ line 20 Delta=40   Total=40");
    EXPECT_EQ(trace.lines[2], "Main.cpp @ line 30 Delta=60   Total=100");
}

TEST(DebugTraceTest, SurvivesAClockThatReadsZeroOrWraps)
{
    TraceCapture trace;
    trace.clock.now = 0;
    DebugTrace("a");
    trace.clock.now = 0;
    DebugTrace("b");
    trace.clock.now = 0xFFFFFFF0u;
    DebugTrace("c");
    trace.clock.now = 0x10u;
    DebugTrace("d");
    ASSERT_EQ(trace.lines.size(), 4u);
    EXPECT_EQ(trace.lines[0], "a [First]");
    // A reading of 0 is not mistaken for a trace that never started: the second line still carries
    // Delta and Total.
    EXPECT_EQ(trace.lines[1], "b Delta=0   Total=0");
    // Differences are taken on the 32-bit tick and printed as signed: 0xFFFFFFF0 - 0 shows as -16.
    // Next, 0x10 - 0xFFFFFFF0 wraps to 32, and the total from 0 is 16.
    EXPECT_EQ(trace.lines[2], "c Delta=-16   Total=-16");
    EXPECT_EQ(trace.lines[3], "d Delta=32   Total=16");
}

TEST(DebugTraceTest, RealClockGivesEqualDeltaAndTotalOnTheSecondLine)
{
    // This test uses the real tick source, so only the relation between the numbers can be
    // checked, not their values.
    ResetDebugTrace();
    std::vector<std::string> lines;
    SetDebugOutputSink([&](const AnsiString &line) { lines.push_back(line.str()); });
    DebugTrace("x");
    DebugTrace("y");
    SetDebugOutputSink({});
    ResetDebugTrace();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "x [First]");
    // The Delta value ends at the first space, so d is just the number, which must equal Total on
    // the second line.
    const auto delta = lines[1].substr(lines[1].find("Delta=") + 6);
    const auto d = delta.substr(0, delta.find(' '));
    EXPECT_EQ(lines[1], "y Delta=" + d + "   Total=" + d);
}
