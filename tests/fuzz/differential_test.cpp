// The project-file reader against expat, an independent conforming XML
// parser: documents the program saves, changed by what people and XML tools
// do to them (comments, processing instructions, attributes, quotes and ">"
// in text, references, empty elements, layout, line breaks in text, nesting,
// CDATA, element names of every kind), give the items expat's reading gives
// by the documented item model, and documents expat refuses are refused on
// the same line, with no item past the damage. Names are judged by the
// current edition of XML, which expat's older tables do not follow; the
// constructs the reader takes beyond XML are taken in text only.
#include "entry/xmlfuzz.h"
#include "entry/xmloracle.h"
#include "model/zerlinxmlparser.h"
#include "platform/vcl/ustring.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>

using namespace xmloracle;

namespace {

std::vector<std::string> ProgramDocuments()
{
    return {SampleProjectDocument(false), SampleProjectDocument(true), LegacyProjectDocument()};
}

struct Tally {
    int agree = 0, extension = 0, accepted = 0, refused = 0;
};

// Documents made from the program's own by Good changes and then Bad ones.
Tally CompareChanged(uint32_t Seed, int Count, int MaxGood, int Bad)
{
    const std::vector<std::string> base = ProgramDocuments();
    std::mt19937 rng(Seed);
    const Random r = [&rng](uint32_t n) { return n ? uint32_t(rng() % n) : 0u; };
    Tally t;
    for (int i = 0; i < Count; ++i) {
        std::u16string text = FromBytes(base[r(uint32_t(base.size()))]);
        const uint32_t good = 1 + r(uint32_t(MaxGood));
        for (uint32_t k = 0; k < good; ++k)
            MutateGood(text, r);
        for (int k = 0; k < Bad; ++k)
            MutateBad(text, r);
        const std::string bytes = ToBytes(text);
        std::string why;
        const Verdict v = Compare(bytes, &why);
        EXPECT_NE(v, Verdict::Disagree) << "document " << i << ": " << why;
        if (v == Verdict::Disagree) {
            if (const char *dump = std::getenv("CALYRA_DUMP_DISAGREEMENT")) {
                FILE *f = std::fopen((std::string(dump) + std::to_string(Seed)).c_str(), "wb");
                std::fwrite(bytes.data(), 1, bytes.size(), f);
                std::fclose(f);
            }
            break;
        }
        (v == Verdict::Extension ? t.extension : t.agree)++;
        (ReadWithOracle(bytes).accepted ? t.accepted : t.refused)++;
    }
    return t;
}

} // namespace

// The oracle's mapping of expat's events, checked by hand on the cases the
// item model names, so that the comparisons below rest on the documented
// model and not on the reader.
TEST(XmlOracle, TheOracleGivesTheDocumentedItems)
{
    const std::u16string doc =
        u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<!-- c -->\r\n<R a='1'>\r\n\t<A>1</A>\r\n\t<B>\r\n"
        u"\t\t<C>x &amp; &#65;&#x1F600;</C>\r\n\t\t<E/>\r\n\t</B>\r\n\t<D>  </D>\r\n\t<F>&#32;</F>\r\n"
        u"\t<G>a<!-- c -->b\r\nc</G>\r\n\t<H>head<I/>mid<J>j</J>tail</H>\r\n\t<K><![CDATA[ ]]></K>\r\n"
        u"\t<L><L2/></L>\r\n</R>\r\n";
    const Reading o = ReadWithOracle(ToBytes(doc));
    ASSERT_TRUE(o.accepted);
    const std::vector<Item> expected = {
        {u"R", u"", u""},
        {u"A", u"/R", u"1"},
        {u"B", u"/R", u""},
        {u"C", u"/R/B", u"x & A\U0001F600"},
        {u"E", u"/R/B", u""},
        {u"B", u"/R", u""},
        {u"D", u"/R", u""},
        {u"F", u"/R", u" "},
        {u"G", u"/R", u"ab\nc"},
        {u"H", u"/R", u"head"},
        {u"I", u"/R/H", u""},
        {u"J", u"/R/H", u"j"},
        {u"H", u"/R", u"tail"},
        {u"K", u"/R", u" "},
        {u"L", u"/R", u""},
        {u"L2", u"/R/L", u""},
        {u"L", u"/R", u""},
    };
    EXPECT_EQ(o.items, expected);
    EXPECT_EQ(o.line, 17);
    // And the reader gives the same.
    std::string why;
    EXPECT_EQ(Compare(ToBytes(doc), &why), Verdict::Agree) << why;
}

