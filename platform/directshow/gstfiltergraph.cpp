// The filter graph over GStreamer: one playbin per graph. Rendering a file
// prerolls the playbin to PAUSED; run, pause and stop are state changes;
// positions are time queries and flushing seeks. Bus messages are caught by
// a sync handler on whatever thread posts them: the end of the stream and
// streaming errors become queued events and a posted window message, so
// nothing depends on a GLib main loop. Video goes into an appsink whose
// frames our own video window paints. A decoder or container reader that
// is not installed is announced by a message of its own before the error
// it causes; the graph keeps its name, so the failure can say what is
// missing.
//
// GLib and GStreamer headers come before Qt's: Qt's keyword macros break them.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>
#include <gst/video/video.h>

#include "filtergraph.h"
#include "gstvideowindow.h"
#include "platform/gstreamer/gstreamer.h"
#include "platform/vcl/utf8units.h"
#include "platform/win/windowwidget.h"

#include <QApplication>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// How long rendering a file or settling after a seek may take.
constexpr auto kSettleLimit = std::chrono::seconds(20);
constexpr GstClockTime kSettleSlice = 20 * GST_MSECOND;
// How long a length that is still being estimated is waited for.
constexpr auto kDurationLimit = std::chrono::seconds(2);
// How long the error that failed a state change may take to reach the bus.
constexpr auto kErrorLimit = std::chrono::seconds(5);

