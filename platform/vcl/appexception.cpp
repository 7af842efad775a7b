/*
 * Holds one process-wide exception handler behind a mutex; HandleApplicationException takes the
 * exception in flight, copies the handler under the lock and calls the copy outside it, or writes
 * the message to standard error when no handler is set.
 */
#include "appexception.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex s_mutex;
TApplicationExceptionHandler s_handler;

void WriteToStandardError(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception &ex) {
        std::fprintf(stderr, "%s\n", ex.what());
    } catch (...) {
        std::fprintf(stderr, "Unknown exception\n");
    }
}

} // namespace

TApplicationExceptionHandler SetApplicationExceptionHandler(TApplicationExceptionHandler Handler)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    TApplicationExceptionHandler previous = std::move(s_handler);
    s_handler = std::move(Handler);
    return previous;
}

void HandleApplicationException(TObject *Sender)
{
    std::exception_ptr e = std::current_exception();
    // Outside a catch block there is no current exception, and nothing happens.
    if (!e)
        return;
    TApplicationExceptionHandler handler;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        handler = s_handler;
    }
    // Calling the copy outside the lock lets the handler install another handler without
    // deadlocking on the non-recursive mutex.
    try {
        if (handler)
            handler(Sender, e);
        else
            WriteToStandardError(e);
    } catch (...) {
    }
}