// A declaration refused as the reader reads it, on the line of its fault,
// the line expat names.
TEST(XmlOracle, ADeclarationRefusedOnItsFirstLineAgrees)
{
    for (const std::u16string doc : {u"<?xml version=\"1.0\" bad=\"x\"\r\n\r\n?>\r\n<R/>",
                                     u"<?xml version=\"1.0\" encoding=\"UTF-16\" sta\u5462\r\n\r\n\r\n<R/>\r\n",
                                     u"<?xml version=\"1.0\U0001F600\"?>\r\n<R/>\r\n",
                                     u"<?xml version=\"1.0\" bad\r\n=\"x\"?>\r\n<R/>"}) {
        std::string why;
        EXPECT_EQ(Compare(ToBytes(doc), &why), Verdict::Agree) << why;
        EXPECT_FALSE(ReadWithReader(ToBytes(doc)).accepted);
        EXPECT_EQ(ReadWithReader(ToBytes(doc)).line, 1);
    }
}

TEST(XmlOracle, ProgramDocumentsReadAsTheOracleReadsThem)
{
    for (const std::string &d : ProgramDocuments()) {
        std::string why;
        EXPECT_NE(Compare(d, &why), Verdict::Disagree) << why;
        EXPECT_TRUE(ReadWithOracle(d).accepted);
    }
}

