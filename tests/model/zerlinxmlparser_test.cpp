#include "model/zerlinxmlparser.h"
#include "model/zerlinxmlwriter.h"
#include "xmltestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

using namespace xmltest;

namespace {

struct Item {
    int rc;
    std::u16string name, path, value;
    bool operator==(const Item &) const = default;
};

std::vector<Item> AllItems(TZerlinXMLParser &p)
{
    std::vector<Item> out;
    for (;;) {
        WideString n, pa, v;
        int rc = p.Next(n, pa, v);
        out.push_back({rc, rc ? u"" : n.str(), rc ? u"" : pa.str(), rc ? u"" : v.str()});
        if (rc)
            return out;
    }
}

std::string WorkedExample()
{
    return Utf16Bytes(Lines({u"<R>", u"\t<A>1</A>", u"\t<B>", u"\t\t<C>x</C>", u"\t</B>", u"</R>"}));
}

std::string Document(std::initializer_list<std::u16string_view> lines)
{
    return Utf16Bytes(Lines(lines));
}

} // namespace

TEST(ZerlinXMLParser, ReportsTheWorkedExample)
{
    TMemoryStream s;
    s.Data() = WorkedExample();
    TZerlinXMLParser p;
    ASSERT_EQ(p.Open(&s), 0);
    // The declaration is no element; B's second report has no value, as
    // its text is the layout's blanks.
    std::vector<Item> expected = {
        {0, u"R", u"", u""},  {0, u"A", u"/R", u"1"}, {0, u"B", u"/R", u""},
        {0, u"C", u"/R/B", u"x"}, {0, u"B", u"/R", u""}, {4, u"", u"", u""},
    };
    EXPECT_EQ(AllItems(p), expected);
    EXPECT_EQ(p.ItemCount, 5);
    EXPECT_EQ(p.LineCount, 7);
}

