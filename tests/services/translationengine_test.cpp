/*
 * Checks the language-pack codec and the translation engine against packs written into a temporary
 * folder. The languagepack functions turn bytes in any accepted encoding into lines, encode lines
 * back as UTF-16 little-endian with a mark and CRLF, and sort them without regard to case. Each
 * EngineTest case builds a TTranslationEngine over the folder. It then drives language selection,
 * rescanning and lookups, and inspects what the engine reports or writes back into the pack files.
 * HtmlEncodeNonAscii is checked on its own at the end.
 */
#include "services/translationengine.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Builds UTF-16 bytes with a byte-order mark, emitting each code unit's two bytes in the chosen
// order; for example u"é" (0x00E9) becomes FF FE E9 00 little-endian or FE FF 00 E9 big-endian.
std::string utf16(const std::u16string &s, bool little)
{
    std::string out = little ? std::string("\xFF\xFE", 2) : std::string("\xFE\xFF", 2);
    for (char16_t c : s) {
        const char lo = char(c & 0xFF), hi = char(c >> 8);
        out += little ? lo : hi;
        out += little ? hi : lo;
    }
    return out;
}

// The expectations below, where W("é") encodes as E9 00, show that the narrow text is read as
// UTF-8.
WideString W(const char *s) { return WideString(s); }

} // namespace

TEST(LanguagePackTest, EveryEncodingAndLineEndDecodes)
{
    // Five lines, each ended differently: CRLF, LF, a lone CR, then U+2028, with the last left
    // unended; the ü and ß show whether an encoding keeps non-ASCII text.
    const std::u16string body = u"A::x=Grüße\r\nB::y=two\nC::z=three\rD=four\u2028E=five";
    struct Case {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"utf-16le", utf16(body, true)},
        {"utf-16be", utf16(body, false)},
        {"utf-8 with mark", "\xEF\xBB\xBF" + Utf16ToUtf8(body)},
        {"8-bit without mark", Utf16ToUtf8(body)},
    };
    // The same five lines must come out of every encoding, including the unmarked bytes, which are
    // read as UTF-8 here.
    for (const auto &c : cases) {
        auto lines = languagepack::Decode(c.bytes);
        ASSERT_EQ(lines.size(), 5u) << c.what;
        EXPECT_EQ(lines[0].str(), u"A::x=Grüße") << c.what;
        EXPECT_EQ(lines[2].str(), u"C::z=three") << c.what;
        EXPECT_EQ(lines[4].str(), u"E=five") << c.what;
    }
    // A final line end adds no line; empty lines in between stay.
    EXPECT_EQ(languagepack::Decode("a\r\n\r\nb\r\n").size(), 3u);
    // Empty input and a bare mark both yield no line at all, not one empty line.
    EXPECT_TRUE(languagepack::Decode("").empty());
    EXPECT_TRUE(languagepack::Decode("\xFF\xFE").empty());
    // An odd trailing byte of UTF-16 is dropped, not read past.
    EXPECT_EQ(languagepack::Decode(std::string("\xFF\xFE" "a\0b", 5))[0].str(), u"a");
}

TEST(LanguagePackTest, EncodeWritesUtf16LittleEndianWithMarkAndCrLf)
{
    const std::string bytes = languagepack::Encode({W("a=1"), W("é")});
    // Two bytes of mark, then "a=1" plus CRLF as five units (10 bytes) and "é" plus CRLF as three
    // units (6 bytes): 18 bytes, with the last line also ended.
    EXPECT_EQ(bytes, std::string("\xFF\xFE" "a\0=\0" "1\0\r\0\n\0\xE9\0\r\0\n\0", 18));
}

TEST(LanguagePackTest, SortIgnoresCase)
{
    // Folding case, "A=2" and "a=3" tie on the letter and are ordered by the digit, and "b" comes
    // before "C", though a plain byte order would put "C" first.
    std::vector<WideString> lines{W("b=1"), W("A=2"), W("a=3"), W("C=4")};
    languagepack::Sort(lines);
    EXPECT_EQ(lines[0].ToUtf8(), "A=2");
    EXPECT_EQ(lines[1].ToUtf8(), "a=3");
    EXPECT_EQ(lines[2].ToUtf8(), "b=1");
    EXPECT_EQ(lines[3].ToUtf8(), "C=4");
}

