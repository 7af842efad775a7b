#include "zerlinxmlparser.h"

#include "../platform/vcl/utf16units.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

namespace {

constexpr size_t kBufferUnits = 128 * 1024;
constexpr size_t kUnlimited = std::numeric_limits<size_t>::max();

// Classes of the code units below 128. kChar: a character XML allows that
// needs no look of its own (not a line break, a control character or the 0
// that ends the buffer). kText: taken whole into a text run (every other
// unit needs a look of its own: "<", "&", "]" too). kQuoted: the same in an
// attribute value ("<", "&" and the quotes excepted). kBlank: a blank that
// leaves a text without a value. kNameStart, kName: the name characters.
enum : uint8_t { kText = 1, kBlank = 2, kNameStart = 4, kName = 8, kQuoted = 16, kChar = 32 };

constexpr std::array<uint8_t, 128> MakeClassTable()
{
    std::array<uint8_t, 128> t{};
    for (size_t c = 0x20; c < 128; ++c)
        t[c] = kChar | kText | kQuoted;
    t[size_t('\t')] = kChar | kText | kBlank | kQuoted;
    t[size_t(' ')] |= kBlank;
    for (char c : {'<', '&', ']'})
        t[size_t(c)] &= uint8_t(~kText);
    for (char c : {'<', '&', '"', '\''})
        t[size_t(c)] &= uint8_t(~kQuoted);
    for (char c = 'a'; c <= 'z'; ++c)
        t[size_t(c)] |= kNameStart | kName;
    for (char c = 'A'; c <= 'Z'; ++c)
        t[size_t(c)] |= kNameStart | kName;
    for (char c : {'_', ':'})
        t[size_t(c)] |= kNameStart | kName;
    for (char c = '0'; c <= '9'; ++c)
        t[size_t(c)] |= kName;
    for (char c : {'-', '.'})
        t[size_t(c)] |= kName;
    return t;
}
constexpr std::array<uint8_t, 128> kClass = MakeClassTable();

inline bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// A character of the Basic Multilingual Plane that XML allows in text, but
// for the ones below 128 (the table) and the surrogates.
inline bool IsPlainWide(char16_t c)
{
    return c >= 0x80 && (c < 0xD800 || (c >= 0xE000 && c <= 0xFFFD));
}

// Name characters of XML 1.0 (fifth edition) in the Basic Multilingual Plane.
bool IsNameStartWide(char16_t c)
{
    return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD);
}

