/*
 * Sends every message box through one replaceable backend, guarded by a mutex. Without a backend
 * the text is written to standard error and the call answers as if the default button had been
 * pressed.
 */
#include "messagebox.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex s_mutex;
TMessageBoxBackend s_backend;
} // namespace

void SetMessageBoxBackend(TMessageBoxBackend backend)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_backend = std::move(backend);
}

int DefaultMessageBoxResult(int Flags)
{
    // Only MB_DEFBUTTON2 is tested. For example, MB_YESNO | MB_DEFBUTTON2 (0x104) gives IDNO, and
    // a button set this switch does not know gives IDOK.
    const bool second = (Flags & MB_DEFBUTTON2) != 0;
    switch (Flags & 0x0F) {
    case MB_OKCANCEL: return second ? IDCANCEL : IDOK;
    case MB_ABORTRETRYIGNORE: return second ? IDRETRY : IDABORT;
    case MB_YESNOCANCEL: return second ? IDNO : IDYES;
    case MB_YESNO: return second ? IDNO : IDYES;
    case MB_RETRYCANCEL: return second ? IDCANCEL : IDRETRY;
    default: return IDOK;
    }
}

int ShowMessageBox(TComponent *Owner, const WideString &Text, const WideString &CaptionKey, int Flags)
{
    TMessageBoxBackend backend;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        // The backend is copied under the lock and called after the lock is released, so a backend
        // that calls SetMessageBoxBackend itself does not deadlock.
        backend = s_backend;
    }
    if (backend)
        return backend(Owner, Text, CaptionKey, Flags);
    std::fprintf(stderr, "[%s] %s\n", CaptionKey.ToUtf8().c_str(), Text.ToUtf8().c_str());
    return DefaultMessageBoxResult(Flags);
}
