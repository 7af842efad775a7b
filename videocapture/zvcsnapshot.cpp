// Snapshots: one frame copied by the grabber's callback on request, written
// as a 24-bit BMP file and/or drawn on a device context.
#include "zerlinvideocapturelib.h"
#include "zvcstate.h"

#include "platform/files/hostpath.h"
#include "platform/files/writeall.h"
#include "platform/win/dib.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>

namespace zvc {

namespace {

// How long a snapshot waits for its frame.
constexpr auto kSnapshotWait = std::chrono::seconds(2);

void PutU16(uint8_t *p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void PutU32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// The 40-byte info header of a frame: 24 bits, rows bottom-up.
BITMAPINFOHEADER FrameInfoHeader(int Width, int Height)
{
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = Width;
    h.biHeight = Height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    return h;
}

// The file is the 54 bytes of headers and exactly the last frame's bytes.
bool WriteSnapshotBitmap(const char *Path, const TSampleGrabberCallback &Frame)
{
    if (!Frame.buffer || Frame.length == 0 || Frame.length > UINT32_MAX - 54)
        return false;
    uint8_t header[54] = {};
    PutU16(header + 0, 0x4D42);  // "BM"
    PutU32(header + 2, uint32_t(Frame.length + 54));
    PutU32(header + 10, 54);
    const BITMAPINFOHEADER info = FrameInfoHeader(Frame.width, Frame.height);
    PutU32(header + 14, info.biSize);
    PutU32(header + 18, uint32_t(info.biWidth));
    PutU32(header + 22, uint32_t(info.biHeight));
    PutU16(header + 26, info.biPlanes);
    PutU16(header + 28, info.biBitCount);
    // Compression, image size, resolutions and colour counts stay 0.
    const std::string host = hostpath::ToHost(AnsiString(Path));
    const int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, header, sizeof header) && WriteAll(fd, Frame.buffer.get(), Frame.length);
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

bool DrawSnapshot(HDC Dc, const TSampleGrabberCallback &Frame)
{
    if (!Frame.owner || !Frame.buffer || Frame.length == 0)
        return false;
    const BITMAPINFOHEADER info = FrameInfoHeader(Frame.width, Frame.height);
    SetStretchBltMode(Dc, COLORONCOLOR);
    return StretchDIBits(Dc, 0, 0, Frame.width, Frame.height, 0, 0, Frame.width, Frame.height, Frame.buffer.get(),
                         Frame.length, &info, DIB_RGB_COLORS, SRCCOPY) != 0;
}

} // namespace

void TSampleGrabberCallback::BufferCB(const TCaptureFrame &Frame)
{
    // The running preview costs no copying: only a pending request does.
    if (!requested.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(mutex);
    if (!requested.load(std::memory_order_relaxed))
        return;
    const size_t needed = Frame.Length();
    if (needed == 0)
        return;
    if (capacity < needed) {
        buffer.reset();
        capacity = 0;
        buffer.reset(new (std::nothrow) uint8_t[needed]);
        if (!buffer)
            return;  // out of memory: the request times out
        capacity = needed;
    }
    Frame.CopyTo(buffer.get());
    length = needed;
    width = Frame.Width();
    height = Frame.Height();
    requested.store(false, std::memory_order_release);
    done.notify_all();
}

} // namespace zvc

using namespace zvc;

bool ZVCTakeSnapshot(const char *BmpPath, HDC Dc)
{
    TCaptureState &s = State();
    TSampleGrabberCallback &g = Grabber();
    if (!IsOpen() || !s.graph->HasPreview() || !s.enabled || g.requested.load())
        return false;
    const char *path = BmpPath ? BmpPath : "";
    const size_t len = std::strlen(path);
    // The path must fit its buffer with the terminating zero.
    if (len >= kSnapshotPathSize)
        return false;
    std::memcpy(s.snapshotPath, path, len + 1);
    {
        std::unique_lock<std::mutex> lock(g.mutex);
        g.requested.store(true, std::memory_order_release);
        // A steady clock: setting the calendar clock cannot stretch or cut the wait.
        const auto deadline = std::chrono::steady_clock::now() + kSnapshotWait;
        g.done.wait_until(lock, deadline, [&g] { return !g.requested.load(std::memory_order_acquire); });
        if (g.requested.load()) {
            g.requested.store(false);
            return false;
        }
    }
    // No request is pending: the callback leaves the frame alone.
    bool ok = true;
    if (s.snapshotPath[0] && !WriteSnapshotBitmap(s.snapshotPath, g))
        ok = false;
    if (Dc && !DrawSnapshot(Dc, g))
        ok = false;
    return ok;
}
