// Opening and closing the capture, running it, and its preview window.
#include "zerlinvideocapturelib.h"
#include "zvcstate.h"

#include "platform/win/windowwidget.h"

#include <QApplication>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zvc {

namespace {

// The result our failed steps report: the platform's unspecified failure.
constexpr uint32_t kFailed = 0x80004005u;

// Tracing is on when the variable is set, non-empty and not exactly "0": "1" or "yes" turn it on,
// while unset, "" or "0" leave it off.
bool TraceEnabled()
{
    const char *env = std::getenv("CALYRA_DEBUG_TRACE");
    return env && *env && std::strcmp(env, "0") != 0;
}

// The highest resolution the camera offers: the usable format of the
// greatest width (the first of equal widths) at 30 frames per second. No
// usable format leaves the choice to the camera.
bool SetHighestCaptureResolution(TCaptureGraph &Graph)
{
    const auto &formats = Graph.GetStreamCaps();
    int best = -1;
    for (size_t i = 0; i < formats.size(); ++i)
        if (formats[i].Usable && (best < 0 || formats[i].Width > formats[size_t(best)].Width))
            best = int(i);
    return best < 0 || Graph.SetFormat(best, kFrameDuration);
}

// Calls on a widget application's windows belong to its GUI thread.
bool OnCaptureThreadKind()
{
    QCoreApplication *app = QCoreApplication::instance();
    // With no application object the cast yields null, so the check passes without touching the
    // thread. A non-widget application also passes from any thread. Only a QApplication ties the
    // call to its own thread.
    return !qobject_cast<QApplication *>(app) || QThread::currentThread() == app->thread();
}

} // namespace

TCaptureState &State()
{
    // One state shared by every export, built on the first call. Its defaults are closed, with
    // visible set to true.
    static TCaptureState state;
    return state;
}

TSampleGrabberCallback &Grabber()
{
    static TSampleGrabberCallback grabber;
    return grabber;
}

bool IsOpen()
{
    const TCaptureState &s = State();
    // A capture opened on another thread counts as closed here, so every export called from that
    // thread refuses.
    return s.initialized && s.thread == std::this_thread::get_id();
}

void TraceFailure(uint32_t Result, int Line, const char *Call)
{
    char text[1024];
    // An over-long Call is cut so the line fits the 1024 bytes.
    std::snprintf(text, sizeof text, "FAILED(0x%x) LINE(%d) %s\n", Result, Line, Call);
    TraceText(text);
}

void TraceText(const char *Text)
{
    if (TraceEnabled())
        std::fputs(Text, stderr);
}

bool BuildPreviewGraph()
{
    TCaptureState &s = State();
    TCaptureGraph &graph = *s.graph;
    // On failure the graph is kept, and the caller's Uninitialize releases it.
    if (!graph.BuildPreview(s.owner)) {
        TraceFailure(kFailed, __LINE__, "hr");
        return false;
    }
    RECT rc{};
    // The preview fills the owner's whole client area: a client rectangle of 640 by 480 gives a
    // preview at 0,0 sized 640 by 480.
    GetClientRect(s.owner, &rc);
    if (!graph.SetPreviewOwner(s.owner) || !graph.SetPreviewRect(0, 0, rc.right - rc.left, rc.bottom - rc.top) ||
        !graph.SetPreviewVisible(s.visible)) {
        TraceFailure(kFailed, __LINE__, "m_pVideoWindow->put_Owner((OAHWND)g_hOwner)");
        return false;
    }
    // The owner is set before the callback is installed, so a snapshot drawn later finds it.
    Grabber().owner = s.owner;
    graph.SetFrameCallback([](const TCaptureFrame &Frame) { Grabber().BufferCB(Frame); });
    // Running follows the enabled flag: it is always true when opening, but a rebuild after a
    // dialog keeps a disabled capture stopped.
    if (s.enabled && !graph.Run()) {
        TraceFailure(kFailed, __LINE__, "m_pMediaControl->Run()");
        return false;
    }
    graph.SetPreviewVisible(s.visible);
    return true;
}

