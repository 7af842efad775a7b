#include "xmloracle.h"

#include "model/zerlinxmlparser.h"
#include "platform/vcl/ustring.h"
#include "tests/support/exactstream.h"

#include <expat.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace xmloracle {

namespace {

// The oracle's side: expat's events turned into items by the documented
// item model.
struct Oracle {
    struct Open {
        std::u16string name;
        bool pending = true;  // not reported yet
        bool held = false;    // a child element started inside it
    };
    XML_Parser parser = nullptr;
    const std::string *bytes = nullptr;
    Reading *out = nullptr;
    std::vector<Open> open;
    std::u16string text;
    bool significant = false;
    bool inCData = false;

    std::u16string PathOf(size_t count) const
    {
        std::u16string p;
        for (size_t i = 0; i < count; ++i)
            p += u"/" + open[i].name;
        return p;
    }
    void Emit(size_t at)
    {
        out->items.push_back({open[at].name, PathOf(at), significant ? text : std::u16string()});
    }
    void NewText()
    {
        text.clear();
        significant = false;
    }

    static void Start(void *user, const XML_Char *name, const XML_Char **)
    {
        auto *o = static_cast<Oracle *>(user);
        if (!o->open.empty()) {
            if (o->open.back().pending) {
                o->Emit(o->open.size() - 1);
                o->open.back().pending = false;
            }
            o->open.back().held = true;
        }
        Open e;
        e.name = Utf8ToUtf16(name);
        o->out->longestName = std::max(o->out->longestName, e.name.size());
        o->open.push_back(std::move(e));
        o->out->depth = std::max(o->out->depth, int(o->open.size()));
        o->NewText();
    }
    static void End(void *user, const XML_Char *)
    {
        auto *o = static_cast<Oracle *>(user);
        const Open &e = o->open.back();
        if (e.pending || (e.held && o->open.size() > 1))
            o->Emit(o->open.size() - 1);
        o->open.pop_back();
        o->NewText();
    }
    static void Characters(void *user, const XML_Char *s, int len)
    {
        auto *o = static_cast<Oracle *>(user);
        if (o->open.empty())
            return;
        const std::u16string t = Utf8ToUtf16(std::string_view(s, size_t(len)));
        o->text += t;
        if (o->inCData) {
            o->significant = true;
            return;
        }
        // A reference: the bytes of the event start with "&".
        const long at = long(XML_GetCurrentByteIndex(o->parser));
        const int count = XML_GetCurrentByteCount(o->parser);
        if (count > 0 && at >= 0 && size_t(at) + 1 < o->bytes->size() && (*o->bytes)[size_t(at)] == '&' &&
            (*o->bytes)[size_t(at) + 1] == 0) {
            o->significant = true;
            return;
        }
        for (char16_t c : t)
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
                o->significant = true;
    }
    static void StartCData(void *user) { static_cast<Oracle *>(user)->inCData = true; }
    static void EndCData(void *user) { static_cast<Oracle *>(user)->inCData = false; }
    static void Doctype(void *user, const XML_Char *, const XML_Char *, const XML_Char *, int)
    {
        static_cast<Oracle *>(user)->out->documentType = true;
    }
};

std::string Show(const std::u16string &s)
{
    std::string out;
    for (char16_t c : s) {
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            char b[12];
            std::snprintf(b, sizeof b, "\\u%04X", unsigned(c));
            out += b;
        }
    }
    return out;
}

std::string Show(const Item &i)
{
    std::string out = "(";
    out += Show(i.name);
    out += ", ";
    out += Show(i.path);
    out += ", \"";
    out += Show(i.value);
    out += "\")";
    return out;
}

