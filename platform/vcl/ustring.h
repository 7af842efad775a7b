// Text types of the class library: WideString is UTF-16, AnsiString is 8-bit.
// The program's 8-bit "system code page" is UTF-8, so widening and narrowing
// never lose characters, and 8-bit text that is no UTF-8 (a host file name)
// comes back byte for byte. Indexes in SubString/Pos/operator[] are 1-based, as
// the class library counts them; std-style access goes through str().
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class AnsiString;

class WideString {
public:
    WideString() = default;
    WideString(const char16_t *s) : m_s(s ? s : u"") {}
    WideString(const char16_t *s, size_t n) : m_s(s ? std::u16string(s, n) : std::u16string()) {}
    WideString(std::u16string s) : m_s(std::move(s)) {}
    WideString(std::u16string_view s) : m_s(s) {}
    // ASCII/UTF-8 literal convenience: decoded as UTF-8.
    WideString(const char *utf8);
    WideString(const std::string &utf8);
    explicit WideString(const AnsiString &s);
    WideString(char16_t c, size_t count) : m_s(count, c) {}

    static WideString FromUtf8(std::string_view utf8);
    std::string ToUtf8() const;
    AnsiString ToAnsi() const;

    const std::u16string &str() const { return m_s; }
    std::u16string &str() { return m_s; }
    const char16_t *c_bstr() const { return m_s.c_str(); }
    int Length() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }

    // 1-based character access; out of range gives 0.
    char16_t operator[](int i) const { return (i >= 1 && i <= Length()) ? m_s[size_t(i - 1)] : char16_t(0); }
    // 1-based substring; clamps to the string, never throws.
    WideString SubString(int index, int count) const;
    // 1-based position of sub, 0 when absent.
    int Pos(const WideString &sub) const;
    WideString UpperCase() const;  // per UTF-16 unit, length unchanged
    WideString LowerCase() const;
    WideString Trim() const;       // blanks and control characters <= ' '
    WideString TrimLeft() const;
    WideString TrimRight() const;

    WideString &operator+=(const WideString &o) { m_s += o.m_s; return *this; }
    WideString &operator+=(char16_t c) { m_s += c; return *this; }
    friend WideString operator+(const WideString &a, const WideString &b) { return WideString(a.m_s + b.m_s); }
    friend WideString operator+(const WideString &a, const char16_t *b) { return WideString(a.m_s + b); }
    friend WideString operator+(const char16_t *a, const WideString &b) { return WideString(a + b.m_s); }
    friend bool operator==(const WideString &a, const WideString &b) { return a.m_s == b.m_s; }
    friend bool operator==(const WideString &a, const char16_t *b) { return a.m_s == b; }
    friend bool operator<(const WideString &a, const WideString &b) { return a.m_s < b.m_s; }
    friend auto operator<=>(const WideString &a, const WideString &b) { return a.m_s <=> b.m_s; }

private:
    std::u16string m_s;
};

class AnsiString {
public:
    AnsiString() = default;
    AnsiString(const char *s) : m_s(s ? s : "") {}
    AnsiString(const char *s, size_t n) : m_s(s ? std::string(s, n) : std::string()) {}
    AnsiString(std::string s) : m_s(std::move(s)) {}
    AnsiString(std::string_view s) : m_s(s) {}
    explicit AnsiString(const WideString &w) : m_s(w.ToUtf8()) {}

    const std::string &str() const { return m_s; }
    std::string &str() { return m_s; }
    const char *c_str() const { return m_s.c_str(); }
    int Length() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    char operator[](int i) const { return (i >= 1 && i <= Length()) ? m_s[size_t(i - 1)] : '\0'; }
    AnsiString SubString(int index, int count) const;
    int Pos(const AnsiString &sub) const;
    AnsiString UpperCase() const;  // ASCII letters only
    AnsiString LowerCase() const;
    AnsiString Trim() const;
    WideString ToWide() const { return WideString::FromUtf8(m_s); }

    AnsiString &operator+=(const AnsiString &o) { m_s += o.m_s; return *this; }
    AnsiString &operator+=(char c) { m_s += c; return *this; }
    friend AnsiString operator+(const AnsiString &a, const AnsiString &b) { return AnsiString(a.m_s + b.m_s); }
    friend AnsiString operator+(const AnsiString &a, const char *b) { return AnsiString(a.m_s + b); }
    friend AnsiString operator+(const char *a, const AnsiString &b) { return AnsiString(a + b.m_s); }
    friend bool operator==(const AnsiString &a, const AnsiString &b) { return a.m_s == b.m_s; }
    friend bool operator==(const AnsiString &a, const char *b) { return a.m_s == b; }
    friend auto operator<=>(const AnsiString &a, const AnsiString &b) { return a.m_s <=> b.m_s; }

private:
    std::string m_s;
};

// UTF-8 <-> UTF-16, lossless for every byte string: a byte that is no part
// of valid UTF-8 (a Latin-1 file name) becomes the lone unit U+DC00 + byte
// and narrows back to that byte. Other lone surrogates narrow to U+FFFD.
std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);

// Decimal conversions with the class library's names.
WideString IntToStr(int64_t v);
// Whole text must be a decimal integer (optional sign, surrounding blanks
// allowed); otherwise Default.
int64_t StrToInt64Def(const WideString &s, int64_t Default);
int StrToIntDef(const WideString &s, int Default);

// One UTF-16 unit upper-cased as WideString::UpperCase does it.
char16_t UpperCaseChar(char16_t c);