std::string Utf16ToUtf8(const char16_t *s)
{
    std::string out;
    for (; *s; ++s) {
        uint32_t c = *s;
        if (c >= 0xD800 && c <= 0xDBFF && s[1] >= 0xDC00 && s[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(s[1]) - 0xDC00);
            ++s;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // a lone surrogate cannot be a file name character
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

HRESULT ResultOfError(const GError *err)
{
    if (!err)
        return E_FAIL;
    if (err->domain == GST_RESOURCE_ERROR) {
        switch (err->code) {
        case GST_RESOURCE_ERROR_NOT_FOUND:
            return DS_E_FILE_NOT_FOUND;
        case GST_RESOURCE_ERROR_OPEN_READ:
        case GST_RESOURCE_ERROR_OPEN_READ_WRITE:
        case GST_RESOURCE_ERROR_READ:
        case GST_RESOURCE_ERROR_NOT_AUTHORIZED:
            return DS_E_READ_FAILED;
        default:
            return E_FAIL;
        }
    }
    if (err->domain == GST_STREAM_ERROR) {
        switch (err->code) {
        case GST_STREAM_ERROR_CODEC_NOT_FOUND:
            return DS_E_NO_DECODER;
        case GST_STREAM_ERROR_TYPE_NOT_FOUND:
        case GST_STREAM_ERROR_WRONG_TYPE:
        case GST_STREAM_ERROR_DEMUX:
        case GST_STREAM_ERROR_FORMAT:
        case GST_STREAM_ERROR_DECODE:
            return DS_E_UNSUPPORTED_STREAM;
        default:
            return E_FAIL;
        }
    }
    if (err->domain == GST_CORE_ERROR && err->code == GST_CORE_ERROR_MISSING_PLUGIN)
        return DS_E_NO_DECODER;
    return E_FAIL;
}

// A sink from the description in an environment variable; null when the
// variable is unset or its description does not parse.
GstElement *SinkFromEnvironment(const char *variable)
{
    const char *desc = std::getenv(variable);
    if (!desc || !*desc)
        return nullptr;
    GError *err = nullptr;
    GstElement *sink = gst_parse_bin_from_description(desc, TRUE, &err);
    if (err) {
        g_error_free(err);
        if (sink)
            gst_object_unref(sink);
        return nullptr;
    }
    return sink;
}

struct TDsEvent {
    long code;
    intptr_t param1;
    intptr_t param2;
};

class TGstFilterGraph final : public IGraphBuilder,
                              public IMediaControl,
                              public IMediaEventEx,
                              public IMediaSeeking,
                              public IMediaPosition,
                              public IVideoWindow,
                              public IBasicVideo,
                              public IBasicAudio {
public:
    TGstFilterGraph() = default;
    TGstFilterGraph(const TGstFilterGraph &) = delete;
    TGstFilterGraph &operator=(const TGstFilterGraph &) = delete;

    bool Create();

    // IDsUnknown
    HRESULT QueryInterface(TDsInterface Id, void **Out) override;
    uint32_t AddRef() override { return ++m_refs; }
    uint32_t Release() override;

    // IGraphBuilder
    HRESULT RenderFile(const char16_t *FileName, const char16_t *PlayList) override;
    uint32_t GetMissingDecoders(char *Buffer, uint32_t MaxLen) override;

    // IMediaControl
    HRESULT Run() override { return ChangeState(GST_STATE_PLAYING); }
    HRESULT Pause() override { return ChangeState(GST_STATE_PAUSED); }
    // PAUSED keeps the preroll and the position, so a stopped graph can still
    // be positioned and shows its current frame.
    HRESULT Stop() override { return ChangeState(GST_STATE_PAUSED); }

    // IMediaEventEx
    HRESULT GetEvent(long *EventCode, intptr_t *Param1, intptr_t *Param2, long TimeoutMs) override;
    HRESULT FreeEventParams(long, intptr_t, intptr_t) override { return S_OK; }
    HRESULT SetNotifyWindow(HWND Wnd, UINT Msg, intptr_t InstanceData) override;

    // IMediaSeeking
    HRESULT SetTimeFormat(TDsTimeFormat Format) override
    {
        return Format == TDsTimeFormat::MediaTime ? S_OK : E_INVALIDARG;
    }
    HRESULT GetCurrentPosition(REFERENCE_TIME *Position) override;
    HRESULT GetDuration(REFERENCE_TIME *Duration) override;
    HRESULT SetPositions(REFERENCE_TIME *Current, uint32_t CurrentFlags, REFERENCE_TIME *Stop,
                         uint32_t StopFlags) override;

    // IVideoWindow
    HRESULT put_Owner(HWND Owner) override;
    HRESULT put_WindowStyle(long Style) override;
    HRESULT put_MessageDrain(HWND Drain) override;
    HRESULT SetWindowPosition(long Left, long Top, long Width, long Height) override;
    HRESULT put_Visible(long Visible) override;
    HRESULT get_Visible(long *Visible) override;
    HRESULT put_FullScreenMode(long FullScreen) override;
    HRESULT get_FullScreenMode(long *FullScreen) override;

    // IBasicVideo
    HRESULT GetVideoSize(long *Width, long *Height) override;

    // IBasicAudio
    HRESULT put_Volume(long Volume) override;
    HRESULT get_Volume(long *Volume) override;

private:
    ~TGstFilterGraph();

    static GstBusSyncReply OnBusMessage(GstBus *bus, GstMessage *msg, gpointer self);
    static GstFlowReturn OnNewPreroll(GstAppSink *sink, gpointer self);
    static GstFlowReturn OnNewSample(GstAppSink *sink, gpointer self);
    void TakeFrame(GstSample *sample);
    void QueueEvent(long code, intptr_t param1);
    HRESULT ChangeState(GstState state);
    // Waits until a pending state change has finished; the result of the
    // change (an error seen meanwhile ends the wait with that error).
    HRESULT Settle();
    // The result of a state change that failed: the error that says why.
    HRESULT FailureCause();
    HRESULT VideoPresent() const;
    void ShowVideo();

    std::atomic<uint32_t> m_refs{1};
    GstElement *m_playbin = nullptr;
    bool m_rendered = false;
    int m_videoStreams = 0;
    int m_audioStreams = 0;
    long m_volume = 0;

    // Written by the bus handler on streaming threads.
    std::mutex m_mutex;
    std::deque<TDsEvent> m_events;
    HWND m_notifyWnd = nullptr;
    UINT m_notifyMsg = 0;
    intptr_t m_notifyData = 0;
    HRESULT m_error = S_OK;
    std::condition_variable m_errorSeen;
    // What rendering the file found missing, in the order announced.
    std::vector<std::string> m_missing;

    // Video: frames handed from the appsink to the window on the GUI thread.
    std::shared_ptr<TGstVideoFrames> m_frames = std::make_shared<TGstVideoFrames>();
    QObject *m_guiContext = nullptr;
    QPointer<TGstVideoWindow> m_window;
    std::atomic<bool> m_repaintPending{false};
    HWND m_owner = nullptr;
    HWND m_drain = nullptr;
    long m_style = 0;
    QRect m_placement;
    bool m_visible = true;
    bool m_fullScreen = false;
};

bool TGstFilterGraph::Create()
{
    m_playbin = gst_element_factory_make("playbin", nullptr);
    if (!m_playbin)
        return false;
    gst_object_ref_sink(m_playbin);
    GstBus *bus = gst_element_get_bus(m_playbin);
    gst_bus_set_sync_handler(bus, &TGstFilterGraph::OnBusMessage, this, nullptr);
    gst_object_unref(bus);
    m_guiContext = new QObject;
    return true;
}

TGstFilterGraph::~TGstFilterGraph()
{
    if (m_playbin) {
        // Stopping joins the streaming threads, so no callback outlives us.
        gst_element_set_state(m_playbin, GST_STATE_NULL);
        GstBus *bus = gst_element_get_bus(m_playbin);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_object_unref(m_playbin);
    }
    delete m_window.data();
    delete m_guiContext;  // drops repaint requests still queued for it
}

HRESULT TGstFilterGraph::QueryInterface(TDsInterface Id, void **Out)
{
    if (!Out)
        return E_POINTER;
    *Out = nullptr;
    switch (Id) {
    case TDsInterface::GraphBuilder: *Out = static_cast<IGraphBuilder *>(this); break;
    case TDsInterface::MediaControl: *Out = static_cast<IMediaControl *>(this); break;
    case TDsInterface::MediaEventEx: *Out = static_cast<IMediaEventEx *>(this); break;
    case TDsInterface::MediaSeeking: *Out = static_cast<IMediaSeeking *>(this); break;
    case TDsInterface::MediaPosition: *Out = static_cast<IMediaPosition *>(this); break;
    case TDsInterface::VideoWindow: *Out = static_cast<IVideoWindow *>(this); break;
    case TDsInterface::BasicVideo: *Out = static_cast<IBasicVideo *>(this); break;
    case TDsInterface::BasicAudio: *Out = static_cast<IBasicAudio *>(this); break;
    }
    if (!*Out)
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

uint32_t TGstFilterGraph::Release()
{
    uint32_t left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

GstBusSyncReply TGstFilterGraph::OnBusMessage(GstBus *, GstMessage *msg, gpointer self)
{
    auto *g = static_cast<TGstFilterGraph *>(self);
    switch (GST_MESSAGE_TYPE(msg)) {
    case GST_MESSAGE_EOS:
        g->QueueEvent(EC_COMPLETE, 0);
        break;
    case GST_MESSAGE_ERROR: {
        GError *err = nullptr;
        gst_message_parse_error(msg, &err, nullptr);
        HRESULT hr = ResultOfError(err);
        if (err)
            g_error_free(err);
        bool report;
        {
            std::lock_guard<std::mutex> lock(g->m_mutex);
            report = g->m_error == S_OK;  // the first error is the cause
            if (report)
                g->m_error = hr;
        }
        if (report) {
            g->m_errorSeen.notify_all();
            g->QueueEvent(EC_ERRORABORT, hr);
        }
        break;
    }
    case GST_MESSAGE_ELEMENT:
        if (gst_is_missing_plugin_message(msg)) {
            gchar *description = gst_missing_plugin_message_get_description(msg);
            if (description) {
                std::lock_guard<std::mutex> lock(g->m_mutex);
                // Each stream of a kind announces it again.
                if (std::find(g->m_missing.begin(), g->m_missing.end(), description) == g->m_missing.end())
                    g->m_missing.emplace_back(description);
                g_free(description);
            }
        }
        break;
    default:
        break;
    }
    return GST_BUS_DROP;
}

void TGstFilterGraph::QueueEvent(long code, intptr_t param1)
{
    HWND wnd;
    UINT msg;
    intptr_t data;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(TDsEvent{code, param1, 0});
        wnd = m_notifyWnd;
        msg = m_notifyMsg;
        data = m_notifyData;
    }
    if (wnd)
        PostMessage(wnd, msg, 0, data);
}

HRESULT TGstFilterGraph::GetEvent(long *EventCode, intptr_t *Param1, intptr_t *Param2, long)
{
    if (!EventCode || !Param1 || !Param2)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_events.empty())
        return E_ABORT;
    const TDsEvent e = m_events.front();
    m_events.pop_front();
    *EventCode = e.code;
    *Param1 = e.param1;
    *Param2 = e.param2;
    return S_OK;
}

HRESULT TGstFilterGraph::SetNotifyWindow(HWND Wnd, UINT Msg, intptr_t InstanceData)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_notifyWnd = Wnd;
    m_notifyMsg = Msg;
    m_notifyData = InstanceData;
    return S_OK;
}

HRESULT TGstFilterGraph::RenderFile(const char16_t *FileName, const char16_t *PlayList)
{
    if (!FileName)
        return E_POINTER;
    if (PlayList || !*FileName)
        return E_INVALIDARG;
    if (m_rendered)
        return DS_E_WRONG_STATE;  // one file per graph

    GError *err = nullptr;
    gchar *uri = gst_filename_to_uri(Utf16ToUtf8(FileName).c_str(), &err);
    if (!uri) {
        if (err)
            g_error_free(err);
        return E_INVALIDARG;
    }
    g_object_set(m_playbin, "uri", uri, nullptr);
    g_free(uri);

    if (GstElement *audio = SinkFromEnvironment("CALYRA_AUDIO_SINK"))
        g_object_set(m_playbin, "audio-sink", audio, nullptr);
    GstElement *video = SinkFromEnvironment("CALYRA_VIDEO_SINK");
    if (!video) {
        video = gst_element_factory_make("appsink", nullptr);
        if (!video)
            return E_OUTOFMEMORY;
        GstCaps *caps = gst_caps_from_string("video/x-raw,format=BGRx");
        gst_app_sink_set_caps(GST_APP_SINK(video), caps);
        gst_caps_unref(caps);
        GstAppSinkCallbacks callbacks{};
        callbacks.new_preroll = &TGstFilterGraph::OnNewPreroll;
        callbacks.new_sample = &TGstFilterGraph::OnNewSample;
        gst_app_sink_set_callbacks(GST_APP_SINK(video), &callbacks, this, nullptr);
        g_object_set(video, "sync", TRUE, "max-buffers", 1u, "drop", TRUE, nullptr);
    }
    g_object_set(m_playbin, "video-sink", video, nullptr);

    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_error = S_OK;
        m_missing.clear();
    }
    HRESULT hr = ChangeState(GST_STATE_PAUSED);
    if (SUCCEEDED(hr)) {
        gint nVideo = 0, nAudio = 0;
        g_object_get(m_playbin, "n-video", &nVideo, "n-audio", &nAudio, nullptr);
        m_videoStreams = nVideo;
        m_audioStreams = nAudio;
        if (nVideo == 0 && nAudio == 0)
            hr = DS_E_UNSUPPORTED_STREAM;
    }
    if (SUCCEEDED(hr)) {
        // A parser without a header that states the length (plain MPEG
        // audio) estimates it only after some while; a seek to the start
        // makes it look the length up at once.
        gint64 ns = 0;
        if (!gst_element_query_duration(m_playbin, GST_FORMAT_TIME, &ns) &&
            gst_element_seek_simple(m_playbin, GST_FORMAT_TIME,
                                    GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), 0))
            hr = Settle();
    }
    if (FAILED(hr)) {
        gst_element_set_state(m_playbin, GST_STATE_NULL);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.clear();  // the failure is reported by the result alone
        return hr;
    }
    m_rendered = true;
    if (m_videoStreams > 0 && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        m_window = new TGstVideoWindow(m_frames);
        ShowVideo();
    }
    return S_OK;
}

