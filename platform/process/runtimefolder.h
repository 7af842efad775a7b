// The user's runtime folder ($XDG_RUNTIME_DIR): Qt and the single-instance
// channel keep per-user sockets and files there. A session without one (a
// plain shell, a service, a container) or with an unusable one would make
// Qt warn at every start and fall back on its own guess; the program
// instead points the variable at a private folder before anything reads it.
#pragma once

#include <string>

namespace runtimefolder {

// True when Path is an absolute path naming a directory of this user with
// mode 0700 (no access for anyone else) that the user can write: the
// owner-write bit is looked at, not the rights of whoever runs us.
bool IsUsable(const std::string &Path);

// Leaves a usable $XDG_RUNTIME_DIR as it is. Otherwise (unset, empty,
// relative, missing, not a directory, another user's, open to others, not
// writable) points it at "calyra-runtime-<uid>" in the temporary folder
// ($TMPDIR when absolute, else /tmp), made with mode 0700, so that every
// start of the program finds the same one; when that name is taken by
// something unusable, at a fresh private folder there instead. Returns the
// folder now in use; empty, the variable untouched, when none could be made.
std::string EnsureRuntimeFolder();

} // namespace runtimefolder
