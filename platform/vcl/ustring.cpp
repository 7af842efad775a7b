/*
 * Converts text between UTF-8 and UTF-16 and gives WideString and AnsiString their 1-based
 * substring, search, trim and case routines and the decimal conversions. Utf8ToUtf16 decodes one
 * UTF-8 sequence at a time and turns each byte it cannot accept into its own escape unit, which
 * Utf16ToUtf8 writes back as that byte. The string methods share templates over std::u16string and
 * std::string, so both types clamp indexes and trim the same way. Only case mapping differs:
 * WideString maps each UTF-16 unit, while AnsiString changes ASCII letters only.
 */
#include "ustring.h"
#include "utf16units.h"

#include <climits>

// A byte that is no part of valid UTF-8 is kept as the lone low surrogate
// U+DC00 + byte (utf16units.h), and that unit turns back into the byte. Host
// file names are bytes: a name from an old Latin-1 archive goes into the
// program's text and back unchanged, and no valid UTF-8 can clash with it
// (encoded surrogates are invalid).

std::u16string Utf8ToUtf16(std::string_view s)
{
    std::u16string out;
    // One unit per byte is enough, because no UTF-8 text has more UTF-16 units than bytes.
    out.reserve(s.size());
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        size_t len;
        // The lead byte sets the sequence length and its payload bits, and a byte that cannot
        // start a sequence (a continuation byte or 0xF8..0xFF) is escaped at once. For example, C3
        // A9 starts with cp 0x03 and becomes (0x03 << 6) | 0x29 = U+00E9.
        if (c < 0x80) { cp = c; len = 1; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
        else { out += char16_t(kByteEscapeBase + c); ++i; continue; }
        // A sequence cut off by the end of the text escapes only its lead byte; each later byte is
        // escaped on its own turn.
        if (i + len > n) { out += char16_t(kByteEscapeBase + c); ++i; continue; }
        bool ok = true;
        for (size_t k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            // A lone Latin-1 byte such as 0xE9 followed by ASCII takes the three-byte branch,
            // fails here on the next byte and becomes U+DCE9.
            if ((cc & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // These are the smallest code points each length may carry; anything below is an overlong
        // form, so C0 80 is refused rather than read as U+0000.
        static const char32_t minFor[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (!ok || cp < minFor[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            // Only the lead byte is kept as it is; the rest is looked at again.
            out += char16_t(kByteEscapeBase + c);
            ++i;
            continue;
        }
        // A code point beyond the Basic Multilingual Plane becomes a surrogate pair: U+1F600 minus
        // 0x10000 is 0xF600, which gives 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
        i += len;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        // A high surrogate followed by any low surrogate, the escape range included, is read as
        // one character; this test comes first, so only a low unit standing alone counts as an
        // escaped byte.
        if (IsHighSurrogate(s[i]) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (IsByteEscape(cp)) {
            out += char(cp - kByteEscapeBase);
            continue;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        // Each code point is encoded by size: 1 byte below U+0080, 2 below U+0800, 3 below
        // U+10000, otherwise 4, so U+00E9 gives 0xC3 0xA9.
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

WideString::WideString(const char *utf8) : m_s(Utf8ToUtf16(utf8 ? utf8 : "")) {}
WideString::WideString(const std::string &utf8) : m_s(Utf8ToUtf16(utf8)) {}
WideString::WideString(const AnsiString &s) : m_s(Utf8ToUtf16(s.str())) {}

WideString WideString::FromUtf8(std::string_view utf8) { return WideString(Utf8ToUtf16(utf8)); }
std::string WideString::ToUtf8() const { return Utf16ToUtf8(m_s); }
AnsiString WideString::ToAnsi() const { return AnsiString(Utf16ToUtf8(m_s)); }

namespace {
// An index before 1 shortens count by the part that lies before the string, so SubString(0, 3) of
// "abcdef" gives "ab". A count past the end is cut by substr, and a start past the end gives an
// empty string.
template <typename S>
S subString(const S &s, int index, int count)
{
    if (count <= 0 || s.empty())
        return S();
    if (index < 1) {
        count += index - 1;
        index = 1;
        if (count <= 0)
            return S();
    }
    if (size_t(index) > s.size())
        return S();
    return s.substr(size_t(index - 1), size_t(count));
}

template <typename S>
int pos(const S &s, const S &sub)
{
    // An empty sub is reported as absent (0), not as found at 1.
    if (sub.empty())
        return 0;
    auto p = s.find(sub);
    return p == S::npos ? 0 : int(p) + 1;
}

template <typename S>
S trim(const S &s, bool left, bool right)
{
    size_t b = 0, e = s.size();
    if (left)
        while (b < e && static_cast<uint32_t>(s[b]) <= ' ' ) ++b;
    if (right)
        while (e > b && static_cast<uint32_t>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

// Maps one unit with fixed offsets for Latin-1, the paired letters of Latin Extended-A, Greek and
// Cyrillic; every other unit, surrogates included, comes back unchanged.
char16_t upper16(char16_t c)
{
    if (c >= u'a' && c <= u'z')
        return char16_t(c - 32);
    // Latin-1 supplement (except the German sharp s and y-diaeresis, whose
    // capitals lie elsewhere) and the simple pairs of Latin Extended-A.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return char16_t(c - 32);
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        // In most of Latin Extended-A a capital sits on an even point with its small letter on the
        // next odd one, but in 0x139..0x148 and 0x179..0x17E the parity flips. So U+0101 becomes
        // U+0100, and U+013A becomes U+0139.
        bool oddLower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (oddLower ? (c % 2 == 0) : (c % 2 == 1))
            return char16_t(c - 1);
        return c;
    }
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2)
        return char16_t(c - 32);
    if (c >= 0x430 && c <= 0x44F)
        return char16_t(c - 32);
    // Cyrillic 0x450..0x45F lie 80 above their capitals at 0x400..0x40F, unlike 0x430..0x44F,
    // which lie 32 above theirs.
    if (c >= 0x450 && c <= 0x45F)
        return char16_t(c - 80);
    return c;
}

char16_t lower16(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return char16_t(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return char16_t(c + 32);
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        bool oddLower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (oddLower ? (c % 2 == 1) : (c % 2 == 0))
            return char16_t(c + 1);
        return c;
    }
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2)
        return char16_t(c + 32);
    if (c >= 0x410 && c <= 0x42F)
        return char16_t(c + 32);
    if (c >= 0x400 && c <= 0x40F)
        return char16_t(c + 80);
    return c;
}
} // namespace

char16_t UpperCaseChar(char16_t c) { return upper16(c); }

WideString WideString::SubString(int index, int count) const { return WideString(subString(m_s, index, count)); }
int WideString::Pos(const WideString &sub) const { return pos(m_s, sub.m_s); }
WideString WideString::Trim() const { return WideString(trim(m_s, true, true)); }
WideString WideString::TrimLeft() const { return WideString(trim(m_s, true, false)); }
WideString WideString::TrimRight() const { return WideString(trim(m_s, false, true)); }

WideString WideString::UpperCase() const
{
    std::u16string r = m_s;
    for (auto &c : r)
        c = upper16(c);
    return WideString(std::move(r));
}

WideString WideString::LowerCase() const
{
    std::u16string r = m_s;
    for (auto &c : r)
        c = lower16(c);
    return WideString(std::move(r));
}

AnsiString AnsiString::SubString(int index, int count) const { return AnsiString(subString(m_s, index, count)); }
int AnsiString::Pos(const AnsiString &sub) const { return pos(m_s, sub.m_s); }
AnsiString AnsiString::Trim() const { return AnsiString(trim(m_s, true, true)); }

AnsiString AnsiString::UpperCase() const
{
    // Every byte of a UTF-8 multi-byte sequence is 0x80 or above, so those bytes stay unchanged.
    std::string r = m_s;
    for (auto &c : r)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return AnsiString(std::move(r));
}

AnsiString AnsiString::LowerCase() const
{
    std::string r = m_s;
    for (auto &c : r)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    return AnsiString(std::move(r));
}

WideString IntToStr(int64_t v) { return WideString(std::to_string(v)); }

int64_t StrToInt64Def(const WideString &s, int64_t Default)
{
    // Blanks around the number are dropped first, so " 42 " gives 42; a lone sign or any other
    // character gives Default.
    const std::u16string t = s.Trim().str();
    if (t.empty())
        return Default;
    size_t i = 0;
    bool neg = false;
    if (t[0] == u'+' || t[0] == u'-') {
        neg = t[0] == u'-';
        i = 1;
    }
    if (i >= t.size())
        return Default;
    uint64_t v = 0;
    // A negative number may reach one more than INT64_MAX, so "-9223372036854775808" fits while
    // "9223372036854775808" gives Default.
    const uint64_t limit = neg ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    for (; i < t.size(); ++i) {
        if (t[i] < u'0' || t[i] > u'9')
            return Default;
        uint64_t d = uint64_t(t[i] - u'0');
        // This check runs before multiplying: v * 10 + d stays within limit exactly when v <=
        // (limit - d) / 10, so the value never wraps.
        if (v > (limit - d) / 10)
            return Default;
        v = v * 10 + d;
    }
    // The negation is done in unsigned arithmetic so that 2^63 itself can be represented; it
    // converts to INT64_MIN.
    return neg ? int64_t(0 - v) : int64_t(v);
}

int StrToIntDef(const WideString &s, int Default)
{
    // INT64_MIN marks failure, so a result equal to it is kept only when the trimmed text is
    // exactly that number. Any value outside the int range then gives Default, so "3000000000"
    // gives Default.
    int64_t v = StrToInt64Def(s, int64_t(INT64_MIN));
    if (v == INT64_MIN && s.Trim() != WideString("-9223372036854775808"))
        return Default;
    if (v < INT32_MIN || v > INT32_MAX)
        return Default;
    return int(v);
}
