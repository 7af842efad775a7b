// Cutting UTF-8 text to a number of bytes.
#pragma once

#include <cstddef>
#include <string>

inline constexpr bool IsUtf8Continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The length of the longest start of Text that has at most Max bytes and
// does not end inside a UTF-8 character: the cut moves back over the
// continuation bytes of the character it would split. Bytes that are not
// UTF-8 (a host file name's need not be) are cut where Max falls once more
// than three of them would have to be passed.
inline size_t Utf8CutLength(const std::string &Text, size_t Max)
{
    if (Text.size() <= Max)
        return Text.size();
    size_t keep = Max;
    for (int back = 0; back < 3 && keep > 0 && IsUtf8Continuation(static_cast<unsigned char>(Text[keep])); ++back)
        --keep;
    return IsUtf8Continuation(static_cast<unsigned char>(Text[keep])) ? Max : keep;
}
