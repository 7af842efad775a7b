// The library's module-wide capture state and the steps its exports share.
#pragma once

#include "platform/capture/capturegraph.h"
#include "platform/win/messages.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace zvc {

// The snapshot path buffer: MAX_PATH bytes with the terminating zero.
constexpr size_t kSnapshotPathSize = 260;
// Frame duration asked of the camera: 30 frames per second, in 100 ns.
constexpr int64_t kFrameDuration = 333333;

struct TCaptureState {
    char snapshotPath[kSnapshotPathSize] = {};
    bool initialized = false;
    bool enabled = false;
    bool visible = true;
    HWND owner = nullptr;
    std::thread::id thread;
    // The camera with its graph; null while no capture is open.
    std::unique_ptr<TCaptureGraph> graph;
    // Where the library moved the pan/tilt camera; lives for the process.
    int32_t trackedPan = 0;
    int32_t trackedTilt = 0;
};

// The grabber's callback object: the owner window it was built for and
// the one frame a snapshot request asks for. The streaming thread writes
// the frame only while a request is pending and clears the request last;
// the caller reads the frame only when no request is pending.
struct TSampleGrabberCallback {
    HWND owner = nullptr;
    std::mutex mutex;
    std::condition_variable done;
    std::atomic<bool> requested{false};
    std::unique_ptr<uint8_t[]> buffer;
    size_t capacity = 0;  // grows, never shrinks
    size_t length = 0;    // bytes of the last frame copied
    int width = 0;        // of the last frame copied
    int height = 0;

    void BufferCB(const TCaptureFrame &Frame);
};

TCaptureState &State();
TSampleGrabberCallback &Grabber();

// A capture is open and the calling thread is the one that opened it.
bool IsOpen();

// Writes "FAILED(0x<hr>) LINE(<line>) <call>" to the debug output.
void TraceFailure(uint32_t Result, int Line, const char *Call);
// Writes Text as it is to the debug output.
void TraceText(const char *Text);

// Builds the preview part for the open capture; false after tracing the
// failed step (what was built stays for the caller to release).
bool BuildPreviewGraph();
// Closes the capture: everything released, every flag and the owner cleared.
void Uninitialize();

} // namespace zvc
