// Environment variables written between percent signs, as settings and
// configured folders spell them ("%TEMP%\").
#pragma once

#include <string>

// Replaces every %NAME% whose variable is set by its value; an unknown name
// and a lone "%" stay as written. TEMP and TMP fall back to TMPDIR, then to
// "/tmp", since this host does not set them.
std::string ExpandEnvironmentStrings(const std::string &Text);
