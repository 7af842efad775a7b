// A program folder of a test's own, so that what a test puts in its
// "Messages" folder is all the program finds there.
#pragma once

#include "platform/files/hostpath.h"

#include <filesystem>
#include <string>

namespace programfolder {

// Makes Path a program folder with an empty "Messages" folder and, by
// links, the build's pictures, sounds, fonts, language packs and manual.
inline void Make(const std::string &Path)
{
    namespace fs = std::filesystem;
    const std::string built = hostpath::ProgramFolder();
    fs::create_directories(Path + "/Messages");
    for (const char *sub : {"Resources", "Sounds", "Fonts", "Language Packs", "Help"})
        if (fs::exists(built + "/" + sub))
            fs::create_directory_symlink(built + "/" + sub, Path + "/" + sub);
}

} // namespace programfolder
