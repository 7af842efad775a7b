/*
 * Runs GStreamer's initialisation at most once, only on the main thread, and remembers for every
 * thread whether it succeeded.
 */
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

#include "gstreamer.h"

#include <atomic>
#include <mutex>

#include <unistd.h>

namespace gstreamer {

namespace {

std::mutex s_mutex;
std::atomic<bool> s_done{false};
std::atomic<bool> s_ok{false};

} // namespace

bool OnMainThread()
{
    // On Linux the main thread's thread id equals the process id.
    return ::gettid() == ::getpid();
}

bool InitGStreamer()
{
    if (s_done.load(std::memory_order_acquire))
        return s_ok.load(std::memory_order_acquire);
    if (!OnMainThread())
        return false;
    std::lock_guard<std::mutex> lock(s_mutex);
    if (!s_done.load(std::memory_order_relaxed)) {
        GError *error = nullptr;
        const bool ok = gst_init_check(nullptr, nullptr, &error);
        if (error)
            g_error_free(error);
        // The plugin utilities name what a file needs that is not installed.
        if (ok)
            gst_pb_utils_init();
        // The result is stored before s_done is set, so a caller whose acquire load sees s_done
        // also reads this result.
        s_ok.store(ok, std::memory_order_release);
        s_done.store(true, std::memory_order_release);
    }
    return s_ok.load(std::memory_order_acquire);
}

} // namespace gstreamer