uint32_t TGstFilterGraph::GetMissingDecoders(char *Buffer, uint32_t MaxLen)
{
    if (!Buffer || MaxLen == 0)
        return 0;
    std::string all;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const std::string &m : m_missing)
            all += (all.empty() ? "" : ", ") + m;
    }
    // The names may be translated: never end inside a UTF-8 sequence.
    const size_t n = Utf8CutLength(all, MaxLen - 1);
    std::memcpy(Buffer, all.data(), n);
    Buffer[n] = '\0';
    return uint32_t(n);
}

HRESULT TGstFilterGraph::ChangeState(GstState state)
{
    if (!m_playbin)
        return E_UNEXPECTED;
    if (state != GST_STATE_PAUSED && !m_rendered)
        return DS_E_WRONG_STATE;
    GstStateChangeReturn r = gst_element_set_state(m_playbin, state);
    if (r == GST_STATE_CHANGE_FAILURE)
        return FailureCause();
    if (r == GST_STATE_CHANGE_ASYNC)
        return Settle();
    return S_OK;
}

HRESULT TGstFilterGraph::FailureCause()
{
    // A change that fails on a streaming thread is given up as soon as the
    // bin where it failed hears of the error, while the error itself is
    // still on its way up to our bus: wait for it, so the failure tells its
    // cause (a missing decoder, an unreadable file) rather than a bare
    // "failed".
    std::unique_lock<std::mutex> lock(m_mutex);
    m_errorSeen.wait_for(lock, kErrorLimit, [this] { return m_error != S_OK; });
    return m_error != S_OK ? m_error : E_FAIL;
}

