// The player objects behind the exported VMP functions. Each player owns one
// filter graph of the file it has open, through the graph's interfaces; all
// of them are obtained together when a file opens and released together
// when it closes.
#include "calyramediaplayerlib.h"

#include "platform/directshow/filtergraph.h"
#include "platform/win/windowwidget.h"

#include <cstdio>
#include <cstring>
#include <new>

// The handle behind every exported function. While the player is closed, all interface pointers
// are null. BuildGraph fills them in order, and ClosePlayer releases and nulls each one, so a
// half-built player can be closed like a whole one.
struct TVmpPlayer {
    // Receives WM_VMP_ERROR_TEXT and WM_VMP_GRAPH_NOTIFY; set once by VMPCreate and never cleared
    // by a close.
    HWND notifyWindow = nullptr;
    // May be set before any file is open; BuildGraph places the video into it, and a close leaves
    // it in place for the next open.
    HWND videoTarget = nullptr;
    // vsClosed until an open succeeds, then moved by Play, Pause and Stop only after the graph
    // call succeeds; ClosePlayer returns it to vsClosed.
    int state = vsClosed;
    IGraphBuilder *graph = nullptr;
    IMediaControl *mediaControl = nullptr;
    IMediaEventEx *mediaEvent = nullptr;
    IBasicAudio *basicAudio = nullptr;
    IMediaSeeking *mediaSeeking = nullptr;
    IMediaPosition *mediaPosition = nullptr;
    IVideoWindow *videoWindow = nullptr;
    IBasicVideo *basicVideo = nullptr;
    // Each graph call made through the exports stores its result here; SendErrorText reads it to
    // build the message.
    HRESULT lastResult = S_OK;
};

