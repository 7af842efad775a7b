// File names of pictures and sounds that may be given relative to the
// program's folder: a name that begins with ".\" names a file beside the
// program. The name is resolved as UTF-16 text, so every character is kept.
#pragma once

#include "platform/vcl/ustring.h"

#include <string>

// The host path of Name: for ".\rest" the program's folder joined with rest
// (its "\" turned into "/", found without regard to case); any other name is
// used as it is (only "\" becomes "/"). Empty for an empty name.
std::string ResolveProgramRelativeName(const WideString &Name);

// Plays a click sound asynchronously without a default sound; nothing for
// an empty name, silent when the file is missing.
void PlayClickSound(const WideString &Name);
