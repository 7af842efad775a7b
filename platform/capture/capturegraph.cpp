// The capture graph over GStreamer: a pipeline source ! capsfilter !
// [jpegdec] ! videoconvert ! appsink, built when the preview part is built
// and dropped when it is torn down. Frames are taken from the appsink on
// its streaming thread; nothing depends on a GLib main loop.
//
// GLib and GStreamer headers come before Qt's: Qt's keyword macros break them.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include "capturegraph.h"
#include "capturepreview_qt.h"
#include "platform/gstreamer/gstreamer.h"
#include "platform/win/dib.h"
#include "platform/win/windowwidget.h"

#include <QApplication>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// How long the source may take to start streaming.
constexpr GstClockTime kStartLimit = 5 * GST_SECOND;

// The largest value an int field allows: the value itself, the top of a
// range, the largest of a list; 0 when there is none.
int MaxInt(const GstStructure *s, const char *field)
{
    // An absent field gives 0; OpenFirstDevice then marks the format unusable because it needs a
    // width and a height above 0.
    const GValue *v = gst_structure_get_value(s, field);
    if (!v)
        return 0;
    if (G_VALUE_HOLDS_INT(v))
        return g_value_get_int(v);
    if (GST_VALUE_HOLDS_INT_RANGE(v))
        return gst_value_get_int_range_max(v);
    // For a list {320, 640, 160} the running maximum ends at 640. Entries that are not plain ints
    // are skipped, so a list holding none of them gives 0.
    if (GST_VALUE_HOLDS_LIST(v)) {
        int best = 0;
        for (guint i = 0; i < gst_value_list_get_size(v); ++i) {
            const GValue *e = gst_value_list_get_value(v, i);
            if (G_VALUE_HOLDS_INT(e))
                best = std::max(best, g_value_get_int(e));
        }
        return best;
    }
    return 0;
}

// Only asks whether the factory is registered, without making an element. The reference that find
// returns is dropped at once.
bool HasFactory(const char *name)
{
    GstElementFactory *f = gst_element_factory_find(name);
    if (!f)
        return false;
    gst_object_unref(f);
    return true;
}

// The synthetic source's formats from "WxH[@fps],..."; empty when the text
// holds none that parse.
std::vector<std::string> SyntheticCaps(const std::string &formats)
{
    std::vector<std::string> out;
    size_t pos = 0;
    // The loop runs while pos <= size so the item after the last comma is parsed too.
    // "160x120,320x240" yields "160x120", then "320x240", and pos ends at size + 1. An empty text
    // yields one empty item, which parses to nothing.
    while (pos <= formats.size()) {
        const size_t end = std::min(formats.find(',', pos), formats.size());
        const std::string item = formats.substr(pos, end - pos);
        int w = 0, h = 0, fps = 0;
        char tail = 0;
        // The trailing %c catches extra text after a rate: "80x60@15fps" gives n == 4 and is
        // dropped.
        const int n = std::sscanf(item.c_str(), "%dx%d@%d%c", &w, &h, &fps, &tail);
        const bool sized = n >= 2 && w > 0 && h > 0 && w <= 4096 && h <= 4096;
        // Takes a plain size (n == 2) or a size with a rate from 1 to 60. "162x120@15" gets
        // framerate=15/1; "80x60" gets the range 1/1 to 30/1.
        if (sized && (n == 2 || (n == 3 && fps > 0 && fps <= 60))) {
            std::string caps = "video/x-raw,format=BGR,width=" + std::to_string(w) + ",height=" + std::to_string(h);
            caps += n == 3 ? ",framerate=" + std::to_string(fps) + "/1" : std::string(",framerate=[1/1,30/1]");
            out.push_back(caps);
        }
        pos = end + 1;
    }
    return out;
}

} // namespace

// ---- TCaptureFrame ----

TCaptureFrame::TCaptureFrame(const uint8_t *Top, int Stride, int Width, int Height)
    : m_top(Top), m_stride(Stride), m_width(Width), m_height(Height)
{
}

