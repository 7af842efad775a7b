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

#include <functional>
#include <string>
#include <vector>

class TWinControl;

// The open command for Key (an extension with its dot such as ".pdf", or a
// scheme name without colon such as "mailto"), cut before its arguments:
// a quoted program path, or a command whose arguments stop before the first
// quoted one. "" when none is found.
AnsiString GetShellOpenCommand(const AnsiString &Key);

// How a program started to open something ended: true when it did what it
// was asked (status 0).
using TExternalAppEnded = std::function<void(bool Succeeded)>;

// Starts the program for Target with Argument; true when it was started.
// Target is an extension (".pdf"), a scheme with its colon ("mailto:") or a
// program name or path ("explorer.exe" opens a folder or address with the
// desktop's own handler). Environment variables (%NAME%) in the command are
// expanded; Argument goes in as one argument (one pair of enclosing double
// quotes removed) in place of each "%1" of the command, else after it. The
// desktop's opener standing in for a type's program is no program for it
// when there is no argument to open.
// With OnEnded, the program is watched: once it has ended, the event loop
// calls OnEnded with how it ended. The desktop's opener ends with a failure
// when it finds no program that can show the file (no PDF viewer, no file
// manager); a program it starts in its place may end only when the person
// closes it. Nothing waits for it.
bool ExecuteExternalApp(const AnsiString &Target, const AnsiString &Argument, TExternalAppEnded OnEnded = {});

// Why something could not be opened.
enum class TOpenFailure {
    NotStarted,  // no program could be started for it
    Failed,      // the program started for it ended with a failure
};
using TOpenFailed = std::function<void(TOpenFailure Why)>;

// Opens Argument with the program for Target (as ExecuteExternalApp) on
// behalf of Owner, and calls OnFailed where that fails: at once when no
// program could be started, and from the event loop when the program
// started ended with a failure, as long as Owner still exists. That report
// waits until no modal window is up that was not up at the call (a message
// or a question shown meanwhile): it never comes up over one of them. True
// when a program was started.
bool OpenWithExternalApp(TWinControl *Owner, const AnsiString &Target, const AnsiString &Argument,
                         TOpenFailed OnFailed);

// OpenWithExternalApp for an address or a file that the person asked to see:
// a failure is told in the message box, owned by Owner, which names Shown
// (the address or file as the person knows it).
bool OpenWithDesktop(TWinControl *Owner, const AnsiString &Target, const AnsiString &Argument, const WideString &Shown);

namespace externalapp {
// The command line of an association split as the program is started:
// blanks separate arguments, double quotes group and are removed.
std::vector<std::string> SplitCommand(const std::string &Command);
// The command text for a .desktop file's Exec value: arguments quoted when
// they hold blanks, the file or URL field codes as "%1" (quoted), other
// field codes dropped. "" when the value does not parse.
std::string CommandFromDesktopExec(const std::string &Exec);
} // namespace externalapp
