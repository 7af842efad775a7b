// Media playback through a filter graph: our own small stand-in for the
// platform's graph manager and the interfaces the media player library uses
// of it. A graph plays one file; it runs its streaming on threads of its
// own and reports its events through an event queue and a posted message.
//
// The interfaces are facets of one reference-counted graph object: each
// QueryInterface adds a reference, each Release drops one, and the graph
// goes with the last. All calls are made on the thread that created the
// graph, which must run a Qt event loop (the video is painted there).
//
// Results are 32-bit status codes: 0 or a positive value for success, a
// negative value (high bit set) for failure; DsGetErrorText words them.
#pragma once

#include "platform/win/messages.h"

#include <cstdint>

using HRESULT = int32_t;
using REFERENCE_TIME = int64_t;  // units of 100 ns

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);
constexpr HRESULT E_POINTER = HRESULT(0x80004003u);
constexpr HRESULT E_ABORT = HRESULT(0x80004004u);
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
constexpr HRESULT E_UNEXPECTED = HRESULT(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057u);
// The file does not exist.
constexpr HRESULT DS_E_FILE_NOT_FOUND = HRESULT(0x80070002u);
// The file could not be read.
constexpr HRESULT DS_E_READ_FAILED = HRESULT(0x8007001Eu);
// The file's format is not one the graph can play.
constexpr HRESULT DS_E_UNSUPPORTED_STREAM = HRESULT(0x80040265u);
// The file is of a known kind, but a decoder for it is missing.
constexpr HRESULT DS_E_NO_DECODER = HRESULT(0x80040218u);
// The operation is not possible in the graph's present state.
constexpr HRESULT DS_E_WRONG_STATE = HRESULT(0x80040227u);
// The graph did not finish a state change in time.
constexpr HRESULT DS_E_TIMEOUT = HRESULT(0x8004022Eu);
// A window handle that is not (or no longer) a window.
constexpr HRESULT DS_E_INVALID_WINDOW = HRESULT(0x80070578u);

// Boolean values of the video window's properties.
constexpr long OATRUE = -1;
constexpr long OAFALSE = 0;

// Window styles the video window accepts (others are kept but mean nothing here).
constexpr long WS_CHILD = 0x40000000;
constexpr long WS_CLIPSIBLINGS = 0x04000000;
constexpr long WS_CLIPCHILDREN = 0x02000000;

// Event codes of the event queue.
constexpr long EC_COMPLETE = 0x01;     // every stream has reached its end
constexpr long EC_ERRORABORT = 0x03;   // streaming stopped on an error; parameter 1 is the result

// Positioning flags of IMediaSeeking::SetPositions.
constexpr uint32_t AM_SEEKING_NoPositioning = 0x0;
constexpr uint32_t AM_SEEKING_AbsolutePositioning = 0x1;

// Time format of IMediaSeeking: the only one offered is media time, 100 ns.
enum class TDsTimeFormat { MediaTime };

// The facets a graph offers through QueryInterface.
enum class TDsInterface {
    GraphBuilder,
    MediaControl,
    MediaEventEx,
    MediaSeeking,
    MediaPosition,
    VideoWindow,
    BasicVideo,
    BasicAudio,
};