size_t TCaptureFrame::Length() const
{
    // A non-positive height gives 0. Otherwise it is the padded row times the height: width 162 is
    // 486 used bytes, padded to 488, and 488 x 120 rows = 58560.
    return m_height > 0 ? DibRowBytes24(m_width) * size_t(m_height) : 0;
}

void TCaptureFrame::CopyTo(uint8_t *Destination) const
{
    const size_t row = DibRowBytes24(m_width);
    const size_t used = size_t(m_width) * 3;
    for (int y = 0; y < m_height; ++y) {
        // Source row y goes to bitmap row height-1-y, so the top row lands last. The stride may
        // differ from the padded row, so only the used bytes are copied and the padding is zeroed.
        uint8_t *dst = Destination + size_t(m_height - 1 - y) * row;
        std::memcpy(dst, m_top + ptrdiff_t(y) * m_stride, used);
        std::memset(dst + used, 0, row - used);
    }
}

// ---- TCaptureGraph ----

struct TCaptureGraph::TImpl {
    // TearDown sets the pipeline to NULL, which stops its streaming thread before the cached
    // structures, the selected caps and the device reference are freed.
    ~TImpl()
    {
        TearDown();
        for (GstStructure *s : structures)
            gst_structure_free(s);
        if (selected)
            gst_caps_unref(selected);
        if (device)
            gst_object_unref(device);
    }

    void TearDown()
    {
        if (pipeline) {
            // NULL stops streaming and releases the device before the last reference goes. The
            // sink belongs to the pipeline, so it is only cleared.
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
            pipeline = nullptr;
            sink = nullptr;
        }
        running = false;
        // If the owner widget already destroyed the window as its child, the QPointer reads null
        // and nothing is deleted.
        delete window.data();
        owner = nullptr;
        visible = false;
        rect = QRect();
    }

    // Puts the preview window where the state says.
    void ApplyWindow()
    {
        if (!window)
            return;
        // A null owner, or one without a widget, gives a null host. The window is hidden before it
        // changes parent.
        QWidget *host = owner ? GetWindowWidget(owner) : nullptr;
        if (window->parentWidget() != host) {
            window->hide();
            window->setParent(host);
        }
        window->setGeometry(rect);
        // Without an owner widget we open no window of our own.
        window->setVisible(host && visible);
    }

    // Runs on the appsink's streaming thread. A sample that cannot be pulled ends the stream. A
    // sample that is not BGR or cannot be mapped is skipped, but OK is still returned so streaming
    // goes on.
    static GstFlowReturn OnNewSample(GstAppSink *appsink, gpointer data)
    {
        auto *self = static_cast<TImpl *>(data);
        GstSample *sample = gst_app_sink_pull_sample(appsink);
        if (!sample)
            return GST_FLOW_EOS;
        GstVideoInfo info;
        GstVideoFrame frame;
        GstCaps *caps = gst_sample_get_caps(sample);
        GstBuffer *buffer = gst_sample_get_buffer(sample);
        if (caps && buffer && gst_video_info_from_caps(&info, caps) &&
            GST_VIDEO_INFO_FORMAT(&info) == GST_VIDEO_FORMAT_BGR &&
            gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
            const auto *top = static_cast<const uint8_t *>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
            const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
            const int w = GST_VIDEO_FRAME_WIDTH(&frame);
            const int h = GST_VIDEO_FRAME_HEIGHT(&frame);
            // Published through atomics so that GetConnectedSize on the GUI thread can read the
            // size when no format was selected.
            self->frameWidth.store(w);
            self->frameHeight.store(h);
            // copy() detaches the image from the mapped buffer, which is unmapped below. The
            // widget paints that copy later on its own thread.
            self->frames->Store(QImage(top, w, h, stride, QImage::Format_BGR888).copy());
            {
                // Holding the mutex makes SetFrameCallback wait until a running callback returns.
                // The frame points into the mapped buffer and is valid only inside this block.
                std::lock_guard<std::mutex> lock(self->callbackMutex);
                if (self->callback)
                    self->callback(TCaptureFrame(top, stride, w, h));
            }
            gst_video_frame_unmap(&frame);
        }
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }

    std::string name;
    bool synthetic = false;
    GstDevice *device = nullptr;
    std::string devicePath;
    std::vector<GstStructure *> structures;  // one per format
    // Index-aligned with structures: entry i of both describes the same capability.
    std::vector<TCaptureFormat> formats;
    // The fixated caps built by SetFormat; while it is null, BuildPreview's capsfilter asks only
    // for raw video.
    GstCaps *selected = nullptr;
    // Stays -1 until SetFormat succeeds. BuildPreview reads it to decide whether a JPEG decoder is
    // needed.
    int selectedIndex = -1;
    std::unique_ptr<TCameraControls> controls;

    GstElement *pipeline = nullptr;
    GstElement *sink = nullptr;
    // Only a successful Run sets it; Stop and TearDown clear it.
    bool running = false;
    std::atomic<int> frameWidth{0};
    std::atomic<int> frameHeight{0};
    std::shared_ptr<TCaptureFrameStore> frames = std::make_shared<TCaptureFrameStore>();
    std::mutex callbackMutex;
    TCaptureFrameCallback callback;

    // A QPointer, so it reads null once the window dies with its parent widget.
    QPointer<QWidget> window;
    // The requested owner, visibility and rectangle are kept even without a window, so the getters
    // can report them back.
    HWND owner = nullptr;
    bool visible = false;
    QRect rect;
};

TCaptureGraph::TCaptureGraph(std::unique_ptr<TImpl> Impl) : m_impl(std::move(Impl)) {}

TCaptureGraph::~TCaptureGraph() = default;

std::unique_ptr<TCaptureGraph> TCaptureGraph::OpenFirstDevice()
{
    // GStreamer must be initialised before any monitor, caps or factory call.
    if (!gstreamer::InitGStreamer())
        return nullptr;
    auto impl = std::make_unique<TImpl>();
    // An unset variable counts as empty, which selects a real device.
    const char *env = std::getenv("CALYRA_CAPTURE_SOURCE");
    const std::string source = env ? env : "";
    GstCaps *caps = nullptr;
    if (source == "none") {
        return nullptr;
    } else if (source == "test" || source.rfind("test:", 0) == 0) {
        // The formats follow "test:". A bare "test", or "test:" with nothing after it, uses the
        // two default sizes.
        std::vector<std::string> list = SyntheticCaps(source.size() > 5 ? source.substr(5) : "160x120,320x240");
        if (list.empty())
            return nullptr;
        std::string all;
        for (const auto &c : list)
            all += (all.empty() ? "" : ";") + c;
        caps = gst_caps_from_string(all.c_str());
        impl->synthetic = true;
        impl->name = "Test Pattern";
        impl->controls = CreateSimulatedCameraControls();
    } else {
        GstDeviceMonitor *monitor = gst_device_monitor_new();
        gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
        GList *devices = gst_device_monitor_get_devices(monitor);
        // The V4L2 provider names its node; others (a sound server's
        // cameras) are taken only when no V4L2 device is there.
        GstDevice *chosen = nullptr;
        // The first device whose device.api property is v4l2 wins. Its property structure is freed
        // before the break.
        for (GList *l = devices; l; l = l->next) {
            GstStructure *props = gst_device_get_properties(GST_DEVICE(l->data));
            const char *api = props ? gst_structure_get_string(props, "device.api") : nullptr;
            const bool v4l2 = api && std::strcmp(api, "v4l2") == 0;
            if (props)
                gst_structure_free(props);
            if (v4l2) {
                chosen = GST_DEVICE(l->data);
                break;
            }
        }
        // Otherwise the first device listed is taken, whatever provides it.
        if (!chosen && devices)
            chosen = GST_DEVICE(devices->data);
        if (chosen) {
            // Its own reference is taken because g_list_free_full below drops the list's
            // references.
            impl->device = GST_DEVICE(gst_object_ref(chosen));
            gchar *display = gst_device_get_display_name(chosen);
            impl->name = display ? display : "";
            g_free(display);
            if (GstStructure *props = gst_device_get_properties(chosen)) {
                if (const char *path = gst_structure_get_string(props, "device.path"))
                    impl->devicePath = path;
                gst_structure_free(props);
            }
            caps = gst_device_get_caps(chosen);
        }
        g_list_free_full(devices, gst_object_unref);
        gst_object_unref(monitor);
        if (!impl->device) {
            if (caps)
                gst_caps_unref(caps);
            return nullptr;
        }
        // Controls need the device node; without a path they stay null and CameraControls returns
        // null.
        if (!impl->devicePath.empty())
            impl->controls = OpenV4l2CameraControls(impl->devicePath);
    }
    // A JPEG capability is usable only when a decoder exists to feed videoconvert.
    const bool jpeg = HasFactory("jpegdec");
    // A device that reports no caps leaves formats empty.
    for (guint i = 0; caps && i < gst_caps_get_size(caps); ++i) {
        const GstStructure *s = gst_caps_get_structure(caps, i);
        TCaptureFormat f;
        f.MediaType = gst_structure_get_name(s);
        f.Width = MaxInt(s, "width");
        f.Height = MaxInt(s, "height");
        const char *format = gst_structure_get_string(s, "format");
        f.Detail = format ? format : f.MediaType;
        // image/jpeg at 1280x720 is usable only when jpegdec is present. Any format that lacks a
        // width or a height is not usable. Detail falls back to the media type when there is no
        // format field.
        f.Usable = f.Width > 0 && f.Height > 0 && (f.MediaType == "video/x-raw" || (f.MediaType == "image/jpeg" && jpeg));
        impl->formats.push_back(f);
        // A copy is kept because the caps are released below; structures stays aligned with
        // formats.
        impl->structures.push_back(gst_structure_copy(s));
    }
    if (caps)
        gst_caps_unref(caps);
    return std::unique_ptr<TCaptureGraph>(new TCaptureGraph(std::move(impl)));
}

