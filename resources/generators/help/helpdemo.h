// The small museum project that the manual's pictures show: its media files
// (silent MPEG audio, pictures, subtitles, a video stand-in) and its project
// file, all made here in a folder of the caller's.
#pragma once

#include <string>

struct THelpDemo {
    std::string Folder;       // the demo's own folder
    std::string ProjectFile;  // "<Folder>/Museum tour.calyra"
    std::string MediaFolder;  // where the media files lie (the explorer shows it)
    std::string LogoFile;     // a start-up logo that fits the player's screen
};

// Makes the media and saves the project under Folder (which must exist).
// False, with the reason on standard error, when a file cannot be written.
bool MakeHelpDemo(const std::string &Folder, THelpDemo &Demo);
