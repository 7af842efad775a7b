#include "zerlinxmlparser.h"

#include <algorithm>
#include <array>
#include <bit>

namespace {

constexpr size_t kBufferUnits = 128 * 1024;

// Character classes of the scans, for the code units below 128; every unit
// from 128 on is ordinary text and never part of a mark.
enum : uint8_t { kPlain = 1, kMark = 2 };

constexpr std::array<uint8_t, 128> MakeClassTable()
{
    std::array<uint8_t, 128> t{};
    for (size_t c = 0; c < 128; ++c)
        t[c] = kPlain;
    for (char c : {'<', '>', '"', '\r', '\n'})
        t[size_t(c)] = 0;
    // The sentinel after the data ends both scans.
    t[0] = 0;
    for (char c = 'a'; c <= 'z'; ++c)
        t[size_t(c)] |= kMark;
    for (char c = 'A'; c <= 'Z'; ++c)
        t[size_t(c)] |= kMark;
    for (char c = '0'; c <= '9'; ++c)
        t[size_t(c)] |= kMark;
    for (char c : {'_', '/', '-', '?', '=', '.', ' ', '"', '!'})
        t[size_t(c)] |= kMark;
    return t;
}
constexpr std::array<uint8_t, 128> kClass = MakeClassTable();

// Characters outside marks that need a look of their own (and the code unit
// 0, which the scan stops at to check for the end of the data); every other
// one simply joins the content text.
inline bool IsPlainContent(char16_t c)
{
    return c >= 128 || (kClass[c] & kPlain);
}

// Characters a mark may hold.
inline bool IsMarkChar(char16_t c)
{
    return c < 128 && (kClass[c] & kMark);
}

void ReplaceAll(std::u16string &s, std::u16string_view from, char16_t to)
{
    size_t at = s.find(from);
    if (at == std::u16string::npos)
        return;
    std::u16string out;
    out.reserve(s.size());
    size_t start = 0;
    while (at != std::u16string::npos) {
        out.append(s, start, at - start);
        out += to;
        start = at + from.size();
        at = s.find(from, start);
    }
    out.append(s, start, std::u16string::npos);
    s.swap(out);
}

// The character references the writer gives line breaks, control characters
// and texts of blanks alone: "&#" + a decimal code from 1 to 32 (no leading
// zero) + ";". Others stay as they stand.
void DecodeReferences(std::u16string &s)
{
    size_t at = s.find(u"&#");
    if (at == std::u16string::npos)
        return;
    std::u16string out;
    out.reserve(s.size());
    size_t start = 0;
    for (; at != std::u16string::npos; at = s.find(u"&#", at + 1)) {
        size_t i = at + 2;
        unsigned code = 0;
        while (i < s.size() && i < at + 4 && s[i] >= u'0' && s[i] <= u'9')
            code = code * 10 + unsigned(s[i++] - u'0');
        if (i == at + 2 || i >= s.size() || s[i] != u';' || s[at + 2] == u'0' || code < 1 || code > 32)
            continue;
        out.append(s, start, at - start);
        out += char16_t(code);
        start = i + 1;
        at = i;
    }
    out.append(s, start, std::u16string::npos);
    s.swap(out);
}

void UnescapeInPlace(std::u16string &s)
{
    if (s.find(u'&') == std::u16string::npos)
        return;
    ReplaceAll(s, u"&gt;", u'>');
    ReplaceAll(s, u"&lt;", u'<');
    ReplaceAll(s, u"&quot;", u'"');
    ReplaceAll(s, u"&apos;", u'\'');
    DecodeReferences(s);
    // "&amp;" last, searching again from the ampersand it leaves, so that an
    // ampersand followed by several "amp;" collapses to one.
    if (s.find(u"&amp;") == std::u16string::npos)
        return;
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        out += s[i];
        if (s[i] == u'&') {
            while (s.compare(i + 1, 4, u"amp;") == 0)
                i += 4;
        }
    }
    s.swap(out);
}

// Path + "/" + Name equals Full, without building the joined text.
bool IsElementPath(const std::u16string &Path, const std::u16string &Name, const std::u16string &Full)
{
    return Full.size() == Path.size() + 1 + Name.size() && Full.compare(0, Path.size(), Path) == 0 &&
           Full[Path.size()] == u'/' && Full.compare(Path.size() + 1, Name.size(), Name) == 0;
}

} // namespace

TZerlinXMLParser::TZerlinXMLParser()
{
    // One unit more for the sentinel.
    m_buf.resize(kBufferUnits + 1, 0);
}

TZerlinXMLParser::~TZerlinXMLParser() = default;

void TZerlinXMLParser::ResetState()
{
    m_path.clear();
    m_depth = 0;
    m_pushBack.clear();
    m_afterClosing = false;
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
    char16_t ch = 0;
    const int rc = GetChar(ch);
    if (rc != xpeSuccess)
        return rc;
    if (ch != 0xFEFF)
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
}

int TZerlinXMLParser::Rewind()
{
    if (!m_stream)
        return xpeNoStream;
    if (m_stream->Seek(2, soBeginning) != 2)
        return xpeRewindError;
    SetPosition(2);
    ResetState();
    m_passInStep = m_indexValid && m_inQuotes == m_indexStartQuotes;
    return xpeSuccess;
}