// Each kind of construct the generators below make, once by hand: read as
// the current edition of XML reads it, the reader's own constructs in text
// only, and refusals on the line of the fault.
TEST(XmlOracle, EachKindOfConstructAgreesCaseByCase)
{
    const std::u16string decl = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n";
    const std::u16string nul(1, u'\0');
    struct Case {
        std::u16string text;
        bool accepted;
        int line;
    } cases[] = {
        // Names: a digit first (the reader's keypad elements), and names of
        // the current edition that expat's tables refuse.
        {decl + u"<R>\r\n<0>x</0>\r\n<9a/>\r\n</R>", true, 5},
        {decl + u"<R><\u2070x>1</\u2070x><a\U0001F600 b\u00B7='1'/><?\u218F x?></R>", true, 2},
        {decl + u"<R><\U000EFFFF/><x\u0300\u203F/></R>", true, 2},
        {decl + u"<R>\r\n<\u00B7a/></R>", false, 3},
        {decl + u"<R>\r\n<-a/></R>", false, 3},
        {decl + u"<R>\r\n<\u0300a/></R>", false, 3},
        {decl + u"<R>\r\n<a\u00D7/></R>", false, 3},
        {decl + u"<R>\r\n<\U000F0000/></R>", false, 3},
        {decl + u"<R 1a='1'/>", false, 2},
        {decl + u"<R>\r\n<A>1</A\u00BA\r\n\r\n></R>", false, 3},  // expat takes U+00AA, U+00B5, U+00BA in names
        {decl + u"<R>\r\n<a\u00AA/><\u00B5/></R>", false, 3},
        {decl + u"<R>\u00AA\u00B5\u00BA &#170;</R>", true, 2},
        {decl + u"<R><?1a x?></R>", false, 2},
        // What the reader takes in text beyond XML, and only there.
        {decl + u"<R>&#1;&#x1F;&#0;&#xFFFF;&#xFFFE;&#xD800;\x01\x0B\xDC80 &#9;&#10;&#13;</R>", true, 2},
        {decl + u"<R>\r\n<A a='&#1;'/></R>", false, 3},
        {decl + u"<R>\r\n<A a='&#xFFFF;'/></R>", false, 3},
        {decl + u"<R>\r\n<A a=\"&#0;\"/></R>", false, 3},
        {decl + u"<R>\r\n<A a='\x01'/></R>", false, 3},
        {decl + u"<R>\r\n<A a='\xDC80'/></R>", false, 3},
        {decl + u"<R>\r\n<!-- \x01 --></R>", false, 3},
        {decl + u"<R>\r\n<![CDATA[\xDC80]]></R>", false, 3},
        {decl + u"<R>\r\n<?pi \x1F?></R>", false, 3},
        // What XML refuses everywhere.
        {decl + u"<R>\r\n<A a='<'/></R>", false, 3},
        {decl + u"<R>\r\n<?XML x?></R>", false, 3},
        {decl + u"<R>\r\n<?xMl?></R>", false, 3},
        {decl + u"<R>\r\n<?XmL a\r\n\uFFFF?></R>", false, 3},
        {decl + u"<R>\r\n<?xml a\r\n\x01", false, 3},
        {decl + u"<R>\r\n\uFFFF</R>", false, 3},
        {decl + u"<R>\r\n\xD800</R>", false, 3},
        {u"<?xml version\xDA3D\"1.0\"?>\r\n<R/>", false, 1},
        {decl + u"<R>\r\n<A b\xDC00='1'/></R>", false, 3},
        {u"<?xml version=\"2.0\"?>\r\n<R/>", false, 1},
        {u"<?xml version=\"1.0x\"?>\r\n<R/>", false, 1},
        {u"<?xml version=\"1.1\"?>\r\n<R/>", true, 2},
        // A declaration is judged part by part, a value where it begins
        // (expat checks every character of it first).
        {u"<?xml version=\"1.0\" encodin\u00E9\r\n\uFFFF?>\r\n<R/>", false, 1},
        {u"<?xml version=\r\n'1.\r\n0'?>\r\n<R/>", false, 2},
        {u"<?xml version='1.0' standalone=\r\n'maybe'?>\r\n<R/>", false, 2},
        {u"<?xml version='1.0' encoding=\r\n\"UTF-8\"?>\r\n<R/>", false, 2},
        {u"<?xml version='1.0' encoding='U1.0'\r\n \u4E00?>\r\n<R/>", false, 1},
        {u"<?xml version='1.0' encoding='UTF\r\n<R/>'?>\r\n<R/>", false, 2},
        // A value never closed: what the reader refuses wherever it is not
        // text is met where it stands, before the later fault of the value.
        {u"<?xml version=\"1.0\" standalone=\"yes\u0922 \x15\r\n<R/>?>\r\n<R/>", false, 1},
        {u"<?xml version=\"1.0\" standalone=\"yes\u6F22?>" + nul + u"\r\n<R/>?>\r\n<R/>", false, 1},
        {u"<?xml version=\"1.0\" encoding=\"UTF-16\r\n\r\n" + nul + u"\r\n<R/>?>\r\n<R/>", false, 3},
        {u"<?xml version=\"1.0\" standalone=\"yes\u6F22?>\r\n<R/>?>\r\n<R/>", false, 2},
        // A name longer than the reader takes is refused where its tag
        // begins, though expat finds a bad character in the tag first.
        {decl + u"<R>\r\n<" + std::u16string(TZerlinXMLParser::MaxNameLength + 1, u'a') + u"\r\n\uFFFF/></R>", false, 3},
        // A control character ends a name there, as a fault of its own: the
        // name is not the longer one it would make if it were a letter.
        {decl + u"<R>\r\n<" + std::u16string(60, u'a') + u"\x0f" + std::u16string(20, u'b') + u"/></R>", false, 3},
        // A construct at fault is named where it begins.
        {decl + u"<R>\r\n<A>1</B\r\n>\r\n</R>", false, 3},
        {decl + u"<R>\r\n<A a='1'\r\n a='2'\r\n/></R>", false, 4},
        {decl + u"<R>\r\n<!-- a\r\nb", false, 3},
        {decl + u"<R>\r\n<![CDATA[a\r\nb", false, 3},
        {decl + u"<R>\r\n<A>\r\n", false, 4},
        // A reference in a comment or an instruction is no reference, also
        // in one at fault further on or never closed. The first is a
        // document the differential fuzzer made, cut short.
        {u"<?xil version=\"1.0\r\n<T>&#65535;&#55296;&#1;\uE280</T>\r\n" + nul + u"\r\n<R/>", false, 3},
        {decl + u"<R>\r\n<!-- a\r\n&#xFFFF;\r\nb", false, 3},
        {decl + u"<R>\r\n<?pi a\r\n&#1;\r\nb", false, 3},
        {decl + u"<R>\r\n<?pi a\r\n&#1;\r\n<!-- -->" + nul + u"?></R>", false, 5},
        // A character the reader takes only in text is at fault there.
        {decl + u"<R>\r\n<?pi a\r\n\x01\r\nb", false, 4},
        {decl + u"<R>\r\n<!-- a\r\n\xDC80\r\nb", false, 4},
        // The data ending inside a character (a high surrogate its last
        // unit) is a cut document, named where the construct it cuts begins.
        // The first is a document the differential fuzzer made, cut short.
        {u"<?xmb a\r\nb\r\n\r\n\xDA5B", false, 1},
        {decl + u"<R>\r\n<!-- a\r\n\xDBFF", false, 3},
        {decl + u"<R>\r\n<A b='x\r\n\xD800", false, 3},
        {decl + u"<R>\r\n<![CDATA[a\r\n\xD800", false, 3},
        {decl + u"<R>\r\nab\r\n\xD800", false, 4},
        {decl + u"<R>\r\n<!-- a\r\n\xD800\r\n-->", false, 4},
        // A quote outside the root element is text there, at fault where it
        // stands, before the declaration too; expat reads on to a closing
        // quote (a literal of a document type declaration), past what the
        // reader takes only in text. The first is a document the
        // differential fuzzer made, cut short.
        {u"'" + decl + u"<R>\r\n<A>odd &#65535;&#1; \xDC80</A>\r\n</R>\r\n", false, 1},
        {decl + u"\"\r\n<R>\r\n<A>\x01</A>\r\n</R>\r\n", false, 2},
        {decl + u"<!-- c -->\r\n'<R>\r\n<A>&#1;</A>\r\n</R>'\r\n", false, 3},
        {decl + u"<R>\r\n</R>\r\n'\r\n&#1;\r\n", false, 4},
        {decl + u"<R>\r\n</R>\r\n\"\r\n\uFFFF\"\r\n", false, 4},
    };
    for (const Case &c : cases) {
        const std::string bytes = ToBytes(c.text);
        std::string why;
        EXPECT_NE(Compare(bytes, &why), Verdict::Disagree) << why << "\n" << WideString(c.text).ToUtf8();
        const Reading o = ReadWithOracle(bytes);
        EXPECT_EQ(o.accepted, c.accepted) << WideString(c.text).ToUtf8();
        EXPECT_EQ(o.line, c.line) << WideString(c.text).ToUtf8();
    }
}