HRESULT TGstFilterGraph::Settle()
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        GstStateChangeReturn r = gst_element_get_state(m_playbin, nullptr, nullptr, kSettleSlice);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_error != S_OK)
                return m_error;
        }
        if (r == GST_STATE_CHANGE_FAILURE)
            return FailureCause();
        if (r != GST_STATE_CHANGE_ASYNC)
            return S_OK;
        if (std::chrono::steady_clock::now() - start > kSettleLimit)
            return DS_E_TIMEOUT;
    }
}

HRESULT TGstFilterGraph::GetCurrentPosition(REFERENCE_TIME *Position)
{
    if (!Position)
        return E_POINTER;
    if (!m_rendered)
        return DS_E_WRONG_STATE;
    gint64 ns = 0;
    if (!gst_element_query_position(m_playbin, GST_FORMAT_TIME, &ns) || ns < 0)
        return E_FAIL;
    *Position = ns / 100;
    return S_OK;
}

HRESULT TGstFilterGraph::GetDuration(REFERENCE_TIME *Duration)
{
    if (!Duration)
        return E_POINTER;
    if (!m_rendered)
        return DS_E_WRONG_STATE;
    // A parser that had to estimate the length may take a moment more.
    const auto start = std::chrono::steady_clock::now();
    gint64 ns = 0;
    while (!gst_element_query_duration(m_playbin, GST_FORMAT_TIME, &ns) || ns < 0) {
        if (std::chrono::steady_clock::now() - start > kDurationLimit)
            return E_FAIL;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    *Duration = ns / 100;
    return S_OK;
}

HRESULT TGstFilterGraph::SetPositions(REFERENCE_TIME *Current, uint32_t CurrentFlags, REFERENCE_TIME *,
                                      uint32_t StopFlags)
{
    constexpr uint32_t kPositioningMask = 0x3;
    if ((StopFlags & kPositioningMask) != AM_SEEKING_NoPositioning)
        return E_NOTIMPL;
    if ((CurrentFlags & kPositioningMask) == AM_SEEKING_NoPositioning)
        return S_OK;
    if ((CurrentFlags & kPositioningMask) != AM_SEEKING_AbsolutePositioning)
        return E_NOTIMPL;
    if (!Current)
        return E_POINTER;
    if (*Current < 0 || *Current > G_MAXINT64 / 100)
        return E_INVALIDARG;
    if (!m_rendered)
        return DS_E_WRONG_STATE;
    if (!gst_element_seek_simple(m_playbin, GST_FORMAT_TIME,
                                 GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), *Current * 100))
        return E_FAIL;
    return Settle();
}

