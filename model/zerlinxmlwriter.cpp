#include "zerlinxmlwriter.h"

#include "../platform/vcl/utf16units.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr char16_t kDeclaration[] = u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\"?>\r\n";

// "&#" + the decimal code + ";".
void AppendReference(std::u16string &out, char16_t c)
{
    char16_t digits[5];
    size_t n = 0;
    unsigned v = c;
    do {
        digits[n++] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v);
    out += u"&#";
    while (n)
        out += digits[--n];
    out += u';';
}

void AppendEscaped(std::u16string &out, const std::u16string &s)
{
    const size_t n = s.size();
    size_t i = 0;
    // The reader takes a text of blanks and TABs alone for an empty one: such
    // a text starts with a character reference. (It keeps line breaks, but
    // one written as it stands, CR LF or a lone CR, reads back as LF, as XML
    // reads it: every control character but TAB goes out as a reference.)
    if (n > 0 && std::all_of(s.begin(), s.end(), [](char16_t c) { return c == u' ' || c == u'\t'; }))
        AppendReference(out, s[i++]);
    for (; i < n; ++i) {
        const char16_t c = s[i];
        switch (c) {
        case u'&': out += u"&amp;"; break;
        case u'>': out += u"&gt;"; break;
        case u'<': out += u"&lt;"; break;
        case u'"': out += u"&quot;"; break;
        case u'\'': out += u"&apos;"; break;
        default:
            if (c < u' ' && c != u'\t') {
                // Line breaks and the other control characters but TAB:
                // a reference reads back as the character it names.
                AppendReference(out, c);
            } else if (IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(s[i + 1])) {
                out += c;
                out += s[++i];
            } else if (c == 0xFFFE || c == 0xFFFF || IsHighSurrogate(c) || (IsLowSurrogate(c) && !IsByteEscape(c))) {
                // Characters no XML document holds as they stand: the
                // reader reads them back from a reference. A lone surrogate
                // from U+DC80 to U+DCFF (a byte of a file name that is not
                // UTF-8) stays as it is, as earlier files hold it.
                AppendReference(out, c);
            } else {
                out += c;
            }
            break;
        }
    }
}

} // namespace

TZerlinXMLWriter::TZerlinXMLWriter(size_t BufferSize) : m_bufferSize(BufferSize)
{
    m_buffer.reserve(BufferSize ? BufferSize + 4096 : 0);
}

TZerlinXMLWriter::~TZerlinXMLWriter()
{
    Detach();
}

bool TZerlinXMLWriter::Attach(TStream *Stream)
{
    if (!Stream || m_stream)
        return false;
    m_stream = Stream;
    m_failed = false;
    m_buffer.clear();
    return WriteHeader();
}

bool TZerlinXMLWriter::Detach()
{
    if (!m_stream)
        return false;
    if (!CloseAllElements() || !Flush())
        return false;
    m_stream = nullptr;
    return true;
}

bool TZerlinXMLWriter::Flush()
{
    if (!m_stream || m_failed)
        return false;
    if (m_buffer.empty())
        return true;
    const int64_t n = int64_t(m_buffer.size());
    const int64_t written = m_stream->Write(m_buffer.data(), n);
    m_buffer.clear();
    if (written != n) {
        m_failed = true;
        return false;
    }
    return true;
}

bool TZerlinXMLWriter::Put(const char16_t *s, size_t n)
{
    if (!m_stream || m_failed)
        return false;
    if (n == 0)
        return true;
    const size_t at = m_buffer.size();
    m_buffer.resize(at + 2 * n);
    char *out = m_buffer.data() + at;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, s, 2 * n);
    } else {
        for (size_t i = 0; i < n; ++i) {
            out[2 * i] = char(s[i] & 0xFF);
            out[2 * i + 1] = char(s[i] >> 8);
        }
    }
    if (m_buffer.size() >= m_bufferSize)
        return Flush();
    return true;
}

bool TZerlinXMLWriter::WriteText(const WideString &Text)
{
    return Put(Text.str().data(), Text.str().size());
}

bool TZerlinXMLWriter::WriteHeader()
{
    if (!m_stream)
        return false;
    return Put(kDeclaration, std::char_traits<char16_t>::length(kDeclaration));
}

void TZerlinXMLWriter::AppendLineStart(std::u16string &line) const
{
    line.append(m_pending.size(), u'\t');
}

bool TZerlinXMLWriter::OpenElement(const WideString &Name)
{
    if (!m_stream)
        return false;
    std::u16string name;
    AppendEscaped(name, Name.str());
    std::u16string line;
    AppendLineStart(line);
    line += u'<';
    line += name;
    line += u">\r\n";
    if (!Put(line.data(), line.size()))
        return false;
    std::u16string closing;
    AppendLineStart(closing);
    closing += u"</";
    closing += name;
    closing += u">\r\n";
    m_pending.push_back(std::move(closing));
    return true;
}

bool TZerlinXMLWriter::CloseElement()
{
    if (!m_stream || m_pending.empty())
        return false;
    const std::u16string &line = m_pending.back();
    if (!Put(line.data(), line.size()))
        return false;
    m_pending.pop_back();
    return true;
}

bool TZerlinXMLWriter::CloseAllElements()
{
    while (!m_pending.empty()) {
        if (!CloseElement())
            return false;
    }
    return true;
}

bool TZerlinXMLWriter::WriteElement(const WideString &Name, const WideString &Value)
{
    if (!m_stream)
        return false;
    std::u16string name;
    AppendEscaped(name, Name.str());
    std::u16string line;
    line.reserve(m_pending.size() + 2 * name.size() + Value.str().size() + 8);
    AppendLineStart(line);
    line += u'<';
    line += name;
    line += u'>';
    AppendEscaped(line, Value.str());
    line += u"</";
    line += name;
    line += u">\r\n";
    return Put(line.data(), line.size());
}

WideString TZerlinXMLWriter::Escape(const WideString &Text, bool)
{
    std::u16string out;
    out.reserve(Text.str().size());
    AppendEscaped(out, Text.str());
    return WideString(std::move(out));
}
