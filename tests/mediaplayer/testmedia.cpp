#include <gst/gst.h>

#include "testmedia.h"

#include "platform/gstreamer/gstreamer.h"

namespace testmedia {
namespace {

bool RunToEnd(const std::string &description)
{
    if (!gstreamer::InitGStreamer())
        return false;
    GError *err = nullptr;
    GstElement *pipeline = gst_parse_launch(description.c_str(), &err);
    if (err) {
        g_error_free(err);
        if (pipeline)
            gst_object_unref(pipeline);
        return false;
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(pipeline);
    GstMessage *msg = gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND,
                                                 GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ok = msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS;
    if (msg)
        gst_message_unref(msg);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ok;
}

std::string Location(const std::string &path)
{
    return "filesink location=\"" + path + "\"";
}

} // namespace

bool MakeWav(const std::string &path, int milliseconds)
{
    // 441 samples a buffer: 10 ms each.
    return RunToEnd("audiotestsrc wave=sine samplesperbuffer=441 num-buffers=" + std::to_string(milliseconds / 10) +
                    " ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! wavenc ! " + Location(path));
}

bool MakeMp3(const std::string &path, int milliseconds)
{
    return RunToEnd("audiotestsrc wave=sine samplesperbuffer=441 num-buffers=" + std::to_string(milliseconds / 10) +
                    " ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! lamemp3enc target=bitrate bitrate=128 cbr=true ! " +
                    Location(path));
}

bool MakeVbrMp3(const std::string &path, int milliseconds)
{
    return RunToEnd("audiotestsrc wave=sine samplesperbuffer=441 num-buffers=" + std::to_string(milliseconds / 10) +
                    " ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! lamemp3enc target=quality quality=4 ! "
                    "xingmux ! " +
                    Location(path));
}

bool MakeSound(const std::string &path, const std::string &encoder, int milliseconds)
{
    return RunToEnd("audiotestsrc wave=sine samplesperbuffer=441 num-buffers=" + std::to_string(milliseconds / 10) +
                    " ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! audioconvert ! audioresample ! " + encoder +
                    " ! " + Location(path));
}

bool MakeStill(const std::string &path, const std::string &encoder, int width, int height)
{
    return RunToEnd("videotestsrc num-buffers=1 ! video/x-raw,width=" + std::to_string(width) +
                    ",height=" + std::to_string(height) + ",framerate=1/1 ! videoconvert ! " + encoder + " ! " +
                    Location(path));
}

bool MakeVideo(const std::string &path, int milliseconds, unsigned rgb)
{
    return RunToEnd("videotestsrc pattern=solid-color foreground-color=" + std::to_string(0xFF000000u | rgb) +
                    " num-buffers=" + std::to_string(milliseconds / 100) +
                    " ! video/x-raw,width=64,height=48,framerate=10/1 ! jpegenc ! avimux ! " + Location(path));
}

} // namespace testmedia

namespace testmedia {

bool MakeMovie(const std::string &path, const TMovieFormat &format, int milliseconds, unsigned rgb)
{
    std::string description = "videotestsrc pattern=solid-color foreground-color=" +
                              std::to_string(0xFF000000u | rgb) + " num-buffers=" +
                              std::to_string(milliseconds / 100) +
                              " ! video/x-raw,format=I420,width=64,height=48,framerate=10/1 ! " + format.videoEncoder + " ! " +
                              format.muxer + " name=mux ! " + Location(path);
    if (format.audioEncoder)
        description += " audiotestsrc wave=sine samplesperbuffer=441 num-buffers=" +
                       std::to_string(milliseconds / 10) + " ! audio/x-raw,rate=44100,channels=2 ! audioconvert ! " +
                       format.audioEncoder + " ! mux.";
    return RunToEnd(description);
}

THiddenDecoders::THiddenDecoders(const std::vector<std::string> &caps)
{
    if (!gstreamer::InitGStreamer())
        return;
    GList *decoders = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODER, GST_RANK_NONE);
    for (const std::string &c : caps) {
        GstCaps *wanted = gst_caps_from_string(c.c_str());
        if (!wanted)
            continue;
        GList *takers = gst_element_factory_list_filter(decoders, wanted, GST_PAD_SINK, FALSE);
        for (GList *i = takers; i; i = i->next) {
            auto *feature = GST_PLUGIN_FEATURE(i->data);
            const guint rank = gst_plugin_feature_get_rank(feature);
            if (rank == GST_RANK_NONE)
                continue;  // never chosen anyway (the decoding bins themselves)
            gst_object_ref(feature);
            m_saved.emplace_back(feature, rank);
            gst_plugin_feature_set_rank(feature, GST_RANK_NONE);
        }
        gst_plugin_feature_list_free(takers);
        gst_caps_unref(wanted);
    }
    gst_plugin_feature_list_free(decoders);
}

THiddenDecoders::~THiddenDecoders()
{
    for (auto &[feature, rank] : m_saved) {
        gst_plugin_feature_set_rank(GST_PLUGIN_FEATURE(feature), rank);
        gst_object_unref(feature);
    }
}

std::vector<std::string> THiddenDecoders::Names() const
{
    std::vector<std::string> names;
    for (const auto &saved : m_saved)
        names.emplace_back(GST_OBJECT_NAME(saved.first));
    return names;
}

} // namespace testmedia