// Video -------------------------------------------------------------------

HRESULT TGstFilterGraph::VideoPresent() const
{
    return m_rendered && m_videoStreams > 0 ? S_OK : E_NOINTERFACE;
}

void TGstFilterGraph::ShowVideo()
{
    if (!m_window)
        return;
    if (m_fullScreen) {
        if (m_window->parentWidget())
            m_window->setParent(nullptr);
        m_window->showFullScreen();
        return;
    }
    QWidget *host = GetWindowWidget(m_owner);
    if (m_window->parentWidget() != host || m_window->isWindow() != (host == nullptr)) {
        m_window->hide();
        m_window->setParent(host);
    }
    m_window->setAttribute(Qt::WA_TransparentForMouseEvents, m_drain != nullptr);
    m_window->setGeometry(m_placement);
    // Without an owner the frames are dropped: we open no window of our own.
    m_window->setVisible(host && m_visible);
}

HRESULT TGstFilterGraph::put_Owner(HWND Owner)
{
    if (HRESULT hr = VideoPresent(); FAILED(hr))
        return hr;
    if (Owner && !IsWindow(Owner))
        return E_INVALIDARG;
    m_owner = Owner;
    ShowVideo();
    return S_OK;
}

HRESULT TGstFilterGraph::put_WindowStyle(long Style)
{
    if (HRESULT hr = VideoPresent(); FAILED(hr))
        return hr;
    m_style = Style;
    return S_OK;
}

