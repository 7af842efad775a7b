#include "xmloracle.h"

#include "model/zerlinxmlparser.h"
#include "platform/vcl/ustring.h"
#include "tests/support/exactstream.h"

#include <expat.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>

namespace xmloracle {

namespace {

bool IsHigh(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLow(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Name characters of the current edition of XML 1.0 (the fifth), as it lists
// them. expat still judges names by the first edition's tables, which allow
// fewer characters and none beyond the Basic Multilingual Plane.
bool IsNameStart5(uint32_t c)
{
    return c == ':' || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar5(uint32_t c)
{
    return IsNameStart5(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// The character at t[i] and its length in units; a lone surrogate is itself.
uint32_t CodePointAt(const std::u16string &t, size_t i, size_t &Length)
{
    if (IsHigh(t[i]) && i + 1 < t.size() && IsLow(t[i + 1])) {
        Length = 2;
        return 0x10000 + ((uint32_t(t[i]) - 0xD800) << 10) + (uint32_t(t[i + 1]) - 0xDC00);
    }
    Length = 1;
    return t[i];
}

// The line of unit At: line breaks before it (CR LF, CR and LF each end one)
// and one.
int LineOf(const std::u16string &t, size_t At)
{
    int line = 1;
    for (size_t i = 0; i < At && i < t.size(); ++i)
        if (t[i] == u'\n' || (t[i] == u'\r' && !(i + 1 < t.size() && t[i + 1] == u'\n')))
            ++line;
    return line;
}

// What the reader takes in text beyond XML, as the program's writers write
// it: a reference to a character XML refuses (a control character, a
// surrogate, U+FFFE, U+FFFF), a control character as it stands, and a lone
// surrogate from U+DC80 to U+DCFF.
bool IsTextOnlyReference(uint32_t v)
{
    return (v < 0x20 && v != 0x9 && v != 0xA && v != 0xD) || (v >= 0xD800 && v <= 0xDFFF) || v == 0xFFFE ||
           v == 0xFFFF;
}

bool IsTextOnlyUnit(char16_t c)
{
    return (c >= 1 && c < 0x20 && c != 0x9 && c != 0xA && c != 0xD) || (c >= 0xDC80 && c <= 0xDCFF);
}

// Where the reader goes beyond what expat takes, expat reads the document
// with the construct replaced by characters it takes, of the same length, so
// that offsets and lines stay; what the reader reads there is put back into
// the items. A name character of the current edition becomes a character of
// the first edition's tables that the document does not hold, the same one
// for the same character, so names still match as they did. A construct the
// reader takes in text becomes a run of a character of its own, and where it
// turns up decides: in text it is what the reader reads; a character
// reference in a comment, an instruction or CDATA is no reference there (in
// CDATA its characters are text), in an attribute value the reader refuses
// it; a character as it stands the reader refuses anywhere but in text.
struct Substitution {
    enum Where { Nowhere, Text, CData, Attribute, Markup };
    size_t at = 0;
    std::u16string value;    // what the reader reads in text
    std::u16string literal;  // the original characters
    bool reference = false;
    int code = 0;            // expat's refusal of the original
    Where where = Nowhere;   // where expat met it
};

struct Substitutions {
    std::u16string work;                  // the document expat reads
    std::vector<Substitution> text;
    std::unordered_map<char16_t, size_t> textOf;  // placeholder -> substitution
    std::unordered_map<char16_t, char16_t> names;  // name unit -> placeholder
    std::unordered_map<char16_t, char16_t> back;   // placeholder -> name unit
    std::vector<bool> held = std::vector<bool>(0x10000);  // units of the original
    // CJK ideographs, name characters (a name's first one too) in every
    // edition; Indic and Arabic digits, which the first edition takes in a
    // name but not first, as the current one takes the characters they
    // stand in for.
    char16_t next = 0x4E00;
    size_t nextFollowing = 0;
    bool exhausted = false;
    bool digitFirst = false;              // an element name begins with a digit

    // A character the document does not hold, 0 when none is left.
    char16_t Placeholder()
    {
        while (next <= 0x9FA5 && held[next])
            ++next;
        if (next > 0x9FA5) {
            exhausted = true;
            return 0;
        }
        return next++;
    }
    // A character that no edition takes in a name, for one that expat takes
    // there though no edition does.
    char16_t NoNamePlaceholder()
    {
        static const char16_t kNone[] = {0xD7, 0xF7, 0xA7, 0xB6, 0xA9, 0xAE, 0xB0, 0xB1, 0xA6, 0xAC};
        for (char16_t c : kNone)
            if (!held[c] && !back.count(c))
                return c;
        exhausted = true;
        return 0;
    }
    char16_t FollowingPlaceholder()
    {
        static const char16_t firsts[] = {0x0660, 0x06F0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66};
        for (; nextFollowing < 70; ++nextFollowing) {
            const char16_t c = char16_t(firsts[nextFollowing / 10] + nextFollowing % 10);
            if (!held[c]) {
                ++nextFollowing;
                return c;
            }
        }
        exhausted = true;
        return 0;
    }
    static bool MayStandIn(char16_t C)
    {
        return (C >= 0xA6 && C <= 0xF7) || (C >= 0x0660 && C <= 0x0B6F) || (C >= 0x4E00 && C <= 0x9FA5);
    }
    bool AddText(size_t At, size_t Length, std::u16string Value, bool Reference, int Code)
    {
        const char16_t ph = Placeholder();
        if (!ph)
            return false;
        textOf[ph] = text.size();
        text.push_back({At, std::move(Value), work.substr(At, Length), Reference, Code});
        for (size_t i = At; i < At + Length; ++i)
            work[i] = ph;
        return true;
    }
    enum Kind { NameFirst, NameFollowing, NoName };
    // Stands in for the characters from At on, of the kind given.
    bool AddName(size_t At, size_t Length, Kind K = NameFirst)
    {
        for (size_t i = At; i < At + Length; ++i) {
            char16_t &ph = names[work[i]];
            if (!ph && !(ph = K == NameFirst ? Placeholder() : K == NameFollowing ? FollowingPlaceholder()
                                                                                  : NoNamePlaceholder()))
                return false;
        }
        for (size_t i = At; i < At + Length; ++i) {
            const char16_t ph = names[work[i]];
            back[ph] = work[i];
            work[i] = ph;
        }
        return true;
    }
    // Notes where expat met the text placeholders of T.
    void Meet(std::u16string_view T, Substitution::Where Where)
    {
        for (char16_t c : T) {
            if (!MayStandIn(c))
                continue;
            const auto it = textOf.find(c);
            if (it != textOf.end() && text[it->second].where == Substitution::Nowhere)
                text[it->second].where = Where;
        }
    }
    // T with what the reader reads in place of every placeholder.
    std::u16string PutBack(const std::u16string &T, bool InCData)
    {
        std::u16string out;
        out.reserve(T.size());
        for (size_t i = 0; i < T.size(); ++i) {
            const char16_t c = T[i];
            if (!MayStandIn(c)) {
                out += c;
            } else if (const auto t = textOf.find(c); t != textOf.end()) {
                Substitution &sub = text[t->second];
                if (sub.where == Substitution::Nowhere)
                    sub.where = InCData ? Substitution::CData : Substitution::Text;
                // A run of one placeholder is one substitution.
                if (i == 0 || T[i - 1] != c)
                    out += InCData && sub.reference ? sub.literal : sub.value;
            } else if (const auto n = back.find(c); n != back.end()) {
                out += n->second;
            } else {
                out += c;
            }
        }
        return out;
    }
};

// Places expat's events showed.
struct Events {
    long boundsByte = -1;   // the start tag that first went beyond the reader's bounds
    long doctypeByte = -1;
    long cdataByte = -1;    // the last CDATA section begun
    bool inCData = false;   // and not ended at the end
    long endByte = 2;       // the end of the last event, where the next construct begins
    size_t depth = 0;       // elements open at the end
};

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
    Substitutions *subs = nullptr;
    Reading *out = nullptr;
    std::vector<Open> open;
    std::u16string text;
    bool significant = false;
    bool inCData = false;
    Events events;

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
    void Seen()
    {
        events.endByte =
            std::max(events.endByte, long(XML_GetCurrentByteIndex(parser)) + XML_GetCurrentByteCount(parser));
    }
    static void Other(void *user, const XML_Char *, int) { static_cast<Oracle *>(user)->Seen(); }

    static void Start(void *user, const XML_Char *name, const XML_Char **atts)
    {
        auto *o = static_cast<Oracle *>(user);
        o->Seen();
        for (const XML_Char **a = atts; *a; ++a)
            o->subs->Meet(Utf8ToUtf16(*a), Substitution::Attribute);
        if (!o->open.empty()) {
            if (o->open.back().pending) {
                o->Emit(o->open.size() - 1);
                o->open.back().pending = false;
            }
            o->open.back().held = true;
        }
        Open e;
        e.name = Utf8ToUtf16(name);
        o->subs->Meet(e.name, Substitution::Markup);
        // The name as the reader reads it ends at a construct it takes only
        // in text (a control character, say), which is a fault of its own
        // there: the placeholder expat read in its place is no part of it.
        size_t length = e.name.size();
        for (size_t i = 0; i < e.name.size() && length == e.name.size(); ++i)
            if (o->subs->textOf.count(e.name[i]))
                length = i;
        const bool whole = length == e.name.size();
        e.name = o->subs->PutBack(e.name, false);
        o->out->longestName = std::max(o->out->longestName, e.name.size());
        o->open.push_back(std::move(e));
        o->out->depth = std::max(o->out->depth, int(o->open.size()));
        if (o->events.boundsByte < 0 && (length > TZerlinXMLParser::MaxNameLength ||
                                         (whole && o->open.size() > size_t(TZerlinXMLParser::MaxDepth))))
            o->events.boundsByte = long(XML_GetCurrentByteIndex(o->parser));
        o->NewText();
    }
    static void End(void *user, const XML_Char *)
    {
        auto *o = static_cast<Oracle *>(user);
        o->Seen();
        const Open &e = o->open.back();
        if (e.pending || (e.held && o->open.size() > 1))
            o->Emit(o->open.size() - 1);
        o->open.pop_back();
        o->NewText();
    }
    static void Characters(void *user, const XML_Char *s, int len)
    {
        auto *o = static_cast<Oracle *>(user);
        o->Seen();
        const std::u16string t = Utf8ToUtf16(std::string_view(s, size_t(len)));
        // The constructs the reader takes, put back.
        const std::u16string put = o->subs->PutBack(t, o->inCData);
        if (o->open.empty())
            return;
        o->text += put;
        if (o->inCData || put != t) {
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
    static void Comment(void *user, const XML_Char *data)
    {
        auto *o = static_cast<Oracle *>(user);
        o->Seen();
        o->subs->Meet(Utf8ToUtf16(data), Substitution::Markup);
    }
    static void Instruction(void *user, const XML_Char *target, const XML_Char *data)
    {
        auto *o = static_cast<Oracle *>(user);
        o->Seen();
        o->subs->Meet(Utf8ToUtf16(target), Substitution::Markup);
        o->subs->Meet(Utf8ToUtf16(data), Substitution::Markup);
    }
    static void StartCData(void *user)
    {
        auto *o = static_cast<Oracle *>(user);
        o->Seen();
        o->inCData = true;
        o->events.cdataByte = long(XML_GetCurrentByteIndex(o->parser));
    }
    static void EndCData(void *user)
    {
        auto *o = static_cast<Oracle *>(user);
        o->Seen();
        o->inCData = false;
    }
    static void Doctype(void *user, const XML_Char *, const XML_Char *, const XML_Char *, int)
    {
        auto *o = static_cast<Oracle *>(user);
        o->Seen();
        o->out->documentType = true;
        if (o->events.doctypeByte < 0)
            o->events.doctypeByte = long(XML_GetCurrentByteIndex(o->parser));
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

// expat's reading of the document as the substitutions leave it.
Reading RunExpat(Substitutions &Subs, Events &Seen)
{
    const std::string bytes = ToBytes(Subs.work);
    Reading r;
    Oracle o;
    o.bytes = &bytes;
    o.subs = &Subs;
    o.out = &r;
    for (Substitution &s : Subs.text)
        s.where = Substitution::Nowhere;
    o.parser = XML_ParserCreate(nullptr);
    XML_SetUserData(o.parser, &o);
    XML_SetElementHandler(o.parser, &Oracle::Start, &Oracle::End);
    XML_SetCharacterDataHandler(o.parser, &Oracle::Characters);
    XML_SetCdataSectionHandler(o.parser, &Oracle::StartCData, &Oracle::EndCData);
    XML_SetStartDoctypeDeclHandler(o.parser, &Oracle::Doctype);
    XML_SetCommentHandler(o.parser, &Oracle::Comment);
    XML_SetProcessingInstructionHandler(o.parser, &Oracle::Instruction);
    XML_SetDefaultHandler(o.parser, &Oracle::Other);
    const bool ok = XML_Parse(o.parser, bytes.data(), int(bytes.size()), 1) == XML_STATUS_OK;
    r.accepted = ok;
    r.line = int(XML_GetCurrentLineNumber(o.parser));
    if (!ok) {
        r.code = int(XML_GetErrorCode(o.parser));
        r.errorByte = long(XML_GetCurrentByteIndex(o.parser));
    }
    XML_ParserFree(o.parser);
    Seen = o.events;
    Seen.depth = o.open.size();
    Seen.inCData = o.inCData;
    return r;
}

// The value of the character reference at t[At] ("&#...;"), and its length;
// false when none stands there.
bool ReferenceAt(const std::u16string &t, size_t At, uint32_t &Value, size_t &Length)
{
    if (t.compare(At, 2, u"&#") != 0)
        return false;
    size_t i = At + 2;
    const bool hex = i < t.size() && t[i] == u'x';
    if (hex)
        ++i;
    uint32_t v = 0;
    const size_t first = i;
    for (; i < t.size() && t[i] != u';'; ++i) {
        const char16_t c = t[i];
        const int d = c >= u'0' && c <= u'9'             ? c - u'0'
                      : hex && c >= u'a' && c <= u'f' ? c - u'a' + 10
                      : hex && c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                      : -1;
        if (d < 0)
            return false;
        v = std::min<uint32_t>(v * (hex ? 16 : 10) + uint32_t(d), 0x110000);
    }
    if (i >= t.size() || i == first)
        return false;
    Value = v;
    Length = i + 1 - At;
    return true;
}

// Replaces, before expat reads the document, what the reader takes beyond
// XML wherever it may stand (see Substitution): the constructs it takes in
// text, a digit that begins an element name, every character beyond ASCII
// that the current edition takes in names (a character of the first edition
// that is taken in the same places stands in for it, wherever it stands, in
// a name or not), and the three that expat takes in names though no edition
// does (a character no name holds stands in for them). Stops when no
// character is left to stand in.
void SubstituteAhead(Substitutions &Subs)
{
    const std::u16string &t = Subs.work;
    for (size_t i = 0; i < t.size() && !Subs.exhausted; ++i) {
        const char16_t c = t[i];
        uint32_t v = 0;
        size_t length = 0;
        if (IsTextOnlyUnit(c)) {
            Subs.AddText(i, 1, std::u16string(1, c), false, XML_ERROR_INVALID_TOKEN);
        } else if (c == u'&' && ReferenceAt(t, i, v, length) && IsTextOnlyReference(v)) {
            Subs.AddText(i, length, std::u16string(1, char16_t(v)), true, XML_ERROR_BAD_CHAR_REF);
            i += length - 1;
        } else if (c >= u'0' && c <= u'9' && i > 0 &&
                   (t[i - 1] == u'<' || (t[i - 1] == u'/' && i > 1 && t[i - 2] == u'<'))) {
            Subs.AddName(i, 1);
            Subs.digitFirst = true;
        } else if (c >= 0x80 && !(c >= 0x4E00 && c <= 0x9FA5)) {
            const uint32_t cp = CodePointAt(t, i, length);
            if (IsNameStart5(cp))
                Subs.AddName(i, length);
            else if (IsNameChar5(cp))
                Subs.AddName(i, length, Substitutions::NameFollowing);
            // expat's tables take these in names, no edition of XML does.
            else if (cp == 0xAA || cp == 0xB5 || cp == 0xBA)
                Subs.AddName(i, length, Substitutions::NoName);
            i += length - 1;
        }
    }
}

// Whether only the declaration, comments, instructions and blanks stand
// before At: no element has started.
bool InProlog(const std::u16string &t, size_t At)
{
    for (size_t i = 0; i + 1 < At; ++i)
        if (t[i] == u'<' && t[i + 1] != u'?' && t[i + 1] != u'!')
            return false;
    return true;
}

// The first place where the rule of XML refuses what expat takes: a
// surrogate without its partner (expat takes a lone high one for a pair with
// whatever follows), U+FFFE or U+FFFF, and a version other than "1." and
// digits; npos when none.
size_t FirstFaultExpatTakes(const std::u16string &t)
{
    for (size_t i = 0; i < t.size(); ++i) {
        const char16_t c = t[i];
        if (IsHigh(c) && i + 1 < t.size() && IsLow(t[i + 1])) {
            ++i;
            continue;
        }
        // A high one as the data's last unit is a character the data ends
        // inside, which expat refuses itself (a partial character) where
        // the construct it was reading begins, as a reader meets it: at
        // the end of the data.
        if (IsHigh(c) && i + 1 == t.size())
            break;
        if ((IsHigh(c) || IsLow(c)) && !(c >= 0xDC80 && c <= 0xDCFF))
            return i;
        if (c == 0xFFFE || c == 0xFFFF)
            return i;
    }
    return std::u16string::npos;
}

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// The first fault of a declaration at the very start of t by the rule of
// XML (and of the program's documents, which name no encoding but UTF-16),
// as a reader reading from the start meets it: Met where it is known,
// At where the part at fault begins (a value is judged whole, but named at
// its opening quote; expat names it there too). expat checks every character
// of the declaration before its parts and does not check the version. False
// when there is none or the declaration is cut short (expat tells that).
bool DeclarationFault(const std::u16string &t, size_t &Met, size_t &At)
{
    size_t length = 0;
    // "<?xmlfoo" begins an instruction.
    if (t.compare(0, 5, u"<?xml") != 0 || (t.size() > 5 && IsNameChar5(CodePointAt(t, 5, length))))
        return false;
    static const std::u16string_view kNames[] = {u"version", u"encoding", u"standalone"};
    const auto fault = [&](size_t m, size_t a) {
        Met = m;
        At = a;
        return true;
    };
    size_t i = 5, next = 0;
    bool any = false;
    const auto blanks = [&] {
        const size_t from = i;
        while (i < t.size() && IsBlank(t[i]))
            ++i;
        return i > from;
    };
    for (;;) {
        const bool space = blanks();
        if (i + 1 >= t.size())
            return false;
        if (t[i] == u'?' && t[i + 1] == u'>')
            return any ? false : fault(i, i);
        if (!space)
            return fault(i, i);
        const size_t name = i;
        while (i < t.size()) {
            const uint32_t c = CodePointAt(t, i, length);
            if (!(i == name ? IsNameStart5(c) : IsNameChar5(c)))
                break;
            i += length;
        }
        if (i >= t.size())
            return false;
        size_t which = next;
        while (which < 3 && t.compare(name, i - name, kNames[which]) != 0)
            ++which;
        // The version first, then each of the others at most once, in order.
        if (i == name || which == 3 || (which > 0 && !any))
            return fault(name, name);
        next = which + 1;
        any = true;
        blanks();
        if (i >= t.size())
            return false;
        if (t[i] != u'=')
            return fault(i, i);
        ++i;
        blanks();
        if (i >= t.size())
            return false;
        if (t[i] != u'"' && t[i] != u'\'')
            return fault(i, i);
        const size_t quote = i;
        for (++i; i < t.size() && t[i] != t[quote]; ++i) {
            uint32_t v = 0;
            // A "<" is at fault where it stands, and so is U+0000, which no
            // document holds: expat reads the declaration only up to the
            // first "?>", which a value never closed goes past.
            if (t[i] == u'<' || t[i] == 0)
                return fault(i, i);
            // A reference an attribute value may hold is read; any other "&" is at fault.
            static const std::u16string_view kEntities[] = {u"&lt;", u"&gt;", u"&amp;", u"&apos;", u"&quot;"};
            if (t[i] == u'&' && !(ReferenceAt(t, i, v, length) && !IsTextOnlyReference(v) && v <= 0x10FFFF) &&
                std::none_of(std::begin(kEntities), std::end(kEntities),
                             [&](std::u16string_view e) { return t.compare(i, e.size(), e) == 0; }))
                return fault(i, i);
        }
        if (i >= t.size())
            return false;
        const std::u16string v = t.substr(quote + 1, i - quote - 1);
        bool good;
        if (which == 0) {
            good = v.size() >= 3 && v.compare(0, 2, u"1.") == 0 &&
                   std::all_of(v.begin() + 2, v.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
        } else if (which == 1) {
            // The documents are UTF-16: any other encoding named is at fault.
            std::u16string upper = v;
            for (char16_t &c : upper)
                if (c >= u'a' && c <= u'z')
                    c = char16_t(c - u'a' + u'A');
            good = upper == u"UTF-16" || upper == u"UTF-16LE";
        } else {
            good = v == u"yes" || v == u"no";
        }
        if (!good)
            return fault(i, quote);
        ++i;
    }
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
    const std::u16string original = FromBytes(Bytes);
    Substitutions subs;
    subs.work = original;
    for (char16_t c : original)
        subs.held[c] = true;
    SubstituteAhead(subs);
    Events seen;
    Reading r = RunExpat(subs, seen);
    long doctypeByte = seen.doctypeByte;
    // A document of more kinds of characters than there are characters to
    // stand in for them is not judged.
    r.undecided = subs.exhausted;
    r.substituted = !subs.text.empty() || subs.digitFirst;
    // Every fault found, the one a reader meets first taken: a construct the
    // data ends in is met at the end of the data, but named where it begins.
    struct Fault {
        size_t met, at;
        int code;    // expat's, or 0
        int expect;
    };
    std::vector<Fault> faults;
    size_t stop = original.size();  // where expat's reading ended
    // Where the comment or instruction (not the declaration) expat was
    // reading when it refused begins; npos when it was reading none.
    size_t remark = std::u16string::npos;
    size_t declMet = 0, declAt = 0;
    const bool declFault = DeclarationFault(original, declMet, declAt);
    if (declFault)
        faults.push_back({declMet, declAt, XML_ERROR_XML_DECL, 0});
    if (!r.accepted) {
        size_t at = size_t(std::max(0L, r.errorByte - 2) / 2);
        stop = at;
        if (r.code == XML_ERROR_NO_ELEMENTS || r.code == XML_ERROR_UNCLOSED_TOKEN ||
            r.code == XML_ERROR_UNCLOSED_CDATA_SECTION || r.code == XML_ERROR_PARTIAL_CHAR)
            stop = original.size();
        // Elements still open end at the end of the data (expat names the
        // place before a last CR); a CDATA section where it begins (expat
        // names the end of the data, while it names the beginning of any
        // other construct the data ends in; the data ending inside a
        // character of a CDATA section is one that the data ends in).
        if (r.code == XML_ERROR_NO_ELEMENTS)
            at = original.size();
        else if ((r.code == XML_ERROR_UNCLOSED_CDATA_SECTION || (r.code == XML_ERROR_PARTIAL_CHAR && seen.inCData)) &&
                 seen.cdataByte >= 2)
            at = size_t(seen.cdataByte - 2) / 2;
        // expat's word on the declaration gives way to its parts' (above),
        // which a reader reads up to the part at fault: what stands before
        // that part is read, though expat stopped earlier.
        if (!(declFault && (r.code == XML_ERROR_XML_DECL || r.code == XML_ERROR_INCORRECT_ENCODING ||
                            r.code == XML_ERROR_UNKNOWN_ENCODING)))
            faults.push_back({stop, at, r.code, 0});
        else
            stop = std::max(stop, declMet);
        // The construct expat was reading when it refused begins where its
        // last event ended.
        const size_t from = size_t(std::max(2L, seen.endByte) - 2) / 2;
        size_t declarationLength = 0;
        const bool declaration = from == 0 && original.compare(0, 5, u"<?xml") == 0 &&
                                 !(original.size() > 5 && IsNameChar5(CodePointAt(original, 5, declarationLength)));
        if (original.compare(from, 4, u"<!--") == 0 || (original.compare(from, 2, u"<?") == 0 && !declaration))
            remark = from;
        // A quote outside the root element is text where no text may stand,
        // at fault where it stands: expat reads it as the start of a literal
        // (a part of a document type declaration) and refuses that only at
        // its closing quote, or at whatever it cannot take on the way there
        // (the end of the data, a construct the reader takes only in text).
        if (from < original.size() && (original[from] == u'\'' || original[from] == u'"') && seen.depth == 0)
            faults.push_back({from, from, r.code, 0});
        // A tag whose name is longer than the reader takes, or that opens an
        // element deeper than it takes, is at fault once its name is read
        // (expat checks every character of the tag first).
        if (from + 1 < original.size() && original[from] == u'<') {
            const bool end = original[from + 1] == u'/';
            size_t i = from + (end ? 2 : 1), length = 0;
            const size_t name = i;
            while (i < original.size()) {
                const uint32_t c = CodePointAt(original, i, length);
                if (!(i == name ? IsNameStart5(c) || (c >= u'0' && c <= u'9') : IsNameChar5(c)))
                    break;
                i += length;
            }
            if (i - name > TZerlinXMLParser::MaxNameLength)
                faults.push_back({name + TZerlinXMLParser::MaxNameLength + 1, from, 0, -1});
            else if (i > name && !end && seen.depth + 1 > size_t(TZerlinXMLParser::MaxDepth))
                faults.push_back({i, from, 0, -1});
        }
        // An instruction whose target is "xml" in any letter case, but for
        // the declaration at the start, is at fault once its target is
        // read (expat checks every character of it first).
        if (original.compare(from, 2, u"<?") == 0 && from + 5 < original.size()) {
            const std::u16string target = original.substr(from + 2, 3);
            size_t length = 0;
            bool xml = !IsNameChar5(CodePointAt(original, from + 5, length));
            for (size_t k = 0; k < 3; ++k)
                xml = xml && char16_t(target[k] | 0x20) == u"xml"[k];
            if (xml && !(from == 0 && target == u"xml"))
                faults.push_back({from + 5, from, r.code, 0});
        }
        // A document type declaration that the data ends in is one too.
        const size_t d = original.find(u"<!DOCTYPE");
        if (doctypeByte < 0 && d < at && InProlog(original, d))
            doctypeByte = long(2 + 2 * d);
    }
    for (const Substitution &s : subs.text) {
        // A character reference in a comment or an instruction is no
        // reference, but characters the reader reads as they stand; expat
        // read it without an event only because it refused the comment or
        // instruction later.
        const bool missed = s.where == Substitution::Nowhere && s.at < stop &&
                            !(s.reference && remark != std::u16string::npos && s.at > remark);
        if (s.reference ? missed || s.where == Substitution::Attribute
                        : missed || (s.where != Substitution::Nowhere && s.where != Substitution::Text))
            faults.push_back({s.at, s.at, s.code, 0});
    }
    if (const size_t at = FirstFaultExpatTakes(original); at != std::u16string::npos)
        faults.push_back({at, at, XML_ERROR_INVALID_TOKEN, 0});
    if (doctypeByte >= 0) {
        const size_t at = size_t(std::max(0L, doctypeByte - 2) / 2);
        faults.push_back({at, at, 0, xpeDocumentType});
    }
    if (seen.boundsByte >= 0) {
        const size_t at = size_t(std::max(0L, seen.boundsByte - 2) / 2);
        faults.push_back({at, at, 0, -1});
    }
    const auto first = std::min_element(faults.begin(), faults.end(),
                                        [](const Fault &a, const Fault &b) { return a.met < b.met; });
    if (first != faults.end()) {
        r.accepted = false;
        r.code = first->code;
        r.errorByte = long(2 + 2 * first->at);
        r.expect = first->expect;
    }
    // The line of the place expat names (expat itself leaves a CR at the
    // very end uncounted, waiting for an LF).
    r.line = LineOf(original, r.accepted ? original.size() : size_t(r.errorByte - 2) / 2);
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
    } else if (last != rc || p.GetErrorLine() != line) {
        r.problem = "Validate refused with " + std::to_string(rc) + " on line " + std::to_string(line) +
                    ", Next stopped with " + std::to_string(last) + " on line " + std::to_string(p.GetErrorLine());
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
    if (o.undecided)
        return Verdict::Agree;
    const Reading r = ReadWithReader(Bytes);
    std::ostringstream why;
    const auto refusal = [](const Reading &x) {
        return x.code > 0 ? std::string(XML_ErrorString(XML_Error(x.code))) : std::string("a fault expat lets pass");
    };
    bool agree = false;
    if (!r.problem.empty()) {
        why << "the reader contradicts itself: " << r.problem;
    } else if (o.accepted) {
        if (!r.accepted) {
            why << "the reader refused a well-formed document with " << r.code << " ("
                << TZerlinXMLParser::GetErrorText(r.code).c_str() << ") on line " << r.line;
        } else if (r.items != o.items) {
            size_t i = 0;
            while (i < r.items.size() && i < o.items.size() && r.items[i] == o.items[i])
                ++i;
            why << "item " << i << ": reader " << (i < r.items.size() ? Show(r.items[i]) : "(none)") << ", oracle "
                << (i < o.items.size() ? Show(o.items[i]) : "(none)") << " (" << r.items.size() << " against "
                << o.items.size() << " items)";
        } else if (r.line != o.line) {
            why << "the reader ends on line " << r.line << ", the oracle on line " << o.line;
        } else {
            agree = true;
        }
    } else if (r.accepted) {
        why << "the reader accepted what the oracle refused: " << refusal(o) << " on line " << o.line;
    } else if (o.expect > 0 && r.code != o.expect) {
        why << "the reader refused with " << r.code << " instead of " << o.expect << " on line " << r.line;
    } else if (o.expect < 0 && r.code != xpeTooDeep && r.code != xpeNameTooLong) {
        why << "nesting " << o.depth << " or a name of " << o.longestName << " gave " << r.code;
    } else if (r.line != o.line) {
        why << "the reader refused on line " << r.line << " (" << r.code << ", "
            << TZerlinXMLParser::GetErrorText(r.code).c_str() << "), the oracle on line " << o.line << " ("
            << refusal(o) << ")";
    } else {
        agree = true;
    }
    if (Why)
        *Why = why.str();
    return !agree ? Verdict::Disagree : o.substituted ? Verdict::Extension : Verdict::Agree;
}

std::string WrittenDocumentFault(const std::string &Bytes)
{
    const std::u16string text = FromBytes(Bytes);
    std::ostringstream why;
    // The reader reads them, but no writer of the program writes them.
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] >= 1 && text[i] < 0x20 && text[i] != u'\t' && text[i] != u'\n' && text[i] != u'\r') {
            why << "a control character U+" << std::hex << unsigned(text[i]) << std::dec << " as it stands on line "
                << LineOf(text, i);
            return why.str();
        }
    const Reading o = ReadWithOracle(Bytes);
    if (o.undecided)
        return "the oracle could not judge the document";
    if (!o.accepted) {
        why << "XML refuses it on line " << o.line << ": "
            << (o.code > 0 ? XML_ErrorString(XML_Error(o.code)) : "a fault expat lets pass");
        return why.str();
    }
    for (const Item &item : o.items) {
        if (item.name.empty() || item.name[0] < u'0' || item.name[0] > u'9')
            continue;
        if (item.name.size() != 1 || item.path != u"/CALYRA_PROJECT/Settings/Keyboard" || item.value != u"Disabled") {
            why << "an element named " << Show(item) << ", which XML does not allow";
            return why.str();
        }
    }
    std::string differ;
    if (Compare(Bytes, &differ) == Verdict::Disagree)
        return "the reader and the oracle differ: " + differ;
    return std::string();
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
        // Any name, whatever its first character.
        const bool letter = n != u'/' && n != u'!' && n != u'?' && n != u' ' && n != u'\t' && n != u'\r' &&
                            n != u'\n' && n != u'<' && n != u'>' && n != u'=';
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

bool EndsName(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'/' || c == u'>';
}

// The name of the element whose start tag is at Start.
std::u16string NameAt(const std::u16string &t, size_t Start)
{
    size_t end = Start + 1;
    while (end < t.size() && !EndsName(t[end]))
        ++end;
    return t.substr(Start + 1, end - Start - 1);
}

// Every start, end and empty-element tag of elements named From renamed To.
void RenameElements(std::u16string &t, const std::u16string &From, std::u16string_view To)
{
    if (From.empty())
        return;
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i] != u'<')
            continue;
        const size_t at = t[i + 1] == u'/' ? i + 2 : i + 1;
        if (t.compare(at, From.size(), From) == 0 && at + From.size() < t.size() && EndsName(t[at + From.size()]))
            t.replace(at, From.size(), To);
    }
}

// Names of the current edition of XML that expat's older tables refuse,
// and names the reader takes beyond it (a digit first).
const std::u16string_view kGoodNames[] = {
    u"0", u"9a", u"07", u"\u00E9t\u00E9", u"\u2070x", u"a\u00B7b", u"x\u0300\u036F", u"\U0001F600", u"\u4E2D\u6587",
    u"a.b-c_d", u"_x", u"A:B", u"\u037F\u1FFF", u"\u200C\u200D", u"\u2C00\u2FEF", u"\uFDF0\uFFFD", u"\U000EFFFF",
    u"x\u203F\u2040", u"\u3001\uD7FF", u"\uF900\uFDCF", u"\u218F",
};
// Names no edition of XML takes: a first character that may only follow,
// a character that is no part of a name.
const std::u16string_view kBadNames[] = {
    u"-a", u".a", u"\u00B7a", u"\u0300a", u"\u203Fa", u"a\u00D7b", u"a\u037Eb", u"a\u2000b", u"\U000F0000",
    u"a\u00F7", u"\u2190", u"a\uFFFE", u"\u0E3F", u"a\u3000", u"\uFDD0",
};
// What the reader takes in text beyond XML, and where it is no text.
const std::u16string_view kTextOnly[] = {
    u"&#1;", u"&#x1F;", u"&#0;", u"&#8;&#11;&#12;&#14;", u"&#xFFFE;", u"&#65535;", u"&#xD800;", u"&#xDFFF;&#xDC80;",
    u"\x01", u"\x1F\x0B", u"\xDC80", u"\xDCFF\xDC9A",
};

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
    switch (R(18)) {
    case 15:  // element names of the current edition, or starting with a digit
        RenameElements(t, NameAt(t, start), Pick(kGoodNames, R));
        break;
    case 16:  // what the reader takes in text
        if (haveLeaf)
            t.insert(TextPlace(t, leaf.first, leaf.second, R), Pick(kTextOnly, R));
        break;
    case 17: {  // attribute names and instruction targets of the current edition
        const std::u16string_view name = Pick(kGoodNames, R);
        if (name[0] >= u'0' && name[0] <= u'9')
            break;
        if (R(2) && nameEnd != std::u16string::npos)
            t.insert(nameEnd, u" " + std::u16string(name) + u"='1'");
        else
            t.insert(mark, u"<?" + std::u16string(name) + u" x?>");
        break;
    }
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
    const size_t start = p.starts.empty() ? 0 : p.starts[R(uint32_t(p.starts.size()))];
    const size_t nameEnd = p.starts.empty() ? std::u16string::npos : t.find_first_of(u" \t\r\n/>", start + 1);
    switch (R(20)) {
    case 13:  // element names no edition takes, everywhere or in one tag
        if (!p.starts.empty()) {
            if (R(2))
                RenameElements(t, NameAt(t, start), Pick(kBadNames, R));
            else if (nameEnd != std::u16string::npos)
                t.replace(start + 1, nameEnd - start - 1, Pick(kBadNames, R));
        }
        break;
    case 14: {  // attribute names and targets no edition takes, a digit first included
        const std::u16string name = R(3) ? std::u16string(Pick(kBadNames, R)) : u"1a";
        if (R(2) && nameEnd != std::u16string::npos)
            t.insert(nameEnd, u" " + name + u"='1'");
        else if (!p.marks.empty())
            t.insert(p.marks[R(uint32_t(p.marks.size()))], u"<?" + name + u" x?>");
        break;
    }
    case 15:  // what the reader takes in text, where it is no text
        if (nameEnd != std::u16string::npos && R(2)) {
            t.insert(nameEnd, u" a='" + std::u16string(Pick(kTextOnly, R)) + u"'");
        } else if (!p.marks.empty()) {
            static const std::u16string_view around[][2] = {
                {u"<!--", u"-->"}, {u"<?pi ", u"?>"}, {u"<![CDATA[", u"]]>"}};
            const auto &a = around[R(3)];
            t.insert(p.marks[R(uint32_t(p.marks.size()))],
                     std::u16string(a[0]) + std::u16string(Pick(kTextOnly, R)) + std::u16string(a[1]));
        }
        break;
    case 16:  // "<" in an attribute value
        if (nameEnd != std::u16string::npos)
            t.insert(nameEnd, R(2) ? u" a='<'" : u" b=\"x<y\"");
        break;
    case 17: {  // a target "xml" in any letter case
        static const std::u16string_view targets[] = {u"<?XML x?>", u"<?Xml?>", u"<?xmL a='1'?>", u"<?xml?>"};
        t.insert(p.marks.empty() ? at : p.marks[R(uint32_t(p.marks.size()))], Pick(targets, R));
        break;
    }
    case 18: {  // a version that is not "1." and digits
        static const std::u16string_view versions[] = {u"a", u"2.0", u"1.0x", u"1.", u"1", u"01.0", u"1.-1", u" 1.0"};
        const size_t v = t.find(u"version=\"1.0\"");
        if (v != std::u16string::npos)
            t.replace(v + 9, 3, Pick(versions, R));
        break;
    }
    case 19:  // a character no document holds, as it stands
        t.insert(haveLeaf ? TextPlace(t, leaf.first, leaf.second, R) : at, 1,
                 R(2) ? u'\uFFFF' : R(2) ? u'\uFFFE' : char16_t(0xD800 + R(0x400)));
        break;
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