int TZerlinXMLParser::Refill()
{
    const int64_t pos = Position();
    const int64_t size = m_stream->GetSize();
    if (size < 0)
        return xpeReadError;
    if (pos > size - 2)
        return xpeEndOfStream;
    const int64_t want = std::min<int64_t>(int64_t(kBufferUnits) * 2, (size - pos) & ~int64_t(1));
    if (m_stream->Seek(pos, soBeginning) != pos)
        return xpeReadError;
    const int64_t got = m_stream->Read(m_buf.data(), want);
    if (got < 2)
        return xpeReadError;
    m_bufStart = pos;
    m_bufLen = size_t(got / 2);
    m_bufIndex = 0;
    if constexpr (std::endian::native == std::endian::big) {
        for (size_t i = 0; i < m_bufLen; ++i)
            m_buf[i] = char16_t((m_buf[i] >> 8) | (m_buf[i] << 8));
    }
    m_buf[m_bufLen] = 0;
    return xpeSuccess;
}

int TZerlinXMLParser::GetChar(char16_t &Ch)
{
    if (!m_pushBack.empty()) {
        Ch = m_pushBack.front();
        m_pushBack.erase(0, 1);
        return xpeSuccess;
    }
    if (m_bufIndex >= m_bufLen) {
        const int rc = Refill();
        if (rc != xpeSuccess)
            return rc;
    }
    Ch = m_buf[m_bufIndex++];
    return xpeSuccess;
}

int TZerlinXMLParser::ReadChar(char16_t &Ch)
{
    if (!m_stream)
        return xpeNoStream;
    // A character taken from outside Next breaks the step with the checked
    // pass; searches read on item by item from here.
    m_passInStep = false;
    return GetChar(Ch);
}

void TZerlinXMLParser::Report()
{
    ++ItemCount;
    ++m_ordinal;
    if (OnProgress)
        OnProgress(this);
}

