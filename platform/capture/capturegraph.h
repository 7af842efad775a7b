// Video capture over GStreamer: our own stand-in for the platform's capture
// graph (device enumeration, stream configuration, sample grabber, video
// window and media control), reduced to what the capture library uses.
//
// The device is the first video source the GStreamer device monitor finds
// (a V4L2 camera). Setting the environment variable CALYRA_CAPTURE_SOURCE
// replaces it: "none" finds no device at all; "test" is a synthetic live
// source (a colour-bar pattern) whose formats can be given after a colon,
// "test:WxH[@fps],WxH...", e.g. "test:162x120@15,80x60" (default
// "test:160x120,320x240"; without "@fps" any rate up to 30 per second).
//
// The preview part of the graph runs source -> RGB converter -> grabber.
// The grabber hands every frame to the frame callback, on a streaming thread,
// in the layout of a 24-bit bitmap (blue-green-red, rows bottom-up, each row
// padded to 4 bytes), and keeps the latest frame for the preview window: a
// child of the owner window that paints it stretched over its rectangle and
// lets every mouse and keyboard input through to the owner.
//
// Everything but the frame callback is called on the thread that owns the
// owner window (the GUI thread).
#pragma once

#include "cameracontrols.h"
#include "platform/win/messages.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One stream capability of the device.
struct TCaptureFormat {
    int Width = 0;
    int Height = 0;
    std::string MediaType;  // "video/x-raw", "image/jpeg", ...
    std::string Detail;     // the pixel format or codec, for people
    // Frames of this kind can be turned into RGB frames by the graph.
    bool Usable = false;
};

// A frame on its way through the grabber, valid during the callback only.
class TCaptureFrame {
public:
    TCaptureFrame(const uint8_t *Top, int Stride, int Width, int Height);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Bytes of the frame as a 24-bit bitmap: padded row size x height.
    size_t Length() const;
    // Writes Length() bytes to Destination: rows bottom-up, padded to 4.
    void CopyTo(uint8_t *Destination) const;

private:
    const uint8_t *m_top;
    int m_stride;
    int m_width;
    int m_height;
};

using TCaptureFrameCallback = std::function<void(const TCaptureFrame &Frame)>;

class TCaptureGraph {
public:
    // Opens the first video source (see above); null when there is none.
    static std::unique_ptr<TCaptureGraph> OpenFirstDevice();
    ~TCaptureGraph();
    TCaptureGraph(const TCaptureGraph &) = delete;
    TCaptureGraph &operator=(const TCaptureGraph &) = delete;

    const std::string &FriendlyName() const;

    // The device's stream capabilities, in the device's order.
    const std::vector<TCaptureFormat> &GetStreamCaps() const;
    // Captures in capability Index (which must be usable) at the frame rate
    // nearest to one frame per FrameDuration (units of 100 ns) that it
    // offers. Takes effect when the preview part is next built. False for an
    // index out of range or an unusable format.
    bool SetFormat(int Index, int64_t FrameDuration);
    // The capability in use; -1 while the device chooses.
    int GetFormat() const;

    // The camera's own controls; null when it has none.
    TCameraControls *CameraControls();

    // Builds the preview part with its window inside Owner's client area
    // (hidden, at 0, 0, 0, 0). An owner without a widget gets no window on
    // screen; its frames still reach the grabber. False when the part cannot
    // be built (nothing is then left of it) or already exists.
    bool BuildPreview(HWND Owner);
    bool HasPreview() const;
    // Stops the graph and removes the preview part and its window.
    void TearDownPreview();
    // The size of the frames the grabber gets; false before it is known.
    bool GetConnectedSize(int *Width, int *Height) const;
    // Called for every frame on a streaming thread; empty for none.
    void SetFrameCallback(TCaptureFrameCallback Callback);

    // Starts the frames flowing; false when the source cannot run (no
    // preview part, the device is busy or gone, the format is refused).
    bool Run();
    // Stops them; false without a preview part.
    bool Stop();
    bool IsRunning() const;

    // The preview window. False without a preview part.
    bool SetPreviewOwner(HWND Owner);
    bool SetPreviewVisible(bool Visible);
    bool GetPreviewVisible(bool *Visible) const;
    bool SetPreviewRect(int Left, int Top, int Width, int Height);
    bool GetPreviewRect(int *Left, int *Top, int *Width, int *Height) const;

private:
    struct TImpl;
    explicit TCaptureGraph(std::unique_ptr<TImpl> Impl);
    std::unique_ptr<TImpl> m_impl;
};