namespace {

// With SMTO_ABORTIFHUNG, a hung notify window holds the calling thread for at most a second.
constexpr UINT kErrorTextTimeoutMs = 1000;
// The longest graph text we take (with its terminating zero).
constexpr uint32_t kGraphTextMax = 160;

// Makes the video window a child of the target that neither draws over its siblings nor over its
// own children.
constexpr long kVideoStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

// Sends the text of the last result, naming the method, to the notify window.
void SendErrorText(TVmpPlayer *p, const char *method)
{
    // The graph's text, the suffix and the longest method name fit.
    char text[kGraphTextMax + 96];
    // A zero return is taken as no text from the graph, and the hex fallback is written within the
    // same 160 bytes.
    if (DsGetErrorText(p->lastResult, text, kGraphTextMax) == 0)
        std::snprintf(text, kGraphTextMax, "Unknown Error: 0x%2x", unsigned(p->lastResult));
    // Always below kGraphTextMax, because both writers above stay within that many bytes including
    // the zero.
    size_t used = std::strlen(text);
    // A file that needs a decoder nobody installed: say which, as far as the
    // graph's text has room (the names are cut between characters).
    static constexpr char kMissing[] = " Missing: ";
    // 10 for " Missing: " plus 1 for the full stop, so 11.
    constexpr size_t kAround = (sizeof kMissing - 1) + 1;  // the lead and the full stop
    // Appends only if at least one character of names fits: with kAround 11 this needs used of 147
    // or less.
    if (p->lastResult == DS_E_NO_DECODER && p->graph && used + kAround + 1 < kGraphTextMax) {
        char names[kGraphTextMax];
        // For example, used 100 gives room 48. Names get a 49-byte buffer (48 characters and the
        // zero), and the append writes 10 + 48 + 1 = 59 characters plus the zero, exactly the 60
        // bytes left below kGraphTextMax.
        const size_t room = kGraphTextMax - 1 - used - kAround;
        // A positive return is taken as names having been written.
        if (p->graph->GetMissingDecoders(names, uint32_t(room + 1)) > 0)
            used += size_t(std::snprintf(text + used, kGraphTextMax - used, "%s%s.", kMissing, names));
    }
    // The method suffix uses the 96 spare bytes past kGraphTextMax; snprintf truncates anything
    // longer.
    std::snprintf(text + used, sizeof text - used, " (Method='%s').", method);
    // The text is on this stack frame, so it is sent synchronously; the receiver must copy it
    // before returning.
    SendMessageTimeout(p->notifyWindow, WM_VMP_ERROR_TEXT, WPARAM(std::strlen(text)), LPARAM(text),
                       SMTO_ABORTIFHUNG, kErrorTextTimeoutMs, nullptr);
}

// Nulling after Release makes a second close of the same player do nothing.
template <typename T>
void ReleaseInterface(T *&i)
{
    if (i) {
        i->Release();
        i = nullptr;
    }
}

// out receives whatever the call left in p, which starts as null, so a failed query leaves nothing
// for ClosePlayer to release.
template <typename T>
HRESULT Query(IGraphBuilder *graph, TDsInterface id, T *&out)
{
    void *p = nullptr;
    HRESULT hr = graph->QueryInterface(id, &p);
    out = static_cast<T *>(p);
    return hr;
}

// Stops the graph before tearing anything down and detaches the video window from the target
// before releasing it. The graph goes last, after every interface taken from it. The windows and
// lastResult are kept.
void ClosePlayer(TVmpPlayer *p)
{
    if (p->mediaControl)
        p->mediaControl->Stop();
    p->state = vsClosed;
    if (p->videoWindow) {
        // The drain, visibility and owner are cleared in that order, so the target stops receiving
        // the video window's messages before the window is hidden and unparented.
        p->videoWindow->put_MessageDrain(nullptr);
        p->videoWindow->put_Visible(OAFALSE);
        p->videoWindow->put_Owner(nullptr);
    }
    // After this, no more WM_VMP_GRAPH_NOTIFY messages reach the notify window for this graph.
    if (p->mediaEvent)
        p->mediaEvent->SetNotifyWindow(nullptr, 0, 0);
    ReleaseInterface(p->mediaEvent);
    ReleaseInterface(p->mediaSeeking);
    ReleaseInterface(p->mediaPosition);
    ReleaseInterface(p->mediaControl);
    ReleaseInterface(p->basicAudio);
    ReleaseInterface(p->basicVideo);
    ReleaseInterface(p->videoWindow);
    ReleaseInterface(p->graph);
}

// Reparents the video window into the target and sizes it to the target's client area. The chain
// stops at the first failure, whose result goes to lastResult with an error text. Without a target
// or video window, it answers false and leaves lastResult alone.
bool PlaceVideo(TVmpPlayer *p)
{
    if (!p->videoTarget || !p->videoWindow)
        return false;
    // GetClientRect gives left and top 0, so right and bottom are the width and height
    // SetWindowPosition expects: a 640×480 client gives (0, 0, 640, 480).
    RECT r{0, 0, 0, 0};
    HRESULT hr = p->videoWindow->put_Owner(p->videoTarget);
    if (SUCCEEDED(hr))
        hr = p->videoWindow->put_WindowStyle(kVideoStyle);
    if (SUCCEEDED(hr))
        hr = p->videoWindow->put_MessageDrain(p->videoTarget);
    // For example, a target window that has already been destroyed.
    if (SUCCEEDED(hr) && !GetClientRect(p->videoTarget, &r))
        hr = DS_E_INVALID_WINDOW;
    if (SUCCEEDED(hr))
        hr = p->videoWindow->SetWindowPosition(r.left, r.top, r.right, r.bottom);
    p->lastResult = hr;
    if (FAILED(hr)) {
        SendErrorText(p, "TCalyraMediaPlayer::UpdateVideoTargetPosition");
        return false;
    }
    return true;
}

// Builds the graph for the file; the first failure ends it.
HRESULT BuildGraph(TVmpPlayer *p, const char16_t *FileName)
{
    // Any failure returns with the interfaces obtained so far still held; VMPOpen's ClosePlayer
    // releases them.
    HRESULT hr = DsCreateFilterGraph(&p->graph);
    if (FAILED(hr))
        return hr;
    // RenderFile builds the filter chain for the file; each interface below is queried only after
    // it succeeds.
    if (FAILED(hr = p->graph->RenderFile(FileName, nullptr)))
        return hr;
    if (FAILED(hr = Query(p->graph, TDsInterface::MediaControl, p->mediaControl)))
        return hr;
    if (FAILED(hr = Query(p->graph, TDsInterface::MediaEventEx, p->mediaEvent)))
        return hr;
    if (FAILED(hr = Query(p->graph, TDsInterface::MediaSeeking, p->mediaSeeking)))
        return hr;
    if (FAILED(hr = Query(p->graph, TDsInterface::MediaPosition, p->mediaPosition)))
        return hr;
    if (FAILED(hr = Query(p->graph, TDsInterface::VideoWindow, p->videoWindow)))
        return hr;
    if (FAILED(hr = Query(p->graph, TDsInterface::BasicVideo, p->basicVideo)))
        return hr;
    if (FAILED(hr = Query(p->graph, TDsInterface::BasicAudio, p->basicAudio)))
        return hr;

    // The video's placement does not decide the open: a file without video
    // has no window to place.
    p->videoWindow->put_Owner(p->videoTarget);
    // Results are ignored here; PlaceVideo reports its own failure, and it returns false quietly
    // when no target is set yet.
    p->videoWindow->put_WindowStyle(kVideoStyle);
    PlaceVideo(p);

    // The host is expected to answer each WM_VMP_GRAPH_NOTIFY by calling VMPHandleNotification.
    if (FAILED(hr = p->mediaEvent->SetNotifyWindow(p->notifyWindow, WM_VMP_GRAPH_NOTIFY, 0)))
        return hr;
    // Media time is in 100 ns units, which the ×10000 and ÷10000 millisecond conversions below
    // rely on.
    return p->mediaSeeking->SetTimeFormat(TDsTimeFormat::MediaTime);
}

} // namespace

