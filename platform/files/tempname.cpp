#include "tempname.h"

std::string TemporaryNameStart(const std::string &Name)
{
    if (Name.size() <= kTemporaryNameStart)
        return Name;
    // Back over the continuation bytes of the character the cut would split
    // (at most three; a name's bytes need not be UTF-8).
    size_t keep = kTemporaryNameStart;
    for (int back = 0; back < 3 && keep > 0 && (static_cast<unsigned char>(Name[keep]) & 0xC0) == 0x80; ++back)
        --keep;
    if ((static_cast<unsigned char>(Name[keep]) & 0xC0) == 0x80)
        keep = kTemporaryNameStart;
    return Name.substr(0, keep);
}