// Each test gets a fresh temporary folder; folder() hands its path to the engine and pack() names
// "<id>.txt" inside it.
struct EngineTest : ::testing::Test {
    TempDir dir;
    WideString folder() const { return WideString::FromUtf8(dir.path()); }
    std::string pack(const char *id) const { return dir.file(std::string(id) + ".txt"); }
};

TEST_F(EngineTest, NearestPackOfTheSamePrimaryLanguage)
{
    dir.write("0x040C.txt", "S::k=fr\n");
    dir.write("0x080C.txt", "S::k=be\n");
    // 0x0C0C has no pack, but 0x040C and 0x080C share its low byte 0x0C; 0x080C lies 0x400 away
    // and 0x040C lies 0x800 away, and the engine settles on the closer one.
    TTranslationEngine e(W("Calyra Manager"), folder(), W("0x0C0C"));
    e.SelectLanguage(W("0x0C0C"));  // as the main window does with the preference
    EXPECT_EQ(e.GetCurrentLanguage().ToUtf8(), "0x080C");
    // The help language keeps the requested ID even though the texts come from the nearest pack.
    EXPECT_EQ(e.GetHelpLanguage().ToUtf8(), "0x0C0C");
    EXPECT_EQ(e.Translate(W("S"), W("k")).ToUtf8(), "be");
    EXPECT_EQ(e.GetLanguageCount(), 2);
    EXPECT_EQ(e.GetLanguage(0).ToUtf8(), "0x040C");
    // An index past the end gives an empty string rather than failing.
    EXPECT_EQ(e.GetLanguage(2).ToUtf8(), "");
    EXPECT_FALSE(e.SelectLanguage(W("0x0407")));  // no German: stays
    EXPECT_EQ(e.GetCurrentLanguage().ToUtf8(), "0x080C");
    // IDs match without regard to case, and an exact match returns true.
    EXPECT_TRUE(e.SelectLanguage(W("0x040c")));
    EXPECT_EQ(e.Translate(W("S"), W("k")).ToUtf8(), "fr");
    // A nearest match answers from its own pack, not the one loaded before.
    EXPECT_FALSE(e.SelectLanguage(W("0x100C")));
    EXPECT_EQ(e.GetCurrentLanguage().ToUtf8(), "0x080C");
    EXPECT_EQ(e.Translate(W("S"), W("k")).ToUtf8(), "be");
}

TEST_F(EngineTest, WithoutPacksTextsAreTheirKeys)
{
    // Neither a non-.txt file nor a folder named like a pack counts as a language.
    dir.write("readme.md", "x");
    std::filesystem::create_directory(dir.file("folder.txt"));  // a folder is no pack
    TTranslationEngine e(W("Calyra Manager"), folder(), W("0x040C"));
    EXPECT_EQ(e.GetLanguageCount(), 0);
    // With no pack, the current language falls back to 0x0809, whatever was asked for.
    EXPECT_EQ(e.GetCurrentLanguage().ToUtf8(), "0x0809");
    // Without a pack, a lookup answers with the key itself.
    EXPECT_EQ(e.Translate(W("Errors"), W("MissingFile")).ToUtf8(), "MissingFile");
    // A folder that doesn't exist behaves like an empty one.
    TTranslationEngine missingFolder(W("x"), WideString::FromUtf8(dir.file("none")), W(""));
    EXPECT_EQ(missingFolder.GetCurrentLanguage().ToUtf8(), "0x0809");
}

TEST_F(EngineTest, LookupRules)
{
    // Covers a line without "=", two entries differing only in case, "||" inside a value, an entry
    // without a section, a value holding "=" and an empty value.
    dir.write("0x0809.txt",
              "no equals sign\n"
              "S::Key=first\n"
              "s::KEY=second\n"
              "S::Lines=A||B||||C\n"
              "Bare=no section\n"
              "S::Eq=a=b\n"
              "S::Empty=\n");
    TTranslationEngine e(W("Calyra Manager"), folder(), W("0x0809"));
    // Section and key match without regard to case, and the first matching line wins over
    // "s::KEY=second".
    EXPECT_EQ(e.Translate(W("s"), W("key")).ToUtf8(), "first");
    // Each "||" becomes CRLF, so "||||" leaves an empty line between B and C.
    EXPECT_EQ(e.Translate(W("S"), W("Lines")).ToUtf8(), "A\r\nB\r\n\r\nC");
    // An empty section finds a line that has no "::" part.
    EXPECT_EQ(e.Translate(W(""), W("Bare")).ToUtf8(), "no section");
    // The name ends at the first "=", so everything after it, "b" included, is the value.
    EXPECT_EQ(e.Translate(W("S"), W("Eq")).ToUtf8(), "a=b");
    EXPECT_EQ(e.Translate(W("S"), W("Empty")).ToUtf8(), "");
    // Unlike a missing pack, a loaded pack gives an empty string for a key it lacks.
    EXPECT_EQ(e.Translate(W("S"), W("Absent")).ToUtf8(), "");
    EXPECT_EQ(e.Translate(W("S"), W("")).ToUtf8(), "");
    // A line without "=" is no entry, so its text can't be looked up as a section.
    EXPECT_EQ(e.Translate(W("no equals sign"), W("x")).ToUtf8(), "");
    // No line's name holds "=", not even that of a line without one.
    EXPECT_EQ(e.Translate(W(""), W("=")).ToUtf8(), "");
}