// The oracle refused only what the reader takes on purpose: an element name
// that starts with a digit, a control character in text (as a reference or
// as it stands), or a lone surrogate from U+DC80 to U+DCFF in text.
bool IsExtensionAt(const std::string &Bytes, const Reading &O)
{
    const auto unit = [&](long at) -> int {
        return at >= 0 && size_t(at) + 1 < Bytes.size() ? int(uint8_t(Bytes[size_t(at)]) | (uint8_t(Bytes[size_t(at) + 1]) << 8))
                                                        : -1;
    };
    if (O.code == XML_ERROR_BAD_CHAR_REF && unit(O.errorByte) == '&' && unit(O.errorByte + 2) == '#') {
        long at = O.errorByte + 4;
        const bool hex = unit(at) == 'x';
        if (hex)
            at += 2;
        uint32_t v = 0;
        for (int c; (c = unit(at)) != ';' && c >= 0 && v < 0x1000; at += 2) {
            if (c >= '0' && c <= '9')
                v = v * (hex ? 16 : 10) + uint32_t(c - '0');
            else if (hex && c >= 'a' && c <= 'f')
                v = v * 16 + uint32_t(c - 'a' + 10);
            else if (hex && c >= 'A' && c <= 'F')
                v = v * 16 + uint32_t(c - 'A' + 10);
            else
                return false;
        }
        return v >= 1 && v <= 0x1F;
    }
    if (O.code == XML_ERROR_INVALID_TOKEN && unit(O.errorByte) >= 0xDC80 && unit(O.errorByte) <= 0xDCFF &&
        !(unit(O.errorByte - 2) >= 0xD800 && unit(O.errorByte - 2) <= 0xDBFF))
        return true;
    if (O.code == XML_ERROR_INVALID_TOKEN && unit(O.errorByte) >= 1 && unit(O.errorByte) < 0x20)
        return true;
    if (O.code == XML_ERROR_INVALID_TOKEN) {
        for (long at : {O.errorByte, O.errorByte + 2, O.errorByte + 4}) {
            const int c = unit(at);
            if (c >= '0' && c <= '9' && (unit(at - 2) == '<' || (unit(at - 2) == '/' && unit(at - 4) == '<')))
                return true;
        }
    }
    return false;
}

} // namespace

std::string ToBytes(const std::u16string &Text)
{
    std::string out = "\xFF\xFE";
    out.reserve(2 * Text.size() + 2);
    for (char16_t c : Text) {
        out += char(c & 0xFF);
        out += char(c >> 8);
    }
    return out;
}

std::u16string FromBytes(const std::string &Bytes)
{
    std::u16string s;
    for (size_t i = 2; i + 1 < Bytes.size(); i += 2)
        s += char16_t(uint8_t(Bytes[i]) | (uint8_t(Bytes[i + 1]) << 8));
    return s;
}

Reading ReadWithOracle(const std::string &Bytes)
{
    Reading r;
    Oracle o;
    o.bytes = &Bytes;
    o.out = &r;
    o.parser = XML_ParserCreate(nullptr);
    XML_SetUserData(o.parser, &o);
    XML_SetElementHandler(o.parser, &Oracle::Start, &Oracle::End);
    XML_SetCharacterDataHandler(o.parser, &Oracle::Characters);
    XML_SetCdataSectionHandler(o.parser, &Oracle::StartCData, &Oracle::EndCData);
    XML_SetStartDoctypeDeclHandler(o.parser, &Oracle::Doctype);
    const bool ok = XML_Parse(o.parser, Bytes.data(), int(Bytes.size()), 1) == XML_STATUS_OK;
    r.accepted = ok;
    r.line = int(XML_GetCurrentLineNumber(o.parser));
    if (!ok) {
        r.code = int(XML_GetErrorCode(o.parser));
        r.errorByte = long(XML_GetCurrentByteIndex(o.parser));
    }
    XML_ParserFree(o.parser);
    const std::u16string text = FromBytes(Bytes);
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xDC00 && c <= 0xDFFF) {
            // U+DC80 to U+DCFF alone: the program's bytes of a file name.
            if (!(c >= 0xDC80 && c <= 0xDCFF))
                r.unpaired = true;
        } else if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
                ++i;
            else
                r.unpaired = true;
        }
    }
    // expat leaves a CR at the very end uncounted, waiting for an LF.
    if (r.accepted && !text.empty() && text.back() == u'\r')
        ++r.line;
    return r;
}