HRESULT TGstFilterGraph::put_MessageDrain(HWND Drain)
{
    if (HRESULT hr = VideoPresent(); FAILED(hr))
        return hr;
    if (Drain && !IsWindow(Drain))
        return E_INVALIDARG;
    m_drain = Drain;
    ShowVideo();
    return S_OK;
}

HRESULT TGstFilterGraph::SetWindowPosition(long Left, long Top, long Width, long Height)
{
    if (HRESULT hr = VideoPresent(); FAILED(hr))
        return hr;
    if (Width < 0 || Height < 0)
        return E_INVALIDARG;
    m_placement = QRect(int(Left), int(Top), int(Width), int(Height));
    ShowVideo();
    return S_OK;
}

HRESULT TGstFilterGraph::put_Visible(long Visible)
{
    if (HRESULT hr = VideoPresent(); FAILED(hr))
        return hr;
    m_visible = Visible != OAFALSE;
    ShowVideo();
    return S_OK;
}

HRESULT TGstFilterGraph::get_Visible(long *Visible)
{
    if (HRESULT hr = VideoPresent(); FAILED(hr))
        return hr;
    if (!Visible)
        return E_POINTER;
    *Visible = m_visible ? OATRUE : OAFALSE;
    return S_OK;
}

HRESULT TGstFilterGraph::put_FullScreenMode(long FullScreen)
{
    if (HRESULT hr = VideoPresent(); FAILED(hr))
        return hr;
    m_fullScreen = FullScreen != OAFALSE;
    ShowVideo();
    return S_OK;
}

