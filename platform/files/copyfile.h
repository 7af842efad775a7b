// Copying one file with progress and a cancel flag, and creating a folder
// with its missing parents. Errors are system error codes (syserror.h).
//
// Both can work below a root folder held open (RootFd, see targetroot.h):
// the path is then relative to that folder and is resolved below it only,
// through no symbolic link, and the root itself is never created.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

// Called after each finished chunk with the bytes copied so far and the
// source's size.
using TCopyProgress = std::function<void(uint64_t Transferred, uint64_t Total)>;

// What a copy may do with the file it replaces where the file system has no
// room for the copy beside it.
enum class TReplaceRule {
    // The old file stays whole under its name until the copy is complete: a
    // copy that finds no room fails (ERROR_DISK_FULL) and the old file is as
    // it was. For files of the person's own (an import, an export).
    KeepOld,
    // Where the copy fits only in the old file's place, the old file is
    // removed before the copy starts, so that a replacement needs no more
    // room than writing over the file would; a copy that then fails or is
    // cancelled leaves nothing under the name. Only for a target that is
    // written again as a whole (a card or a folder a transfer fills).
    MakeRoom,
};

// Copies Source to Destination (host paths) in chunks and returns
// ERROR_SUCCESS or the error code of the failure:
// - ERROR_ACCESS_DENIED when the source is not a regular file (a folder, a
//   pipe, a device, also through a link), or when Destination exists as
//   anything but a regular file (a link included: nothing is written
//   through a link); no open ever waits for a pipe's other end or a device;
// - ERROR_FILE_EXISTS when FailIfExists is set and Destination exists;
// - ERROR_SHARING_VIOLATION when both names lead to the same file (through
//   links or other spellings); the file is left untouched;
// - ERROR_PATH_NOT_FOUND when the destination's folder is missing;
// - ERROR_HANDLE_EOF when the source ends before the size it had when the
//   copy began (another program cut it short): no short copy is kept;
// - ERROR_REQUEST_ABORTED once *Cancel is non-zero (checked before the copy
//   starts and after every chunk);
// - ERROR_DISK_FULL when the file system has no room for the copy (with
//   KeepOld: beside the file it replaces, which then stays as it was).
// The copy is written under a temporary name in the destination's folder
// (beginning with kPartialCopyPrefix) and takes its final name only when it
// is whole, replacing an existing file then; a copy that fails or is
// cancelled removes its temporary file, and the destination is as it was
// (but for what Replace allows, see TReplaceRule).
// Like cp without options, a new destination takes the source's permission
// bits less the umask (a replaced file keeps its own) and the time of the
// copy. SourceFailed (when given) tells whether the failure was the
// source's (missing, unreadable, not a regular file, cut short) or the
// destination's.
// RootFd >= 0: Destination is relative to that folder and confined to it.
// SourceRootFd >= 0: Source is relative to that folder and read only when
// it is reached from there through no symbolic link (ERROR_ACCESS_DENIED).
uint32_t CopyFileWithProgress(const std::string &Source, const std::string &Destination, bool FailIfExists,
                              const std::atomic<uint32_t> *Cancel, const TCopyProgress &Progress,
                              bool *SourceFailed = nullptr, int RootFd = -1, int SourceRootFd = -1,
                              TReplaceRule Replace = TReplaceRule::KeepOld);

// Creates Path and every missing parent; an existing folder is success.
// Returns ERROR_SUCCESS or the error code (ERROR_ALREADY_EXISTS when a file
// holds the name, ERROR_PATH_NOT_FOUND when a file holds a parent's name).
// Temporary files that an interrupted copy left in the folder are removed.
// RootFd >= 0: Path is relative to that folder ("" is the folder itself,
// which is never created); a symbolic link on the way is refused with
// ERROR_ACCESS_DENIED, and nothing is made outside the folder.
uint32_t ForceDirectories(const std::string &Path, int RootFd = -1);

// Removes the temporary files that interrupted copies left in Folder (a
// host path). A missing folder stays missing.
void RemovePartialCopies(const std::string &Folder);

// Opens the folder Path below the root folder RootFd ("" is the root
// itself) as ForceDirectories reaches it, through no symbolic link and never
// above the root, without creating anything. The descriptor (O_PATH: for
// the *at calls; the caller closes it), or -1 with Code set
// (ERROR_ACCESS_DENIED for a link on the way, ERROR_PATH_NOT_FOUND for a
// missing folder or a file in a folder's place).
int OpenFolderBeneath(int RootFd, const std::string &Path, uint32_t &Code);

// Opens the regular file Path below the root folder RootFd for reading, as
// a copy reads its source below a source root: through no symbolic link,
// never above the root, and never waiting (a pipe or a device is refused).
// The descriptor (the caller closes it), or -1 with Code set
// (ERROR_ACCESS_DENIED for a link on the way or anything but a regular
// file, ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND when it is missing).
int OpenFileBeneath(int RootFd, const std::string &Path, uint32_t &Code);

// The name of every temporary file of a copy begins with this.
extern const char kPartialCopyPrefix[];

// For tests: stands in for a slow or failing medium. Called on the working
// thread after each copied chunk (with the copy's cancel flag) and before a
// target is flushed (with null); a non-zero result, an errno value, makes
// that step fail with it. An empty hook switches it off.
using TMediumHook = std::function<int(const std::atomic<uint32_t> *Cancel)>;
void SetMediumHook(TMediumHook Hook);
// Runs the hook, if any; 0 without one.
int RunMediumHook(const std::atomic<uint32_t> *Cancel);
// For tests: stands in for the free space of the file system a copy is
// written to (the bytes that are still free for the program). An empty hook
// switches it off: the file system is asked.
using TFreeSpaceHook = std::function<uint64_t()>;
void SetFreeSpaceHook(TFreeSpaceHook Hook);