Reading ReadWithReader(const std::string &Bytes)
{
    Reading r;
    TExactStream stream(Bytes);
    TZerlinXMLParser p;
    int rc = p.Open(&stream);
    if (rc != xpeSuccess) {
        r.code = rc;
        r.line = 1;
        return r;
    }
    int line = 0;
    rc = p.Validate(line);
    const int counted = p.ItemCount;
    r.code = rc;
    r.line = line;
    r.accepted = rc == xpeSuccess;
    if (p.Rewind() != xpeSuccess) {
        r.problem = "no rewind";
        return r;
    }
    int last;
    WideString name, path, value;
    while ((last = p.Next(name, path, value)) == xpeSuccess)
        r.items.push_back({name.str(), path.str(), value.str()});
    // Reading item by item ends as the check did: at the end of a whole
    // document, or at the same refusal on the same line.
    if (r.accepted) {
        if (last != xpeEndOfStream)
            r.problem = "Validate accepted, Next stopped with " + std::to_string(last);
        else if (counted != int(r.items.size()))
            r.problem = "Validate counted " + std::to_string(counted) + " items, Next gave " +
                        std::to_string(r.items.size());
        else if (p.LineCount + 1 != line)
            r.problem = "Validate ended on line " + std::to_string(line) + ", Next on line " +
                        std::to_string(p.LineCount + 1);
    } else if (last != rc || p.LineCount + 1 != line) {
        r.problem = "Validate refused with " + std::to_string(rc) + " on line " + std::to_string(line) +
                    ", Next stopped with " + std::to_string(last) + " on line " + std::to_string(p.LineCount + 1);
    } else {
        // A refused document is refused again, with no item past the damage.
        WideString n, pa, v;
        if (p.Next(n, pa, v) != rc)
            r.problem = "a second Next after the refusal did not refuse again";
    }
    return r;
}

Verdict Compare(const std::string &Bytes, std::string *Why)
{
    const Reading o = ReadWithOracle(Bytes);
    const Reading r = ReadWithReader(Bytes);
    std::ostringstream why;
    Verdict v = Verdict::Agree;
    if (!r.problem.empty()) {
        why << "the reader contradicts itself: " << r.problem;
        v = Verdict::Disagree;
    } else if (o.accepted) {
        if (o.documentType) {
            if (r.accepted || r.code != xpeDocumentType) {
                why << "a document type declaration gave " << r.code << " instead of " << int(xpeDocumentType);
                v = Verdict::Disagree;
            }
        } else if (o.unpaired) {
            if (r.accepted || r.code != xpeBadCharacter) {
                why << "an unpaired surrogate gave " << r.code << " instead of " << int(xpeBadCharacter);
                v = Verdict::Disagree;
            }
        } else if (o.depth > TZerlinXMLParser::MaxDepth || o.longestName > TZerlinXMLParser::MaxNameLength) {
            if (r.accepted || (r.code != xpeTooDeep && r.code != xpeNameTooLong)) {
                why << "nesting " << o.depth << " or a name of " << o.longestName << " gave " << r.code;
                v = Verdict::Disagree;
            }
        } else if (!r.accepted) {
            why << "the reader refused a well-formed document with " << r.code << " ("
                << TZerlinXMLParser::GetErrorText(r.code).c_str() << ") on line " << r.line;
            v = Verdict::Disagree;
        } else if (r.items != o.items) {
            size_t i = 0;
            while (i < r.items.size() && i < o.items.size() && r.items[i] == o.items[i])
                ++i;
            why << "item " << i << ": reader " << (i < r.items.size() ? Show(r.items[i]) : "(none)") << ", oracle "
                << (i < o.items.size() ? Show(o.items[i]) : "(none)") << " (" << r.items.size() << " against "
                << o.items.size() << " items)";
            v = Verdict::Disagree;
        } else if (r.line != o.line) {
            why << "the reader ends on line " << r.line << ", the oracle on line " << o.line;
            v = Verdict::Disagree;
        }
    } else if (r.accepted) {
        if (IsExtensionAt(Bytes, o)) {
            v = Verdict::Extension;
        } else {
            why << "the reader accepted what the oracle refused: " << XML_ErrorString(XML_Error(o.code)) << " on line "
                << o.line;
            v = Verdict::Disagree;
        }
    } else if (r.line < o.line && (r.code == xpeMismatchedMark || r.code == xpeUnexpectedEnd) && !o.documentType &&
               !o.unpaired && o.depth <= TZerlinXMLParser::MaxDepth) {
        // A mismatched tag or a cut document is refused on a line no
        // earlier than expat's (expat names the start of the tag or token
        // at fault; the reader the place where it stopped). Other refusals
        // can come earlier: the reader checks a declaration, instruction or
        // comment as it reads, expat once it has the whole token.
        why << "the reader refused on line " << r.line << " (" << r.code << "), before the oracle's line " << o.line
            << " (" << XML_ErrorString(XML_Error(o.code)) << ")";
        v = Verdict::Disagree;
    }
    if (Why)
        *Why = why.str();
    return v;
}