// A container's end is reported whatever stands before its closing mark:
// the writer's layout, no indentation, line breaks alone and one line give
// the same elements. Only the outermost element's end is left out, as in the
// writer's layout, where no text stands before it.
TEST(ZerlinXMLParser, ContainersEndWhateverStandsBeforeTheirClosingMark)
{
    struct Case {
        const char *what;
        std::u16string body;
    } cases[] = {
        {"indented", u"<R>\r\n\t<A>1</A>\r\n\t<B>\r\n\t\t<C>x</C>\r\n\t</B>\r\n\t<B>\r\n\t\t<C>y</C>\r\n\t</B>\r\n</R>\r\n"},
        {"line breaks only", u"<R>\r\n<A>1</A>\r\n<B>\r\n<C>x</C>\r\n</B>\r\n<B>\r\n<C>y</C>\r\n</B>\r\n</R>\r\n"},
        {"one line", u"<R><A>1</A><B><C>x</C></B><B><C>y</C></B></R>"},
        {"blanks before some marks", u"<R> <A>1</A><B><C>x</C> </B><B> <C>y</C></B></R>"},
    };
    const std::vector<std::pair<std::u16string, std::u16string>> expected = {
        {u"R", u""},  {u"A", u"/R"}, {u"B", u"/R"}, {u"C", u"/R/B"},
        {u"B", u"/R"},  {u"B", u"/R"}, {u"C", u"/R/B"}, {u"B", u"/R"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = Utf16Bytes(u"<?xml version=\"1.0\"?>" + c.body);
        TMemoryStream s;
        s.Data() = bytes;
        TZerlinXMLParser p;
        ASSERT_EQ(p.Open(&s), 0);
        int line = 0;
        ASSERT_EQ(p.Validate(line), 0);
        const int checked = p.ItemCount;
        ASSERT_EQ(p.Rewind(), 0);
        std::vector<std::pair<std::u16string, std::u16string>> got;
        for (const Item &i : AllItems(p))
            if (i.rc == 0)
                got.push_back({i.name, i.path});
        EXPECT_EQ(got, expected);
        EXPECT_EQ(checked, int(expected.size()));
        // A search jumps over the second B the same way.
        ASSERT_EQ(p.Rewind(), 0);
        WideString v;
        EXPECT_EQ(p.Find(u"/R/B", v, false), 0);
        EXPECT_EQ(p.Find(u"/R/B/C", v, false), 0);
        EXPECT_EQ(v.str(), u"x");
    }
}

TEST(ZerlinXMLParser, OpenChecksTheByteOrderMark)
{
    struct Case {
        std::string bytes;
        int rc;
    } cases[] = {
        {"", 4}, {"\xFF", 4}, {"\xFE\xFF", 3}, {std::string("<\0", 2), 3}, {"\xFF\xFE", 0}, {"\xFF\xFE<", 0},
    };
    for (const auto &c : cases) {
        TMemoryStream s;
        s.Data() = c.bytes;
        TZerlinXMLParser p;
        EXPECT_EQ(p.Open(&s), c.rc) << c.bytes.size();
    }
    TZerlinXMLParser p;
    EXPECT_EQ(p.Open(nullptr), 1);
    char16_t ch;
    EXPECT_EQ(p.ReadChar(ch), 2);
    EXPECT_EQ(p.Rewind(), 2);
    int line;
    EXPECT_EQ(p.Validate(line), 2);
}

TEST(ZerlinXMLParser, ReadCharNeverReadsATrailingOddByte)
{
    TMemoryStream s;
    s.Data() = std::string("\xFF\xFE" "A\0B", 5);
    TZerlinXMLParser p;
    ASSERT_EQ(p.Open(&s), 0);
    char16_t ch = 0;
    EXPECT_EQ(p.ReadChar(ch), 0);
    EXPECT_EQ(ch, u'A');
    EXPECT_EQ(p.ReadChar(ch), 4);
}

// What XML allows reads; what it does not, and what the documents cannot
// hold, is refused with its code and the line where reading stopped.
TEST(ZerlinXMLParser, WhatXmlAllowsReadsAndTheRestIsRefusedAtItsLine)
{
    struct Case {
        std::u16string body;
        int rc;
        int line;
    } cases[] = {
        {u"<R>\r\n\t<A>1</A>\r\n</R>", 0, 4},
        {u"<R\t>\r\n</R\r\n>", 0, 4},                           // blanks inside tags
        {u"<R><A>1>2 \"q' </A></R>", 0, 2},                     // quotes and ">" are text
        {u"<R x=\"1\" y='a > &amp; &#65;'>\r\n\t<A/>\r\n</R>", 0, 4},  // attributes, an empty element
        {u"<R x=\"a,b\"><A:B>1</A:B></R>", 0, 2},
        {u"<R><!-- a <b> & --><?pi x?><![CDATA[<&>]]></R>", 0, 2},
        {u"<R>\r\n\t<0>Disabled</0>\r\n\t<A>&#1;&#x1F;</A>\r\n\t<B>Caf\xDCE9\x01</B>\r\n</R>", 0, 6},  // as writers write them
        {u"<R>\r\n\t<A>\xDC00</A>\r\n</R>", 20, 3},
        {u"<R>\r\n\t<A>\xD800x</A>\r\n</R>", 20, 3},
        {u"<R>\r\n\t<A b='\xDCE9'/>\r\n</R>", 20, 3},
        {u"<R>\r\n\t<A,B>1</A,B>\r\n</R>", 12, 3},
        {u"<R>\r\n\t<>1</>\r\n</R>", 10, 3},
        {u"<R>\r\n\t< A>1</A>\r\n</R>", 8, 3},
        {u"<R>\r\n\t<A>1</B>\r\n</R>", 11, 3},
        {u"<R>\r\n\t<A>1</A>\r\n</R>\r\n</R>", 11, 5},
        {u"<R>\r\n\t<A>a < b</A>\r\n</R>", 8, 3},
        {u"<R>\r\n\t<A>a & b</A>\r\n</R>", 17, 3},
        // References in text may name what the writer writes so; in an
        // attribute value only what XML allows.
        {u"<R>\r\n\t<A>&#0;&#xD800;&#65535;&#xFFFE;&#x1;</A>\r\n</R>", 0, 4},
        {u"<R>\r\n\t<A b='&#0;'/>\r\n</R>", 17, 3},
        {u"<R>\r\n\t<A b='&#1;'/>\r\n</R>", 17, 3},
        {u"<R>\r\n\t<A b=\"&#x1F;\"/>\r\n</R>", 17, 3},
        {u"<R>\r\n\t<A b='&#xD800;'/>\r\n</R>", 17, 3},
        {u"<R>\r\n\t<A b='&#65535;'/>\r\n</R>", 17, 3},
        {u"<R>\r\n\t<A b='&#9;&#10;&#13;&#x10FFFF;'/>\r\n</R>", 0, 4},
        {u"<R>\r\n\t<A>&#x110000;</A>\r\n</R>", 17, 3},
        {u"<R>\r\n\t<A>&#65</A>\r\n</R>", 17, 3},
        {u"<R>\r\n\t<A>&nbsp;</A>\r\n</R>", 18, 3},
        {u"<!DOCTYPE R>\r\n<R/>", 19, 2},
        {u"<R>\r\n\t<A>\xFFFE</A>\r\n</R>", 20, 3},
        {u"<R>\r\n\t<A \x01/>\r\n</R>", 12, 3},
        {u"<R>\r\n\t<A>a ]]> b</A>\r\n</R>", 8, 3},
        {u"<R/>\r\n<S/>", 21, 3},
        {u"<R/>\r\ntext", 21, 3},
        {u"<R a='1' a='2'/>", 22, 2},
        {u"<R a=1/>", 8, 2},
        {u"<R a='1'b='2'/>", 12, 2},
        {u"<R><!-- a -- b --></R>", 8, 2},
        {u"<R>\r\n\t<A>1</A>\r\n", 16, 4},                  // ends with R open
        {u"<R>\r\n\t<A>1</A>\r\n</R", 16, 4},               // cut inside the closing mark
        {u"<!-- only a remark -->\r\n", 16, 3},             // no root element
        // A construct at fault is named where it starts: an end tag that
        // closes another element, an attribute given again, and a tag,
        // comment, instruction, CDATA section or reference the data ends in.
        {u"<R>\r\n\t<A>1</B\r\n\r\n>\r\n</R>", 11, 3},
        {u"<R\r\n a='1'\r\n b='2'\r\n a='3'\r\n/>", 22, 5},
        {u"<R>\r\n\t<A\r\n b='1", 16, 3},
        {u"<R>\r\n\t<!-- a\r\nb\r\n", 16, 3},
        {u"<R>\r\n\t<?pi a\r\nb\r\n", 16, 3},
        {u"<R>\r\n\t<![CDATA[a\r\nb\r\n", 16, 3},
        {u"<R>\r\n\tx&am", 16, 3},
        {u"<R>\r\n\t</R\r\n", 16, 3},
        {u"<R>\r\n\t<A>\r\n", 16, 4},                      // cut between two constructs
        // A fault inside a construct the data ends in is named where it is.
        {u"<R>\r\n\t<?pi a\r\n\x01\r\n", 20, 4},
    };
    for (const auto &c : cases) {
        TMemoryStream s;
        s.Data() = Utf16Bytes(u"<?xml version=\"1.0\"?>\r\n" + c.body);
        TZerlinXMLParser p;
        ASSERT_EQ(p.Open(&s), 0);
        int line = 0;
        const std::string what(c.body.begin(), c.body.end());
        EXPECT_EQ(p.Validate(line), c.rc) << what;
        EXPECT_EQ(line, c.line) << what;
        // Item by item it stops the same way, and stays stopped.
        ASSERT_EQ(p.Rewind(), 0);
        const std::vector<Item> items = AllItems(p);
        EXPECT_EQ(items.back().rc, c.rc ? c.rc : 4) << what;
        WideString n, pa, v;
        EXPECT_EQ(p.Next(n, pa, v), c.rc ? c.rc : 4) << what;
    }
}

// The declaration: only at the very start, naming UTF-16 when it names an
// encoding.
TEST(ZerlinXMLParser, TheDeclarationStandsFirstAndNamesUtf16)
{
    struct Case {
        std::u16string text;
        int rc;
    } cases[] = {
        {u"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\"?><R/>", 0},
        {u"<?xml version='1.0' encoding='utf-16le'?><R/>", 0},
        {u"<?xml version = \"1.0\" ?>\r\n<R/>", 0},
        {u"<R/>", 0},
        {u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><R/>", 3},
        {u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R/>", 3},
        {u"<?xml encoding=\"UTF-16\"?><R/>", 8},
        {u"<?xml version=\"1.0\" standalone=\"yes\" encoding=\"UTF-16\"?><R/>", 8},
        {u"<?xml version=\"1.0\"encoding=\"UTF-16\"?><R/>", 8},
        {u"<?xml version=\"1.0\" standalone=\"maybe\"?><R/>", 8},
        {u" <?xml version=\"1.0\"?><R/>", 8},
        {u"<R/><?xml version=\"1.0\"?>", 8},
        {u"<?XML x?><R/>", 8},
        // The version is "1." and digits.
        {u"<?xml version=\"1.1\"?><R/>", 0},
        {u"<?xml version=\"1.10\"?><R/>", 0},
        {u"<?xml version=\"a\"?><R/>", 8},
        {u"<?xml version=\"2.0\"?><R/>", 8},
        {u"<?xml version=\"1.0x\"?><R/>", 8},
        {u"<?xml version=\"1.\"?><R/>", 8},
        {u"<?xml version=\"1\"?><R/>", 8},
        {u"<?xml version=\"01.0\"?><R/>", 8},
        {u"<?xml version=\"1.-0\"?><R/>", 8},
        // A character beyond the Basic Multilingual Plane is no part of a
        // version, an encoding name or "yes".
        {u"<?xml version=\"1.0\U0001F600\"?><R/>", 8},
        {u"<?xml version=\"1.0\" encoding=\"UTF-16\U0001F600\"?><R/>", 8},
        {u"<?xml version=\"1.0\" standalone=\"yes\U0001F600\"?><R/>", 8},
    };
    for (const auto &c : cases) {
        TMemoryStream s;
        s.Data() = Utf16Bytes(c.text);
        TZerlinXMLParser p;
        ASSERT_EQ(p.Open(&s), 0);
        int line = 0;
        EXPECT_EQ(p.Validate(line), c.rc) << std::string(c.text.begin(), c.text.end());
    }
}

// Nesting and names are bounded: the work per element stays small whatever
// the file holds, and the refusal names the line where it happened.
TEST(ZerlinXMLParser, DeepNestingAndLongNamesAreRefusedAtTheirLine)
{
    struct Case {
        const char *what;
        int depth;            // elements opened one inside the other, never closed
        size_t nameLength;    // length of the innermost name
        int rc;
        int line;
    } cases[] = {
        {"as deep as allowed", TZerlinXMLParser::MaxDepth, 1, 16, TZerlinXMLParser::MaxDepth + 2},
        {"one level deeper", TZerlinXMLParser::MaxDepth + 1, 1, 14, TZerlinXMLParser::MaxDepth + 2},
        {"far deeper", 5000, 1, 14, TZerlinXMLParser::MaxDepth + 2},
        {"longest name", 2, TZerlinXMLParser::MaxNameLength, 16, 4},
        {"name one longer", 2, TZerlinXMLParser::MaxNameLength + 1, 15, 3},
        {"name far longer", 2, 100000, 15, 3},
    };
    for (const auto &c : cases) {
        std::u16string body = u"<?xml version=\"1.0\"?>\r\n";
        for (int d = 1; d <= c.depth; ++d) {
            const std::u16string name = d == c.depth ? std::u16string(c.nameLength, u'n') : u"E";
            body += u"<" + name + u">\r\n";
        }
        ExactStream s(Utf16Bytes(body));
        TZerlinXMLParser p;
        ASSERT_EQ(p.Open(&s), 0) << c.what;
        int line = 0;
        EXPECT_EQ(p.Validate(line), c.rc) << c.what;
        EXPECT_EQ(line, c.line) << c.what;
        // Reading item by item stops at the same place.
        ASSERT_EQ(p.Rewind(), 0);
        std::vector<Item> items = AllItems(p);
        EXPECT_EQ(items.back().rc, c.rc) << c.what;
    }
    EXPECT_EQ(TZerlinXMLParser::GetErrorText(14), "Elements nested too deeply");
    EXPECT_EQ(TZerlinXMLParser::GetErrorText(15), "Element name too long");
    // Elements closed again free their levels: a long run of siblings at
    // the deepest level reads whole.
    std::u16string body = u"<?xml version=\"1.0\"?>\r\n";
    for (int d = 1; d < TZerlinXMLParser::MaxDepth; ++d)
        body += u"<E>\r\n";
    for (int i = 0; i < 100; ++i)
        body += u"<L>x</L>\r\n";
    for (int d = 1; d < TZerlinXMLParser::MaxDepth; ++d)
        body += u"\t</E>\r\n";
    ExactStream s(Utf16Bytes(body));
    TZerlinXMLParser p;
    ASSERT_EQ(p.Open(&s), 0);
    int line = 0;
    EXPECT_EQ(p.Validate(line), 0);
}

TEST(ZerlinXMLParser, ValidateGivesTheLineWhereItStopped)
{
    TMemoryStream s;
    s.Data() = Document({u"<R>", u"\t<A>1</A>", u"\t<B;>1</B;>", u"</R>"});
    TZerlinXMLParser p;
    ASSERT_EQ(p.Open(&s), 0);
    int line = 0;
    EXPECT_EQ(p.Validate(line), 12);
    EXPECT_EQ(line, 4);
    EXPECT_EQ(TZerlinXMLParser::GetErrorText(12), "Forbidden character inside mark");
}

// Values keep their blanks and line breaks (CR LF and CR read as LF, as
// XML reads them; a referenced CR stays); references are decoded once; a
// text of literal blanks is no value, one of referenced blanks is.
TEST(ZerlinXMLParser, ValuesKeepBlanksAndLineBreaksAndDecodeReferencesOnce)
{
    TMemoryStream s;
    s.Data() = Document({u"<R>", u"\t<A>  two words </A>", u"\t<B> \t </B>", u"\t<C>line\r\nbreak\rthree\nfour</C>",
                         u"\t<D>&amp;lt;|&amp;amp;|&lt;&gt;&quot;&apos;</D>", u"\t<E>&#13;&#10;&#x41;&#65;&#x1F600;</E>",
                         u"\t<F>&#32;&#9;</F>", u"\t<G>a<!-- x -->b<?p?>c</G>", u"</R>"});
    TZerlinXMLParser p;
    ASSERT_EQ(p.Open(&s), 0);
    const std::pair<const char16_t *, std::u16string> expected[] = {
        {u"/R/A", u"  two words "},
        {u"/R/B", u""},
        {u"/R/C", u"line\nbreak\nthree\nfour"},
        {u"/R/D", u"&lt;|&amp;|<>\"'"},
        {u"/R/E", u"\r\nAA\U0001F600"},
        {u"/R/F", u" \t"},
        {u"/R/G", u"abc"},
    };
    WideString v;
    for (const auto &[path, value] : expected) {
        EXPECT_EQ(p.Find(path, v, true), 0) << WideString(path).ToUtf8();
        EXPECT_EQ(v.str(), value) << WideString(path).ToUtf8();
    }
    EXPECT_EQ(p.Find(u"/R/Missing", v, true), 4);
    EXPECT_EQ(p.Find(u"/R/A", v, false), 4);  // onward from the end
}

TEST(ZerlinXMLParser, UnescapeTable)
{
    struct Case {
        std::u16string in, out;
    } cases[] = {
        // Each reference decoded once; what starts no reference stays.
        {u"&amp;lt;", u"&lt;"}, {u"&amp;amp;", u"&amp;"}, {u"&amp;amp;amp;x", u"&amp;amp;x"}, {u"a&b", u"a&b"},
        {u"&gt&lt;", u"&gt<"},  {u"&&amp;", u"&&"},   {u"&quot;&apos;", u"\"'"},  {u"", u""},
        {u"a&#13;&#10;b", u"a\r\nb"}, {u"&#9;&#32;&#1;", u"\t \x01"}, {u"&amp;#10;", u"&#10;"},
        {u"&#0;&#33;&#010;&#10&#;&#x0A;", std::u16string(1, u'\0') + u"!\n&#10&#;\n"}, {u"&&#10;", u"&\n"},
        {u"&#x1F600;", u"\U0001F600"}, {u"&#xD800;&#X41;&nbsp;&#65535;", u"\xD800&#X41;&nbsp;\uFFFF"},
        {u"&#x110000;&#99999999999;&am", u"&#x110000;&#99999999999;&am"}, {u"x&", u"x&"},
        {std::u16string(300, u'a') + u"&amp;&#x41;&", std::u16string(300, u'a') + u"&A&"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TZerlinXMLParser::Unescape(c.in).str(), c.out);
}

TEST(ZerlinXMLParser, WriterOutputReadsBack)
{
    TMemoryStream s;
    {
        TZerlinXMLWriter w;
        ASSERT_TRUE(w.Attach(&s));
        w.OpenElement(u"CALYRA_PROJECT");
        w.WriteElement(u"VER", u"5.0.0.8");
        w.WriteElement(u"Title", u"a & b <c> \"d\" 'e' &amp; {\u00B0#\u00B0} \u00E9 \uFFFF\xD800\xDC80\x01");
        w.OpenElement(u"Route");
        w.WriteElement(u"0", u"Disabled");
    }
    TZerlinXMLParser p;
    ASSERT_EQ(p.Open(&s), 0);
    int line;
    ASSERT_EQ(p.Validate(line), 0);
    WideString v;
    EXPECT_EQ(p.Find(u"/CALYRA_PROJECT/VER", v, true), 0);
    EXPECT_EQ(v.str(), u"5.0.0.8");
    EXPECT_EQ(p.Find(u"/CALYRA_PROJECT/Title", v, true), 0);
    EXPECT_EQ(v.str(), u"a & b <c> \"d\" 'e' &amp; {\u00B0#\u00B0} \u00E9 \uFFFF\xD800\xDC80\x01");
    EXPECT_EQ(p.Find(u"/CALYRA_PROJECT/Route/0", v, false), 0);
    EXPECT_EQ(v.str(), u"Disabled");
}

// A quotation mark in text used to hide the markup after it, across rewinds.
TEST(ZerlinXMLParser, QuotesInTextHideNothing)
{
    TMemoryStream s;
    s.Data() = Document({u"<R>", u"\t<A>say \"hi</A>", u"\t<B>1</B>", u"\t<C>it's 12\" > 11'</C>", u"</R>"});
    TZerlinXMLParser p;
    ASSERT_EQ(p.Open(&s), 0);
    WideString v;
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(p.Find(u"/R/A", v, true), 0);
        EXPECT_EQ(v.str(), u"say \"hi");
        EXPECT_EQ(p.Find(u"/R/B", v, false), 0);
        EXPECT_EQ(v.str(), u"1");
        EXPECT_EQ(p.Find(u"/R/C", v, false), 0);
        EXPECT_EQ(v.str(), u"it's 12\" > 11'");
    }
}

// Every prefix of a valid document, placed flush with the end of its
// allocation: no read past it, and no prefix but the whole document
// validates: the others end before the document does.
TEST(ZerlinXMLParser, EveryTruncationIsCleanAndOnlyTheWholeDocumentValidates)
{
    const std::string full = Document({u"<CALYRA_PROJECT>", u"\t<VER>5.0.0.8</VER>", u"\t<Route>",
                                       u"\t\t<Label>A &amp; B</Label>", u"\t\t<0>Disabled</0>", u"\t</Route>",
                                       u"</CALYRA_PROJECT>"});
    const size_t closed = full.size() - 4;  // after the root's closing mark, before CR LF
    for (size_t n = 0; n <= full.size(); ++n) {
        ExactStream s(full.substr(0, n));
        TZerlinXMLParser p;
        p.SetFindIndex({u"/CALYRA_PROJECT/Route"});
        int rc = p.Open(&s);
        if (n < 2) {
            EXPECT_EQ(rc, 4);
            continue;
        }
        ASSERT_EQ(rc, 0);
        int line = 0;
        rc = p.Validate(line);
        EXPECT_EQ(rc, n >= closed ? 0 : 16) << n;
        WideString v;
        p.Find(u"/CALYRA_PROJECT/Route/Label", v, true);
        p.Find(u"/CALYRA_PROJECT/Route", v, true);
        AllItems(p);
    }
}

// Searches that jump through the places noted by Validate give what reading
// item by item gives, including the counters and the state left behind.
TEST(ZerlinXMLParser, IndexedSearchesMatchReadingOn)
{
    std::vector<std::string> docs = {
        Document({u"<P>", u"\t<V>1</V>", u"\t<M>", u"\t\t<I>", u"\t\t\t<X>1</X>", u"\t\t</I>", u"\t\t<I>",
                  u"\t\t\t<X>2</X>", u"\t\t</I>", u"\t</M>", u"\t<Q>", u"\t\t<Z>1</Z>", u"\t</Q>", u"\t<Q>",
                  u"\t\t<Z>2</Z>", u"\t</Q>", u"\t<K>k</K>", u"</P>"}),
        Document({u"<P>", u"\t<Q>say \"x</Q>", u"\t<V>1</V>", u"\t<Q>2</Q>", u"</P>"}),
        Document({u"<P>", u"\t<Q>1</Q>", u"</P>"}),
        // Marks outside the path: remarks and instructions, and empty
        // elements whose reports wait behind their parents'.
        Document({u"<P>", u"\t<!-- c -->", u"\t<V>1</V>", u"\t<?q x?>", u"\t<Q>2</Q>", u"\t<M><I/><I><X/></I></M>",
                  u"\t<Q/>", u"\t<K>k</K>", u"</P>"}),
    };
    const std::vector<WideString> paths = {u"/P/V", u"/P/M", u"/P/M/I", u"/P/Q", u"/P/K", u"/P/None", u"/?xml",
                                           u"/!c", u"/P/?q", u"/?q"};
    for (const std::string &d : docs) {
        TMemoryStream s1, s2;
        s1.Data() = d;
        s2.Data() = d;
        TZerlinXMLParser fast, slow;
        fast.SetFindIndex(paths);
        ASSERT_EQ(fast.Open(&s1), 0);
        ASSERT_EQ(slow.Open(&s2), 0);
        int l1, l2;
        ASSERT_EQ(fast.Validate(l1), slow.Validate(l2));
        std::mt19937 rng(3);
        for (int i = 0; i < 200; ++i) {
            const WideString &target = paths[rng() % paths.size()];
            const bool fromStart = rng() % 3 == 0;
            WideString v1, v2;
            const int r1 = fast.Find(target, v1, fromStart);
            const int r2 = slow.Find(target, v2, fromStart);
            ASSERT_EQ(r1, r2) << i;
            ASSERT_EQ(v1.str(), v2.str());
            ASSERT_EQ(fast.ItemCount, slow.ItemCount);
            ASSERT_EQ(fast.GetPath().str(), slow.GetPath().str());
            if (rng() % 4 == 0) {
                WideString n1, p1, n2, p2;
                ASSERT_EQ(fast.Next(n1, p1, v1), slow.Next(n2, p2, v2));
                ASSERT_EQ(n1.str() + p1.str() + v1.str(), n2.str() + p2.str() + v2.str());
            }
        }
    }
}

TEST(ZerlinXMLParser, ProgressIsCalledAfterEveryItem)
{
    TMemoryStream s;
    s.Data() = WorkedExample();
    TZerlinXMLParser p;
    ASSERT_EQ(p.Open(&s), 0);
    std::vector<int> seen;
    p.OnProgress = [&](TObject *sender) { seen.push_back(static_cast<TZerlinXMLParser *>(sender)->ItemCount); };
    AllItems(p);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(ZerlinXMLParser, ErrorTexts)
{
    const char *texts[] = {"Success", "Invalid argument", "No stream", "Bad file format", "End of stream",
                           "Seek error", "Read error", "Write error", "Syntax error", "Unexpected end of mark",
                           "Empty mark", "Mismatched mark", "Forbidden character inside mark", "Unknown error"};
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(TZerlinXMLParser::GetErrorText(i), texts[i]) << i;
    EXPECT_EQ(TZerlinXMLParser::GetErrorText(16), "Unexpected end of the document");
    EXPECT_EQ(TZerlinXMLParser::GetErrorText(19), "Document type declarations are not supported");
    EXPECT_EQ(TZerlinXMLParser::GetErrorText(-1), "Unknown error");
}
