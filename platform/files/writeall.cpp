/*
 * Loops over write until every byte is out, retrying on EINTR.
 */
#include "writeall.h"

#include <unistd.h>

#include <cerrno>

bool WriteAll(int Fd, const void *Data, size_t Size, int *Error)
{
    const char *p = static_cast<const char *>(Data);
    while (Size > 0) {
        const ssize_t n = ::write(Fd, p, Size);
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte write makes no progress, so it ends the loop and is reported as ENOSPC.
        if (n <= 0) {
            if (Error)
                *Error = n < 0 ? errno : ENOSPC;
            return false;
        }
        p += n;
        Size -= size_t(n);
    }
    return true;
}