namespace {

// Places in a document: start tags ("<" and a letter), leaves ("<X>text</X>"
// with the span of their text), and any "<".
struct Places {
    std::vector<size_t> starts, marks;
    std::vector<std::pair<size_t, size_t>> leaves;  // text begin, end
};

Places Find(const std::u16string &t)
{
    Places p;
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i] != u'<')
            continue;
        const char16_t n = t[i + 1];
        const bool letter = (n >= u'A' && n <= u'Z') || (n >= u'a' && n <= u'z') || n == u'_';
        if (letter || n == u'/')
            p.marks.push_back(i);
        if (!letter)
            continue;
        p.starts.push_back(i);
        const size_t gt = t.find(u'>', i);
        if (gt == std::u16string::npos || t[gt - 1] == u'/')
            continue;
        const size_t lt = t.find(u'<', gt);
        if (lt != std::u16string::npos && lt + 1 < t.size() && t[lt + 1] == u'/')
            p.leaves.push_back({gt + 1, lt});
    }
    return p;
}

// A place inside [Begin, End] that is not inside a reference.
size_t TextPlace(const std::u16string &t, size_t Begin, size_t End, const Random &R)
{
    std::vector<size_t> ok;
    bool inRef = false;
    for (size_t i = Begin; i <= End; ++i) {
        if (!inRef)
            ok.push_back(i);
        if (i < End) {
            if (t[i] == u'&')
                inRef = true;
            else if (t[i] == u';')
                inRef = false;
        }
    }
    return ok[R(uint32_t(ok.size()))];
}

template <size_t N>
std::u16string_view Pick(const std::u16string_view (&choices)[N], const Random &R)
{
    return choices[R(N)];
}

void ReplaceAll(std::u16string &t, std::u16string_view from, std::u16string_view to)
{
    for (size_t at = t.find(from); at != std::u16string::npos; at = t.find(from, at + to.size()))
        t.replace(at, from.size(), to);
}

} // namespace