extern "C" {

bool VMPCreate(HWND NotifyWindow, VMPHandle *Handle)
{
    // Nowhere to put the player: refuse rather than write through null.
    if (!Handle)
        return false;
    *Handle = new (std::nothrow) TVmpPlayer;
    // Allocation may fail and leave *Handle null; every other export rejects a null handle.
    if (*Handle)
        (*Handle)->notifyWindow = NotifyWindow;
    return true;
}

// Releases the graph before freeing, so the handle must not be used after this call.
bool VMPDestroy(VMPHandle Handle)
{
    if (!Handle)
        return false;
    ClosePlayer(Handle);
    delete Handle;
    return true;
}

// An empty name is refused before anything is closed, so the current file stays open.
bool VMPOpen(VMPHandle Handle, const char16_t *FileName)
{
    if (!Handle || !FileName || !*FileName)
        return false;
    // Whatever an earlier open left (an open file or the remains of a failed
    // attempt) goes first, so no graph is ever lost.
    ClosePlayer(Handle);
    Handle->lastResult = BuildGraph(Handle, FileName);
    if (FAILED(Handle->lastResult)) {
        SendErrorText(Handle, "TCalyraMediaPlayer::Open");
        const HRESULT cause = Handle->lastResult;
        // Releases the half-built graph so that a failed open leaves the player closed with every
        // pointer null.
        ClosePlayer(Handle);
        Handle->lastResult = cause;
        return false;
    }
    // Open leaves the file stopped; playback needs VMPPlay.
    Handle->state = vsStopped;
    return true;
}

// Unlike VMPDestroy, the handle and both windows remain usable for another open.
bool VMPClose(VMPHandle Handle)
{
    if (!Handle)
        return false;
    ClosePlayer(Handle);
    return true;
}

// Works from stopped or paused, and is a no-op success when already playing.
bool VMPPlay(VMPHandle Handle)
{
    if (!Handle || !Handle->mediaControl)
        return false;
    if (Handle->state == vsPlaying)
        return true;
    if (Handle->state == vsClosed)
        return false;
    Handle->lastResult = Handle->mediaControl->Run();
    if (FAILED(Handle->lastResult)) {
        SendErrorText(Handle, "TCalyraMediaPlayer::Play");
        return false;
    }
    Handle->state = vsPlaying;
    return true;
}

// Only a playing player pauses; paused succeeds without a call, while stopped and closed fail.
bool VMPPause(VMPHandle Handle)
{
    if (!Handle || !Handle->mediaControl)
        return false;
    if (Handle->state == vsPaused)
        return true;
    if (Handle->state != vsPlaying)
        return false;
    Handle->lastResult = Handle->mediaControl->Pause();
    if (FAILED(Handle->lastResult)) {
        SendErrorText(Handle, "TCalyraMediaPlayer::Pause");
        return false;
    }
    Handle->state = vsPaused;
    return true;
}

// Works from playing or paused, and is a no-op success when already stopped.
bool VMPStop(VMPHandle Handle)
{
    if (!Handle || !Handle->mediaControl)
        return false;
    if (Handle->state == vsStopped)
        return true;
    if (Handle->state == vsClosed)
        return false;
    Handle->lastResult = Handle->mediaControl->Stop();
    if (FAILED(Handle->lastResult)) {
        SendErrorText(Handle, "TCalyraMediaPlayer::Stop");
        return false;
    }
    // The state is set before the rewind, so a failed rewind still reports success; only
    // lastResult keeps its result.
    Handle->state = vsStopped;
    // Rewind, and pause so that a video shows its first frame; the player
    // stays stopped.
    if (Handle->mediaSeeking) {
        REFERENCE_TIME start = 0;
        Handle->lastResult = Handle->mediaSeeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr,
                                                                AM_SEEKING_NoPositioning);
        // The graph ends paused at the start while the state says stopped; VMPPlay's Run starts it
        // from there.
        if (SUCCEEDED(Handle->lastResult))
            Handle->lastResult = Handle->mediaControl->Pause();
    }
    return true;
}

