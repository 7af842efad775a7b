/*
 * Writes short test media by building GStreamer pipeline descriptions and running them to end of
 * stream, decodes files back through decodebin to count samples and list the factories used, and
 * runs ffmpeg as a child process to write files or measure their decoded length. Every maker only
 * assembles a description ending in a quoted filesink and hands it to RunToEnd, which owns the
 * whole pipeline lifetime. THiddenDecoders keeps a reference and the old rank of each decoder it
 * demotes from construction until destruction, when the ranks are put back.
 */
#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include "testmedia.h"

#include "platform/gstreamer/gstreamer.h"
#include "tests/support/childtest.h"
#include "tests/support/tempdir.h"

namespace testmedia {
namespace {

// Plays a parsed description and blocks until the bus reports end of stream or an error, or 60 s
// pass; only end of stream counts as success, so a timeout and an error look the same to the
// caller.
bool RunToEnd(const std::string &description)
{
    if (!gstreamer::InitGStreamer())
        return false;
    GError *err = nullptr;
    GstElement *pipeline = gst_parse_launch(description.c_str(), &err);
    // A parse error can come with a partly built pipeline as well as without one, so both are
    // released here.
    if (err) {
        g_error_free(err);
        if (pipeline)
            gst_object_unref(pipeline);
        return false;
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(pipeline);
    // Returns null when the 60 s run out, which leaves ok false below.
    GstMessage *msg = gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND,
                                                 GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ok = msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS;
    if (msg)
        gst_message_unref(msg);
    gst_object_unref(bus);
    // The pipeline goes to NULL before the last unref so its elements stop and release the output
    // file.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ok;
}

// The path is quoted so names with spaces, such as the test's "tön €.wav", stay one property value
// when the description is parsed.
std::string Location(const std::string &path)
{
    return "filesink location=\"" + path + "\"";
}

} // namespace

// Each buffer is 441 samples, so milliseconds / 10 buffers give the length: 2000 ms makes 200
// buffers, 88200 samples, 2 s at 44100 Hz; 205 ms truncates to 20 buffers, 200 ms.
bool MakeWav(const std::string &path, int milliseconds)
{
    // 441 samples a buffer: 10 ms each.
    return RunToEnd("audiotestsrc wave=sine samplesperbuffer=441 num-buffers=" + std::to_string(milliseconds / 10) +
                    " ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! wavenc ! " + Location(path));
}

// The same 10 ms buffers encoded at a constant 128 kbit/s.
bool MakeMp3(const std::string &path, int milliseconds)
{
    return RunToEnd("audiotestsrc wave=sine samplesperbuffer=441 num-buffers=" + std::to_string(milliseconds / 10) +
                    " ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! lamemp3enc target=bitrate bitrate=128 cbr=true ! " +
                    Location(path));
}

// xingmux follows the encoder so the Xing frame-count header lands in the first frame of the
// variable-rate stream.
bool MakeVbrMp3(const std::string &path, int milliseconds)
{
    return RunToEnd("audiotestsrc wave=sine samplesperbuffer=441 num-buffers=" + std::to_string(milliseconds / 10) +
                    " ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! lamemp3enc target=quality quality=4 ! "
                    "xingmux ! " +
                    Location(path));
}

// The encoder text is spliced in unparsed, so it may itself be a chain joined by "!", such as an
// encoder followed by a muxer.
bool MakeSound(const std::string &path, const std::string &encoder, int milliseconds)
{
    return RunToEnd("audiotestsrc wave=sine samplesperbuffer=441 num-buffers=" + std::to_string(milliseconds / 10) +
                    " ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! audioconvert ! audioresample ! " + encoder +
                    " ! " + Location(path));
}

// num-buffers=1 makes exactly one frame; the caps fix its size before conversion to whatever the
// encoder accepts.
bool MakeStill(const std::string &path, const std::string &encoder, int width, int height)
{
    return RunToEnd("videotestsrc num-buffers=1 ! video/x-raw,width=" + std::to_string(width) +
                    ",height=" + std::to_string(height) + ",framerate=1/1 ! videoconvert ! " + encoder + " ! " +
                    Location(path));
}

// At 10 frames a second, milliseconds / 100 frames give the length: 1000 ms makes 10 frames.
// OR-ing 0xFF000000 sets the top byte, the alpha of videotestsrc's ARGB colour, so 0xFF0000
// becomes 0xFFFF0000, opaque red.
bool MakeVideo(const std::string &path, int milliseconds, unsigned rgb)
{
    return RunToEnd("videotestsrc pattern=solid-color foreground-color=" + std::to_string(0xFF000000u | rgb) +
                    " num-buffers=" + std::to_string(milliseconds / 100) +
                    " ! video/x-raw,width=64,height=48,framerate=10/1 ! jpegenc ! avimux ! " + Location(path));
}

} // namespace testmedia

namespace testmedia {

// Builds one description with two branches: the picture chain ends in a muxer named mux that feeds
// the filesink, and the sound chain ends in "mux." so it links to that same muxer. 1000 ms makes
// 10 video frames and 100 audio buffers of 10 ms, so both streams last equally long.
bool MakeMovie(const std::string &path, const TMovieFormat &format, int milliseconds, unsigned rgb)
{
    std::string description = "videotestsrc pattern=solid-color foreground-color=" +
                              std::to_string(0xFF000000u | rgb) + " num-buffers=" +
                              std::to_string(milliseconds / 100) +
                              " ! video/x-raw,format=I420,width=64,height=48,framerate=10/1 ! " + format.videoEncoder + " ! " +
                              format.muxer + " name=mux ! " + Location(path);
    // With a null audio encoder the second branch is left out and the file holds only the picture.
    if (format.audioEncoder)
        description += " audiotestsrc wave=sine samplesperbuffer=441 num-buffers=" +
                       std::to_string(milliseconds / 10) + " ! audio/x-raw,rate=44100,channels=2 ! audioconvert ! " +
                       format.audioEncoder + " ! mux.";
    return RunToEnd(description);
}

// Exact match of a factory name against every entry in Elements; a partial name never matches.
bool TDecoded::Chose(const std::string &Factory) const
{
    for (const std::string &e : Elements)
        if (e == Factory)
            return true;
    return false;
}

// Decodes the first audio stream to raw 16-bit samples in an appsink and counts them; if GStreamer
// cannot start or the description does not parse, the default result comes back with Played false
// and zero samples.
TDecoded DecodeWhole(const std::string &path)
{
    TDecoded decoded;
    if (!gstreamer::InitGStreamer())
        return decoded;
    GError *err = nullptr;
    GstElement *pipeline =
        gst_parse_launch("filesrc name=src ! decodebin name=decode ! audioconvert ! audio/x-raw,format=S16LE ! "
                         "appsink name=sink sync=false",
                         &err);
    if (err) {
        g_error_free(err);
        if (pipeline)
            gst_object_unref(pipeline);
        return decoded;
    }
    // The location is set as a property, not in the description, so the path needs no quoting.
    GstElement *src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    g_object_set(src, "location", path.c_str(), nullptr);
    gst_object_unref(src);
    // This reference is held until the end because the loop and the Played check both read from
    // the sink.
    GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    GstBus *bus = gst_element_get_bus(pipeline);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    // Samples come until the end; an error ends the decode unplayed. The
    // time limit only stops a decode that hangs.
    const gint64 deadline = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
    bool failed = false;
    while (!failed) {
        // The 100 ms pull timeout keeps the loop checking for end of stream, bus errors and the
        // deadline between samples.
        if (GstSample *sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 100 * GST_MSECOND)) {
            const GstStructure *s = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
            int channels = 0;
            // Rate is read again from each sample's caps, so the last sample's rate is the one
            // kept.
            gst_structure_get_int(s, "rate", &decoded.Rate);
            gst_structure_get_int(s, "channels", &channels);
            // S16LE is 2 bytes per sample per channel: a 1764-byte stereo buffer adds 1764 / 4 =
            // 441 samples per channel. A sample without a channel count adds nothing.
            if (channels > 0)
                decoded.Samples += gst_buffer_get_size(gst_sample_get_buffer(sample)) / (2 * size_t(channels));
            gst_sample_unref(sample);
            continue;
        }
        // True only once end of stream has arrived and no samples remain queued, so no sample is
        // lost by leaving here.
        if (gst_app_sink_is_eos(GST_APP_SINK(sink)))
            break;
        // Errors are popped without waiting; one ends the loop with failed set.
        if (GstMessage *msg = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
            gst_message_unref(msg);
            failed = true;
        }
        if (g_get_monotonic_time() > deadline)
            failed = true;
    }
    // The loop also stops on end of stream with failed still false, so both must hold.
    decoded.Played = !failed && gst_app_sink_is_eos(GST_APP_SINK(sink));
    // The recursive iteration also walks decodebin's children, so the factories it plugged appear,
    // as do those named in the description itself, such as filesrc and appsink.
    GstIterator *it = gst_bin_iterate_recurse(GST_BIN(pipeline));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        GstElementFactory *factory = gst_element_get_factory(GST_ELEMENT(g_value_get_object(&item)));
        if (factory)
            decoded.Elements.emplace_back(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)));
        // Resetting drops the element reference the item holds before the next iteration fills it.
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(bus);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return decoded;
}

