// Writing a whole block to a file descriptor.
#pragma once

#include <cstddef>

// Writes all Size bytes, going on after interrupted and partial writes.
// Returns false on failure and, when Error is given, stores the errno value
// there (ENOSPC when the device takes no more bytes).
bool WriteAll(int Fd, const void *Data, size_t Size, int *Error = nullptr);
