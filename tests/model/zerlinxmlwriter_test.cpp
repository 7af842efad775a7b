#include "model/zerlinxmlwriter.h"
#include "xmltestsupport.h"

#include <gtest/gtest.h>

using namespace xmltest;

namespace {

std::u16string Written(const TMemoryStream &s)
{
    return FromUtf16Bytes(s.Data());
}

// The byte order mark followed by the lines (GCC 12 warns wrongly about
// literal + temporary string, hence the explicit append).
std::u16string WithMark(std::initializer_list<std::u16string_view> lines)
{
    std::u16string s(1, u'\uFEFF');
    s.append(Lines(lines));
    return s;
}

} // namespace

TEST(ZerlinXMLWriter, FreshWriterLeavesMarkAndDeclarationOnly)
{
    TMemoryStream out;
    {
        TZerlinXMLWriter w;
        ASSERT_TRUE(w.Attach(&out));
    }
    EXPECT_EQ(out.Data(), Utf16Bytes(u"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\"?>\r\n"));
    EXPECT_EQ(out.Data().substr(0, 2), std::string("\xFF\xFE"));
}

TEST(ZerlinXMLWriter, AttachAndDetachRefuseWhatTheyCannotDo)
{
    TMemoryStream a, b;
    TZerlinXMLWriter w;
    EXPECT_FALSE(w.Attach(nullptr));
    EXPECT_FALSE(w.Detach());
    EXPECT_FALSE(w.CloseElement());
    EXPECT_FALSE(w.OpenElement(u"X"));
    EXPECT_FALSE(w.WriteElement(u"X", u"1"));
    EXPECT_FALSE(w.WriteHeader());
    ASSERT_TRUE(w.Attach(&a));
    EXPECT_FALSE(w.Attach(&b));
    EXPECT_EQ(w.GetStream(), &a);
    EXPECT_FALSE(w.CloseElement());
    EXPECT_TRUE(w.CloseAllElements());
    EXPECT_TRUE(w.Detach());
    EXPECT_EQ(w.GetStream(), nullptr);
    EXPECT_TRUE(b.Data().empty());
    // Attached again, it writes a new header into the new stream.
    ASSERT_TRUE(w.Attach(&b));
    EXPECT_TRUE(w.Detach());
    EXPECT_EQ(a.Data(), b.Data());
}

TEST(ZerlinXMLWriter, ContainersLeavesAndIndentationAreExact)
{
    TMemoryStream out;
    {
        TZerlinXMLWriter w;
        ASSERT_TRUE(w.Attach(&out));
        ASSERT_TRUE(w.OpenElement(u"R"));
        ASSERT_TRUE(w.WriteElement(u"A", u"1"));
        ASSERT_TRUE(w.OpenElement(u"B"));
        ASSERT_TRUE(w.WriteElement(u"C", u""));
        ASSERT_TRUE(w.OpenElement(u"D"));
        EXPECT_EQ(w.GetDepth(), 3);
        ASSERT_TRUE(w.CloseElement());
        ASSERT_TRUE(w.CloseElement());
        ASSERT_TRUE(w.OpenElement(u"E"));
        // Freeing the writer closes E and R.
    }
    EXPECT_EQ(Written(out), WithMark({u"<R>", u"\t<A>1</A>", u"\t<B>", u"\t\t<C></C>", u"\t\t<D>",
                                               u"\t\t</D>", u"\t</B>", u"\t<E>", u"\t</E>", u"</R>"}));
}