class IDsUnknown {
public:
    // Stores the facet in *Out with a reference added; E_NOINTERFACE (and a
    // null *Out) for an unknown facet, E_POINTER for a null Out.
    virtual HRESULT QueryInterface(TDsInterface Id, void **Out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IDsUnknown() = default;
};

class IGraphBuilder : public IDsUnknown {
public:
    // Builds the graph for the file and brings it to a paused, ready state
    // (the first video frame is shown, nothing plays). PlayList must be null.
    // A file that needs a decoder (or a reader of its container) that is not
    // installed fails with DS_E_NO_DECODER, or plays the streams it can.
    virtual HRESULT RenderFile(const char16_t *FileName, const char16_t *PlayList) = 0;
    // What the last RenderFile found missing, as the media framework names
    // it ("H.264 (High Profile) decoder"), several joined by ", ", into
    // Buffer as DsGetErrorText writes (cut between characters, never inside
    // one); the number of bytes written, 0 when nothing was missing.
    virtual uint32_t GetMissingDecoders(char *Buffer, uint32_t MaxLen) = 0;

protected:
    ~IGraphBuilder() = default;
};

class IMediaControl : public IDsUnknown {
public:
    virtual HRESULT Run() = 0;
    virtual HRESULT Pause() = 0;
    // Stops the streams; the position stays where it was.
    virtual HRESULT Stop() = 0;

protected:
    ~IMediaControl() = default;
};

class IMediaEventEx : public IDsUnknown {
public:
    // Takes the oldest queued event; E_ABORT when the queue is empty (the
    // call never waits, whatever the time-out).
    virtual HRESULT GetEvent(long *EventCode, intptr_t *Param1, intptr_t *Param2, long TimeoutMs) = 0;
    virtual HRESULT FreeEventParams(long EventCode, intptr_t Param1, intptr_t Param2) = 0;
    // Every queued event posts Msg (wParam 0, lParam InstanceData) to Wnd;
    // a null Wnd posts nothing.
    virtual HRESULT SetNotifyWindow(HWND Wnd, UINT Msg, intptr_t InstanceData) = 0;

protected:
    ~IMediaEventEx() = default;
};

class IMediaSeeking : public IDsUnknown {
public:
    virtual HRESULT SetTimeFormat(TDsTimeFormat Format) = 0;
    virtual HRESULT GetCurrentPosition(REFERENCE_TIME *Position) = 0;
    virtual HRESULT GetDuration(REFERENCE_TIME *Duration) = 0;
    // Only absolute positioning of the current position is supported; the
    // stop position must be left alone (AM_SEEKING_NoPositioning). A negative
    // position is refused with E_INVALIDARG. Returns when the graph has
    // settled at the new position.
    virtual HRESULT SetPositions(REFERENCE_TIME *Current, uint32_t CurrentFlags, REFERENCE_TIME *Stop,
                                 uint32_t StopFlags) = 0;

protected:
    ~IMediaSeeking() = default;
};

// Offered for completeness of the facet set; it has no operations here.
class IMediaPosition : public IDsUnknown {
protected:
    ~IMediaPosition() = default;
};

// The window that shows the video. Every call fails with E_NOINTERFACE when
// the file has no video stream.
class IVideoWindow : public IDsUnknown {
public:
    // The window into whose client area the video is drawn; null for none
    // (the frames are then dropped).
    virtual HRESULT put_Owner(HWND Owner) = 0;
    virtual HRESULT put_WindowStyle(long Style) = 0;
    // Mouse and keyboard input over the video belongs to Drain (null: to
    // the video window itself).
    virtual HRESULT put_MessageDrain(HWND Drain) = 0;
    // Place the video in the owner's client area.
    virtual HRESULT SetWindowPosition(long Left, long Top, long Width, long Height) = 0;
    virtual HRESULT put_Visible(long Visible) = 0;
    virtual HRESULT get_Visible(long *Visible) = 0;
    virtual HRESULT put_FullScreenMode(long FullScreen) = 0;
    virtual HRESULT get_FullScreenMode(long *FullScreen) = 0;

protected:
    ~IVideoWindow() = default;
};

class IBasicVideo : public IDsUnknown {
public:
    // The size of the video frames; E_NOINTERFACE without video.
    virtual HRESULT GetVideoSize(long *Width, long *Height) = 0;

protected:
    ~IBasicVideo() = default;
};

class IBasicAudio : public IDsUnknown {
public:
    // Volume in hundredths of a decibel, -10000 (silence) to 0 (full);
    // E_INVALIDARG outside, E_NOTIMPL when the file has no audio stream.
    virtual HRESULT put_Volume(long Volume) = 0;
    virtual HRESULT get_Volume(long *Volume) = 0;

protected:
    ~IBasicAudio() = default;
};

// Makes an empty graph (the platform's graph-manager creation). *Graph is
// null on failure.
HRESULT DsCreateFilterGraph(IGraphBuilder **Graph);

// The text of a result code into Buffer (at most MaxLen - 1 characters and a
// terminating zero); returns the number of characters written, 0 when the
// code has no text (Buffer then holds an empty text when MaxLen > 0).
uint32_t DsGetErrorText(HRESULT Result, char *Buffer, uint32_t MaxLen);

// Where the sinks come from: the environment variables CALYRA_AUDIO_SINK and
// CALYRA_VIDEO_SINK may each hold a GStreamer element description (such as
// "fakesink sync=true") used instead of the device's audio output and our
// own video renderer; tests use them to play headless and in step with the
// clock.