// Reports the cached state; the graph is not asked.
bool VMPGetState(VMPHandle Handle, int *State)
{
    if (!Handle || !State)
        return false;
    *State = Handle->state;
    return true;
}

bool VMPSetPosition(VMPHandle Handle, int Milliseconds)
{
    if (!Handle || !Handle->mediaSeeking)
        return false;
    // A position before the start has no meaning.
    if (Milliseconds < 0)
        return false;
    // 1500 ms becomes 15,000,000. The widening comes first because INT_MAX × 10000 does not fit in
    // an int.
    REFERENCE_TIME position = REFERENCE_TIME(Milliseconds) * 10000;
    Handle->lastResult = Handle->mediaSeeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr,
                                                            AM_SEEKING_NoPositioning);
    return SUCCEEDED(Handle->lastResult);
}

// Truncates, so 15,009,999 units reads as 1500 ms.
bool VMPGetPosition(VMPHandle Handle, int *Milliseconds)
{
    if (!Handle || !Handle->mediaSeeking || !Milliseconds)
        return false;
    REFERENCE_TIME position = 0;
    Handle->lastResult = Handle->mediaSeeking->GetCurrentPosition(&position);
    if (FAILED(Handle->lastResult)) {
        SendErrorText(Handle, "TCalyraMediaPlayer::GetPosition");
        return false;
    }
    *Milliseconds = int(position / 10000);
    return true;
}

bool VMPGetDuration(VMPHandle Handle, int *Milliseconds)
{
    if (!Handle || !Handle->mediaSeeking || !Milliseconds)
        return false;
    REFERENCE_TIME duration = 0;
    Handle->lastResult = Handle->mediaSeeking->GetDuration(&duration);
    if (FAILED(Handle->lastResult)) {
        SendErrorText(Handle, "TCalyraMediaPlayer::GetDuration");
        return false;
    }
    *Milliseconds = int(duration / 10000);
    return true;
}

