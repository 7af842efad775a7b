// Shortening a path to a width, as the shell does for narrow columns: the
// middle folders give way to an ellipsis, keeping the start of the path and
// the file name ("C:\Tour\...\intro.mp3"). Works on paths of any length.
#pragma once

#include "platform/vcl/ustring.h"

#include <functional>

// The width in pixels of a text in the font it will be drawn with.
using TTextMeasure = std::function<int(const WideString &)>;

// Shortens Path in place so that Measure(Path) <= MaxWidth. A path that fits
// is left alone. A path with folders keeps as much of its start as fits,
// then "...", then the last delimiter and the file name; a text without a
// delimiter is cut at the end and "..." appended. Returns false, leaving
// Path unchanged, when not even the ellipsis with the file name fits.
bool PathCompactPath(WideString &Path, int MaxWidth, const TTextMeasure &Measure);

// The part of Path after its last "\" or "/"; the whole text when it has none.
WideString ExtractPathFileName(const WideString &Path);
