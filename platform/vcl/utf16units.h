// Kinds of UTF-16 code units, for the routines that walk a text unit by unit.
#pragma once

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