// Decodes every path in one ffmpeg run, each input mapped to its own raw mono 16-bit 44.1 kHz
// file, and derives each length from that file's byte count; every entry stays -1 if the run fails
// or does not finish in time.
std::vector<int64_t> FfmpegMilliseconds(const std::vector<std::string> &paths)
{
    std::vector<int64_t> ms(paths.size(), -1);
    if (paths.empty())
        return ms;
    TempDir dir;
    // One thread for each input and output: a run of many files spends
    // most of its time starting threads otherwise.
    std::vector<std::string> args = {"-nostdin", "-v", "error", "-filter_threads", "1"};
    // -threads placed before -i applies to decoding that input.
    for (const std::string &path : paths)
        args.insert(args.end(), {"-threads", "1", "-i", path});
    for (size_t i = 0; i < paths.size(); ++i)
        args.insert(args.end(), {"-map", std::to_string(i) + ":a", "-f", "s16le", "-ac", "1", "-ar", "44100",
                                 "-threads", "1", dir.file(std::to_string(i) + ".pcm")});
    ChildProcess ffmpeg("/usr/bin/ffmpeg", args, {}, dir.file("ffmpeg.log"));
    if (!ffmpeg.WaitFor(120000) || !ffmpeg.Succeeded())
        return ms;
    for (size_t i = 0; i < paths.size(); ++i)
        ms[i] = int64_t(TempDir::read(dir.file(std::to_string(i) + ".pcm")).size() / 2 * 1000 / 44100);
    return ms;
}