TEST_F(EngineTest, EmptyHintsArePurgedAndThePackRewrittenSorted)
{
    // UTF-8 with mark: once rewritten it is UTF-16 little-endian.
    dir.write("0x0809.txt",
              "\xEF\xBB\xBF"
              "Form::Button->Hint=\n"
              "Form::Label=Grüße\n"
              "Form::Other->Hint=***MISSING***Other->Hint\n"
              "Form::Button=Go\n");
    TTranslationEngine e(W("Calyra Manager"), folder(), W("0x0809"));
    EXPECT_EQ(e.Translate(W("Form"), W("Label")).ToUtf8(), "Grüße");
    // Loading alone rewrote the pack: both hint lines, the empty one and the one marked missing,
    // are gone, and the rest is sorted.
    const std::string rewritten = TempDir::read(pack("0x0809"));
    auto lines = languagepack::Decode(rewritten);
    ASSERT_EQ(rewritten.substr(0, 2), "\xFF\xFE");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].ToUtf8(), "Form::Button=Go");
    EXPECT_EQ(lines[1].ToUtf8(), "Form::Label=Grüße");
    // The rewrite is byte for byte what Encode produces for the kept lines.
    EXPECT_EQ(rewritten, languagepack::Encode(lines));
}

TEST_F(EngineTest, UntouchedPacksAreNotRewritten)
{
    // The pack is big-endian and out of order, yet with nothing to purge the file keeps its exact
    // bytes.
    const std::string original = utf16(u"B=2\r\nA=1", false);
    dir.write("0x0809.txt", original);
    TTranslationEngine e(W("Calyra Manager"), folder(), W("0x0809"));
    EXPECT_EQ(e.Translate(W(""), W("A")).ToUtf8(), "1");
    EXPECT_EQ(TempDir::read(pack("0x0809")), original);
}

TEST_F(EngineTest, RecordMissingAppendsAndSaves)
{
    // Big-endian on disk; after recording it comes back little-endian.
    dir.write("0x0809.txt", utf16(u"Z::z=last", false));
    TTranslationEngine e(W("Calyra Manager"), folder(), W("0x0809"));
    e.SetRecordMissing(true);
    // With recording on, an unknown key answers with "***MISSING***" and the key. The entry is
    // written at once, as the file read below shows without any reload.
    EXPECT_EQ(e.Translate(W("A"), W("New")).ToUtf8(), "***MISSING***New");
    EXPECT_EQ(e.Translate(W("A"), W("New")).ToUtf8(), "***MISSING***New");  // recorded once
    EXPECT_EQ(e.Translate(W("A"), W("Tip->Hint")).ToUtf8(), "***MISSING***Tip->Hint");
    EXPECT_EQ(e.Translate(W("A"), W("")).ToUtf8(), "");  // empty key: nothing recorded
    auto lines = languagepack::Decode(TempDir::read(pack("0x0809")));
    ASSERT_EQ(lines.size(), 3u);
    // Saved sorted, so both A entries come before "Z::z=last".
    EXPECT_EQ(lines[0].ToUtf8(), "A::New=***MISSING***New");
    EXPECT_EQ(lines[1].ToUtf8(), "A::Tip->Hint=***MISSING***Tip->Hint");
    EXPECT_EQ(lines[2].ToUtf8(), "Z::z=last");
    EXPECT_EQ(TempDir::read(pack("0x0809")).substr(0, 2), "\xFF\xFE");

    // The recorded hint goes at the next load; recorded texts stay.
    TTranslationEngine again(W("Calyra Manager"), folder(), W("0x0809"));
    // The recorded text survives the reload, while "A::Tip->Hint" is purged because its value
    // carries the missing mark.
    EXPECT_EQ(again.Translate(W("A"), W("New")).ToUtf8(), "***MISSING***New");
    lines = languagepack::Decode(TempDir::read(pack("0x0809")));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].ToUtf8(), "A::New=***MISSING***New");
}

