// Kinds of UTF-16 code units, for the routines that walk a text unit by unit,
// and cutting UTF-16 text to a number of units.
#pragma once

#include <cstddef>
#include <string>

inline constexpr bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

inline constexpr bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// A byte that is no part of valid UTF-8 (a byte of a host file name) is
// kept in the program's texts as the lone low surrogate U+DC00 + byte; only
// bytes 0x80..0xFF can be such, so the units are U+DC80..U+DCFF.
inline constexpr char16_t kByteEscapeBase = 0xDC00;

inline constexpr bool IsByteEscape(char32_t c)
{
    return c >= 0xDC80 && c <= 0xDCFF;
}

// The length of the longest start of Text that has at most Max code units
// and does not end inside a character: where the cut would keep the first
// half of a character of two units (an emoji, any character beyond the
// Basic Multilingual Plane) without its second, it keeps neither. So what
// is kept never ends in a first half, and a character that no longer fits
// goes whole. A limit counts code units, as the fixed fields of the files
// do; a combining mark is a character of its own and can be cut from the
// letter before it. The UTF-8 twin is Utf8CutLength (utf8units.h).
inline size_t Utf16CutLength(const std::u16string &Text, size_t Max)
{
    if (Text.size() <= Max)
        return Text.size();
    return Max > 0 && IsHighSurrogate(Text[Max - 1]) ? Max - 1 : Max;
}

// Text cut to at most Max code units between characters (Utf16CutLength).
inline std::u16string Utf16Cut(const std::u16string &Text, size_t Max)
{
    return Text.substr(0, Utf16CutLength(Text, Max));
}