const std::string &TCaptureGraph::FriendlyName() const
{
    return m_impl->name;
}

const std::vector<TCaptureFormat> &TCaptureGraph::GetStreamCaps() const
{
    return m_impl->formats;
}

bool TCaptureGraph::SetFormat(int Index, int64_t FrameDuration)
{
    // A duration above INT32_MAX is also refused, because it becomes the int denominator of a
    // fraction.
    if (Index < 0 || size_t(Index) >= m_impl->formats.size() || !m_impl->formats[size_t(Index)].Usable ||
        FrameDuration <= 0 || FrameDuration > INT32_MAX)
        return false;
    const TCaptureFormat &f = m_impl->formats[size_t(Index)];
    GstStructure *s = gst_structure_copy(m_impl->structures[size_t(Index)]);
    // Fixating to the maximum picks the largest size a range offers, which is what GetStreamCaps
    // reported.
    gst_structure_fixate_field_nearest_int(s, "width", f.Width);
    gst_structure_fixate_field_nearest_int(s, "height", f.Height);
    // Asks for the rate nearest 10000000/FrameDuration frames per second: 333333 asks for about
    // 30/1, and 666666 about 15/1. A structure without a framerate keeps whatever it has.
    if (gst_structure_has_field(s, "framerate"))
        gst_structure_fixate_field_nearest_fraction(s, "framerate", 10000000, int(FrameDuration));
    // The caps take ownership of s. gst_caps_fixate then narrows every open field to a single
    // value, so the capsfilter demands one exact format.
    GstCaps *caps = gst_caps_new_full(s, nullptr);
    caps = gst_caps_fixate(caps);
    if (m_impl->selected)
        gst_caps_unref(m_impl->selected);
    m_impl->selected = caps;
    m_impl->selectedIndex = Index;
    return true;
}