// The check every saved document of the round trip passes: XML, but for
// exactly what the README says the program writes beyond it.
TEST(XmlOracle, WrittenDocumentsMayGoBeyondXmlOnlyAsTheReadmeSays)
{
    const std::u16string decl = u"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\"?>\r\n";
    const auto doc = [&decl](std::u16string_view settings, std::u16string_view keyboard, std::u16string_view text) {
        return ToBytes(decl + u"<CALYRA_PROJECT>\r\n\t<Settings>\r\n" + std::u16string(settings) +
                       u"\t\t<Keyboard>\r\n" + std::u16string(keyboard) + u"\t\t</Keyboard>\r\n\t</Settings>\r\n" +
                       u"\t<Revision>" + std::u16string(text) + u"</Revision>\r\n</CALYRA_PROJECT>\r\n");
    };
    struct Case {
        std::string bytes;
        bool fine;
    } const cases[] = {
        // What the README names: references to characters XML cannot hold,
        // the bytes of file names that are not UTF-8, a digit key set to "No
        // function".
        {doc(u"", u"\t\t\t<0>Disabled</0>\r\n\t\t\t<9>Disabled</9>\r\n", u"&#1;&#31;&#0;&#65535;&#xFFFE;&#55296;&#57343;"), true},
        {doc(u"", u"\t\t\t<Key5>[7]</Key5>\r\n", u"a\xDC80" u"b\xDCFF &amp; &#13;&#10;"), true},
        // Nothing else.
        {doc(u"", u"", u"a\x01b"), false},
        {doc(u"", u"", u"tab\tok \x1F"), false},
        {doc(u"", u"", u"\xD800"), false},
        {doc(u"", u"", u"\xDC7F"), false},
        {doc(u"", u"", u"\uFFFF"), false},
        {doc(u"", u"\t\t\t<0>[Z]</0>\r\n", u""), false},
        {doc(u"", u"\t\t\t<10>Disabled</10>\r\n", u""), false},
        {doc(u"\t\t<0>Disabled</0>\r\n", u"", u""), false},
        {doc(u"\t\t<A\xDC80>x</A\xDC80>\r\n", u"", u""), false},
        {doc(u"\t\t<A a='&#1;'>x</A>\r\n", u"", u""), false},
        {doc(u"", u"", u"<![CDATA[\xDC80]]>"), false},
    };
    for (const Case &c : cases) {
        const std::string fault = WrittenDocumentFault(c.bytes);
        EXPECT_EQ(fault.empty(), c.fine) << fault << "\n" << WideString(FromBytes(c.bytes)).ToUtf8();
    }
}

