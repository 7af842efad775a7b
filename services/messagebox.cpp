/*
 * Keeps the replaceable box backend and ender behind one mutex. ShowMessageBox and EndMessageBox
 * copy the installed function under the lock and call it only after the lock is released.
 */
#include "messagebox.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex s_mutex;
TMessageBoxBackend s_backend;
TMessageBoxEnder s_ender;
} // namespace

void SetMessageBoxBackend(TMessageBoxBackend backend)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_backend = std::move(backend);
}

int ShowMessageBox(TComponent *Owner, const WideString &Text, const WideString &CaptionKey, int Flags)
{
    // The copy is called outside the lock, so a backend that installs another backend or ends a
    // box does not deadlock on the non-recursive mutex.
    TMessageBoxBackend backend;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        backend = s_backend;
    }
    if (backend)
        return backend(Owner, Text, CaptionKey, Flags);
    std::fprintf(stderr, "[%s] %s\n", CaptionKey.ToUtf8().c_str(), Text.ToUtf8().c_str());
    return DefaultMessageBoxResult(Flags);
}

void SetMessageBoxEnder(TMessageBoxEnder ender)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_ender = std::move(ender);
}

bool EndMessageBox(TComponent *Owner, int Result)
{
    TMessageBoxEnder ender;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        ender = s_ender;
    }
    return ender && ender(Owner, Result);
}