TEST_F(EngineTest, SelectingTheLanguageAgainReadsThePackAgain)
{
    dir.write("0x0809.txt", "S::k=old\n");
    TTranslationEngine e(W("Calyra Manager"), folder(), W("0x0809"));
    EXPECT_EQ(e.Translate(W("S"), W("k")).ToUtf8(), "old");
    dir.write("0x0809.txt", "S::k=new\n");
    // Once loaded, the pack is not reread when the file changes; only selecting the language again
    // reads it.
    EXPECT_EQ(e.Translate(W("S"), W("k")).ToUtf8(), "old");  // kept in memory
    EXPECT_TRUE(e.SelectLanguage(W("0x0809")));
    EXPECT_EQ(e.Translate(W("S"), W("k")).ToUtf8(), "new");
    // Every request checks that the file is still there.
    std::filesystem::remove(pack("0x0809"));
    // With the pack gone, lookups fall back to answering with the key.
    EXPECT_EQ(e.Translate(W("S"), W("k")).ToUtf8(), "k");
}

TEST_F(EngineTest, ScanningAgainSettlesOnAnExistingPack)
{
    dir.write("0x0809.txt", "S::k=en\n");
    // An upper-case extension still counts as a pack.
    dir.write("0x0407.TXT", "S::k=de\n");
    TTranslationEngine e(W("Calyra Manager"), folder(), W("0x0407"));
    EXPECT_EQ(e.GetCurrentLanguage().ToUtf8(), "0x0407");
    EXPECT_EQ(e.Translate(W("S"), W("k")).ToUtf8(), "de");
    std::filesystem::remove(dir.file("0x0407.TXT"));
    // Rescanning drops the vanished 0x0407 and makes the existing 0x0809 current, loading its
    // texts.
    e.ScanLanguages();
    EXPECT_EQ(e.GetCurrentLanguage().ToUtf8(), "0x0809");
    EXPECT_EQ(e.Translate(W("S"), W("k")).ToUtf8(), "en");
}

TEST_F(EngineTest, DisplayNames)
{
    dir.write("0x040C.txt", "");
    dir.write("0x7777.txt", "");
    dir.write("custom.txt", "");
    TTranslationEngine e(W("Calyra Manager"), folder(), W("0x040C"));
    ASSERT_EQ(e.GetLanguageCount(), 3);
    // A known ID shows its native name, a dash and its English name.
    EXPECT_EQ(e.GetLanguageDisplayName(0).ToUtf8(), "français - French (France)");
    // An ID the engine has no name for shows the ID itself, and a file stem that is no ID shows as
    // it is.
    EXPECT_EQ(e.GetLanguageDisplayName(1).ToUtf8(), "0x7777");
    EXPECT_EQ(e.GetLanguageDisplayName(2).ToUtf8(), "custom");
    // Indexes past either end give an empty name.
    EXPECT_EQ(e.GetLanguageDisplayName(3).ToUtf8(), "");
    EXPECT_EQ(e.GetLanguageDisplayName(-1).ToUtf8(), "");
}

TEST(HtmlEncodeNonAsciiTest, Cases)
{
    EXPECT_EQ(HtmlEncodeNonAscii(WideString(u"")).str(), "");
    // Only non-ASCII is encoded: "<" and ">" pass through, while é becomes &#233;.
    EXPECT_EQ(HtmlEncodeNonAscii(WideString(u"a<b>é")).str(), "a<b>&#233;");
    // A NUL character is kept and encoded as &#0;, not taken as the end of the text.
    EXPECT_EQ(HtmlEncodeNonAscii(WideString(std::u16string(u"x\0y", 3))).str(), "x&#0;y");
    // A surrogate pair becomes one reference to the whole code point, 0x1F600 = 128512.
    EXPECT_EQ(HtmlEncodeNonAscii(WideString(u"\U0001F600")).str(), "&#128512;");
    // A lone high surrogate is encoded as its own unit value, 0xD800 = 55296, and the text after
    // it goes on.
    EXPECT_EQ(HtmlEncodeNonAscii(WideString(u"\xD800!")).str(), "&#55296;!");
}
