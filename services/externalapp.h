// Starting the program the desktop associates with a file extension or a
// URL scheme, or a named program, with one argument.
//
// Associations come from the desktop's MIME database (mime/globs2 below the
// XDG data folders), its mimeapps.list files and mimeinfo.cache, and the
// applications' .desktop files; "xdg-open" stands in when the type is known
// but no application is named for it. Programs are started with an
// argument vector through the launcher of platform/process (never a shell),
// so tests record the calls there.
#pragma once

#include "../platform/vcl/ustring.h"

#include <string>
#include <vector>

// The open command for Key (an extension with its dot such as ".pdf", or a
// scheme name without colon such as "mailto"), cut before its arguments:
// a quoted program path, or a command whose arguments stop before the first
// quoted one. "" when none is found.
AnsiString GetShellOpenCommand(const AnsiString &Key);

// Starts the program for Target with Argument; true when it was started.
// Target is an extension (".pdf"), a scheme with its colon ("mailto:") or a
// program name or path ("explorer.exe" opens a folder or address with the
// desktop's own handler). Environment variables (%NAME%) in the command are
// expanded; Argument goes in as one argument (one pair of enclosing double
// quotes removed) in place of each "%1" of the command, else after it.
bool ExecuteExternalApp(const AnsiString &Target, const AnsiString &Argument);

namespace externalapp {
// The command line of an association split as the program is started:
// blanks separate arguments, double quotes group and are removed.
std::vector<std::string> SplitCommand(const std::string &Command);
// The command text for a .desktop file's Exec value: arguments quoted when
// they hold blanks, the file or URL field codes as "%1" (quoted), other
// field codes dropped. "" when the value does not parse.
std::string CommandFromDesktopExec(const std::string &Exec);
} // namespace externalapp