TEST(ZerlinXMLWriter, EscapesTheFiveReservedCharacters)
{
    struct Case {
        std::u16string in, out;
    } cases[] = {
        {u"a&b", u"a&amp;b"},                   // every ampersand is escaped once
        {u"&", u"&amp;"},
        {u"&amp;", u"&amp;amp;"},               // one already written as an entity too
        {u"&amp;amp;", u"&amp;amp;amp;"},
        {u"&lt;", u"&amp;lt;"},
        {u"&&amp;", u"&amp;&amp;amp;"},
        {u"<b>", u"&lt;b&gt;"},
        {u"\"q\" 'a'", u"&quot;q&quot; &apos;a&apos;"},
        {u"x{\u00B0#\u00B0}y", u"x{\u00B0#\u00B0}y"},  // the old writers' marker is text
        {u"tab\there\r\nline", u"tab\there&#13;&#10;line"},  // line breaks as references
        {u"\x01\x1F\x7F", u"&#1;&#31;\x7F"},                // so are control characters
        {std::u16string(1, u'\0') + u"a", u"&#0;a"},
        {u"  ", u"&#32; "},                                   // blanks alone would read back empty
        {u"\t ", u"&#9; "},
        {u" a\t", u" a\t"},
        {u"&#10;", u"&amp;#10;"},                             // a reference typed as text stays text
        {u"", u""},
        {u"\u00E9\u4E2D\U0001F600", u"\u00E9\u4E2D\U0001F600"},
        // What no XML document holds as it stands: noncharacters and lone
        // surrogates but those that stand for the bytes of file names.
        {u"a\uFFFEb\uFFFF", u"a&#65534;b&#65535;"},
        {u"\xD800|\xDBFF|\xDC00|\xDC7F|\xDD00|\xDFFF", u"&#55296;|&#56319;|&#56320;|&#56447;|&#56576;|&#57343;"},
        {u"x\xDC80\xDCFFy", u"x\xDC80\xDCFFy"},
        {u"\xDBFF\xDFFF\xD800", u"\xDBFF\xDFFF&#55296;"},      // a pair stays a pair
        {u"\uFFFD\uFDD0", u"\uFFFD\uFDD0"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TZerlinXMLWriter::Escape(c.in, false).str(), c.out);
        EXPECT_EQ(TZerlinXMLWriter::Escape(c.in, true).str(), c.out);
    }
}

TEST(ZerlinXMLWriter, NamesGoThroughTheSameEscaping)
{
    TMemoryStream out;
    {
        TZerlinXMLWriter w;
        ASSERT_TRUE(w.Attach(&out));
        ASSERT_TRUE(w.OpenElement(u"a<b"));
        ASSERT_TRUE(w.WriteElement(u"c&d", u"x>y"));
    }
    EXPECT_EQ(Written(out), WithMark({u"<a&lt;b>", u"\t<c&amp;d>x&gt;y</c&amp;d>", u"</a&lt;b>"}));
}

TEST(ZerlinXMLWriter, BuffersLinesIntoFewWrites)
{
    FailingStream out;
    {
        TZerlinXMLWriter w;
        ASSERT_TRUE(w.Attach(&out));
        ASSERT_TRUE(w.OpenElement(u"R"));
        for (int i = 0; i < 10000; ++i)
            ASSERT_TRUE(w.WriteElement(u"Item", u"value"));
        ASSERT_TRUE(w.Detach());
    }
    EXPECT_LT(out.writes, 20);
    std::u16string text = Written(out);
    EXPECT_EQ(text.substr(text.size() - 6), u"</R>\r\n");
}

// With no buffer every line is one write, so write k is line k.
TEST(ZerlinXMLWriter, FailedWritesAreReportedAndStick)
{
    {   // The header fails: the stream stays attached.
        FailingStream out(1);
        TZerlinXMLWriter w(0);
        EXPECT_FALSE(w.Attach(&out));
        EXPECT_EQ(w.GetStream(), &out);
        EXPECT_FALSE(w.WriteElement(u"A", u"1"));
    }
    {   // An opening line fails: nothing is pending for it.
        FailingStream out(3);
        TZerlinXMLWriter w(0);
        ASSERT_TRUE(w.Attach(&out));
        ASSERT_TRUE(w.OpenElement(u"R"));
        EXPECT_FALSE(w.OpenElement(u"B"));
        EXPECT_EQ(w.GetDepth(), 1);
        EXPECT_TRUE(w.HasFailed());
        EXPECT_FALSE(w.CloseElement());
        EXPECT_EQ(w.GetDepth(), 1);  // the closing line stays pending
        EXPECT_FALSE(w.Detach());
        EXPECT_EQ(w.GetStream(), &out);
    }
    {   // A closing line fails; later writes fail too, and what the stream
        // took of the line stays.
        FailingStream out(4, 4);
        TZerlinXMLWriter w(0);
        ASSERT_TRUE(w.Attach(&out));
        ASSERT_TRUE(w.OpenElement(u"R"));
        ASSERT_TRUE(w.WriteElement(u"A", u"1"));
        EXPECT_FALSE(w.CloseElement());
        EXPECT_EQ(w.GetDepth(), 1);
        EXPECT_FALSE(w.WriteElement(u"A", u"2"));
        EXPECT_EQ(Written(out), WithMark({u"<R>", u"\t<A>1</A>"}) + u"</");
    }
    {   // Buffered: a failure surfaces at the flush that meets it.
        FailingStream out(1);
        TZerlinXMLWriter w;
        ASSERT_TRUE(w.Attach(&out));
        ASSERT_TRUE(w.OpenElement(u"R"));
        EXPECT_FALSE(w.Detach());
        EXPECT_TRUE(w.HasFailed());
    }
}