void MutateGood(std::u16string &t, const Random &R)
{
    const Places p = Find(t);
    if (p.starts.empty())
        return;
    const size_t start = p.starts[R(uint32_t(p.starts.size()))];
    const size_t mark = p.marks.empty() ? start : p.marks[R(uint32_t(p.marks.size()))];
    const bool haveLeaf = !p.leaves.empty();
    const auto leaf = haveLeaf ? p.leaves[R(uint32_t(p.leaves.size()))] : std::pair<size_t, size_t>{0, 0};
    const size_t nameEnd = t.find_first_of(u" \t\r\n/>", start + 1);
    static const std::u16string_view comments[] = {u"<!-- note -->", u"<!---->", u"<!-- a - b <c> & \"d\" 'e' -->",
                                                   u"<!--\r\nline one\r\nline two\r\n-->", u"<!--\u00E9\U0001F600-->"};
    static const std::u16string_view instructions[] = {u"<?pi x?>", u"<?calyra note='1' ?>", u"<?x?>",
                                                       u"<?pi \r\n a > b ?>"};
    static const std::u16string_view attributes[] = {u" a=\"1\"", u" b='x > \"y\" &amp; &#65; &#x1F600;'",
                                                     u"\r\n\tc = \"v\"", u" d=''", u" xmlns:z=\"urn:x\"",
                                                     u" e=\"&lt;&gt;&apos;&quot;\" f='\u00E9'"};
    static const std::u16string_view quotes[] = {u"\"", u"'", u">", u"12\" record", u"it's", u"a > b",
                                                 u"\"quoted\" and 'single'", u"]]"};
    static const std::u16string_view references[] = {u"&#65;",   u"&#x41;",  u"&#x1F600;", u"&lt;", u"&amp;",
                                                      u"&#x10FFFF;", u"&#9;", u"&#32;",    u"&#x20;&#10;&#13;"};
    static const std::u16string_view breaks[] = {u"\r\n", u"\n", u"\r", u"\r\r\n\n", u"\r\n\t\t"};
    static const std::u16string_view blanks[] = {u"  ", u"\t", u"\r\n ", u""};
    switch (R(15)) {
    case 0:  // a comment before a mark
        t.insert(mark, Pick(comments, R));
        break;
    case 1: {  // a comment as the first child of a route, a POI or the settings
        static const std::u16string_view containers[] = {u"<Route>", u"<POI>", u"<Settings>", u"<Keyboard>",
                                                         u"<Audio>", u"<MessagePack>", u"<CALYRA_PROJECT>"};
        const std::u16string_view c = Pick(containers, R);
        const size_t at = t.find(c);
        if (at != std::u16string::npos)
            t.insert(at + c.size(), Pick(comments, R));
        break;
    }
    case 2:  // a processing instruction before a mark
        t.insert(mark, Pick(instructions, R));
        break;
    case 3:  // attributes
        if (nameEnd != std::u16string::npos)
            t.insert(nameEnd, Pick(attributes, R));
        break;
    case 4:  // quotes, apostrophes and ">" in text
        if (haveLeaf)
            t.insert(TextPlace(t, leaf.first, leaf.second, R), Pick(quotes, R));
        break;
    case 5:  // the escapes a conforming writer need not write
        ReplaceAll(t, u"&quot;", u"\"");
        ReplaceAll(t, u"&apos;", u"'");
        if (R(2))
            ReplaceAll(t, u"&gt;", u">");
        break;
    case 6:  // references in text
        if (haveLeaf) {
            const size_t at = TextPlace(t, leaf.first, leaf.second, R);
            if (R(2) && at < leaf.second && t[at] != u'&' && t[at] != u';' && t[at] < 0xD800) {
                std::string ref = R(2) ? "&#" + std::to_string(unsigned(t[at])) + ";" : "";
                if (ref.empty()) {
                    char b[16];
                    std::snprintf(b, sizeof b, "&#x%X;", unsigned(t[at]));
                    ref = b;
                }
                t.replace(at, 1, std::u16string(ref.begin(), ref.end()));
            } else {
                t.insert(at, Pick(references, R));
            }
        }
        break;
    case 7: {  // empty elements written "<X/>"
        for (size_t i = 0; i + 3 < t.size(); ++i) {
            if (t[i] == u'>' && t[i + 1] == u'<' && t[i + 2] == u'/' && R(4) == 0) {
                const size_t open = t.rfind(u'<', i);
                const size_t close = t.find(u'>', i + 1);
                if (open == std::u16string::npos || close == std::u16string::npos || t[open + 1] == u'/')
                    continue;
                t.replace(open, close + 1 - open,
                          t.substr(open, i - open) + (R(2) ? u"/>" : u" />"));
                break;
            }
        }
        break;
    }
    case 8: {  // layout: one line, other line breaks, blanks inside tags
        const uint32_t how = R(4);
        if (how == 0) {
            std::u16string out;
            bool afterMark = false;
            for (char16_t c : t) {
                if (afterMark && (c == u'\r' || c == u'\n' || c == u'\t'))
                    continue;
                afterMark = c == u'>' || (afterMark && (c == u'\r' || c == u'\n' || c == u'\t'));
                out += c;
            }
            t.swap(out);
        } else if (how == 1) {
            ReplaceAll(t, u"\r\n", R(2) ? u"\n" : u"\r");
        } else {
            const size_t gt = t.find(u'>', mark);
            if (gt != std::u16string::npos && t[gt - 1] != u'/' && t[gt - 1] != u'?' && t[gt - 1] != u'-')
                t.insert(gt, R(2) ? u" " : u"\r\n\t");
        }
        break;
    }
    case 9:  // line breaks in text
        if (haveLeaf)
            t.insert(TextPlace(t, leaf.first, leaf.second, R), Pick(breaks, R));
        break;
    case 10:  // nesting: a leaf wrapped, unknown elements with children
        if (haveLeaf && R(2)) {
            const size_t open = t.rfind(u'<', leaf.first);
            const size_t close = t.find(u'>', leaf.second);
            if (open != std::u16string::npos && close != std::u16string::npos) {
                t.insert(close + 1, u"</Extra>");
                t.insert(open, u"<Extra>");
            }
        } else {
            t.insert(mark, R(2) ? u"<U><V><W>x</W></V>tail</U>" : u"<U2>\r\n\t<V2/>\r\n</U2>");
        }
        break;
    case 11:  // CDATA
        if (haveLeaf)
            t.insert(TextPlace(t, leaf.first, leaf.second, R),
                     R(2) ? u"<![CDATA[ <not a tag> & ]] ]]>" : u"<![CDATA[ ]]>");
        break;
    case 12:  // a text of blanks
        if (haveLeaf)
            t.replace(leaf.first, leaf.second - leaf.first, Pick(blanks, R));
        break;
    case 13:  // text beside child elements
        t.insert(mark, u"mixed");
        break;
    default:  // blanks and line breaks between marks
        t.insert(mark, R(2) ? u"\r\n" : u" \t ");
        break;
    }
}

