// Environment variables written between percent signs, as settings and
// configured folders spell them ("%TEMP%\").
#pragma once

#include <string>

// Replaces every %NAME% whose variable is set by its value; an unknown name
// and a lone "%" stay as written. TEMP and TMP, which this host does not
// set, are the host's temporary folder (HostTemporaryFolder) where they are
// not set or set to nothing.
std::string ExpandEnvironmentStrings(const std::string &Text);

// The host's folder of temporary files: $TMPDIR, else "/tmp" (also where
// TMPDIR is set to nothing).
std::string HostTemporaryFolder();