// The caller's arguments come first and the output path last; -y lets ffmpeg overwrite an existing
// file. Success also needs the written file to be non-empty.
bool MakeWithFfmpeg(const std::string &path, const std::vector<std::string> &args)
{
    TempDir dir;
    std::vector<std::string> all = {"-nostdin", "-v", "error", "-y"};
    all.insert(all.end(), args.begin(), args.end());
    all.push_back(path);
    ChildProcess ffmpeg("/usr/bin/ffmpeg", all, {}, dir.file("ffmpeg.log"));
    return ffmpeg.WaitFor(60000) && ffmpeg.Succeeded() && !TempDir::read(path).empty();
}

// One path through the batch version; its single entry is the result, -1 on failure.
int64_t FfmpegMilliseconds(const std::string &path)
{
    return FfmpegMilliseconds(std::vector<std::string>{path})[0];
}

// Lists decoder factories of every rank and, for each caps string, keeps those whose sink pads can
// take it. Each with a non-zero rank is referenced, recorded with its old rank and demoted to
// none. A decoder matching two caps strings is recorded once, since by the second match its rank
// is already none.
THiddenDecoders::THiddenDecoders(const std::vector<std::string> &caps)
{
    if (!gstreamer::InitGStreamer())
        return;
    GList *decoders = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODER, GST_RANK_NONE);
    for (const std::string &c : caps) {
        // A caps string that does not parse is skipped, hiding nothing for it.
        GstCaps *wanted = gst_caps_from_string(c.c_str());
        if (!wanted)
            continue;
        GList *takers = gst_element_factory_list_filter(decoders, wanted, GST_PAD_SINK, FALSE);
        for (GList *i = takers; i; i = i->next) {
            auto *feature = GST_PLUGIN_FEATURE(i->data);
            const guint rank = gst_plugin_feature_get_rank(feature);
            if (rank == GST_RANK_NONE)
                continue;  // never chosen anyway (the decoding bins themselves)
            // The filtered list is freed below along with its references, so the saved feature
            // needs one of its own to stay alive until the destructor.
            gst_object_ref(feature);
            m_saved.emplace_back(feature, rank);
            gst_plugin_feature_set_rank(feature, GST_RANK_NONE);
        }
        gst_plugin_feature_list_free(takers);
        gst_caps_unref(wanted);
    }
    gst_plugin_feature_list_free(decoders);
}

// Gives each saved feature back its recorded rank, then drops the reference taken in the
// constructor.
THiddenDecoders::~THiddenDecoders()
{
    for (auto &[feature, rank] : m_saved) {
        gst_plugin_feature_set_rank(GST_PLUGIN_FEATURE(feature), rank);
        gst_object_unref(feature);
    }
}

// A feature's object name is its factory name, as used in pipeline descriptions.
std::vector<std::string> THiddenDecoders::Names() const
{
    std::vector<std::string> names;
    for (const auto &saved : m_saved)
        names.emplace_back(GST_OBJECT_NAME(saved.first));
    return names;
}

} // namespace testmedia