HRESULT TGstFilterGraph::get_FullScreenMode(long *FullScreen)
{
    if (HRESULT hr = VideoPresent(); FAILED(hr))
        return hr;
    if (!FullScreen)
        return E_POINTER;
    *FullScreen = m_fullScreen ? OATRUE : OAFALSE;
    return S_OK;
}

HRESULT TGstFilterGraph::GetVideoSize(long *Width, long *Height)
{
    if (HRESULT hr = VideoPresent(); FAILED(hr))
        return hr;
    if (!Width || !Height)
        return E_POINTER;
    const QImage frame = m_frames->Latest();
    *Width = frame.width();
    *Height = frame.height();
    return S_OK;
}

GstFlowReturn TGstFilterGraph::OnNewPreroll(GstAppSink *sink, gpointer self)
{
    if (GstSample *s = gst_app_sink_pull_preroll(sink)) {
        static_cast<TGstFilterGraph *>(self)->TakeFrame(s);
        gst_sample_unref(s);
    }
    return GST_FLOW_OK;
}

GstFlowReturn TGstFilterGraph::OnNewSample(GstAppSink *sink, gpointer self)
{
    if (GstSample *s = gst_app_sink_pull_sample(sink)) {
        static_cast<TGstFilterGraph *>(self)->TakeFrame(s);
        gst_sample_unref(s);
    }
    return GST_FLOW_OK;
}

void TGstFilterGraph::TakeFrame(GstSample *sample)
{
    GstVideoInfo info;
    GstCaps *caps = gst_sample_get_caps(sample);
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps))
        return;
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ))
        return;
    const int width = GST_VIDEO_FRAME_WIDTH(&frame);
    const int height = GST_VIDEO_FRAME_HEIGHT(&frame);
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    const auto *data = static_cast<const uchar *>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    QImage image;
    if (width > 0 && height > 0 && stride >= width * 4) {
        // Rows are padded: copy each with the stride the frame reports.
        image = QImage(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            std::memcpy(image.scanLine(y), data + size_t(y) * size_t(stride), size_t(width) * 4);
    }
    gst_video_frame_unmap(&frame);
    if (image.isNull())
        return;
    m_frames->Store(std::move(image));
    // One repaint request at a time; the window paints whatever is latest.
    if (!m_repaintPending.exchange(true)) {
        QMetaObject::invokeMethod(
            m_guiContext,
            [this] {
                m_repaintPending = false;
                if (m_window)
                    m_window->update();
            },
            Qt::QueuedConnection);
    }
}

// Audio -------------------------------------------------------------------

HRESULT TGstFilterGraph::put_Volume(long Volume)
{
    if (!m_rendered)
        return DS_E_WRONG_STATE;
    if (m_audioStreams == 0)
        return E_NOTIMPL;
    if (Volume < -10000 || Volume > 0)
        return E_INVALIDARG;
    // Hundredths of a decibel to a linear factor; the bottom is silence.
    const double linear = Volume == -10000 ? 0.0 : std::pow(10.0, double(Volume) / 2000.0);
    g_object_set(m_playbin, "volume", linear, nullptr);
    m_volume = Volume;
    return S_OK;
}

HRESULT TGstFilterGraph::get_Volume(long *Volume)
{
    if (!Volume)
        return E_POINTER;
    if (!m_rendered)
        return DS_E_WRONG_STATE;
    if (m_audioStreams == 0)
        return E_NOTIMPL;
    *Volume = m_volume;
    return S_OK;
}

} // namespace

HRESULT DsCreateFilterGraph(IGraphBuilder **Graph)
{
    if (!Graph)
        return E_POINTER;
    *Graph = nullptr;
    if (!gstreamer::InitGStreamer())
        return E_FAIL;
    auto *g = new TGstFilterGraph;
    if (!g->Create()) {
        g->Release();
        return E_FAIL;
    }
    *Graph = g;
    return S_OK;
}
