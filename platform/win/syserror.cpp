/*
 * Maps errno values to Windows-style error codes, keeps a last error code per thread, and gives
 * the system's English wording for the codes it knows. ErrorCodeFromErrno folds several errno
 * values into one code, so the mapping cannot be reversed. SystemErrorMessage has a text for every
 * code the mapping can produce, plus ERROR_ALREADY_EXISTS, ERROR_DIRECTORY and
 * ERROR_INVALID_WINDOW_HANDLE, which the mapping never yields.
 */
#include "syserror.h"

#include <cerrno>

namespace {
// Each thread starts at ERROR_SUCCESS and reads back only the codes it set itself, so a failure on
// one thread never overwrites another thread's code.
thread_local uint32_t t_lastError = ERROR_SUCCESS;
} // namespace

uint32_t ErrorCodeFromErrno(int err)
{
    switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    // The per-process and system-wide descriptor limits give the same code.
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    // A permission failure of either kind, and opening a directory as a file (EISDIR), all read as
    // Access is denied.
    case EISDIR: return ERROR_ACCESS_DENIED;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EROFS: return ERROR_WRITE_PROTECT;
    case ENXIO:
    case ENODEV:
    // No such device, no such address and no medium in the drive all read as a device that is not
    // ready.
    case ENOMEDIUM: return ERROR_NOT_READY;
    case EBUSY:
    // A busy device and a running program's file opened for writing both count as a sharing
    // violation.
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case EIO: return ERROR_IO_DEVICE;
    // No data left is reported as reaching the end of the file.
    case ENODATA: return ERROR_HANDLE_EOF;
    case ECANCELED: return ERROR_REQUEST_ABORTED;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    // Any errno not listed, including negative values, gives ERROR_GEN_FAILURE, never success.
    default: return ERROR_GEN_FAILURE;
    }
}

uint32_t GetLastError() { return t_lastError; }
void SetLastError(uint32_t code) { t_lastError = code; }

std::string SystemErrorMessage(uint32_t code)
{
    const char *text = nullptr;
    switch (code) {
    case ERROR_SUCCESS: text = "The operation completed successfully."; break;
    case ERROR_FILE_NOT_FOUND: text = "The system cannot find the file specified."; break;
    case ERROR_PATH_NOT_FOUND: text = "The system cannot find the path specified."; break;
    case ERROR_TOO_MANY_OPEN_FILES: text = "The system cannot open the file."; break;
    case ERROR_ACCESS_DENIED: text = "Access is denied."; break;
    case ERROR_NOT_ENOUGH_MEMORY: text = "Not enough memory resources are available to process this command."; break;
    case ERROR_NOT_SAME_DEVICE: text = "The system cannot move the file to a different disk drive."; break;
    case ERROR_WRITE_PROTECT: text = "The media is write protected."; break;
    case ERROR_NOT_READY: text = "The device is not ready."; break;
    case ERROR_GEN_FAILURE: text = "A device attached to the system is not functioning."; break;
    case ERROR_SHARING_VIOLATION: text = "The process cannot access the file because it is being used by another process."; break;
    case ERROR_HANDLE_EOF: text = "Reached the end of the file."; break;
    case ERROR_FILE_EXISTS: text = "The file exists."; break;
    case ERROR_INVALID_PARAMETER: text = "The parameter is incorrect."; break;
    case ERROR_DISK_FULL: text = "There is not enough space on the disk."; break;
    case ERROR_DIR_NOT_EMPTY: text = "The directory is not empty."; break;
    case ERROR_ALREADY_EXISTS: text = "Cannot create a file when that file already exists."; break;
    case ERROR_FILENAME_EXCED_RANGE: text = "The filename or extension is too long."; break;
    case ERROR_DIRECTORY: text = "The directory name is invalid."; break;
    case ERROR_FILE_TOO_LARGE: text = "The file size exceeds the limit allowed and cannot be saved."; break;
    case ERROR_IO_DEVICE: text = "The request could not be performed because of an I/O device error."; break;
    case ERROR_INVALID_WINDOW_HANDLE: text = "Invalid window handle."; break;
    case ERROR_REQUEST_ABORTED: text = "The request was aborted."; break;
    case ERROR_CANT_RESOLVE_FILENAME: text = "The name of the file cannot be resolved by the system."; break;
    // Unknown codes give an empty string rather than a generic text, which lets a caller tell a
    // known code from an unknown one.
    default: return {};
    }
    // A caller that puts the text inside a longer line has to strip the CR LF itself.
    return std::string(text) + "\r\n";
}
