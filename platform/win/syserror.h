// System error codes. The program reports failures of file operations with
// the Windows error numbers its callers and messages know (80 for an
// existing file, 112 for a full disk, ...); on this host they come from errno
// through ErrorCodeFromErrno. Each thread has its own last error code.
#pragma once

#include <cstdint>
#include <string>

enum : uint32_t {
    ERROR_SUCCESS = 0,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_PATH_NOT_FOUND = 3,
    ERROR_TOO_MANY_OPEN_FILES = 4,
    ERROR_ACCESS_DENIED = 5,
    ERROR_NOT_ENOUGH_MEMORY = 8,
    ERROR_NOT_SAME_DEVICE = 17,
    ERROR_WRITE_PROTECT = 19,
    ERROR_NOT_READY = 21,
    ERROR_GEN_FAILURE = 31,
    ERROR_SHARING_VIOLATION = 32,
    ERROR_HANDLE_EOF = 38,
    ERROR_FILE_EXISTS = 80,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_DISK_FULL = 112,
    ERROR_DIR_NOT_EMPTY = 145,
    ERROR_ALREADY_EXISTS = 183,
    ERROR_FILENAME_EXCED_RANGE = 206,
    ERROR_DIRECTORY = 267,
    ERROR_FILE_TOO_LARGE = 223,
    ERROR_IO_DEVICE = 1117,
    ERROR_INVALID_WINDOW_HANDLE = 1400,
    ERROR_REQUEST_ABORTED = 1235,
    ERROR_CANT_RESOLVE_FILENAME = 1921,
};

// The error code for an errno value (0 gives ERROR_SUCCESS). ENOENT gives
// ERROR_FILE_NOT_FOUND; callers that know a folder was missing use
// ERROR_PATH_NOT_FOUND themselves. EEXIST gives ERROR_FILE_EXISTS; an
// unknown value gives ERROR_GEN_FAILURE.
uint32_t ErrorCodeFromErrno(int err);

// The calling thread's last error code.
uint32_t GetLastError();
void SetLastError(uint32_t code);

// The system's text for a code, as the system words it, ending in CR LF;
// empty when the code is not known here.
std::string SystemErrorMessage(uint32_t code);
