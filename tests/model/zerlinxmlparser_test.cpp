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

// The reading rules, step by step and two bytes at a time, with no buffer
// and no look-ahead: what the parser must answer for any input.
class ReferenceParser {
public:
    explicit ReferenceParser(std::string bytes) : m_bytes(std::move(bytes)) {}
    int Open()
    {
        m_pos = 0;
        m_path.clear();
        m_push.clear();
        m_afterClosing = false;
        char16_t c;
        int rc = Read(c);
        if (rc)
            return rc;
        return c == 0xFEFF ? 0 : 3;
    }
    void Rewind()
    {
        m_pos = 2;
        m_path.clear();
        m_push.clear();
        m_afterClosing = false;
        items = 0;
        lines = 0;
    }
    int Read(char16_t &c)
    {
        if (!m_push.empty()) {
            c = m_push[0];
            m_push.erase(0, 1);
            return 0;
        }
        if (m_pos + 2 > m_bytes.size())
            return 4;
        c = char16_t(uint8_t(m_bytes[m_pos]) | (uint8_t(m_bytes[m_pos + 1]) << 8));
        m_pos += 2;
        return 0;
    }
    static std::u16string Unescape(std::u16string s)
    {
        std::vector<std::pair<std::u16string, std::u16string>> passes = {
            {u"&gt;", u">"}, {u"&lt;", u"<"}, {u"&quot;", u"\""}, {u"&apos;", u"'"}};
        for (char16_t code = 1; code <= 32; ++code)
            passes.push_back({u"&#" + WideString(IntToStr(code)).str() + u";", std::u16string(1, code)});
        passes.push_back({u"&amp;", u"&"});
        for (const auto &[from, to] : passes) {
            size_t at;
            while ((at = s.find(from)) != std::u16string::npos)
                s.replace(at, from.size(), to);
        }
        return s;
    }
    Item Next()
    {
        std::u16string mark, content, pending;
        bool inMark = false;
        for (;;) {
            char16_t c;
            if (int rc = Read(c))
                return {rc, {}, {}, {}};
            if (inMark) {
                if (c == u'>') {
                    if (mark.empty())
                        return {10, {}, {}, {}};
                    if (mark[0] != u'/') {
                        size_t b = mark.find(u' ');
                        if (b != std::u16string::npos) {
                            if (b == 0)
                                return {8, {}, {}, {}};
                            mark.resize(b);
                        }
                        if (mark.size() > TZerlinXMLParser::MaxNameLength)
                            return {15, {}, {}, {}};
                        if (mark[0] != u'!' && mark[0] != u'?') {
                            m_path += u"/" + mark;
                            if (std::count(m_path.begin(), m_path.end(), u'/') > TZerlinXMLParser::MaxDepth)
                                return {14, {}, {}, {}};
                        }
                        pending = mark;
                        m_afterClosing = false;
                        mark.clear();
                        content.clear();
                        inMark = false;
                        continue;
                    }
                    if (m_path.size() < mark.size() || m_path.substr(m_path.size() - mark.size()) != mark)
                        return {11, {}, {}, {}};
                    m_path.resize(m_path.size() - mark.size());
                    // An element that held elements reports its end, except
                    // the outermost one; any other element only when text
                    // stands before its closing mark.
                    const bool heldElements = m_afterClosing && !m_path.empty();
                    m_afterClosing = true;
                    if (content.empty() && !heldElements) {
                        mark.clear();
                        inMark = false;
                        continue;
                    }
                    ++items;
                    return {0, mark.substr(1), m_path, Unescape(content)};
                }
                const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                                std::u16string_view(u"_/-?=. \"!").find(c) != std::u16string_view::npos;
                if (!ok)
                    return {12, {}, {}, {}};
                mark += c;
                continue;
            }
            if (c == u'"')
                quotes = !quotes;
            if (!quotes) {
                if (c == u'>')
                    return {9, {}, {}, {}};
                if (c == u'<') {
                    if (pending.empty()) {
                        inMark = true;
                        continue;
                    }
                    std::u16string path = m_path.size() < pending.size() + 1
                                              ? std::u16string()
                                              : m_path.substr(0, m_path.size() - pending.size() - 1);
                    bool blank = true;
                    for (char16_t x : content)
                        blank = blank && x <= u' ';
                    m_push.insert(m_push.begin(), u'<');
                    ++items;
                    return {0, pending, path, blank ? std::u16string() : Unescape(content)};
                }
            }
            if (c == u'\r')
                ++lines;
            if (c == u'\r' || c == u'\n')
                continue;
            content += c;
        }
    }
    bool quotes = false;
    int items = 0;
    int lines = 0;

private:
    std::string m_bytes;
    size_t m_pos = 0;
    std::u16string m_path, m_push;
    bool m_afterClosing = false;  // the last mark read was a closing mark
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

std::vector<Item> AllItems(ReferenceParser &p)
{
    std::vector<Item> out;
    for (;;) {
        out.push_back(p.Next());
        if (out.back().rc)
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
    std::vector<Item> expected = {
        {0, u"?xml", u"", u""}, {0, u"R", u"", u""}, {0, u"A", u"/R", u"1"},
        {0, u"B", u"/R", u""},  {0, u"C", u"/R/B", u"x"}, {0, u"B", u"/R", u"\t"},
        {4, u"", u"", u""},
    };
    EXPECT_EQ(AllItems(p), expected);
    EXPECT_EQ(p.ItemCount, 6);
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
        {u"?xml", u""}, {u"R", u""},  {u"A", u"/R"}, {u"B", u"/R"}, {u"C", u"/R/B"},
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

TEST(ZerlinXMLParser, ErrorCodesOfMarksAndText)
{
    struct Case {
        std::u16string body;
        int rc;
    } cases[] = {
        {u"<R>\r\n\t<A,B>1</A,B>\r\n</R>", 12},
        {u"<R>\r\n\t<A:B>1</A:B>\r\n</R>", 12},
        {u"<R\t>\r\n</R>", 12},
        {u"<R\r\n>\r\n</R>", 12},
        {u"<R>\r\n\t<>1</>\r\n</R>", 10},
        {u"<R>\r\n\t< A>1</A>\r\n</R>", 8},
        {u"<R>\r\n\t<A>1>2</A>\r\n</R>", 9},
        {u"<R>\r\n\t<A>1</B>\r\n</R>", 11},
        {u"<R>\r\n\t<A>1</A>\r\n</R>", 0},
        {u"<R>\r\n\t<A>\"1>2\"</A>\r\n</R>", 0},       // quoted: ">" is text
        {u"<R x=\"1\">\r\n\t<A>1</A>\r\n</R>", 0},     // attributes are dropped
        {u"<R x=\"a,b\">\r\n</R>", 12},
        {u"<R>\r\n\t<A/>\r\n</R>", 11},                // self-closing is not supported
        {u"<R>\r\n\t<A>1</A>\r\n", 4},                 // ends with R open
        {u"<R>\r\n\t<A>1</A>\r\n</R", 4},              // cut inside the closing mark
    };
    for (const auto &c : cases) {
        TMemoryStream s;
        s.Data() = Utf16Bytes(u"<?xml version=\"1.0\"?>\r\n" + c.body);
        TZerlinXMLParser p;
        ASSERT_EQ(p.Open(&s), 0);
        int line = 0;
        EXPECT_EQ(p.Validate(line), c.rc) << std::string(c.body.begin(), c.body.end());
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
        {"as deep as allowed", TZerlinXMLParser::MaxDepth, 1, 4, TZerlinXMLParser::MaxDepth + 2},
        {"one level deeper", TZerlinXMLParser::MaxDepth + 1, 1, 14, TZerlinXMLParser::MaxDepth + 2},
        {"far deeper", 5000, 1, 14, TZerlinXMLParser::MaxDepth + 2},
        {"longest name", 2, TZerlinXMLParser::MaxNameLength, 4, 4},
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
    s.Data() = Document({u"<R>", u"\t<A>1</A>", u"\t<B:>1</B:>", u"</R>"});
    TZerlinXMLParser p;
    ASSERT_EQ(p.Open(&s), 0);
    int line = 0;
    EXPECT_EQ(p.Validate(line), 12);
    EXPECT_EQ(line, 4);
    EXPECT_EQ(TZerlinXMLParser::GetErrorText(12), "Forbidden character inside mark");
}

TEST(ZerlinXMLParser, ValuesKeepBlanksLoseLineBreaksAndUnescape)
{
    TMemoryStream s;
    s.Data() = Document({u"<R>", u"\t<A>  two words </A>", u"\t<B> \t </B>", u"\t<C>line\r\nbreak</C>",
                         u"\t<D>&amp;lt;|&amp;amp;|&lt;&gt;&quot;&apos;</D>", u"</R>"});
    TZerlinXMLParser p;
    ASSERT_EQ(p.Open(&s), 0);
    WideString v;
    EXPECT_EQ(p.Find(u"/R/A", v, true), 0);
    EXPECT_EQ(v.str(), u"  two words ");
    EXPECT_EQ(p.Find(u"/R/B", v, true), 0);
    EXPECT_EQ(v.str(), u"");
    EXPECT_EQ(p.Find(u"/R/C", v, true), 0);
    EXPECT_EQ(v.str(), u"linebreak");
    EXPECT_EQ(p.Find(u"/R/D", v, true), 0);
    EXPECT_EQ(v.str(), u"&lt;|&|<>\"'");
    EXPECT_EQ(p.Find(u"/R/Missing", v, true), 4);
    EXPECT_EQ(p.Find(u"/R/A", v, false), 4);  // onward from the end
}

TEST(ZerlinXMLParser, UnescapeTable)
{
    struct Case {
        std::u16string in, out;
    } cases[] = {
        {u"&amp;lt;", u"&lt;"}, {u"&amp;amp;", u"&"}, {u"&amp;amp;amp;x", u"&x"}, {u"a&b", u"a&b"},
        {u"&gt&lt;", u"&gt<"},  {u"&&amp;", u"&&"},   {u"&quot;&apos;", u"\"'"},  {u"", u""},
        // The references the writer gives control characters and blanks.
        {u"a&#13;&#10;b", u"a\r\nb"}, {u"&#9;&#32;&#1;", u"\t \x01"}, {u"&amp;#10;", u"&#10;"},
        {u"&#0;&#33;&#010;&#10&#;&#x0A;", u"&#0;&#33;&#010;&#10&#;&#x0A;"}, {u"&&#10;", u"&\n"},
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
        w.WriteElement(u"Title", u"a & b <c> \"d\" 'e' &amp; {\u00B0#\u00B0} \u00E9");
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
    EXPECT_EQ(v.str(), u"a & b <c> \"d\" 'e' & & \u00E9");
    EXPECT_EQ(p.Find(u"/CALYRA_PROJECT/Route/0", v, false), 0);
    EXPECT_EQ(v.str(), u"Disabled");
}

TEST(ZerlinXMLParser, AnOddQuoteHidesLaterElementsAcrossRewind)
{
    TMemoryStream s;
    s.Data() = Document({u"<R>", u"\t<A>say \"hi</A>", u"\t<B>1</B>", u"</R>"});
    TZerlinXMLParser p;
    ASSERT_EQ(p.Open(&s), 0);
    WideString v;
    EXPECT_EQ(p.Find(u"/R/B", v, true), 4);
    EXPECT_EQ(p.Find(u"/R/B", v, true), 4);
}

// Every prefix of a valid document, placed flush with the end of its
// allocation: no read past it, and no prefix that leaves an element open
// validates.
TEST(ZerlinXMLParser, EveryTruncationIsCleanAndOnlyTheWholeDocumentValidates)
{
    const std::string full = Document({u"<CALYRA_PROJECT>", u"\t<VER>5.0.0.8</VER>", u"\t<Route>",
                                       u"\t\t<Label>A &amp; B</Label>", u"\t\t<0>Disabled</0>", u"\t</Route>",
                                       u"</CALYRA_PROJECT>"});
    const size_t closed = full.size() - 4;  // after the root's closing mark, before CR LF
    const size_t rootOpen = Utf16Bytes(Lines({u"<CALYRA_PROJECT>"})).size() - 4;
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
        EXPECT_EQ(rc, n >= closed || n < rootOpen ? 0 : 4) << n;
        WideString v;
        p.Find(u"/CALYRA_PROJECT/Route/Label", v, true);
        p.Find(u"/CALYRA_PROJECT/Route", v, true);
        AllItems(p);
    }
}

// The buffered parser answers exactly what reading two bytes at a time
// answers, for documents larger than its buffer and for damaged ones.
TEST(ZerlinXMLParser, MatchesTheReferenceOnLargeAndMutatedDocuments)
{
    std::u16string big = u"<?xml version=\"1.0\"?>\r\n<R>\r\n";
    for (int i = 0; i < 6000; ++i)
        big += u"\t<Item>\r\n\t\t<Index>" + WideString(IntToStr(i)).str() + u"</Index>\r\n\t\t<T>a&amp;b \"q\"</T>\r\n\t</Item>\r\n";
    big += u"</R>\r\n";
    std::vector<std::string> docs = {Utf16Bytes(big), WorkedExample()};
    std::mt19937 rng(7);
    const std::string seed = WorkedExample();
    const char pool[] = "<>/\"\r\n\t &;aZ0!?=,";
    for (int i = 0; i < 400; ++i) {
        std::string d = seed;
        const int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            size_t at = 2 + (rng() % ((d.size() - 2) / 2)) * 2;
            d[at] = pool[rng() % (sizeof(pool) - 1)];
            d[at + 1] = 0;
        }
        if (rng() % 3 == 0)
            d.resize(2 + rng() % (d.size() - 2));
        docs.push_back(d);
    }
    for (const std::string &d : docs) {
        ReferenceParser ref(d);
        TMemoryStream s;
        s.Data() = d;
        TZerlinXMLParser p;
        ASSERT_EQ(p.Open(&s), ref.Open());
        // Two passes: the in-quotes state carries over a rewind.
        for (int pass = 0; pass < 2; ++pass) {
            p.Rewind();
            ref.Rewind();
            ASSERT_EQ(AllItems(p), AllItems(ref));
            EXPECT_EQ(p.ItemCount, ref.items);
            EXPECT_EQ(p.LineCount, ref.lines);
        }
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
        // Marks outside the path: a declaration and a remark.
        Document({u"<?xml version=\"1.0\"?>", u"<P>", u"\t<!c>", u"\t<V>1</V>", u"\t<?q>", u"\t<Q>2</Q>", u"</P>"}),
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
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST(ZerlinXMLParser, ErrorTexts)
{
    const char *texts[] = {"Success", "Invalid argument", "No stream", "Bad file format", "End of stream",
                           "Seek error", "Read error", "Write error", "Syntax error", "Unexpected end of mark",
                           "Empty mark", "Mismatched mark", "Forbidden character inside mark", "Unknown error"};
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(TZerlinXMLParser::GetErrorText(i), texts[i]) << i;
    EXPECT_EQ(TZerlinXMLParser::GetErrorText(-1), "Unknown error");
}