template <bool WantValue>
int TZerlinXMLParser::NextImpl(std::u16string &Name, std::u16string &Path, std::u16string *Value)
{
    m_mark.clear();
    m_content.clear();
    m_pending.clear();
    size_t contentLen = 0;
    bool inMark = false;
    for (;;) {
        char16_t ch;
        if (m_pushBack.empty()) {
            if (m_bufIndex >= m_bufLen) {
                const int rc = Refill();
                if (rc != xpeSuccess)
                    return rc;
            }
            // Runs of ordinary characters are taken whole: text goes to the
            // content, the characters of a mark to the mark. The buffer ends
            // in a sentinel that stops both scans.
            const char16_t *p = m_buf.data() + m_bufIndex;
            const char16_t *q = p;
            if (!inMark) {
                while (IsPlainContent(*q))
                    ++q;
                if (q != p) {
                    if constexpr (WantValue)
                        m_content.append(p, q);
                    contentLen += size_t(q - p);
                    m_bufIndex += size_t(q - p);
                    continue;
                }
            } else {
                while (IsMarkChar(*q))
                    ++q;
                if (q != p) {
                    m_mark.append(p, q);
                    m_bufIndex += size_t(q - p);
                    continue;
                }
            }
            ch = m_buf[m_bufIndex++];
        } else {
            ch = m_pushBack.front();
            m_pushBack.erase(0, 1);
        }

        if (inMark) {
            if (ch == u'>') {
                if (m_mark.empty())
                    return xpeEmptyMark;
                if (m_mark[0] != u'/') {
                    const size_t blank = m_mark.find(u' ');
                    if (blank != std::u16string::npos) {
                        if (blank == 0)
                            return xpeSyntaxError;
                        m_mark.resize(blank);
                    }
                    if (m_mark.size() > MaxNameLength)
                        return xpeNameTooLong;
                    if (m_mark[0] != u'!' && m_mark[0] != u'?') {
                        const int depth = m_depth + 1 + int(std::count(m_mark.begin(), m_mark.end(), u'/'));
                        if (depth > MaxDepth)
                            return xpeTooDeep;
                        m_depth = depth;
                        m_path += u'/';
                        m_path += m_mark;
                    }
                    m_pending.swap(m_mark);
                    m_afterClosing = false;
                    m_mark.clear();
                    m_content.clear();
                    contentLen = 0;
                    inMark = false;
                    continue;
                }
                if (m_path.size() < m_mark.size() ||
                    m_path.compare(m_path.size() - m_mark.size(), m_mark.size(), m_mark) != 0)
                    return xpeMismatchedMark;
                m_path.resize(m_path.size() - m_mark.size());
                m_depth -= int(std::count(m_mark.begin(), m_mark.end(), u'/'));
                // An element that held elements reports its end whatever
                // stands before its closing mark (the readers stop at it),
                // except the outermost one, whose end no reader waits for;
                // any other element only when text stands before the mark.
                const bool heldElements = m_afterClosing && !m_path.empty();
                m_afterClosing = true;
                if (contentLen == 0 && !heldElements) {
                    m_mark.clear();
                    inMark = false;
                    continue;
                }
                if constexpr (WantValue) {
                    Name.assign(m_mark, 1, std::u16string::npos);
                    Path = m_path;
                    Value->swap(m_content);
                    UnescapeInPlace(*Value);
                } else {
                    // The checking pass needs only the element's full path,
                    // which stands in the parser already.
                    m_reported = Reported::PathAndMark;
                }
                Report();
                return xpeSuccess;
            }
            if (!IsMarkChar(ch))
                return xpeForbiddenCharacter;
            m_mark += ch;
            continue;
        }

        if (ch == u'"')
            m_inQuotes = !m_inQuotes;
        if (!m_inQuotes) {
            if (ch == u'>')
                return xpeUnexpectedEndOfMark;
            if (ch == u'<') {
                if (m_pending.empty()) {
                    inMark = true;
                    continue;
                }
                Name.swap(m_pending);
                const size_t cut = Name.size() + 1;
                if constexpr (!WantValue) {
                    // An element's own mark ended the path; only the marks
                    // starting with "!" or "?" are not in it.
                    m_reported = Name[0] != u'!' && Name[0] != u'?' ? Reported::PathOnly : Reported::NameAndPath;
                }
                if (WantValue || m_reported == Reported::NameAndPath) {
                    if (m_path.size() < cut)
                        Path.clear();
                    else
                        Path.assign(m_path, 0, m_path.size() - cut);
                }
                if constexpr (WantValue) {
                    const bool blank = std::all_of(m_content.begin(), m_content.end(),
                                                   [](char16_t c) { return c <= u' '; });
                    if (blank) {
                        Value->clear();
                    } else {
                        Value->swap(m_content);
                        UnescapeInPlace(*Value);
                    }
                }
                m_pushBack.insert(m_pushBack.begin(), u'<');
                Report();
                return xpeSuccess;
            }
        }
        if (ch == u'\r')
            ++LineCount;
        if (ch == u'\r' || ch == u'\n')
            continue;
        if constexpr (WantValue)
            m_content += ch;
        ++contentLen;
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

TZerlinXMLParser::State TZerlinXMLParser::Capture() const
{
    State s;
    s.ordinal = m_ordinal;
    s.position = Position();
    s.path = m_path;
    s.pushBack = m_pushBack;
    s.inQuotes = m_inQuotes;
    s.afterClosing = m_afterClosing;
    s.lineCount = LineCount;
    return s;
}

void TZerlinXMLParser::Restore(const State &S)
{
    m_ordinal = S.ordinal;
    ItemCount = int(S.ordinal);
    SetPosition(S.position);
    m_path = S.path;
    m_depth = int(std::count(m_path.begin(), m_path.end(), u'/'));
    m_pushBack = S.pushBack;
    m_inQuotes = S.inQuotes;
    m_afterClosing = S.afterClosing;
    LineCount = S.lineCount;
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
    if (m_stream->Seek(2, soBeginning) != 2)
        return xpeSeekError;
    SetPosition(2);
    // The places of elements are noted only for a pass that starts the way
    // every Rewind starts.
    const bool indexing = !m_indexPaths.empty() && m_path.empty() && m_pushBack.empty() && !m_afterClosing &&
                          LineCount == 0 && m_ordinal == 0;
    m_index.clear();
    m_indexValid = false;
    m_passInStep = false;
    m_indexStartQuotes = m_inQuotes;
    std::u16string name, path, fullPath;
    State before;
    if (indexing)
        before = Capture();
    int rc;
    for (;;) {
        rc = NextImpl<false>(name, path, nullptr);
        if (rc != xpeSuccess)
            break;
        if (indexing) {
            // Most elements are ruled out by the length of their path alone.
            const size_t length = m_reported == Reported::PathOnly      ? m_path.size()
                                  : m_reported == Reported::PathAndMark ? m_path.size() + m_mark.size()
                                                                        : path.size() + 1 + name.size();
            if (length >= m_indexLengths.size() || m_indexLengths[length]) {
                if (m_reported == Reported::NameAndPath) {
                    fullPath = path;
                    fullPath += u'/';
                    fullPath += name;
                } else {
                    fullPath = m_path;
                    if (m_reported == Reported::PathAndMark)
                        fullPath += m_mark;
                }
                if (m_indexPaths.count(fullPath))
                    m_index[fullPath].push_back(before);
            }
            before.ordinal = m_ordinal;
            before.position = Position();
            before.path = m_path;
            before.pushBack = m_pushBack;
            before.inQuotes = m_inQuotes;
            before.afterClosing = m_afterClosing;
            before.lineCount = LineCount;
        }
    }
    Line = LineCount + 1;
    if (rc != xpeEndOfStream)
        return rc;
    // A document that ends inside an element has been cut short.
    if (!m_path.empty())
        return xpeEndOfStream;
    if (indexing) {
        m_endState = Capture();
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
    default: return "Unknown error";
    }
}

WideString TZerlinXMLParser::Unescape(const WideString &Text)
{
    std::u16string s = Text.str();
    UnescapeInPlace(s);
    return WideString(std::move(s));
}
