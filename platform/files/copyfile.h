// Copying one file with progress and a cancel flag, and creating a folder
// with its missing parents. Errors are system error codes (syserror.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

// Called after each finished chunk with the bytes copied so far and the
// source's size.
using TCopyProgress = std::function<void(uint64_t Transferred, uint64_t Total)>;

// Copies Source to Destination (host paths) in chunks and returns
// ERROR_SUCCESS or the error code of the failure:
// - ERROR_FILE_EXISTS when FailIfExists is set and Destination exists;
// - ERROR_SHARING_VIOLATION when both names lead to the same file (through
//   links or other spellings); the file is left untouched;
// - ERROR_PATH_NOT_FOUND when the destination's folder is missing;
// - ERROR_REQUEST_ABORTED once *Cancel is non-zero (checked before the copy
//   starts and after every chunk).
// An existing destination is replaced. A copy that fails or is cancelled
// removes the regular file it had created or replaced; other destinations
// (devices) are left as they are. Like cp without options, a new
// destination takes the source's permission bits less the umask, and the
// time of the copy.
uint32_t CopyFileWithProgress(const std::string &Source, const std::string &Destination, bool FailIfExists,
                              const std::atomic<uint32_t> *Cancel, const TCopyProgress &Progress);

// Creates Path and every missing parent; an existing folder is success.
// Returns ERROR_SUCCESS or the error code (ERROR_ALREADY_EXISTS when a file
// holds the name, ERROR_PATH_NOT_FOUND when a file holds a parent's name).
uint32_t ForceDirectories(const std::string &Path);