TEST(XmlOracle, WellFormedChangesGiveTheOraclesItems)
{
    const Tally t = CompareChanged(42, 3000, 5, 0);
    std::printf("well-formed changes: %d agree, %d extensions, %d accepted, %d refused by the oracle\n", t.agree,
                t.extension, t.accepted, t.refused);
    EXPECT_GE(t.accepted, 2500);
}

TEST(XmlOracle, DocumentsTheOracleRefusesAreRefused)
{
    const Tally t = CompareChanged(7, 3000, 2, 1);
    std::printf("broken documents: %d agree, %d extensions, %d accepted, %d refused by the oracle\n", t.agree,
                t.extension, t.accepted, t.refused);
    EXPECT_GE(t.refused, 2000);
}

// The fuzz entry's own way in: choices from bytes, and documents as bytes.
TEST(XmlOracle, TheFuzzEntryReadsChoicesAndDocuments)
{
    std::mt19937 rng(11);
    for (int i = 0; i < 200; ++i) {
        std::string data(1 + rng() % 64, '\0');
        for (char &c : data)
            c = char(rng());
        if (data[0] == char(0xFF))
            data[0] = 0;
        FuzzXMLDifferential(reinterpret_cast<const uint8_t *>(data.data()), data.size());
    }
    const std::string doc = SampleProjectDocument(false);
    FuzzXMLDifferential(reinterpret_cast<const uint8_t *>(doc.data()), doc.size());
}

// The reader takes its data in blocks of 128 Ki code units: every construct
// read across the end of a block reads as the oracle reads it.
TEST(XmlOracle, ConstructsAcrossTheReadersBlocksReadAsTheOracleReadsThem)
{
    const std::u16string tail =
        u"<Q a='&#65;&amp;' b=\"x\">t&#x1F600;\U0001F600<!-- c - d --><?p q?><![CDATA[<]]]]>\r\n\r"
        u"&lt;<E/><LongerName_0123456789>v</LongerName_0123456789>]]</Q>\r\n</R>\r\n";
    const size_t block = 128 * 1024;
    int compared = 0;
    for (size_t pad = block - 90; pad < block + 4; ++pad) {
        std::u16string doc = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<R><P>";
        // The byte order mark is the block's first unit.
        const size_t fill = pad > doc.size() + 1 + 4 ? pad - doc.size() - 1 - 4 : 0;
        doc += std::u16string(fill, u'x');
        doc += u"</P>";
        doc += tail;
        std::string why;
        EXPECT_EQ(Compare(ToBytes(doc), &why), Verdict::Agree) << pad << ": " << why;
        ++compared;
        // Cut there, it is refused, not read in part.
        const std::string cut = ToBytes(doc.substr(0, block + 2));
        EXPECT_EQ(Compare(cut, &why), Verdict::Agree) << pad << ": " << why;
    }
    EXPECT_EQ(compared, 94);
}