int TCaptureGraph::GetFormat() const
{
    return m_impl->selectedIndex;
}

TCameraControls *TCaptureGraph::CameraControls()
{
    return m_impl->controls.get();
}

bool TCaptureGraph::BuildPreview(HWND Owner)
{
    TImpl &d = *m_impl;
    if (d.pipeline)
        return false;
    // Only a selected JPEG capability needs a decoder between capsfilter and videoconvert. With
    // nothing selected the filter asks for raw video.
    const bool jpeg = d.selectedIndex >= 0 && d.formats[size_t(d.selectedIndex)].MediaType == "image/jpeg";
    GstElement *pipeline = gst_pipeline_new("capture");
    GstElement *source = d.synthetic ? gst_element_factory_make("videotestsrc", "source")
                                     : gst_device_create_element(d.device, "source");
    GstElement *filter = gst_element_factory_make("capsfilter", "format");
    GstElement *decoder = jpeg ? gst_element_factory_make("jpegdec", "decoder") : nullptr;
    GstElement *convert = gst_element_factory_make("videoconvert", "convert");
    GstElement *sink = gst_element_factory_make("appsink", "grabber");
    // On any failure each created element is released. ref_sink first takes over the floating
    // reference, so the unref frees the element.
    if (!pipeline || !source || !filter || !convert || !sink || (jpeg && !decoder)) {
        for (GstElement *e : {pipeline, source, filter, decoder, convert, sink})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        return false;
    }
    // is-live makes the test source pace its frames like a camera.
    if (d.synthetic)
        g_object_set(source, "is-live", TRUE, "pattern", 0, nullptr);
    GstCaps *filterCaps = d.selected ? gst_caps_ref(d.selected) : gst_caps_from_string("video/x-raw");
    g_object_set(filter, "caps", filterCaps, nullptr);
    gst_caps_unref(filterCaps);
    GstCaps *rgb = gst_caps_from_string("video/x-raw,format=BGR");
    // The BGR sink caps make videoconvert produce the layout OnNewSample accepts. With sync off,
    // one buffer and drop on, a slow consumer loses old frames instead of stalling the source.
    g_object_set(sink, "caps", rgb, "sync", FALSE, "max-buffers", 1u, "drop", TRUE, nullptr);
    gst_caps_unref(rgb);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &TImpl::OnNewSample;
    // The callbacks get &d as user data, so TImpl must outlive the running pipeline; its
    // destructor tears the pipeline down first.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, &d, nullptr);

    // Once added, the elements belong to the bin, so the failure path below unrefs only the
    // pipeline.
    gst_bin_add_many(GST_BIN(pipeline), source, filter, convert, sink, nullptr);
    bool linked;
    if (decoder) {
        gst_bin_add(GST_BIN(pipeline), decoder);
        linked = gst_element_link_many(source, filter, decoder, convert, sink, nullptr);
    } else {
        linked = gst_element_link_many(source, filter, convert, sink, nullptr);
    }
    // READY opens the device: a busy or vanished camera shows here.
    if (!linked || gst_element_set_state(pipeline, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
        return false;
    }
    // The state is set only after every step has succeeded, so a failed build leaves the graph
    // unchanged.
    d.pipeline = pipeline;
    d.sink = sink;
    d.frameWidth = 0;
    d.frameHeight = 0;
    d.owner = Owner;
    d.visible = false;
    d.rect = QRect();
    // The window is a widget: only the GUI thread of a widget application
    // can have one.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) &&
        QThread::currentThread() == QCoreApplication::instance()->thread()) {
        // The widget shares the frame store with OnNewSample. It starts hidden with an empty
        // rectangle under the owner's widget. Outside a widget application there is no window, yet
        // frames are still stored.
        d.window = new TCapturePreviewWidget(d.frames);
        d.window->hide();
        d.ApplyWindow();
    }
    return true;
}

bool TCaptureGraph::HasPreview() const
{
    return m_impl->pipeline != nullptr;
}

void TCaptureGraph::TearDownPreview()
{
    m_impl->TearDown();
}

