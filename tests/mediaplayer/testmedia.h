// Media files made at test time with GStreamer, so no recording of unknown
// origin is committed. Each maker returns false when the file could not be
// written (for instance a missing encoder plugin).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testmedia {

// PCM WAV, 44.1 kHz stereo, a sine tone of exactly Milliseconds (a multiple of 10).
bool MakeWav(const std::string &path, int milliseconds);
// MPEG-1 layer 3 at 44.1 kHz; the duration read back includes encoder padding.
bool MakeMp3(const std::string &path, int milliseconds);
// The same tone encoded by LAME at a quality target (variable bit rate), with
// a Xing header in its first frame that counts the stream's frames.
bool MakeVbrMp3(const std::string &path, int milliseconds);
// AVI of Motion-JPEG frames, 64x48 at 10 frames a second, every frame one
// solid colour (0xRRGGBB); no audio.
bool MakeVideo(const std::string &path, int milliseconds, unsigned rgb);

// A sine tone of Milliseconds (a multiple of 10), 44.1 kHz stereo as it
// comes from the source, through Encoder: the GStreamer elements that
// encode and wrap it ("flacenc", "vorbisenc ! oggmux"); the tone is
// converted and resampled to what the encoder takes.
bool MakeSound(const std::string &path, const std::string &encoder, int milliseconds);
// One picture of Width x Height, GStreamer's test card, through Encoder
// ("pngenc", "jpegenc", "avenc_bmp").
bool MakeStill(const std::string &path, const std::string &encoder, int width, int height);

// How a film is written: the GStreamer elements that encode its picture and
// its sound (null: no sound) and the one that puts them into the file.
struct TMovieFormat {
    const char *name;          // for a person reading a failure: "H.264/AAC in MP4"
    const char *videoEncoder;  // "x264enc"
    const char *audioEncoder;  // "avenc_aac"
    const char *muxer;         // "mp4mux"
};
// A film of 64x48 pixels (4:2:0, as cameras write) at 10 frames a second, every frame one solid colour
// (0xRRGGBB), with a sine tone beside it; Milliseconds a multiple of 100.
bool MakeMovie(const std::string &path, const TMovieFormat &format, int milliseconds, unsigned rgb);

// What GStreamer's decoding of a whole file gives: decodebin finds its
// format (as playback does) and decodes every frame of its first sound
// stream to the end. The independent oracle of how long a file's sound
// lasts and of whether a standard decoder plays a file (its discoverer only
// estimates, and misreads some cut files).
struct TDecoded {
    bool Played = false;       // the decode reached the end without an error
    uint64_t Samples = 0;      // per channel
    int Rate = 0;
    std::vector<std::string> Elements;  // the factories decodebin chose ("qtdemux", "mpegaudioparse"...)
    int64_t Milliseconds() const { return Rate ? int64_t(Samples * 1000 / uint64_t(Rate)) : 0; }
    bool Chose(const std::string &Factory) const;
};
// Gives up after 30 s (a decode that hangs is not played).
TDecoded DecodeWhole(const std::string &path);

// How long ffmpeg's decoding of the whole file lasts (its sound resampled
// to 44.1 kHz), in milliseconds; -1 when ffmpeg is not there (the tests'
// dependencies install it), fails or takes more than a minute. Unlike
// GStreamer's parser, which can lock onto bytes that only look like a frame
// at the start of a file cut inside one, ffmpeg decodes every cut whole.
int64_t FfmpegMilliseconds(const std::string &path);
// The same for several files in one run of ffmpeg (each -1 when the run
// fails), as a run starts slowly.
std::vector<int64_t> FfmpegMilliseconds(const std::vector<std::string> &paths);

// A file written by ffmpeg (the tests' dependencies install it) from the
// inputs and options in Args ("-f", "lavfi", "-i", "sine=duration=1", "-c:a",
// "libmp3lame"), as encoders other than GStreamer's write it: LAME's tag of
// its delay and padding, ffmpeg's FLAC padding block. False when ffmpeg is
// not there, fails or takes more than a minute.
bool MakeWithFfmpeg(const std::string &path, const std::vector<std::string> &args);

// While it lives, no decoder that takes any of the given caps ("video/x-h264")
// is chosen for playback, as on a machine where none is installed: their
// ranks are lowered to none and given back at the end.
class THiddenDecoders {
public:
    explicit THiddenDecoders(const std::vector<std::string> &caps);
    ~THiddenDecoders();
    THiddenDecoders(const THiddenDecoders &) = delete;
    THiddenDecoders &operator=(const THiddenDecoders &) = delete;
    // The names of the decoders hidden ("avdec_h264"): none means the test
    // shows nothing.
    std::vector<std::string> Names() const;

private:
    std::vector<std::pair<void *, unsigned>> m_saved;  // feature, its rank
};

} // namespace testmedia