// Maps Volume from 0 to Scale linearly onto IBasicAudio's -10000 to 0 range. With Scale 100,
// Volume 50 gives -5000 and Volume 0 gives -10000.
bool VMPSetVolume(VMPHandle Handle, int Scale, int Volume)
{
    if (!Handle || !Handle->graph || !Handle->basicAudio)
        return false;
    // A scale of 0 would divide by zero, a negative one turns the mapping over.
    if (Scale <= 0 || Volume < 0 || Volume > Scale)
        return false;
    // The 64-bit product keeps Volume × 10000 from overflowing when Scale is large.
    const long level = long(int64_t(Volume) * 10000 / Scale - 10000);
    Handle->lastResult = Handle->basicAudio->put_Volume(level);
    return SUCCEEDED(Handle->lastResult);
}

// The inverse of VMPSetVolume, but both divisions truncate: setting 1 of 3 stores -6667, which
// reads back as 0.
bool VMPGetVolume(VMPHandle Handle, int Scale, int *Volume)
{
    if (!Handle || !Handle->graph || !Handle->basicAudio || !Volume)
        return false;
    long level = 0;
    Handle->lastResult = Handle->basicAudio->get_Volume(&level);
    if (FAILED(Handle->lastResult))
        return false;
    *Volume = int((int64_t(level) + 10000) * Scale / 10000);
    return true;
}

// Answers from the pointers alone, which every successful open sets.
bool VMPHasAudio(VMPHandle Handle)
{
    return Handle && Handle->graph && Handle->basicAudio;
}

// Whether get_Visible succeeds decides the answer; the visibility value itself is not used.
bool VMPHasVideo(VMPHandle Handle)
{
    if (!Handle || !Handle->videoWindow || !Handle->basicVideo)
        return false;
    long visible = OAFALSE;
    Handle->lastResult = Handle->videoWindow->get_Visible(&visible);
    return SUCCEEDED(Handle->lastResult);
}

// The drain set by PlaceVideo is dropped before switching and is not restored here; PlaceVideo
// sets it again.
bool VMPSetFullScreen(VMPHandle Handle, bool FullScreen)
{
    if (!Handle || !Handle->videoWindow || !Handle->basicVideo)
        return false;
    Handle->videoWindow->put_MessageDrain(nullptr);
    Handle->lastResult = Handle->videoWindow->put_FullScreenMode(FullScreen ? OATRUE : OAFALSE);
    return SUCCEEDED(Handle->lastResult);
}

// False both when the query fails and when full-screen mode is off.
bool VMPGetFullScreen(VMPHandle Handle)
{
    if (!Handle || !Handle->videoWindow || !Handle->basicVideo)
        return false;
    long mode = OAFALSE;
    Handle->lastResult = Handle->videoWindow->get_FullScreenMode(&mode);
    return SUCCEEDED(Handle->lastResult) && mode != OAFALSE;
}

// The target is stored even when no file is open, and that case answers false; BuildGraph uses the
// stored target at the next open.
bool VMPSetVideoTarget(VMPHandle Handle, HWND Target)
{
    if (!Handle)
        return false;
    if (Target == Handle->videoTarget)
        return true;
    Handle->videoTarget = Target;
    if (!Handle->videoWindow)
        return false;
    return PlaceVideo(Handle);
}

// To be called after the target's size changes, so the video fills its new client area.
bool VMPUpdateVideoTargetPosition(VMPHandle Handle)
{
    if (!Handle)
        return false;
    return PlaceVideo(Handle);
}

// Drains every queued graph event. EndOfStream becomes true if any of them was EC_COMPLETE, and a
// player with no file answers true with EndOfStream false.
bool VMPHandleNotification(VMPHandle Handle, bool *EndOfStream)
{
    if (!Handle || !EndOfStream)
        return false;
    *EndOfStream = false;
    if (!Handle->mediaEvent)
        return true;
    long code = 0;
    intptr_t param1 = 0, param2 = 0;
    // A zero timeout makes the loop end as soon as the queue is empty.
    while (SUCCEEDED(Handle->mediaEvent->GetEvent(&code, &param1, &param2, 0))) {
        // Each fetched event's parameters are freed, including the events this loop ignores.
        Handle->mediaEvent->FreeEventParams(code, param1, param2);
        if (code == EC_COMPLETE)
            *EndOfStream = true;
    }
    return true;
}

} // extern "C"