void MutateBad(std::u16string &t, const Random &R)
{
    if (t.empty())
        return;
    const Places p = Find(t);
    const size_t at = R(uint32_t(t.size()));
    const bool haveLeaf = !p.leaves.empty();
    const auto leaf = haveLeaf ? p.leaves[R(uint32_t(p.leaves.size()))] : std::pair<size_t, size_t>{0, 0};
    static const char16_t pool[] = {u'<', u'&', u'>', u'"', u'\'', u']', u'/', u'=', u' ', u'!', u'?', u'-',
                                    u'x', u';', u'#', u'\u00E9', u'\u00D7', u'\u4E2D', u'\u0001', char16_t(0xD800),
                                    char16_t(0xDC00), char16_t(0xDC85), u'\uFFFE'};
    switch (R(13)) {
    case 0:
        t.erase(at, 1);
        break;
    case 1:
        t.insert(at, 1, pool[R(sizeof pool / sizeof pool[0])]);
        break;
    case 2:
        t.resize(at);
        break;
    case 3: {
        const size_t decl = t.find(u"?>");
        t.insert(decl == std::u16string::npos ? 0 : decl + 2,
                 R(2) ? u"<!DOCTYPE CALYRA_PROJECT>" : u"<!DOCTYPE x [<!ENTITY e \"v\">]>");
        break;
    }
    case 4:
        if (haveLeaf)
            t.insert(leaf.first, R(2) ? u"&nbsp;" : u"&e;");
        break;
    case 5:
        if (haveLeaf)
            t.insert(leaf.first, u"]]>");
        break;
    case 6: {  // an end tag renamed
        const size_t end = t.find(u"</", at);
        if (end != std::u16string::npos && end + 2 < t.size())
            t[end + 2] = t[end + 2] == u'Z' ? u'Y' : u'Z';
        break;
    }
    case 7:
        if (!p.starts.empty()) {
            const size_t s = p.starts[R(uint32_t(p.starts.size()))];
            const size_t nameEnd = t.find_first_of(u" \t\r\n/>", s + 1);
            if (nameEnd != std::u16string::npos)
                t.insert(nameEnd, u" a=\"1\" a='2'");
        }
        break;
    case 8:
        t.insert(p.marks.empty() ? at : p.marks[R(uint32_t(p.marks.size()))], u"<!-- a -- b -->");
        break;
    case 9:
        t += R(2) ? u"<X/>" : u"text";
        break;
    case 10:
        if (haveLeaf)
            t.insert(leaf.first, R(2) ? u"a < b" : u"a & b");
        break;
    case 11: {  // two end tags swapped
        const size_t a = t.find(u"</", at);
        const size_t b = a == std::u16string::npos ? a : t.find(u"</", a + 2);
        if (b != std::u16string::npos) {
            const size_t ae = t.find(u'>', a), be = t.find(u'>', b);
            if (ae != std::u16string::npos && be != std::u16string::npos && ae < b) {
                const std::u16string first = t.substr(a, ae + 1 - a), second = t.substr(b, be + 1 - b);
                t.replace(b, second.size(), first);
                t.replace(a, first.size(), second);
            }
        }
        break;
    }
    default:  // a declaration that is not at the start, or one naming another encoding
        if (R(2))
            t.insert(p.marks.empty() ? at : p.marks[0], u"<?xml version=\"1.0\"?>");
        else
            ReplaceAll(t, u"encoding=\"UTF-16\"", u"encoding=\"UTF-8\"");
        break;
    }
}

} // namespace xmloracle
