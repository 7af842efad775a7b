#include "filenameparts.h"

namespace {

bool isSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool isDriveLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// Length of the folder part: up to and including the last separator, or the
// drive colon of "C:name". In a path the host spells ("/" before the name), a
// run of "\" at its end is the end of the name: a Linux file name may end in
// "\" ("song\") or be "\" alone, and no such path names a folder.
size_t folderLength(const std::u16string &p)
{
    size_t end = p.size();
    while (end > 0 && p[end - 1] == u'\\')
        --end;
    if (end == p.size() || p.find(u'/') >= end)
        end = p.size();
    for (size_t i = end; i > 0; --i)
        if (isSeparator(p[i - 1]))
            return i;
    if (p.size() >= 2 && p[1] == u':' && isDriveLetter(p[0]))
        return 2;
    return 0;
}

} // namespace

WideString MediaFileName(const WideString &Path) { return WideString(Path.str().substr(folderLength(Path.str()))); }

WideString MediaFileExt(const WideString &Path)
{
    const std::u16string name = MediaFileName(Path).str();
    const size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos ? WideString() : WideString(name.substr(dot));
}

WideString MediaFileStem(const WideString &Path)
{
    const std::u16string name = MediaFileName(Path).str();
    const size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos ? WideString(name) : WideString(name.substr(0, dot));
}

WideString MediaFileFolder(const WideString &Path) { return WideString(Path.str().substr(0, folderLength(Path.str()))); }

WideString MediaFileFolderName(const WideString &Path)
{
    std::u16string folder = MediaFileFolder(Path).str();
    if (!folder.empty() && isSeparator(folder.back()))
        folder.pop_back();
    return MediaFileName(WideString(folder));
}
