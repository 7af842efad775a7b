// The one place where paths held by documents and the model become host
// paths. Documents keep their own forms (".\x" relative paths, "a\b" device
// folders); the host spells paths with "/" and UTF-8, and a name may hold
// bytes that are no UTF-8, which the program's text keeps byte for byte.
// Two entrances: ToHost for paths written in a document's form (where "\"
// separates folders, as on the system that wrote it), Local for paths this
// system gave (where "\" is a character like any other).
#pragma once

#include "../vcl/ustring.h"

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hostpath {

// A model path as the host file system spells it: every "\" becomes "/",
// the text is UTF-8. An empty path stays empty.
std::string ToHost(const WideString &path);
std::string ToHost(const AnsiString &path);
// A host path back as a model path (UTF-16, "/" kept as the host spells it).
WideString FromHost(const std::string &path);

// A path that this system gave the program: what a file or folder chooser
// returned, the command line, a drop, a hand-over, or a name the program
// kept from one of those (the project's own file name). It is spelt as the
// host spells it already, so a "\" in it is a character of a name, never a
// separator: nothing is rewritten. The text is UTF-8; empty stays empty.
std::string Local(const WideString &path);
std::string Local(const AnsiString &path);
// The folder part of such a path with its trailing "/" (empty for a bare
// name), and its last name: split at the last "/" alone.
WideString LocalFolder(const WideString &path);
WideString LocalName(const WideString &path);
// A model path as the host spells it, for a message or a caption that names
// a file: every "\" becomes "/". An empty path stays empty.
WideString Shown(const WideString &path);

// The local paths of a "text/uri-list" (one URI a line, "#" lines left out):
// "file:" URIs without a host or with "localhost", their percent-encoded
// bytes decoded as they are, in order. Other URIs are left out.
std::vector<std::string> FromUriList(std::string_view list);

// Joins a folder and a name with exactly one "/" between them.
std::string Join(const std::string &folder, const std::string &name);

// Looks up `name` inside `folder` without regard to case (ASCII letters).
// Returns the exact existing entry's full path, or Join(folder, name) when
// none matches.
std::string FindNoCase(const std::string &folder, const std::string &name);

// Resolves a relative path below `folder` component by component without
// regard to case; components that do not exist are kept as written.
std::string ResolveNoCase(const std::string &folder, const std::string &relative);

// The folder of the running program: CALYRA_PROGRAM_DIR when set, else the
// value given to SetProgramFolder, else the folder of /proc/self/exe.
// Never ends in "/" (unless it is "/").
std::string ProgramFolder();
void SetProgramFolder(const std::string &folder);

// A file beside the program, found without regard to case, e.g.
// ProgramFile("Language Packs/0x0809.txt").
std::string ProgramFile(const std::string &relative);

// True when `path` names an existing regular file (not a directory).
bool IsRegularFile(const std::string &path);
bool IsDirectory(const std::string &path);
// True when `path` names anything at all (a file, a folder, a device; a link
// only when what it points to is there).
bool Exists(const std::string &path);

// Opens `path` for reading when it names a regular file (a link to one is
// followed), never waiting: a plain open of a pipe waits for a writer, and
// some devices wait for a medium. The descriptor (the caller closes it) with
// `status` filled in; -1 otherwise, with `*error` (when given) the errno
// value of the failure, EACCES for anything but a regular file (a folder, a
// pipe, a device).
int OpenRegularFile(const std::string &path, struct stat &status, int *error = nullptr);

// What tells one state of a file from another without reading it: which
// file it is (device and inode), its size and its modification time to the
// nanosecond. A save that puts a new file under the name, a write into the
// file and a copy over it each give another stamp.
struct TFileStamp {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int64_t Size = 0;
    int64_t ModifiedSeconds = 0;
    int64_t ModifiedNanoseconds = 0;
    bool operator==(const TFileStamp &) const = default;
};
TFileStamp FileStampOf(const struct stat &status);
// The stamp of the file `path` names (a link is followed); false, `stamp`
// untouched, when nothing is there.
bool FileStampAt(const std::string &path, TFileStamp &stamp);
// True when `path` names a file (a link is followed) that is not the file
// `stamp` was taken of, or that has changed since: another file was put in
// its place (a save through a temporary file, a rename, a link), or its size
// or modification time differ. False when nothing is there.
bool ChangedSince(const std::string &path, const TFileStamp &stamp);

} // namespace hostpath
