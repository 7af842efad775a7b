// Texts of the filter graph's result codes.
#include "filtergraph.h"

#include <cstring>

namespace {

// One result code with its fixed message.
struct TDsErrorText {
    HRESULT code;
    const char *text;
};

// Searched front to back, and the first entry whose code matches gives the text.
const TDsErrorText s_texts[] = {
    {E_NOTIMPL, "The operation is not available for this file."},
    {E_NOINTERFACE, "The file offers no such stream."},
    {E_POINTER, "A required pointer is missing."},
    {E_ABORT, "No event is waiting."},
    {E_FAIL, "The operation failed."},
    {E_UNEXPECTED, "An unexpected failure occurred."},
    {E_OUTOFMEMORY, "Not enough memory is available."},
    {E_INVALIDARG, "An argument is not valid."},
    {DS_E_FILE_NOT_FOUND, "The file cannot be found."},
    {DS_E_READ_FAILED, "The file cannot be read."},
    {DS_E_UNSUPPORTED_STREAM, "The file cannot be played: its format is not supported."},
    {DS_E_NO_DECODER, "The file cannot be played: no decoder for its streams is installed."},
    {DS_E_WRONG_STATE, "The operation is not possible in the player's present state."},
    {DS_E_TIMEOUT, "The player did not become ready in time."},
    {DS_E_INVALID_WINDOW, "The window handle is not valid."},
};

} // namespace

uint32_t DsGetErrorText(HRESULT Result, char *Buffer, uint32_t MaxLen)
{
    // With no buffer or no room nothing, not even a terminator, can be written.
    if (!Buffer || MaxLen == 0)
        return 0;
    // Leaves an empty text for a code that has no entry.
    Buffer[0] = '\0';
    for (const TDsErrorText &t : s_texts) {
        if (t.code != Result)
            continue;
        size_t n = std::strlen(t.text);
        // Room is kept for the terminator: MaxLen 10 turns "The file cannot be found." into "The
        // file " and returns 9.
        if (n > MaxLen - 1)
            n = MaxLen - 1;
        std::memcpy(Buffer, t.text, n);
        Buffer[n] = '\0';
        return uint32_t(n);
    }
    return 0;
}
