// Parts of a media file's path as the model shows them: titles, device file
// names and the title template's file tags. Paths use "\" (Windows-style
// documents) or "/" (host paths) as separators; a colon counts only as the
// drive colon of a path such as "C:name", since host file names may hold one.
#pragma once

#include "../platform/vcl/ustring.h"

// The name after the last separator or drive colon ("Hall 1.mp3"). In a path
// the host spells ("/" before the name), a "\" at the end is part of the name,
// not a separator: "/m/song\" is the file "song\" of "/m/" (a Linux file name
// may end in "\"), while "C:\media\" names a folder and has no name.
WideString MediaFileName(const WideString &Path);
// The extension of the name, from its last dot, dot included (".mp3");
// empty when the name has no dot.
WideString MediaFileExt(const WideString &Path);
// The name without its extension ("Hall 1").
WideString MediaFileStem(const WideString &Path);
// Everything up to and including the last separator or drive colon
// ("C:\media\"), that is the path without MediaFileName; empty for a bare
// name.
WideString MediaFileFolder(const WideString &Path);
// The name of the folder that holds the file ("media"): the name of the
// folder path once its trailing separator is removed.
WideString MediaFileFolderName(const WideString &Path);