bool IsNameWide(char16_t c)
{
    return IsNameStartWide(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// A character a reference may name. In an attribute value, those XML
// allows. In text also every other code unit, which the program's texts may
// hold and the writer writes as references: the control characters, U+FFFE,
// U+FFFF and lone surrogates.
bool IsReferable(uint32_t v, bool InText)
{
    if (InText)
        return v <= 0x10FFFF;
    return v == 0x9 || v == 0xA || v == 0xD || (v >= 0x20 && v <= 0xD7FF) || (v >= 0xE000 && v <= 0xFFFD) ||
           (v >= 0x10000 && v <= 0x10FFFF);
}

void AppendCodePoint(std::u16string &out, uint32_t v)
{
    if (v < 0x10000) {
        out += char16_t(v);
    } else {
        v -= 0x10000;
        out += char16_t(0xD800 + (v >> 10));
        out += char16_t(0xDC00 + (v & 0x3FF));
    }
}

// A digit of a character reference: its value, -1 for no digit.
int DigitValue(char16_t c, bool hex)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (hex && c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (hex && c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The number of a character reference with one digit more; past the last
// character it stays just above it, however many digits follow.
uint32_t AddDigit(uint32_t value, int digit, bool hex)
{
    return std::min<uint32_t>(value * (hex ? 16 : 10) + uint32_t(digit), 0x110000);
}

char16_t PredefinedEntity(std::u16string_view name)
{
    if (name == u"lt")
        return u'<';
    if (name == u"gt")
        return u'>';
    if (name == u"amp")
        return u'&';
    if (name == u"apos")
        return u'\'';
    if (name == u"quot")
        return u'"';
    return 0;
}

bool EqualsAsciiNoCase(const std::u16string &s, const char *ascii)
{
    const size_t n = std::strlen(ascii);
    if (s.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char16_t c = s[i];
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
        char a = ascii[i];
        if (a >= 'A' && a <= 'Z')
            a = char(a - 'A' + 'a');
        if (c != char16_t(a))
            return false;
    }
    return true;
}

// Path + "/" + Name equals Full, without building the joined text.
bool IsElementPath(const std::u16string &Path, const std::u16string &Name, const std::u16string &Full)
{
    return Full.size() == Path.size() + 1 + Name.size() && Full.compare(0, Path.size(), Path) == 0 &&
           Full[Path.size()] == u'/' && Full.compare(Path.size() + 1, Name.size(), Name) == 0;
}

// The end of the data inside a construct is a document cut short.
inline int Cut(int rc)
{
    return rc == xpeEndOfStream ? xpeUnexpectedEnd : rc;
}

} // namespace

TZerlinXMLParser::TZerlinXMLParser() : TZerlinXMLParser(kBufferUnits)
{
}

TZerlinXMLParser::TZerlinXMLParser(size_t BufferUnits) : m_bufUnits(std::max<size_t>(BufferUnits, 16))
{
    // One unit more for the 0 that ends every scan at the end of the data held.
    m_buf.resize(m_bufUnits + 1, 0);
}

TZerlinXMLParser::~TZerlinXMLParser() = default;

void TZerlinXMLParser::ResetState()
{
    m_path.clear();
    m_depth = 0;
    m_pending = false;
    m_afterClosing = false;
    m_seenRoot = false;
    m_lastCR = false;
    m_queued.clear();
    m_hasQueued = false;
    m_error = 0;
    m_errorLine = 0;
    m_content.clear();
    m_significant = false;
    m_itemParentLength = 0;
    LineCount = 0;
    ItemCount = 0;
    m_ordinal = 0;
}

int TZerlinXMLParser::Open(TStream *Stream)
{
    if (!Stream)
        return xpeInvalidArgument;
    m_stream = Stream;
    ResetState();
    m_indexValid = false;
    m_passInStep = false;
    m_index.clear();
    m_bufStart = 0;
    m_bufLen = 0;
    m_bufIndex = 0;
    if (m_stream->Seek(0, soBeginning) != 0)
        return xpeReadError;
    const int rc = Avail(1);
    if (rc != xpeSuccess)
        return rc;
    if (m_buf[m_bufIndex++] != 0xFEFF)
        return xpeBadFileFormat;
    return xpeSuccess;
}

void TZerlinXMLParser::SetPosition(int64_t Position)
{
    const int64_t off = Position - m_bufStart;
    if (off >= 0 && off % 2 == 0 && off / 2 <= int64_t(m_bufLen)) {
        m_bufIndex = size_t(off / 2);
        return;
    }
    m_bufStart = Position;
    m_bufLen = 0;
    m_bufIndex = 0;
    m_buf[0] = 0;
}

int TZerlinXMLParser::Rewind()
{
    if (!m_stream)
        return xpeNoStream;
    if (m_stream->Seek(2, soBeginning) != 2)
        return xpeRewindError;
    SetPosition(2);
    ResetState();
    m_passInStep = m_indexValid;
    return xpeSuccess;
}

// Makes Need code units from the current one on available in the buffer,
// keeping those not handed out yet: 0, 4 when the data ends before, 6 when
// the stream fails.
int TZerlinXMLParser::Fill(size_t Need)
{
    for (;;) {
        const size_t keep = m_bufLen - m_bufIndex;
        if (keep >= Need)
            return xpeSuccess;
        const int64_t readPos = m_bufStart + 2 * int64_t(m_bufLen);
        const int64_t size = m_stream->GetSize();
        if (size < 0)
            return xpeReadError;
        if (readPos > size - 2)
            return xpeEndOfStream;
        if (m_bufIndex > 0) {
            std::memmove(m_buf.data(), m_buf.data() + m_bufIndex, keep * sizeof(char16_t));
            m_bufStart += 2 * int64_t(m_bufIndex);
            m_bufIndex = 0;
            m_bufLen = keep;
        }
        const int64_t want = std::min<int64_t>(int64_t(m_bufUnits - keep) * 2, (size - readPos) & ~int64_t(1));
        if (m_stream->Seek(readPos, soBeginning) != readPos)
            return xpeReadError;
        int64_t got = m_stream->Read(m_buf.data() + keep, want);
        if (got < 2)
            return xpeReadError;
        got &= ~int64_t(1);
        const size_t units = size_t(got / 2);
        if constexpr (std::endian::native == std::endian::big) {
            for (size_t i = keep; i < keep + units; ++i)
                m_buf[i] = char16_t((m_buf[i] >> 8) | (m_buf[i] << 8));
        }
        m_bufLen = keep + units;
        m_buf[m_bufLen] = 0;
    }
}

inline int TZerlinXMLParser::Avail(size_t Need)
{
    if (m_bufLen - m_bufIndex >= Need)
        return xpeSuccess;
    return Fill(Need);
}

// Takes the current code unit, counting line breaks: CR, LF and CR LF each
// end one line.
inline void TZerlinXMLParser::Take()
{
    const char16_t c = m_buf[m_bufIndex++];
    if (c == u'\r') {
        ++LineCount;
        m_lastCR = true;
    } else {
        if (c == u'\n' && !m_lastCR)
            ++LineCount;
        m_lastCR = false;
    }
}

int TZerlinXMLParser::ReadChar(char16_t &Ch)
{
    if (!m_stream)
        return xpeNoStream;
    // A character taken from outside Next breaks the step with the checked
    // pass; searches read on item by item from here.
    m_passInStep = false;
    const int rc = Avail(1);
    if (rc != xpeSuccess)
        return rc;
    Ch = m_buf[m_bufIndex++];
    return xpeSuccess;
}

int TZerlinXMLParser::SkipSpace(bool &Skipped)
{
    for (;;) {
        const int rc = Avail(1);
        if (rc != xpeSuccess)
            return Cut(rc);
        if (!IsSpace(m_buf[m_bufIndex]))
            return xpeSuccess;
        Take();
        Skipped = true;
    }
}

// A name from the current character on, into Out (cleared first): 12 when
// no name starts here, 15 when it is longer than MaxLength (reading stops
// there), 16 when the data ends in it. DigitStart lets it start with a
// digit, as the writer's keypad elements do.
int TZerlinXMLParser::ScanName(std::u16string *Out, size_t MaxLength, bool DigitStart)
{
    Out->clear();
    bool first = true;
    for (;;) {
        int rc = Avail(1);
        if (rc != xpeSuccess)
            return Cut(rc);
        // A run of ASCII name characters at once.
        const char16_t *p = m_buf.data() + m_bufIndex;
        const char16_t *q = p;
        if (first) {
            const char16_t c = *q;
            if (c < 128 && ((kClass[c] & kNameStart) || (DigitStart && c >= u'0' && c <= u'9')))
                ++q;
        }
        if (q != p || !first)
            while (*q < 128 && (kClass[*q] & kName))
                ++q;
        if (q != p) {
            Out->append(p, q);
            Skip(size_t(q - p));
            first = false;
            if (Out->size() > MaxLength)
                return xpeNameTooLong;
            continue;
        }
        // One character beyond ASCII, or the end of the name.
        const char16_t c = m_buf[m_bufIndex];
        if (c == 0 && m_bufIndex == m_bufLen)
            continue;  // the end of the data held: Avail reads on
        size_t units = 0;
        if (c >= 128) {
            if (IsHighSurrogate(c)) {
                rc = Avail(2);
                if (rc != xpeSuccess && rc != xpeEndOfStream)
                    return rc;
                // U+10000 to U+EFFFF
                if (rc == xpeSuccess && c <= 0xDB7F && IsLowSurrogate(m_buf[m_bufIndex + 1]))
                    units = 2;
            } else if (first ? IsNameStartWide(c) : IsNameWide(c)) {
                units = 1;
            }
        }
        if (units == 0)
            return first ? xpeForbiddenCharacter : xpeSuccess;
        Out->append(m_buf.data() + m_bufIndex, units);
        Skip(units);
        first = false;
        if (Out->size() > MaxLength)
            return xpeNameTooLong;
    }
}

// The name of an element in a tag, into m_name: as ScanName, but a tag
// without one ("<>", "</>") is an empty mark, and one with a blank before
// it a syntax error.
int TZerlinXMLParser::ScanElementName()
{
    const int rc = ScanName(&m_name, MaxNameLength, true);
    if (rc != xpeForbiddenCharacter)
        return rc;
    const char16_t c = m_buf[m_bufIndex];
    return c == u'>' ? xpeEmptyMark : IsSpace(c) ? xpeSyntaxError : rc;
}

// A reference at the current "&": appended to Out decoded when Out is given.
// 17 for a malformed one, a bare "&" or one naming a character that cannot
// stand where it is (in text when InText, else in an attribute value), 18 for
// an entity other than the five.
int TZerlinXMLParser::ReadReference(std::u16string *Out, bool InText)
{
    ++m_bufIndex;  // "&"
    m_lastCR = false;
    int rc = Avail(1);
    if (rc != xpeSuccess)
        return Cut(rc);
    if (m_buf[m_bufIndex] == u'#') {
        ++m_bufIndex;
        rc = Avail(1);
        if (rc != xpeSuccess)
            return Cut(rc);
        const bool hex = m_buf[m_bufIndex] == u'x';
        if (hex)
            ++m_bufIndex;
        uint32_t value = 0;
        size_t digits = 0;
        for (;;) {
            rc = Avail(1);
            if (rc != xpeSuccess)
                return Cut(rc);
            const int d = DigitValue(m_buf[m_bufIndex], hex);
            if (d < 0)
                break;
            value = AddDigit(value, d, hex);
            ++digits;
            ++m_bufIndex;
        }
        if (digits == 0 || m_buf[m_bufIndex] != u';')
            return xpeBadReference;
        ++m_bufIndex;
        if (!IsReferable(value, InText))
            return xpeBadReference;
        if (Out)
            AppendCodePoint(*Out, value);
        return xpeSuccess;
    }
    rc = ScanName(&m_refName, kUnlimited, false);
    if (rc == xpeForbiddenCharacter)
        return xpeBadReference;
    if (rc != xpeSuccess)
        return rc;
    rc = Avail(1);
    if (rc != xpeSuccess)
        return Cut(rc);
    if (m_buf[m_bufIndex] != u';')
        return xpeBadReference;
    ++m_bufIndex;
    const char16_t c = PredefinedEntity(m_refName);
    if (!c)
        return xpeUndefinedEntity;
    if (Out)
        *Out += c;
    return xpeSuccess;
}

// Text up to the next "<" or "&" (or the end of the data, left to the
// caller). Outside the root element only blanks may stand.
int TZerlinXMLParser::ReadText(bool WantValue)
{
    const bool outside = m_path.empty();
    for (;;) {
        // Scans see the data, not the end of what the buffer holds.
        if (m_bufIndex == m_bufLen)
            Fill(1);
        const char16_t *p = m_buf.data() + m_bufIndex;
        const char16_t *q = p;
        uint8_t seen = kBlank;
        for (;;) {
            const char16_t c = *q;
            if (c < 128) {
                const uint8_t k = kClass[c];
                if (!(k & kText))
                    break;
                seen &= k;
            } else if (IsPlainWide(c)) {
                seen = 0;
            } else {
                break;
            }
            ++q;
        }
        if (q != p) {
            const bool blank = seen != 0;
            if (outside && !blank)
                return xpeOutsideRoot;
            if (WantValue)
                m_content.append(p, q);
            m_significant = m_significant || !blank;
            Skip(size_t(q - p));
            continue;
        }
        int rc = Avail(1);
        if (rc == xpeEndOfStream)
            return xpeSuccess;
        if (rc != xpeSuccess)
            return rc;
        const char16_t c = m_buf[m_bufIndex];
        if (c == u'<' || c == u'&')
            return xpeSuccess;
        if (c == u'\r' || c == u'\n') {
            if (WantValue && !(c == u'\n' && m_lastCR))
                m_content += u'\n';
            Take();
            continue;
        }
        size_t units = 0;
        if (c == u']') {
            rc = Avail(3);
            if (rc != xpeSuccess && rc != xpeEndOfStream)
                return rc;
            if (rc == xpeSuccess && m_buf[m_bufIndex + 1] == u']' && m_buf[m_bufIndex + 2] == u'>')
                return xpeSyntaxError;
            units = 1;
        } else if (IsHighSurrogate(c)) {
            rc = Avail(2);
            if (rc != xpeSuccess && rc != xpeEndOfStream)
                return rc;
            if (rc == xpeSuccess && IsLowSurrogate(m_buf[m_bufIndex + 1]))
                units = 2;
        } else if (IsByteEscape(c) || (c != 0 && c < 0x20)) {
            // Control characters as they stand: earlier writers wrote every
            // character of a text so.
            units = 1;
        }
        if (units == 0)
            return xpeBadCharacter;
        if (outside)
            return xpeOutsideRoot;
        if (WantValue)
            m_content.append(m_buf.data() + m_bufIndex, units);
        m_significant = true;
        Skip(units);
    }
}

// Takes the run of characters from the current one on that need no look of
// their own: those below 128 of class Class but Stop, and those above that
// XML allows as they stand. Appended to Out when given; false when there
// were none.
bool TZerlinXMLParser::TakeRun(uint8_t Class, char16_t Stop, std::u16string *Out)
{
    // Scans see the data, not the end of what the buffer holds.
    if (m_bufIndex == m_bufLen)
        Fill(1);
    const char16_t *p = m_buf.data() + m_bufIndex;
    const char16_t *q = p;
    while ((*q < 128 && (kClass[*q] & Class) && *q != Stop) || (*q >= 128 && IsPlainWide(*q)))
        ++q;
    if (q == p)
        return false;
    if (Out)
        Out->append(p, q);
    Skip(size_t(q - p));
    return true;
}

// Takes the current character, which no run took, when it is a line break
// (appended to Out as LF, CR LF as one) or a surrogate pair (appended as it
// stands): 20 for any other, 16 when the data ends inside it.
int TZerlinXMLParser::TakeOther(std::u16string *Out)
{
    const char16_t c = m_buf[m_bufIndex];
    if (c == u'\r' || c == u'\n') {
        if (Out && !(c == u'\n' && m_lastCR))
            *Out += u'\n';
        Take();
        return xpeSuccess;
    }
    if (IsHighSurrogate(c)) {
        const int rc = Avail(2);
        if (rc != xpeSuccess)
            return Cut(rc);
        if (IsLowSurrogate(m_buf[m_bufIndex + 1])) {
            if (Out)
                Out->append(m_buf.data() + m_bufIndex, 2);
            Skip(2);
            return xpeSuccess;
        }
    }
    return xpeBadCharacter;
}

// Reads up to and with End, the characters before it appended to Out when
// given: the body of a comment, a processing instruction or a CDATA section.
int TZerlinXMLParser::ReadUntil(std::u16string_view End, std::u16string *Out)
{
    for (;;) {
        if (TakeRun(kChar, End[0], Out))
            continue;
        int rc = Avail(1);
        if (rc != xpeSuccess)
            return Cut(rc);
        if (m_buf[m_bufIndex] != End[0]) {
            rc = TakeOther(Out);
            if (rc != xpeSuccess)
                return rc;
            continue;
        }
        rc = Avail(End.size());
        if (rc != xpeSuccess)
            return Cut(rc);
        if (std::u16string_view(m_buf.data() + m_bufIndex, End.size()) == End) {
            Skip(End.size());
            return xpeSuccess;
        }
        if (Out)
            *Out += End[0];
        Skip(1);
    }
}

// After "<!--": up to and with "-->"; "--" may not stand inside.
int TZerlinXMLParser::ReadComment()
{
    int rc = ReadUntil(u"--", nullptr);
    if (rc == xpeSuccess)
        rc = Avail(1);
    if (rc != xpeSuccess)
        return Cut(rc);
    if (m_buf[m_bufIndex] != u'>')
        return xpeSyntaxError;
    Skip(1);
    return xpeSuccess;
}

// After "<![CDATA[": its text, up to and without "]]>", is the element's.
int TZerlinXMLParser::ReadCData(bool WantValue)
{
    const int64_t start = Position();
    const int rc = ReadUntil(u"]]>", WantValue ? &m_content : nullptr);
    if (rc != xpeSuccess)
        return rc;
    // Any character in it is text, blanks too.
    if (Position() - start > 2 * 3)
        m_significant = true;
    return xpeSuccess;
}

// After the target of a processing instruction: up to and with "?>".
int TZerlinXMLParser::ReadProcessingInstruction()
{
    int rc = Avail(2);
    if (rc != xpeSuccess)
        return Cut(rc);
    if (m_buf[m_bufIndex] == u'?' && m_buf[m_bufIndex + 1] == u'>') {
        Skip(2);
        return xpeSuccess;
    }
    bool space = false;
    rc = SkipSpace(space);
    if (rc != xpeSuccess)
        return rc;
    if (!space)
        return xpeSyntaxError;
    return ReadUntil(u"?>", nullptr);
}

// "=" with any blanks around it, between an attribute's name and its value.
int TZerlinXMLParser::ReadEquals()
{
    bool space = false;
    int rc = SkipSpace(space);
    if (rc != xpeSuccess)
        return rc;
    if (m_buf[m_bufIndex] != u'=')
        return xpeSyntaxError;
    Skip(1);
    return SkipSpace(space);
}

// A quoted attribute value at the current character, into Out when given
// (references left as written). "<" may not stand in it.
int TZerlinXMLParser::ReadQuoted(std::u16string *Out)
{
    int rc = Avail(1);
    if (rc != xpeSuccess)
        return Cut(rc);
    const char16_t quote = m_buf[m_bufIndex];
    if (quote != u'"' && quote != u'\'')
        return xpeSyntaxError;
    Skip(1);
    if (Out)
        Out->clear();
    for (;;) {
        if (TakeRun(kQuoted, 0, Out))
            continue;
        rc = Avail(1);
        if (rc != xpeSuccess)
            return Cut(rc);
        const char16_t c = m_buf[m_bufIndex];
        if (c == quote) {
            Skip(1);
            return xpeSuccess;
        }
        if (c == u'"' || c == u'\'') {
            if (Out)
                *Out += c;
            Skip(1);
            continue;
        }
        if (c == u'<')
            return xpeForbiddenCharacter;
        if (c == u'&') {
            // Kept in Out as a bare "&": no value read this way holds one.
            if (Out)
                *Out += c;
            rc = ReadReference(nullptr, false);
        } else {
            rc = TakeOther(Out);
        }
        if (rc != xpeSuccess)
            return rc;
    }
}

// After "<?xml" at the very start: version, then optionally encoding and
// standalone, in that order, up to and with "?>". An encoding other than
// UTF-16 gives 3.
int TZerlinXMLParser::ReadDeclaration()
{
    static const std::u16string kOrder[] = {u"version", u"encoding", u"standalone"};
    std::u16string value;
    size_t next = 0;  // the first of kOrder that may still come
    bool any = false;
    for (;;) {
        bool space = false;
        int rc = SkipSpace(space);
        if (rc != xpeSuccess)
            return rc;
        rc = Avail(2);
        if (rc != xpeSuccess)
            return Cut(rc);
        if (m_buf[m_bufIndex] == u'?' && m_buf[m_bufIndex + 1] == u'>') {
            Skip(2);
            return any ? xpeSuccess : xpeSyntaxError;
        }
        if (!space)
            return xpeSyntaxError;
        rc = ScanName(&m_name, 16, false);
        if (rc == xpeUnexpectedEnd || rc == xpeReadError)
            return rc;
        if (rc != xpeSuccess)
            return xpeSyntaxError;
        size_t which = next;
        while (which < 3 && m_name != kOrder[which])
            ++which;
        // The version comes first and each of the three once, in order.
        if (which == 3 || (which > 0 && !any))
            return xpeSyntaxError;
        next = which + 1;
        any = true;
        rc = ReadEquals();
        if (rc != xpeSuccess)
            return rc;
        // A value that is not one of its kind is named where it begins.
        const int valueLine = LineCount + 1;
        rc = ReadQuoted(&value);
        if (rc == xpeUnexpectedEnd || rc == xpeReadError)
            return rc;
        if (rc != xpeSuccess)
            return xpeSyntaxError;
        m_errorLine = valueLine;
        if (value.empty())
            return xpeSyntaxError;
        if (which == 0) {
            // "1." and digits: the documents of every edition of XML 1.
            if (value.size() < 3 || value.compare(0, 2, u"1.") != 0 ||
                !std::all_of(value.begin() + 2, value.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
                return xpeSyntaxError;
        } else if (which == 1) {
            const char16_t first = value[0];
            if (!((first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z')))
                return xpeSyntaxError;
            for (char16_t c : value)
                if (!(c < 128 && (kClass[c] & kName) && c != u':'))
                    return xpeSyntaxError;
            if (!EqualsAsciiNoCase(value, "UTF-16") && !EqualsAsciiNoCase(value, "UTF-16LE"))
                return xpeBadFileFormat;
        } else if (value != u"yes" && value != u"no") {
            return xpeSyntaxError;
        }
        m_errorLine = 0;
    }
}

// After the name of a start tag: its attributes (checked, then forgotten)
// up to and with ">" or "/>".
int TZerlinXMLParser::ReadAttributes(bool &SelfClosing)
{
    SelfClosing = false;
    m_attributes.clear();
    std::u16string attribute;
    for (;;) {
        bool space = false;
        int rc = SkipSpace(space);
        if (rc != xpeSuccess)
            return rc;
        const char16_t c = m_buf[m_bufIndex];
        if (c == u'>') {
            Skip(1);
            break;
        }
        if (c == u'/') {
            Skip(1);
            rc = Avail(1);
            if (rc != xpeSuccess)
                return Cut(rc);
            if (m_buf[m_bufIndex] != u'>')
                return xpeForbiddenCharacter;
            Skip(1);
            SelfClosing = true;
            break;
        }
        if (!space)
            return xpeForbiddenCharacter;
        const int line = LineCount + 1;
        rc = ScanName(&attribute, kUnlimited, false);
        if (rc == xpeSuccess)
            rc = ReadEquals();
        if (rc == xpeSuccess)
            rc = ReadQuoted(nullptr);
        if (rc != xpeSuccess)
            return rc;
        m_attributes.push_back({std::move(attribute), m_attributes.size(), line});
    }
    if (m_attributes.size() > 1) {
        // The first attribute, in the tag's order, that repeats an earlier
        // one names the line.
        std::sort(m_attributes.begin(), m_attributes.end(), [](const TAttribute &a, const TAttribute &b) {
            return a.name != b.name ? a.name < b.name : a.order < b.order;
        });
        const TAttribute *repeat = nullptr;
        for (size_t i = 1; i < m_attributes.size(); ++i)
            if (m_attributes[i].name == m_attributes[i - 1].name && (!repeat || m_attributes[i].order < repeat->order))
                repeat = &m_attributes[i];
        if (repeat) {
            m_errorLine = repeat->line;
            return xpeDuplicateAttribute;
        }
    }
    return xpeSuccess;
}

void TZerlinXMLParser::Report()
{
    ++ItemCount;
    ++m_ordinal;
    if (OnProgress)
        OnProgress(this);
}

// Hands out the element ItemName whose parent path is the first
// ParentLength characters of the open path; its value is the text read
// since the last tag when WithText.
template <bool WantValue>
void TZerlinXMLParser::TakeItem(std::u16string &Name, std::u16string &Path, std::u16string *Value,
                                size_t ParentLength, const std::u16string &ItemName, bool WithText)
{
    m_itemParentLength = ParentLength;
    if constexpr (WantValue) {
        Name.assign(ItemName);
        Path.assign(m_path, 0, ParentLength);
        if (WithText && m_significant)
            Value->swap(m_content);
        else
            Value->clear();
    } else {
        m_itemName.assign(ItemName);
    }
    m_content.clear();
    m_significant = false;
}

template <bool WantValue>
int TZerlinXMLParser::NextImpl(std::u16string &Name, std::u16string &Path, std::u16string *Value)
{
    if (m_error)
        return m_error;
    // An error names the line where reading stopped, or one noted for it.
    auto fail = [this](int rc) {
        m_error = rc;
        if (!m_errorLine)
            m_errorLine = LineCount + 1;
        return rc;
    };
    // Inside a reference or a tag, comment, instruction or CDATA section
    // that began on line MarkLine: a document that ends there, and an end
    // tag that closes another element, name the line where it began.
    auto failInMark = [&fail, this](int rc, int MarkLine) {
        if (rc == xpeUnexpectedEnd || rc == xpeMismatchedMark)
            m_errorLine = MarkLine;
        return fail(rc);
    };
    if (m_hasQueued) {
        // An empty element that was the first child of the element reported
        // last.
        m_hasQueued = false;
        TakeItem<WantValue>(Name, Path, Value, m_path.size(), m_queued, false);
        Report();
        return xpeSuccess;
    }
    m_content.clear();
    m_significant = false;
    for (;;) {
        int rc = Avail(1);
        if (rc == xpeEndOfStream) {
            if (m_seenRoot && m_path.empty())
                return xpeEndOfStream;
            return fail(xpeUnexpectedEnd);
        }
        if (rc != xpeSuccess)
            return fail(rc);
        const char16_t c = m_buf[m_bufIndex];
        if (c == u'&') {
            const int markLine = LineCount + 1;
            if (m_path.empty())
                return fail(xpeOutsideRoot);
            m_significant = true;
            rc = ReadReference(WantValue ? &m_content : nullptr, true);
            if (rc != xpeSuccess)
                return failInMark(rc, markLine);
            continue;
        }
        if (c != u'<') {
            rc = ReadText(WantValue);
            if (rc != xpeSuccess)
                return fail(rc);
            continue;
        }
        const int markLine = LineCount + 1;
        rc = Avail(2);
        if (rc != xpeSuccess)
            return failInMark(Cut(rc), markLine);
        const int64_t markStart = Position();
        const char16_t c1 = m_buf[m_bufIndex + 1];
        if (c1 == u'/') {
            Skip(2);
            rc = ScanElementName();
            if (rc != xpeSuccess)
                return failInMark(rc, markLine);
            bool space = false;
            rc = SkipSpace(space);
            if (rc != xpeSuccess)
                return failInMark(rc, markLine);
            if (m_buf[m_bufIndex] != u'>')
                return failInMark(xpeForbiddenCharacter, markLine);
            Skip(1);
            const size_t n = m_name.size();
            if (m_path.size() < n + 1 || m_path.compare(m_path.size() - n, n, m_name) != 0 ||
                m_path[m_path.size() - n - 1] != u'/')
                return failInMark(xpeMismatchedMark, markLine);
            const size_t parent = m_path.size() - n - 1;
            // A leaf is reported at its end; an element that held elements
            // a second time, but for the root, whose end no reader waits for.
            const bool report = m_pending || (m_afterClosing && parent > 0);
            if (report)
                TakeItem<WantValue>(Name, Path, Value, parent, m_name, true);
            m_path.resize(parent);
            --m_depth;
            m_pending = false;
            m_afterClosing = true;
            if (report) {
                Report();
                return xpeSuccess;
            }
            m_content.clear();
            m_significant = false;
            continue;
        }
        if (c1 == u'!') {
            rc = Avail(4);
            if (rc != xpeSuccess)
                return failInMark(Cut(rc), markLine);
            if (m_buf[m_bufIndex + 2] == u'-' && m_buf[m_bufIndex + 3] == u'-') {
                Skip(4);
                rc = ReadComment();
                if (rc != xpeSuccess)
                    return failInMark(rc, markLine);
                continue;
            }
            rc = Avail(9);
            if (rc != xpeSuccess)
                return failInMark(Cut(rc), markLine);
            const std::u16string_view mark(m_buf.data() + m_bufIndex, 9);
            if (mark == u"<![CDATA[") {
                if (m_path.empty())
                    return failInMark(xpeOutsideRoot, markLine);
                Skip(9);
                rc = ReadCData(WantValue);
                if (rc != xpeSuccess)
                    return failInMark(rc, markLine);
                continue;
            }
            return failInMark(mark == u"<!DOCTYPE" ? xpeDocumentType : xpeSyntaxError, markLine);
        }
        if (c1 == u'?') {
            Skip(2);
            rc = ScanName(&m_name, kUnlimited, false);
            if (rc == xpeForbiddenCharacter)
                rc = xpeSyntaxError;
            if (rc != xpeSuccess)
                return failInMark(rc, markLine);
            if (m_name == u"xml")
                rc = markStart == 2 ? ReadDeclaration() : xpeSyntaxError;
            else if (EqualsAsciiNoCase(m_name, "xml"))
                rc = xpeSyntaxError;
            else
                rc = ReadProcessingInstruction();
            if (rc != xpeSuccess)
                return failInMark(rc, markLine);
            continue;
        }
        // A start tag.
        Skip(1);
        rc = ScanElementName();
        if (rc != xpeSuccess)
            return failInMark(rc, markLine);
        if (m_path.empty() && m_seenRoot)
            return failInMark(xpeOutsideRoot, markLine);
        if (m_depth + 1 > MaxDepth)
            return failInMark(xpeTooDeep, markLine);
        bool selfClosing = false;
        rc = ReadAttributes(selfClosing);
        if (rc != xpeSuccess)
            return failInMark(rc, markLine);
        // The element this one is the first child of is reported now, with
        // the text before this tag.
        const bool parentPending = m_pending;
        if (parentPending) {
            const size_t slash = m_path.rfind(u'/');
            m_itemName.assign(m_path, slash + 1, std::u16string::npos);
            TakeItem<WantValue>(Name, Path, Value, slash, m_itemName, true);
        }
        m_seenRoot = true;
        if (selfClosing) {
            m_pending = false;
            m_afterClosing = true;
            if (parentPending) {
                m_queued.swap(m_name);
                m_hasQueued = true;
            } else {
                TakeItem<WantValue>(Name, Path, Value, m_path.size(), m_name, false);
            }
            Report();
            return xpeSuccess;
        }
        m_path += u'/';
        m_path += m_name;
        ++m_depth;
        m_pending = true;
        m_afterClosing = false;
        if (parentPending) {
            Report();
            return xpeSuccess;
        }
        m_content.clear();
        m_significant = false;
    }
}

int TZerlinXMLParser::Next(WideString &Name, WideString &Path, WideString &Value)
{
    if (!m_stream)
        return xpeNoStream;
    const int rc = NextImpl<true>(Name.str(), Path.str(), &Value.str());
    if (rc != xpeSuccess)
        m_passInStep = false;
    return rc;
}

// Into S, whose storage is kept.
void TZerlinXMLParser::Capture(State &S) const
{
    S.ordinal = m_ordinal;
    S.position = Position();
    S.path = m_path;
    S.queued = m_queued;
    S.hasQueued = m_hasQueued;
    S.pending = m_pending;
    S.afterClosing = m_afterClosing;
    S.seenRoot = m_seenRoot;
    S.lastCR = m_lastCR;
    S.lineCount = LineCount;
}

void TZerlinXMLParser::Restore(const State &S)
{
    m_ordinal = S.ordinal;
    ItemCount = int(S.ordinal);
    SetPosition(S.position);
    m_path = S.path;
    m_depth = int(std::count(m_path.begin(), m_path.end(), u'/'));
    m_queued = S.queued;
    m_hasQueued = S.hasQueued;
    m_pending = S.pending;
    m_afterClosing = S.afterClosing;
    m_seenRoot = S.seenRoot;
    m_lastCR = S.lastCR;
    LineCount = S.lineCount;
    m_error = 0;
    m_errorLine = 0;
}

int TZerlinXMLParser::Find(const WideString &Path, WideString &Value, bool FromStart)
{
    if (FromStart && Rewind() != xpeSuccess)
        return xpeSeekError;
    WideString name, path, value;
    if (m_passInStep) {
        const auto it = m_indexPaths.find(Path.str());
        if (it != m_indexPaths.end()) {
            const auto hits = m_index.find(Path.str());
            const State *target = nullptr;
            if (hits != m_index.end()) {
                const auto &v = hits->second;
                const auto at = std::lower_bound(v.begin(), v.end(), m_ordinal,
                                                 [](const State &s, int64_t o) { return s.ordinal < o; });
                if (at != v.end())
                    target = &*at;
            }
            if (!target) {
                // Reading on would meet no such element before the end.
                const int64_t before = m_ordinal;
                Restore(m_endState);
                if (OnProgress && m_ordinal > before)
                    OnProgress(this);
                return xpeEndOfStream;
            }
            Restore(*target);
            if (Next(name, path, value) == xpeSuccess && IsElementPath(path.str(), name.str(), Path.str())) {
                Value = value;
                return xpeSuccess;
            }
            // The data changed under us: go on reading item by item.
            m_passInStep = false;
        }
    }
    for (;;) {
        if (Next(name, path, value) != xpeSuccess)
            return xpeEndOfStream;
        if (IsElementPath(path.str(), name.str(), Path.str())) {
            Value = value;
            return xpeSuccess;
        }
    }
}

void TZerlinXMLParser::SetFindIndex(const std::vector<WideString> &Paths)
{
    m_indexPaths.clear();
    m_indexLengths.assign(256, false);
    for (const WideString &p : Paths) {
        m_indexPaths.insert(p.str());
        if (p.str().size() < m_indexLengths.size())
            m_indexLengths[p.str().size()] = true;
    }
    m_index.clear();
    m_indexValid = false;
    m_passInStep = false;
}

int TZerlinXMLParser::Validate(int &Line)
{
    if (!m_stream)
        return xpeNoStream;
    if (Rewind() != xpeSuccess)
        return xpeSeekError;
    const bool indexing = !m_indexPaths.empty();
    m_index.clear();
    m_indexValid = false;
    m_passInStep = false;
    std::u16string name, path, fullPath;
    State before;
    if (indexing)
        Capture(before);
    int rc;
    for (;;) {
        rc = NextImpl<false>(name, path, nullptr);
        if (rc != xpeSuccess)
            break;
        if (indexing) {
            // Most elements are ruled out by the length of their path alone.
            const size_t length = m_itemParentLength + 1 + m_itemName.size();
            if (length >= m_indexLengths.size() || m_indexLengths[length]) {
                fullPath.assign(m_path, 0, m_itemParentLength);
                fullPath += u'/';
                fullPath += m_itemName;
                if (m_indexPaths.count(fullPath))
                    m_index[fullPath].push_back(before);
            }
            Capture(before);
        }
    }
    if (rc != xpeEndOfStream) {
        Line = m_errorLine;
        return rc;
    }
    Line = LineCount + 1;
    if (indexing) {
        Capture(m_endState);
        m_indexValid = true;
    }
    return xpeSuccess;
}

AnsiString TZerlinXMLParser::GetErrorText(int Code)
{
    switch (Code) {
    case xpeSuccess: return "Success";
    case xpeInvalidArgument: return "Invalid argument";
    case xpeNoStream: return "No stream";
    case xpeBadFileFormat: return "Bad file format";
    case xpeEndOfStream: return "End of stream";
    case xpeSeekError: return "Seek error";
    case xpeReadError: return "Read error";
    case xpeWriteError: return "Write error";
    case xpeSyntaxError: return "Syntax error";
    case xpeUnexpectedEndOfMark: return "Unexpected end of mark";
    case xpeEmptyMark: return "Empty mark";
    case xpeMismatchedMark: return "Mismatched mark";
    case xpeForbiddenCharacter: return "Forbidden character inside mark";
    case xpeTooDeep: return "Elements nested too deeply";
    case xpeNameTooLong: return "Element name too long";
    case xpeUnexpectedEnd: return "Unexpected end of the document";
    case xpeBadReference: return "Bad character or entity reference";
    case xpeUndefinedEntity: return "Undefined entity";
    case xpeDocumentType: return "Document type declarations are not supported";
    case xpeBadCharacter: return "Character not allowed in a document";
    case xpeOutsideRoot: return "Text or element outside the root element";
    case xpeDuplicateAttribute: return "Attribute given twice";
    default: return "Unknown error";
    }
}

WideString TZerlinXMLParser::Unescape(const WideString &Text)
{
    const std::u16string &s = Text.str();
    if (s.find(u'&') == std::u16string::npos)
        return Text;
    // The text read as a parser reads an element's text, through the same
    // routine, one reference at a time.
    std::string bytes(2 * (s.size() + 1), '\0');
    bytes[0] = char(0xFF);
    bytes[1] = char(0xFE);
    for (size_t i = 0; i < s.size(); ++i) {
        bytes[2 * i + 2] = char(s[i] & 0xFF);
        bytes[2 * i + 3] = char(s[i] >> 8);
    }
    TMemoryStream stream;
    stream.Data() = std::move(bytes);
    TZerlinXMLParser p(s.size());
    std::u16string out;
    out.reserve(s.size());
    if (p.Open(&stream) != xpeSuccess)
        return Text;
    while (p.Avail(1) == xpeSuccess) {
        const char16_t c = p.m_buf[p.m_bufIndex];
        if (c != u'&') {
            out += c;
            ++p.m_bufIndex;
            continue;
        }
        const int64_t at = p.Position();
        if (p.ReadReference(&out, true) != xpeSuccess) {
            // No reference: the "&" stays as it stands.
            p.SetPosition(at + 2);
            out += c;
        }
    }
    return WideString(std::move(out));
}

TZerlinXMLChildren::TZerlinXMLChildren(TZerlinXMLParser &Parser) : m_parser(Parser)
{
    // The container is still open exactly when the open path goes on past
    // its parent's; its own path ends where that of its first child begins.
    const std::u16string &open = Parser.m_path;
    m_open = open.size() > Parser.m_itemParentLength;
    if (m_open)
        m_path.assign(open, 0, open.find(u'/', Parser.m_itemParentLength + 1));
}

bool TZerlinXMLChildren::Next(WideString &Name, WideString &Value)
{
    if (!m_open)
        return false;
    if (m_childOpen) {
        // What the caller left of the last child, up to its end report.
        m_childOpen = false;
        while (m_parser.m_path.size() > m_path.size())
            if (m_parser.Next(Name, m_itemPath, Value) != xpeSuccess) {
                m_open = false;
                return false;
            }
    }
    if (m_parser.Next(Name, m_itemPath, Value) != xpeSuccess || m_itemPath.str() != m_path) {
        m_open = false;
        return false;
    }
    m_childOpen = m_parser.m_path.size() > m_path.size();
    return true;
}