void Uninitialize()
{
    TCaptureState &s = State();
    // Stops the streaming thread before anything it uses goes.
    s.graph.reset();
    s.initialized = false;
    s.owner = nullptr;
    s.enabled = false;
    s.visible = false;
    // A default id matches no thread, so IsOpen is false from then on.
    s.thread = {};
}

} // namespace zvc

using namespace zvc;

bool ZVCInitialize(HWND Owner)
{
    TCaptureState &s = State();
    // A repeated open does not reopen anything: it succeeds only from the opening thread with the
    // same owner.
    if (s.initialized)
        return IsOpen() && Owner == s.owner;
    if (!Owner || !IsWindow(Owner) || !OnCaptureThreadKind())
        return false;
    s.graph = TCaptureGraph::OpenFirstDevice();
    if (!s.graph)
        return false;
    s.owner = Owner;
    // The flags are set before the steps below because BuildPreviewGraph reads owner, enabled and
    // visible. Each failure path calls Uninitialize to clear them again.
    s.thread = std::this_thread::get_id();
    s.initialized = true;
    s.enabled = true;
    s.visible = true;
    if (!SetHighestCaptureResolution(*s.graph)) {
        TraceFailure(kFailed, __LINE__, "SetHighestCaptureResolution(m_pCaptureDevice)");
        Uninitialize();
        return false;
    }
    if (!BuildPreviewGraph()) {
        Uninitialize();
        return false;
    }
    return true;
}

bool ZVCUninitialize()
{
    // Closing is refused only to another thread's calls; with nothing open
    // there is nothing to do.
    if (State().initialized && !IsOpen())
        return false;
    // With nothing open this only resets fields that are already cleared.
    Uninitialize();
    return true;
}

bool ZVCEnable()
{
    TCaptureState &s = State();
    // Enabling twice fails, as does enabling before a preview exists.
    if (!IsOpen() || s.enabled || !s.graph->HasPreview())
        return false;
    if (!s.graph->Run()) {
        TraceFailure(0x80004005u, __LINE__, "m_pMediaControl->Run()");
        return false;
    }
    s.enabled = true;
    // The stored visibility is applied again once the graph runs.
    s.graph->SetPreviewVisible(s.visible);
    return true;
}

bool ZVCDisable()
{
    TCaptureState &s = State();
    if (!IsOpen() || !s.enabled || !s.graph->HasPreview())
        return false;
    if (!s.graph->Stop()) {
        TraceFailure(0x80004005u, __LINE__, "m_pMediaControl->Stop()");
        return false;
    }
    s.enabled = false;
    return true;
}

bool ZVCIsEnabled()
{
    return IsOpen() && State().enabled;
}

bool ZVCShowPreview()
{
    TCaptureState &s = State();
    // Showing an already visible preview reports false and changes nothing.
    if (!IsOpen() || s.visible || !s.graph->HasPreview() || !s.graph->SetPreviewVisible(true))
        return false;
    s.visible = true;
    return true;
}

bool ZVCHidePreview()
{
    TCaptureState &s = State();
    if (!IsOpen() || !s.visible || !s.graph->HasPreview() || !s.graph->SetPreviewVisible(false))
        return false;
    s.visible = false;
    // Erasing the owner repaints the area the hidden video covered.
    InvalidateRect(s.owner, nullptr, true);
    return true;
}

bool ZVCIsPreviewVisible()
{
    return IsOpen() && State().visible;
}

bool ZVCSetPreviewPos(int Left, int Top, int Width, int Height)
{
    TCaptureState &s = State();
    return IsOpen() && s.graph->HasPreview() && s.graph->SetPreviewRect(Left, Top, Width, Height);
}

bool ZVCGetPreviewPos(int *Left, int *Top, int *Width, int *Height)
{
    TCaptureState &s = State();
    return IsOpen() && s.graph->HasPreview() && s.graph->GetPreviewRect(Left, Top, Width, Height);
}

bool ZVCGetSnapshotDimensions(int *Width, int *Height)
{
    TCaptureState &s = State();
    // Sizes are given only while running, the same condition a snapshot needs.
    if (!IsOpen() || !s.graph->HasPreview() || !s.enabled)
        return false;
    return s.graph->GetConnectedSize(Width, Height);
}