bool TCaptureGraph::GetConnectedSize(int *Width, int *Height) const
{
    const TImpl &d = *m_impl;
    if (!d.pipeline)
        return false;
    int w = 0, h = 0;
    // A selected format gives its size at once, before any frame. Otherwise the last delivered
    // frame's size is used, which is 0 until the first frame arrives.
    if (d.selected) {
        const GstStructure *s = gst_caps_get_structure(d.selected, 0);
        gst_structure_get_int(s, "width", &w);
        gst_structure_get_int(s, "height", &h);
    } else {
        w = d.frameWidth.load();
        h = d.frameHeight.load();
    }
    if (w <= 0 || h <= 0)
        return false;
    if (Width)
        *Width = w;
    if (Height)
        *Height = h;
    return true;
}

void TCaptureGraph::SetFrameCallback(TCaptureFrameCallback Callback)
{
    std::lock_guard<std::mutex> lock(m_impl->callbackMutex);
    m_impl->callback = std::move(Callback);
}

bool TCaptureGraph::Run()
{
    TImpl &d = *m_impl;
    if (!d.pipeline)
        return false;
    GstBus *bus = gst_element_get_bus(d.pipeline);
    gst_bus_set_flushing(bus, TRUE);  // drop what an earlier run left
    gst_bus_set_flushing(bus, FALSE);
    // The change to PLAYING may finish asynchronously, so get_state waits up to kStartLimit (5 s)
    // and requires PLAYING to have been reached.
    bool ok = gst_element_set_state(d.pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    if (ok) {
        GstState state = GST_STATE_NULL;
        ok = gst_element_get_state(d.pipeline, &state, nullptr, kStartLimit) != GST_STATE_CHANGE_FAILURE &&
             state == GST_STATE_PLAYING;
    }
    // An error posted while starting fails the run even when the state change itself reported
    // success.
    if (GstMessage *error = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
        ok = false;
        gst_message_unref(error);
    }
    gst_object_unref(bus);
    // Going back to READY keeps the device open, so Run can be tried again.
    if (!ok)
        gst_element_set_state(d.pipeline, GST_STATE_READY);
    d.running = ok;
    return ok;
}

bool TCaptureGraph::Stop()
{
    TImpl &d = *m_impl;
    if (!d.pipeline)
        return false;
    d.running = false;
    // READY stops streaming but keeps the pipeline and the device, so a later Run restarts without
    // a rebuild.
    return gst_element_set_state(d.pipeline, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
}

bool TCaptureGraph::IsRunning() const
{
    return m_impl->running;
}

bool TCaptureGraph::SetPreviewOwner(HWND Owner)
{
    if (!m_impl->pipeline)
        return false;
    m_impl->owner = Owner;
    m_impl->ApplyWindow();
    return true;
}

bool TCaptureGraph::SetPreviewVisible(bool Visible)
{
    if (!m_impl->pipeline)
        return false;
    m_impl->visible = Visible;
    m_impl->ApplyWindow();
    return true;
}

bool TCaptureGraph::GetPreviewVisible(bool *Visible) const
{
    if (!m_impl->pipeline)
        return false;
    if (Visible)
        *Visible = m_impl->visible;
    return true;
}

bool TCaptureGraph::SetPreviewRect(int Left, int Top, int Width, int Height)
{
    // Negative sizes are refused; a zero size is accepted and leaves an empty area.
    if (!m_impl->pipeline || Width < 0 || Height < 0)
        return false;
    m_impl->rect = QRect(Left, Top, Width, Height);
    m_impl->ApplyWindow();
    return true;
}

bool TCaptureGraph::GetPreviewRect(int *Left, int *Top, int *Width, int *Height) const
{
    if (!m_impl->pipeline)
        return false;
    const QRect &r = m_impl->rect;
    if (Left)
        *Left = r.x();
    if (Top)
        *Top = r.y();
    if (Width)
        *Width = r.width();
    if (Height)
        *Height = r.height();
    return true;
}
