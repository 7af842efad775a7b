// Sound playback through a GStreamer playbin. Bus messages arrive on
// streaming threads; the end of a sound is handed to the GUI thread, which
// stops the pipeline (a pipeline cannot be stopped from its own thread).
#include <gst/gst.h>

#include "sound.h"

#include "platform/files/hostpath.h"
#include "platform/gstreamer/gstreamer.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>

struct GStreamerSoundService::Impl {
    GstElement *playbin = nullptr;
    std::atomic<bool> playing{false};
    std::atomic<unsigned> generation{0};
    std::shared_ptr<Impl *> self = std::make_shared<Impl *>(this);
};

namespace {

ISoundService *s_service = nullptr;
GStreamerSoundService *s_real = nullptr;

// A sound that starts just before the process ends is still being set up on
// GStreamer's streaming threads, which load plugin libraries as they go. A
// library loaded while the process unloads its libraries runs GLib's type
// set-up a second time, which aborts. So the real service's pipeline is
// stopped, which waits for those threads, before the libraries go.
void stopAtExit()
{
    if (s_real)
        s_real->Stop();
}

GstBusSyncReply onBusMessage(GstBus *, GstMessage *msg, gpointer data)
{
    auto *weak = static_cast<std::weak_ptr<GStreamerSoundService::Impl *> *>(data);
    GstMessageType t = GST_MESSAGE_TYPE(msg);
    if (t == GST_MESSAGE_EOS || t == GST_MESSAGE_ERROR) {
        std::weak_ptr<GStreamerSoundService::Impl *> w = *weak;
        if (auto app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(app, [w] {
                if (auto s = w.lock()) {
                    auto *impl = *s;
                    impl->playing = false;
                    if (impl->playbin)
                        gst_element_set_state(impl->playbin, GST_STATE_NULL);
                }
            }, Qt::QueuedConnection);
        }
    }
    return GST_BUS_DROP;
}

void freeWeak(gpointer data)
{
    delete static_cast<std::weak_ptr<GStreamerSoundService::Impl *> *>(data);
}

} // namespace

GStreamerSoundService::GStreamerSoundService() : m_impl(new Impl) {}

GStreamerSoundService::~GStreamerSoundService()
{
    if (m_impl->playbin) {
        gst_element_set_state(m_impl->playbin, GST_STATE_NULL);
        GstBus *bus = gst_element_get_bus(m_impl->playbin);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_object_unref(m_impl->playbin);
    }
    delete m_impl;
}

bool GStreamerSoundService::PlayAsync(const WideString &fileName)
{
    Stop();
    std::string host = hostpath::ToHost(fileName);
    if (host.empty() || !hostpath::IsRegularFile(host) || !gstreamer::InitGStreamer())
        return false;
    if (!m_impl->playbin) {
        m_impl->playbin = gst_element_factory_make("playbin", nullptr);
        if (!m_impl->playbin)
            return false;
        gst_object_ref_sink(m_impl->playbin);
        // Sound only: never open a video window.
        GstElement *fakeVideo = gst_element_factory_make("fakesink", nullptr);
        if (fakeVideo)
            g_object_set(m_impl->playbin, "video-sink", fakeVideo, nullptr);
        if (const char *sink = std::getenv("CALYRA_AUDIO_SINK")) {
            GError *err = nullptr;
            GstElement *audio = gst_parse_bin_from_description(sink, TRUE, &err);
            if (audio)
                g_object_set(m_impl->playbin, "audio-sink", audio, nullptr);
            if (err)
                g_error_free(err);
        }
        GstBus *bus = gst_element_get_bus(m_impl->playbin);
        gst_bus_set_sync_handler(bus, onBusMessage,
                                 new std::weak_ptr<Impl *>(m_impl->self), freeWeak);
        gst_object_unref(bus);
    }
    gchar *uri = gst_filename_to_uri(host.c_str(), nullptr);
    if (!uri)
        return false;
    g_object_set(m_impl->playbin, "uri", uri, nullptr);
    g_free(uri);
    if (gst_element_set_state(m_impl->playbin, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        gst_element_set_state(m_impl->playbin, GST_STATE_NULL);
        return false;
    }
    m_impl->playing = true;
    return true;
}

void GStreamerSoundService::Stop()
{
    if (m_impl->playbin)
        gst_element_set_state(m_impl->playbin, GST_STATE_NULL);
    m_impl->playing = false;
}

bool GStreamerSoundService::IsPlaying() const
{
    return m_impl->playing;
}

ISoundService *GetSoundService()
{
    if (!s_service) {
        // Lives as long as the process.
        static GStreamerSoundService *real = [] {
            s_real = new GStreamerSoundService();
            std::atexit(stopAtExit);
            return s_real;
        }();
        s_service = real;
    }
    return s_service;
}

ISoundService *SetSoundService(ISoundService *service)
{
    ISoundService *previous = GetSoundService();
    s_service = service;
    return previous;
}

bool sndPlaySound(const WideString &fileName, unsigned)
{
    ISoundService *s = GetSoundService();
    if (fileName.IsEmpty()) {
        s->Stop();
        return true;
    }
    return s->PlayAsync(fileName);
}
