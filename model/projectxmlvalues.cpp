#include "projectxmlvalues.h"

#include "../platform/files/hostpath.h"
#include "filenameparts.h"
#include "nativerecords.h"

namespace projectxml {

WideString CodeText(uint32_t Code)
{
    return UnpackButtonNumber(Code).ToWide();
}

uint32_t CodeOf(const WideString &Text)
{
    return PackButtonNumber(Text.ToAnsi());
}

WideString WithTrailingBackslash(const WideString &Folder)
{
    const std::u16string &s = Folder.str();
    if (!s.empty() && (s.back() == u'\\' || s.back() == u'/'))
        return Folder;
    return Folder + u"\\";
}

bool FileExists(const WideString &Path)
{
    return !Path.IsEmpty() && hostpath::IsRegularFile(hostpath::ToHost(Path));
}

bool ClimbsOut(const WideString &RelativePath)
{
    const std::u16string &s = RelativePath.str();
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find_first_of(u"\\/", start);
        if (end == std::u16string::npos)
            end = s.size();
        if (s.compare(start, end - start, u"..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

WideString FolderOf(const WideString &FileName)
{
    return MediaFileFolder(FileName);
}

WideString DocumentName(const WideString &FileName)
{
    const WideString name = MediaFileName(FileName);
    const int cut = MediaFileExt(name).UpperCase() == WideString(u".XML") ? 4 : 7;
    if (name.Length() <= cut)
        return WideString();
    return name.SubString(1, name.Length() - cut);
}

} // namespace projectxml
